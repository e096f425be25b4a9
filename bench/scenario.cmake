add_executable(bench_scenario ${CMAKE_CURRENT_LIST_DIR}/scenario_bench.cpp)
target_include_directories(bench_scenario PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_scenario PRIVATE VORN_TESTDATA_DEFAULT="${VORN_TESTDATA}")
target_link_libraries(bench_scenario PRIVATE scenario core benchmark::benchmark)
