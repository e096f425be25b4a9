add_executable(bench_saveeditor ${CMAKE_CURRENT_LIST_DIR}/saveeditor_bench.cpp)
target_include_directories(bench_saveeditor PRIVATE ${PROJECT_SOURCE_DIR})
target_compile_definitions(bench_saveeditor PRIVATE VORN_TESTDATA_DEFAULT="${VORN_TESTDATA}")
target_link_libraries(bench_saveeditor PRIVATE ops_saveedit benchmark::benchmark)
# The window opened on the sample save until the units page is filled (offscreen platform).
if(TARGET saveeditor_window)
    add_executable(bench_saveeditor_window ${CMAKE_CURRENT_LIST_DIR}/saveeditor_window_bench.cpp)
    target_include_directories(bench_saveeditor_window PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(bench_saveeditor_window PRIVATE VORN_TESTDATA_DEFAULT="${VORN_TESTDATA}"
                               VORN_LANG_DIR="${PROJECT_SOURCE_DIR}/lang")
    target_link_libraries(bench_saveeditor_window PRIVATE saveeditor_window benchmark::benchmark)
endif()
