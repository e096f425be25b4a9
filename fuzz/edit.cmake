# Edits of small made scenarios (or, on request, real files) chosen by the input (scenario document
# commands), checked, read back and undone. Seeds: small hand-made operation sequences.
if(TARGET vorn_edit AND TARGET demo)
    vorn_add_fuzzer(NAME edit
        SOURCE ${CMAKE_CURRENT_LIST_DIR}/edit_fuzz.cpp
        LIBS vorn_edit demo scenario core
        SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/edit)
    foreach(t fuzz_edit fuzz_edit_replay)
        if(TARGET ${t})
            target_compile_definitions(${t} PRIVATE VORN_TESTDATA_DEFAULT="${VORN_TESTDATA}")
        endif()
    endforeach()
endif()
