vorn_add_fuzzer(NAME scenario
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/scenario_fuzz.cpp
    LIBS scenario core
    SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/scenario ${VORN_TESTDATA}/scenarios ${VORN_TESTDATA}/expanded
          ${VORN_TESTDATA}/rules)
