add_executable(bench_save_objects ${CMAKE_CURRENT_LIST_DIR}/save_objects_bench.cpp)
target_include_directories(bench_save_objects PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_save_objects PRIVATE VORN_TESTDATA_DEFAULT="${VORN_TESTDATA}")
target_link_libraries(bench_save_objects PRIVATE savegame scenario core benchmark::benchmark)
