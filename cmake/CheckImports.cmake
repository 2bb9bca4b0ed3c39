# Checks a built Windows program: a GUI-subsystem program that imports no DLL beyond those every Windows has.
#   cmake -DOBJDUMP=<mingw objdump> -DPROGRAM=<program.exe> -P CheckImports.cmake
# A DLL of the compiler's runtime (libstdc++-6.dll, libwinpthread-1.dll ...) here means the static link failed.
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${OBJDUMP} -p ${PROGRAM} OUTPUT_VARIABLE Dump ERROR_VARIABLE Error RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "${OBJDUMP} could not read ${PROGRAM}: ${Error}")
endif()

if(NOT Dump MATCHES "Subsystem[ \t]+0*2[ \t]")
  message(FATAL_ERROR "${PROGRAM} is not a GUI-subsystem program")
endif()

set(EveryWindows kernel32.dll user32.dll gdi32.dll comdlg32.dll comctl32.dll shell32.dll advapi32.dll msvcrt.dll
    ucrtbase.dll)
string(REGEX MATCHALL "DLL Name: [^\r\n]+" Lines "${Dump}")
if(NOT Lines)
  message(FATAL_ERROR "${PROGRAM} imports nothing, which no program of ours does: is it a Windows program?")
endif()
set(Imports)
set(Foreign)
foreach(Line ${Lines})
  string(REGEX REPLACE "DLL Name: *" "" Dll "${Line}")
  string(STRIP "${Dll}" Dll)
  string(TOLOWER "${Dll}" Dll)
  list(APPEND Imports ${Dll})
  # The universal C runtime is reached through its API sets.
  if(NOT Dll IN_LIST EveryWindows AND NOT Dll MATCHES "^api-ms-win-crt-[a-z0-9-]+\\.dll$")
    list(APPEND Foreign ${Dll})
  endif()
endforeach()
if(Foreign)
  list(JOIN Foreign ", " Foreign)
  message(FATAL_ERROR "${PROGRAM} imports ${Foreign}, which not every Windows has")
endif()
list(JOIN Imports ", " Imports)
message(STATUS "${PROGRAM} imports ${Imports}")
