# vorn_add_test(NAME name SOURCES ... LIBS ...): one GoogleTest executable registered with CTest.
function(vorn_add_test)
    cmake_parse_arguments(T "" "NAME" "SOURCES;LIBS" ${ARGN})
    add_executable(${T_NAME} ${T_SOURCES})
    target_link_libraries(${T_NAME} PRIVATE ${T_LIBS} vorn_testsupport GTest::gtest GTest::gmock GTest::gtest_main)
    vorn_register_gtest(${T_NAME} "" "VORN_TESTDATA=${VORN_TESTDATA};QT_QPA_PLATFORM=offscreen")
endfunction()

# Each test case its own CTest test; in the cross build one CTest test per executable, run under
# the emulator, since listing the cases would start Wine once per executable at build time.
function(vorn_register_gtest target prefix environment)
    if(CMAKE_CROSSCOMPILING)
        add_test(NAME ${prefix}${target} COMMAND ${target})
        set_tests_properties(${prefix}${target} PROPERTIES ENVIRONMENT "${environment};${VORN_CROSS_TEST_ENVIRONMENT}")
    else()
        gtest_discover_tests(${target}
            TEST_PREFIX "${prefix}"
            DISCOVERY_TIMEOUT 60
            PROPERTIES ENVIRONMENT "${environment}")
    endif()
endfunction()

# vorn_add_fuzzer(NAME name SOURCE file LIBS ... SEEDS dir-or-file ...): a libFuzzer target when
# VORN_BUILD_FUZZ is on, and always a replay executable that runs the entry point over the seeds, so
# every test run catches a regression on them.
function(vorn_add_fuzzer)
    cmake_parse_arguments(F "" "NAME;SOURCE" "LIBS;SEEDS" ${ARGN})
    add_executable(fuzz_${F_NAME}_replay ${F_SOURCE} ${CMAKE_SOURCE_DIR}/fuzz/replay_main.cpp)
    target_link_libraries(fuzz_${F_NAME}_replay PRIVATE ${F_LIBS})
    if(VORN_BUILD_TESTS)
        add_test(NAME fuzz_replay_${F_NAME} COMMAND fuzz_${F_NAME}_replay ${F_SEEDS})
    endif()
    if(VORN_BUILD_FUZZ)
        add_executable(fuzz_${F_NAME} ${F_SOURCE})
        target_compile_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_options(fuzz_${F_NAME} PRIVATE -fsanitize=fuzzer,address,undefined)
        target_link_libraries(fuzz_${F_NAME} PRIVATE ${F_LIBS})
    endif()
endfunction()
