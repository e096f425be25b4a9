# The civilopedia editor's model from memory: articles read from any file, edited, rendered, undone.
# Seeds: the sample mod's files (read in place) and a small hand-made civilopedia.
if(TARGET ops_pedia)
    vorn_add_fuzzer(NAME pedia_book
        SOURCE ${CMAKE_CURRENT_LIST_DIR}/pedia_book_fuzz.cpp
        LIBS ops_pedia
        SEEDS ${VORN_TESTDATA}/mods/jamesmod/Text ${CMAKE_CURRENT_LIST_DIR}/corpus/pedia_book)
endif()
