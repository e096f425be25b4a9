# Saved games from memory. Seeds: the uncompressed sample save and the expanded twin of the
# compressed one (compressed bytes are not a save until expanded), and the damaged save that was once
# written back unreadable.
vorn_add_fuzzer(NAME savegame
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/savegame_fuzz.cpp
    LIBS savegame scenario core
    SEEDS ${VORN_TESTDATA}/saves/unc-test.sav ${VORN_TESTDATA}/expanded/COTM162.SAV
          ${VORN_TESTDATA}/damaged/writes-unreadable.sav ${CMAKE_CURRENT_LIST_DIR}/corpus/savegame)
foreach(t fuzz_savegame_replay fuzz_savegame)
    if(TARGET ${t})
        target_compile_definitions(${t} PRIVATE VORN_FUZZ_TESTDATA="${VORN_TESTDATA}")
    endif()
endforeach()
