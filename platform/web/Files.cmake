# The page's own file system, in place of Emscripten's, for every browser program (window-free ones too), and how a
# program gets files built in. The C library's file calls find it in coil_files, so Emscripten's script for files is
# left out.
add_library(coil_files STATIC ${CMAKE_CURRENT_LIST_DIR}/Files.cpp)
# A system call reports by its number and throws nothing: without the unwinding paths for exceptions the module is
# smaller. Memory running out stops the program.
target_compile_options(coil_files PRIVATE -fno-exceptions)
target_include_directories(coil_files PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# coil_embed_files(Name FOLDERS folder@path ... DEPENDS file ...): an object library holding every file of each
# folder, found at path/name in the page's file system from the start by the program that links it.
function(coil_embed_files Name)
  cmake_parse_arguments(E "" "" "FOLDERS;DEPENDS" ${ARGN})
  set(Source ${CMAKE_CURRENT_BINARY_DIR}/${Name}.cpp)
  string(REPLACE ";" "|" Folders "${E_FOLDERS}")
  add_custom_command(OUTPUT ${Source}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${Source} -DFOLDERS=${Folders} -P ${CoilEmbedScript}
    DEPENDS ${E_DEPENDS} ${CoilEmbedScript}
    COMMENT "Files built into ${Name}")
  add_library(${Name} OBJECT ${Source})
  target_link_libraries(${Name} PRIVATE coil_files)
  add_dependencies(${Name} levels)
endfunction()
set(CoilEmbedScript ${CMAKE_CURRENT_LIST_DIR}/EmbedFiles.cmake CACHE INTERNAL "")

# The shipped levels as the levels' folder builds them, for what builds them in.
file(GLOB CoilLevelTexts CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/levels/*.txt)
list(REMOVE_ITEM CoilLevelTexts ${PROJECT_SOURCE_DIR}/levels/CMakeLists.txt)
set(Shipped "")
foreach(Text ${CoilLevelTexts})
  get_filename_component(Name ${Text} NAME_WE)
  list(APPEND Shipped ${COIL_LEVELS_DIR}/${Name}.dat)
endforeach()
set(CoilShippedLevels ${Shipped} CACHE INTERNAL "")
