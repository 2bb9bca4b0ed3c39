# Makes the Windows installer from the two zips a player could download instead, so that it installs the very files
# they hold, laid out as they are.
#   cmake -DMAKENSIS=... -DZIP64=... -DZIP32=... -DVERSION=1.2 -DICON=Coilrun.ico -DTARGET=x86-unicode
#         -DWORK=<scratch folder> -DOUT=Coilrun-1.2-setup.exe -P MakeInstaller.cmake
foreach(Var MAKENSIS ZIP64 ZIP32 VERSION ICON TARGET WORK OUT)
  if(NOT DEFINED ${Var})
    message(FATAL_ERROR "MakeInstaller.cmake: -D${Var}=... is required")
  endif()
endforeach()

file(REMOVE_RECURSE ${WORK})
foreach(Arch 64 32)
  file(ARCHIVE_EXTRACT INPUT ${ZIP${Arch}} DESTINATION ${WORK}/${Arch})
  file(GLOB_RECURSE Found${Arch} LIST_DIRECTORIES false RELATIVE ${WORK}/${Arch}/Coilrun ${WORK}/${Arch}/Coilrun/*)
  list(SORT Found${Arch})
endforeach()
# The script names each file it installs: a file the zips gained would otherwise be left out without a word.
file(GLOB Levels RELATIVE ${WORK}/64/Coilrun/Levels ${WORK}/64/Coilrun/Levels/*.dat)
list(SORT Levels)
set(Expected README.txt bin/Coilrun.exe bin/Coilwork.exe)
foreach(Level ${Levels})
  list(APPEND Expected Levels/${Level})
endforeach()
list(SORT Expected)
foreach(Arch 64 32)
  if(NOT Found${Arch} STREQUAL Expected)
    message(FATAL_ERROR "${ZIP${Arch}} holds ${Found${Arch}}, the installer installs ${Expected}")
  endif()
endforeach()

# In sorted order, so that the installer is the same bytes wherever its inputs were unpacked.
set(Include "; The shipped levels, one macro call each.\n!macro CoilShippedLevels MACRO\n")
foreach(Level ${Levels})
  string(APPEND Include "  !insertmacro \${MACRO} \"${Level}\"\n")
endforeach()
string(APPEND Include "!macroend\n")
file(WRITE ${WORK}/levels.nsh "${Include}")

string(REPLACE "." ";" Parts "${VERSION}")
list(LENGTH Parts Count)
while(Count LESS 4)
  list(APPEND Parts 0)
  math(EXPR Count "${Count} + 1")
endwhile()
list(JOIN Parts "." Version4)

execute_process(
  COMMAND ${MAKENSIS} -V2 -INPUTCHARSET UTF8 -DVERSION=${VERSION} -DVERSION4=${Version4} -DTARGET=${TARGET}
          -DSTAGE64=${WORK}/64/Coilrun -DSTAGE32=${WORK}/32/Coilrun -DLEVELS=${WORK}/levels.nsh -DICON=${ICON}
          -DOUTFILE=${OUT} ${CMAKE_CURRENT_LIST_DIR}/Coilrun.nsi
  RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "makensis failed (${Result})")
endif()
