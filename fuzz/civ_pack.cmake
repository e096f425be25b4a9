# Civilization packs from memory; the fuzzer seals its input with the checksum so that the parts are
# reached. Seed: a small pack of every part.
vorn_add_fuzzer(NAME civ_pack
    SOURCE ${CMAKE_CURRENT_LIST_DIR}/civ_pack_fuzz.cpp
    LIBS ops_copy
    SEEDS ${CMAKE_CURRENT_LIST_DIR}/corpus/civ_pack)
