# Diplomacy data files (.cdd) from memory. Seeds: one small file of each form the reader takes.
vorn_add_fuzzer(NAME diplomacy
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/diplomacy_fuzz.cpp
    LIBS ops_diplomacy
    SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/diplomacy)
