# coil_add_program(Target SOURCES ... LIBRARIES ... APP_ID id ICON name): a GUI-subsystem Windows program, linked
# statically so that it needs no DLL beyond the system's, with our icon (resource 1, packed at build time from
# share/icons/hicolor/*/apps/<ICON>.png), version information from the project's version, and a manifest. Each
# program gets the tests program.<Target>.imports and program.<Target>.resources (label windows-program), which read
# the built file on the build machine and so run for either architecture.
function(coil_add_program Target)
  cmake_parse_arguments(P "" "APP_ID;ICON" "SOURCES;LIBRARIES" ${ARGN})
  if(NOT P_APP_ID OR NOT P_ICON OR NOT P_SOURCES)
    message(FATAL_ERROR "coil_add_program(${Target}): SOURCES, APP_ID and ICON are required")
  endif()
  set(Templates ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  set(Generated ${CMAKE_CURRENT_BINARY_DIR}/${Target}-resources)

  file(GLOB Images ${PROJECT_SOURCE_DIR}/share/icons/hicolor/*/apps/${P_ICON}.png)
  if(NOT Images)
    message(FATAL_ERROR "coil_add_program(${Target}): no share/icons/hicolor/*/apps/${P_ICON}.png")
  endif()
  set(CoilIcon ${Generated}/${Target}.ico)
  add_custom_command(OUTPUT ${CoilIcon}
    COMMAND ${CoilIconPack} ${CoilIcon} ${Images}
    DEPENDS ${CoilIconPackDepends} ${Images}
    COMMENT "Icon ${Target}.ico")

  set(CoilProgram ${Target})
  set(CoilDescription ${Target})
  set(CoilAppId ${P_APP_ID})
  set(Parts)
  foreach(Part MAJOR MINOR PATCH TWEAK)
    if("${PROJECT_VERSION_${Part}}" STREQUAL "")
      list(APPEND Parts 0)
    else()
      list(APPEND Parts ${PROJECT_VERSION_${Part}})
    endif()
  endforeach()
  list(JOIN Parts "." CoilVersion)
  list(JOIN Parts "," CoilVersionCommas)
  set(CoilManifest ${Generated}/${Target}.manifest)
  configure_file(${Templates}/Program.manifest.in ${CoilManifest} @ONLY)
  configure_file(${Templates}/Program.rc.in ${Generated}/${Target}.rc @ONLY)
  set_source_files_properties(${Generated}/${Target}.rc PROPERTIES OBJECT_DEPENDS "${CoilIcon};${CoilManifest}")

  add_executable(${Target} WIN32 ${P_SOURCES} ${Generated}/${Target}.rc)
  target_link_libraries(${Target} PRIVATE ${P_LIBRARIES})
  # A release ships without symbols: they are three quarters of the file, the runtime's included.
  target_link_options(${Target} PRIVATE $<$<CONFIG:Release,MinSizeRel>:-s>)
  # The linker stamps a program with the time it was linked unless told not to: two builds would differ there alone.
  target_link_options(${Target} PRIVATE -Wl,--no-insert-timestamp)
  install(TARGETS ${Target} RUNTIME DESTINATION bin)

  add_test(NAME program.${Target}.imports
           COMMAND ${CMAKE_COMMAND} -DOBJDUMP=${CMAKE_OBJDUMP} -DPROGRAM=$<TARGET_FILE:${Target}>
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckImports.cmake)
  add_test(NAME program.${Target}.resources
           COMMAND ${CMAKE_COMMAND} -DWINDRES=${CMAKE_RC_COMPILER} -DPROGRAM=$<TARGET_FILE:${Target}>
                   -DVERSION=${CoilVersion} -DAPP_ID=${P_APP_ID} -DICON=${CoilIcon}
                   -P ${PROJECT_SOURCE_DIR}/cmake/CheckResources.cmake)
  set_tests_properties(program.${Target}.imports program.${Target}.resources PROPERTIES LABELS windows-program)
endfunction()
