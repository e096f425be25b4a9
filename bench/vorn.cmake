# Throughput of the companion library: decompression (bytes of output) and PCX decoding.
add_executable(bench_vorn ${CMAKE_CURRENT_SOURCE_DIR}/vorn_bench.cpp)
target_link_libraries(bench_vorn PRIVATE vorn_companion benchmark::benchmark)
target_compile_definitions(bench_vorn PRIVATE VORN_TESTDATA_DEFAULT="${VORN_TESTDATA}")
