# The card-test benchmark describes its exFAT card in a fake mount table and
# runs the real tellmo-cli beside f3write and f3read.
target_sources(bench_cardtest PRIVATE "${CMAKE_SOURCE_DIR}/tests/support/ExfatCard.cpp"
                                      "${CMAKE_SOURCE_DIR}/tests/support/FakeMounts.cpp")
target_include_directories(bench_cardtest PRIVATE "${CMAKE_SOURCE_DIR}/tests/support")
add_dependencies(bench_cardtest tellmo-cli)
target_compile_definitions(bench_cardtest PRIVATE TELLMO_CLI="$<TARGET_FILE:tellmo-cli>")
