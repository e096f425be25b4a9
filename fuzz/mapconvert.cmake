# The map converter's readers: maps of the predecessor game (read, then converted) and its Rules.txt.
# Seeds: the sample maps and rules files, read in place.
if(TARGET ops_mapconvert AND TARGET demo)
    vorn_add_fuzzer(NAME civ2_map
        SOURCE ${CMAKE_CURRENT_LIST_DIR}/civ2_map_fuzz.cpp
        LIBS ops_mapconvert demo
        SEEDS ${VORN_TESTDATA}/civ2/maps)
    vorn_add_fuzzer(NAME civ2_rules
        SOURCE ${CMAKE_CURRENT_LIST_DIR}/civ2_rules_fuzz.cpp
        LIBS ops_mapconvert
        SEEDS ${VORN_TESTDATA}/civ2/rules)
endif()
