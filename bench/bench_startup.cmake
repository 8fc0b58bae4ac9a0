# The start-up benchmark runs the real program under its own X server and
# watches the server for the main window's mapping.
pkg_check_modules(XCB REQUIRED IMPORTED_TARGET xcb)
target_sources(bench_startup PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/BookGenerator.cpp")
target_include_directories(bench_startup PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
find_package(Qt6 REQUIRED COMPONENTS Widgets)
target_link_libraries(bench_startup PRIVATE PkgConfig::LIBZIP PkgConfig::XCB Qt6::Widgets)
add_dependencies(bench_startup tellmo)
target_compile_definitions(bench_startup PRIVATE TELLMO_APP="$<TARGET_FILE:tellmo>")
