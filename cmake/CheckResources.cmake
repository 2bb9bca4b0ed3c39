# Checks a built Windows program's resources: icon 1 with every image of our icon file, one manifest (ours, not a
# toolchain's default) and the version information of the project's version.
#   cmake -DWINDRES=<mingw windres> -DPROGRAM=<program.exe> -DICON=<our .ico> -DAPP_ID=<id> -DVERSION=<a.b.c.d>
#         -P CheckResources.cmake
cmake_minimum_required(VERSION 3.25)
execute_process(COMMAND ${WINDRES} -i ${PROGRAM} -O rc OUTPUT_VARIABLE Rc ERROR_VARIABLE Error RESULT_VARIABLE Result)
if(NOT Result EQUAL 0)
  message(FATAL_ERROR "${WINDRES} could not read the resources of ${PROGRAM}: ${Error}")
endif()
set(Faults)

# The icon file's directory counts its images in bytes 4 and 5.
file(READ ${ICON} Header LIMIT 6 HEX)
string(SUBSTRING "${Header}" 8 2 Low)
string(SUBSTRING "${Header}" 10 2 High)
math(EXPR Images "0x${High}${Low}")
if(NOT Rc MATCHES "\n1 14 /\\* RT_GROUP_ICON \\*/\nBEGIN\n[ \t]*0, 1, ([0-9]+),")
  list(APPEND Faults "no icon 1")
elseif(NOT CMAKE_MATCH_1 EQUAL Images)
  list(APPEND Faults "icon 1 has ${CMAKE_MATCH_1} images, not the ${Images} of ${ICON}")
endif()

string(REGEX MATCHALL "RT_MANIFEST" Manifests "${Rc}")
list(LENGTH Manifests Count)
if(NOT Count EQUAL 1)
  list(APPEND Faults "${Count} manifests, not 1")
elseif(NOT Rc MATCHES "\n1 24 /\\* RT_MANIFEST \\*/")
  list(APPEND Faults "the manifest is not resource 1, which the system reads at start")
elseif(NOT Rc MATCHES "assemblyIdentity type=\"\"win32\"\" name=\"\"${APP_ID}\"\" version=\"\"${VERSION}\"\"")
  list(APPEND Faults "the manifest names another program or version than ${APP_ID} ${VERSION}")
endif()

string(REPLACE "." ", " Commas "${VERSION}")
if(NOT Rc MATCHES "VERSIONINFO\n FILEVERSION ${Commas}\n PRODUCTVERSION ${Commas}\n")
  list(APPEND Faults "no version information of version ${VERSION}")
endif()

if(Faults)
  list(JOIN Faults "; " Faults)
  message(FATAL_ERROR "${PROGRAM}: ${Faults}")
endif()
