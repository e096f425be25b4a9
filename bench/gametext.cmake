# The game's text files: reading and writing the sample mod's civilopedia, and a copy of an article.
add_executable(bench_gametext ${CMAKE_CURRENT_LIST_DIR}/gametext_bench.cpp)
target_include_directories(bench_gametext PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_gametext PRIVATE VORN_TESTDATA_DEFAULT="${VORN_TESTDATA}")
target_link_libraries(bench_gametext PRIVATE gametext core benchmark::benchmark)
