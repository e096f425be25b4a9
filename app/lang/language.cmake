# The language-file loader needs nothing of Qt but Core, so the fuzz build (no windows) has it too.
find_package(Qt6 REQUIRED COMPONENTS Core)
add_library(vornlang STATIC ${CMAKE_CURRENT_LIST_DIR}/language.cpp ${CMAKE_CURRENT_LIST_DIR}/language.h)
target_include_directories(vornlang PUBLIC ${PROJECT_SOURCE_DIR})
target_link_libraries(vornlang PUBLIC gamepaths core Qt6::Core)
