# The copy benchmark generates its book with the test generator, describes
# its card folders in a fake mount table and runs the real tellmo-cli.
target_sources(bench_copy PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/BookGenerator.cpp"
               "${CMAKE_SOURCE_DIR}/tests/support/FakeMounts.cpp")
target_include_directories(bench_copy PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
target_link_libraries(bench_copy PRIVATE PkgConfig::LIBZIP)
add_dependencies(bench_copy tellmo-cli)
target_compile_definitions(bench_copy PRIVATE TELLMO_CLI="$<TARGET_FILE:tellmo-cli>")
