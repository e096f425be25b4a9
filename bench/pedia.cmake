# The civilopedia editor: the mod folder's two files into the editor's model and back, and its
# window opened on them.
if(TARGET ops_pedia)
    add_executable(bench_pedia ${CMAKE_CURRENT_LIST_DIR}/pedia_bench.cpp)
    target_include_directories(bench_pedia PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(bench_pedia PRIVATE VORN_TESTDATA_DEFAULT="${VORN_TESTDATA}")
    target_link_libraries(bench_pedia PRIVATE ops_pedia benchmark::benchmark)
endif()
if(TARGET pedia_window)
    add_executable(bench_pedia_window ${CMAKE_CURRENT_LIST_DIR}/pedia_window_bench.cpp)
    target_include_directories(bench_pedia_window PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(bench_pedia_window PRIVATE VORN_TESTDATA_DEFAULT="${VORN_TESTDATA}"
                               VORN_LANG_DIR="${PROJECT_SOURCE_DIR}/lang")
    target_link_libraries(bench_pedia_window PRIVATE pedia_window benchmark::benchmark)
endif()
