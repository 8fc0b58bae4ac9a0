# The reaction benchmark drives the real main window (offscreen) over
# generated books and a fake mount table.
find_package(Qt6 REQUIRED COMPONENTS Widgets WebEngineWidgets)
target_sources(bench_reaction PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/BookGenerator.cpp"
                                      "${CMAKE_SOURCE_DIR}/tests/support/FakeMounts.cpp")
target_include_directories(bench_reaction PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
target_link_libraries(bench_reaction PRIVATE tellmo_app_core Qt6::Widgets PkgConfig::LIBZIP)
