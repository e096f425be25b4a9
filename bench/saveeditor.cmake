add_executable(bench_saveeditor ${CMAKE_CURRENT_LIST_DIR}/saveeditor_bench.cpp)
target_include_directories(bench_saveeditor PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_saveeditor PRIVATE VORN_TESTDATA_DEFAULT="${VORN_TESTDATA}")
target_link_libraries(bench_saveeditor PRIVATE ops_saveedit benchmark::benchmark)
