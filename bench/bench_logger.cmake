# The peer of the logger benchmark: spdlog's basic file sink (benchmark only).
find_package(spdlog REQUIRED)
target_link_libraries(bench_logger PRIVATE spdlog::spdlog)
