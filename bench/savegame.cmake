add_executable(bench_savegame ${CMAKE_CURRENT_LIST_DIR}/savegame_bench.cpp)
target_include_directories(bench_savegame PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_savegame PRIVATE VORN_TESTDATA_DEFAULT="${VORN_TESTDATA}")
target_link_libraries(bench_savegame PRIVATE savegame scenario core benchmark::benchmark)
