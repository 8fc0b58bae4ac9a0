# The program's window code and the web engine it shows the welcome page with.
find_package(Qt6 REQUIRED COMPONENTS Widgets WebEngineWidgets)
target_link_libraries(bench_tray_memory PRIVATE tellmo_app_core Qt6::Widgets)
# The child-process conversation both tray benchmarks use.
target_sources(bench_tray_memory PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/TrayBenchChild.cpp")
# The books of the window with its list.
target_sources(bench_tray_memory PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/BookGenerator.cpp")
target_include_directories(bench_tray_memory PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
target_link_libraries(bench_tray_memory PRIVATE PkgConfig::LIBZIP)
