# What the Windows cross build needs from the host: the header-only libraries (through a folder that
# holds only them) and GoogleTest, built from Debian's source package for the target.
set(VORN_CROSS_HEADERS ${CMAKE_BINARY_DIR}/host-headers)
file(MAKE_DIRECTORY ${VORN_CROSS_HEADERS})
foreach(dir CLI nlohmann)
    if(NOT EXISTS ${VORN_CROSS_HEADERS}/${dir})
        file(CREATE_LINK /usr/include/${dir} ${VORN_CROSS_HEADERS}/${dir} SYMBOLIC)
    endif()
endforeach()
set(CLI11_DIR ${CMAKE_CURRENT_LIST_DIR}/cross CACHE PATH "" FORCE)
set(nlohmann_json_DIR ${CMAKE_CURRENT_LIST_DIR}/cross CACHE PATH "" FORCE)
set(GTest_DIR ${CMAKE_CURRENT_LIST_DIR}/cross CACHE PATH "" FORCE)

if(VORN_BUILD_TESTS)
    set(VORN_GOOGLETEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest's sources (Debian: googletest)")
    set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
    set(gtest_disable_pthreads OFF CACHE BOOL "" FORCE)
    add_subdirectory(${VORN_GOOGLETEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
endif()

# The suites that run under Wine, and what they are run with: a private prefix (scripts/test-windows
# makes it), no display, and the test files through Wine's drive Z:, which is the host's root.
set(VORN_CROSS_TEST_DIRS core scenario savegame edit gamepaths vorn)
set(VORN_WINEPREFIX ${CMAKE_BINARY_DIR}/wineprefix CACHE PATH "The Wine prefix the tests run in")
# WINEPATH: where the tests that link vorn.dll find it.
file(TO_NATIVE_PATH "${CMAKE_BINARY_DIR}/core/vorn" _dll_folder)
string(REPLACE "/" "\\" _dll_folder "${_dll_folder}")
set(VORN_CROSS_TEST_ENVIRONMENT
    "WINEPREFIX=${VORN_WINEPREFIX};WINEDEBUG=-all;DISPLAY=;WAYLAND_DISPLAY=;WINEPATH=Z:${_dll_folder}")
get_filename_component(_testdata "${VORN_TESTDATA}" ABSOLUTE)
set(VORN_TESTDATA "Z:${_testdata}")

# GCC 12 warns wrongly about std::string's operator+ once inlined at -O2 (its bug 105329).
add_compile_options($<$<COMPILE_LANGUAGE:CXX>:-Wno-restrict>)
