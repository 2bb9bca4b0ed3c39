# The page's own file system, in place of Emscripten's, for the browser programs and the tests of what they stand on,
# and how a program gets the shipped levels built in. The C library's file calls find it in coil_files, so
# Emscripten's script for files is left out.
add_library(coil_files STATIC ${CMAKE_CURRENT_LIST_DIR}/Files.cpp)
# A system call reports by its number and throws nothing: without the unwinding paths for exceptions the module is
# smaller. Memory running out stops the program.
target_compile_options(coil_files PRIVATE -fno-exceptions)
target_include_directories(coil_files PUBLIC ${CMAKE_CURRENT_LIST_DIR})

# coil_embed_levels(Name MOUNT path): an object library holding the shipped levels, found in the folder path of the
# page's file system from the start by the program that links it.
function(coil_embed_levels Name)
  cmake_parse_arguments(E "" "MOUNT" "" ${ARGN})
  set(Source ${CMAKE_CURRENT_BINARY_DIR}/${Name}.cpp)
  set(Script ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/EmbedFiles.cmake)
  add_custom_command(OUTPUT ${Source}
    COMMAND ${CMAKE_COMMAND} -DOUTPUT=${Source} -DFOLDER=${COIL_LEVELS_DIR} -DMOUNT=${E_MOUNT} -P ${Script}
    DEPENDS ${CoilLevelFiles} ${Script}
    COMMENT "Shipped levels built into ${Name}")
  add_library(${Name} OBJECT ${Source})
  target_link_libraries(${Name} PRIVATE coil_files)
  add_dependencies(${Name} levels)
endfunction()
