# tellmo_library(<target> [DEPS <targets>...])
# One static library from every .cpp/.h in the calling folder (and its
# platform backend folder linux/ or windows/, when present). New files are
# picked up at the next build without editing any CMakeLists.txt.
function(tellmo_library target)
  cmake_parse_arguments(ARG "" "" "DEPS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS
       "${CMAKE_CURRENT_SOURCE_DIR}/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/*.h"
       "${CMAKE_CURRENT_SOURCE_DIR}/*.qrc")
  if(UNIX AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/linux")
    file(GLOB backend CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/linux/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/linux/*.h")
    list(APPEND sources ${backend})
  elseif(WIN32 AND EXISTS "${CMAKE_CURRENT_SOURCE_DIR}/windows")
    file(GLOB backend CONFIGURE_DEPENDS
         "${CMAKE_CURRENT_SOURCE_DIR}/windows/*.cpp" "${CMAKE_CURRENT_SOURCE_DIR}/windows/*.h")
    list(APPEND sources ${backend})
  endif()
  set(has_cpp FALSE)
  foreach(s IN LISTS sources)
    if(s MATCHES "\\.cpp$")
      set(has_cpp TRUE)
    endif()
  endforeach()
  if(has_cpp)
    add_library(${target} STATIC ${sources})
    target_include_directories(${target} PUBLIC "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} PUBLIC ${ARG_DEPS})
  else()
    add_library(${target} INTERFACE)
    target_include_directories(${target} INTERFACE "${CMAKE_CURRENT_SOURCE_DIR}")
    target_link_libraries(${target} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# tellmo_embed_version(<target>): gives an executable the project's four-part
# file version as an ELF note, which FileVersion reads back.
function(tellmo_embed_version target)
  if(COMMAND tellmo_platform_embed_version)
    tellmo_platform_embed_version(${target})
  endif()
endfunction()

# tellmo_drawings(<target> <qrc name>): the target's drawings. With the
# toolkit's SVG module (TELLMO_SVG) the SVG files of the folder's <qrc name>;
# without it the file of the same name in TELLMO_RENDERED_IMAGES, which
# scripts/windows/render-images made on the host, listing PNG renderings.
function(tellmo_drawings target qrc)
  if(TELLMO_SVG)
    target_link_libraries(${target} PUBLIC Qt6::Svg)
    target_compile_definitions(${target} PRIVATE TELLMO_SVG)
    return()
  endif()
  if(NOT EXISTS "${TELLMO_RENDERED_IMAGES}/${qrc}")
    message(FATAL_ERROR "Without TELLMO_SVG, TELLMO_RENDERED_IMAGES must name the folder holding ${qrc} "
                        "and its PNG renderings (scripts/windows/render-images)")
  endif()
  get_target_property(sources ${target} SOURCES)
  list(FILTER sources EXCLUDE REGEX "/${qrc}$")
  set_property(TARGET ${target} PROPERTY SOURCES ${sources} "${TELLMO_RENDERED_IMAGES}/${qrc}")
endfunction()
