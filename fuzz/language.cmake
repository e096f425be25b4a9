# Language files: the loader over a folder of files spelled out by the input (includes, civilopedia
# menus, override sections). Seeds: the shipped English file and small hand-made folders.
if(TARGET vornlang)
    vorn_add_fuzzer(NAME language
        SOURCE ${CMAKE_CURRENT_LIST_DIR}/language_fuzz.cpp
        LIBS vornlang core
        SEEDS ${PROJECT_SOURCE_DIR}/lang ${CMAKE_CURRENT_LIST_DIR}/corpus/language)
endif()
