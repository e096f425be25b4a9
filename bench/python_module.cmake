# The C++ side of the Python module's figure (bench/python_open_units.py is the Python side).
if(TARGET vorn_cli_core)
    add_executable(bench_python_module ${CMAKE_CURRENT_LIST_DIR}/python_module_bench.cpp)
    target_include_directories(bench_python_module PRIVATE ${PROJECT_SOURCE_DIR})
    target_compile_definitions(bench_python_module PRIVATE VORN_TESTDATA_DEFAULT="${VORN_TESTDATA}")
    target_link_libraries(bench_python_module PRIVATE vorn_cli_core benchmark::benchmark)
endif()
