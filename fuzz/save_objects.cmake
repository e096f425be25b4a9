vorn_add_fuzzer(NAME save_objects
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/save_objects_fuzz.cpp
    LIBS savegame scenario core
    SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/save_objects)
