# The game's text files from memory: civilopedia-style entry files and unit art INIs read, changed
# and written back. Seeds: the sample mod's files (read in place) and small hand-made files.
vorn_add_fuzzer(NAME pedia_text
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/pedia_text_fuzz.cpp
    LIBS gametext core
    SEEDS ${VORN_TESTDATA}/mods/jamesmod/Text ${CMAKE_CURRENT_LIST_DIR}/corpus/pedia_text)
vorn_add_fuzzer(NAME unit_ini
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/unit_ini_fuzz.cpp
    LIBS gametext core
    SEEDS ${VORN_TESTDATA}/mods/jamesmod/Art/Units/King ${VORN_TESTDATA}/mods/jamesmod/Art/Units/Engineer
          ${CMAKE_CURRENT_LIST_DIR}/corpus/unit_ini)
