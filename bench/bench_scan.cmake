# The scan benchmark generates its book archives with the test generator.
target_sources(bench_scan PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/BookGenerator.cpp")
target_include_directories(bench_scan PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
target_link_libraries(bench_scan PRIVATE PkgConfig::LIBZIP)
