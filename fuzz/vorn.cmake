# The companion library's readers: implode streams and PCX images, from memory.
vorn_add_fuzzer(NAME decompress
    SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/vorn_decompress.cpp
    LIBS vorn_companion
    SEEDS ${VORN_TESTDATA}/scenarios ${VORN_TESTDATA}/saves ${CMAKE_CURRENT_SOURCE_DIR}/corpus/decompress)
vorn_add_fuzzer(NAME pcx
    SOURCE ${CMAKE_CURRENT_SOURCE_DIR}/vorn_pcx.cpp
    LIBS vorn_companion
    SEEDS ${VORN_TESTDATA}/mods/jamesmod/Art ${CMAKE_CURRENT_SOURCE_DIR}/corpus/pcx)
