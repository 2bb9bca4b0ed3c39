# coil_add_program(Target SOURCES ... LIBRARIES ... APP_ID id ICON name): a GUI-subsystem Windows program.
function(coil_add_program Target)
  cmake_parse_arguments(P "" "APP_ID;ICON" "SOURCES;LIBRARIES" ${ARGN})
  add_executable(${Target} WIN32 ${P_SOURCES})
  target_link_libraries(${Target} PRIVATE ${P_LIBRARIES})
  install(TARGETS ${Target} RUNTIME DESTINATION bin)
endfunction()
