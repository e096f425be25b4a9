# nlohmann-json for the cross build: the host's header-only copy (see CLI11Config.cmake).
if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES
        INTERFACE_INCLUDE_DIRECTORIES "${VORN_CROSS_HEADERS}")
endif()
set(nlohmann_json_FOUND TRUE)
