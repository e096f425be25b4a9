# CLI11 for the cross build: the host's header-only copy, seen through a folder of its own so that
# the host's C library headers stay out of the Windows compile.
if(NOT TARGET CLI11::CLI11)
    add_library(CLI11::CLI11 INTERFACE IMPORTED)
    set_target_properties(CLI11::CLI11 PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${VORN_CROSS_HEADERS}")
endif()
set(CLI11_FOUND TRUE)
