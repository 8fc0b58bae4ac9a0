# The window benchmark drives the real main window (offscreen) over generated
# books and a fake card.
target_sources(bench_window PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/BookGenerator.cpp"
                                    "${CMAKE_SOURCE_DIR}/tests/support/FakeMounts.cpp")
target_include_directories(bench_window PRIVATE "${CMAKE_SOURCE_DIR}/tests/support" "${CMAKE_SOURCE_DIR}/tests/app")
target_link_libraries(bench_window PRIVATE tellmo_app_core Qt6::Widgets PkgConfig::LIBZIP)
