# coil_discover_tests(Target [TEST_PREFIX prefix] [WINDOW_FREE] [PROPERTIES name value ...]): registers a GoogleTest
# program's tests with CTest on every system. For the browser they are listed when CTest starts rather than after the
# build. Under Wine, building never needs Wine: the program is one test (named for its prefix, or for itself), which
# takes part in the fixture that stops Wine when the tests end. There all programs share the build folder's one X
# server, where two programs' windows would take each other's focus and cover each other's pixels: they run one at a
# time there unless the program is WINDOW_FREE.
include_guard(GLOBAL)
include(GoogleTest)

function(coil_discover_tests Target)
  cmake_parse_arguments(D "WINDOW_FREE" "TEST_PREFIX" "PROPERTIES" ${ARGN})
  if(D_UNPARSED_ARGUMENTS)
    message(FATAL_ERROR "coil_discover_tests: unknown arguments ${D_UNPARSED_ARGUMENTS}")
  endif()
  set(Properties ${D_PROPERTIES})
  set(Discovery)
  if(CMAKE_CROSSCOMPILING_EMULATOR AND EMSCRIPTEN)
    # Node runs the tests; listing them after the build would do as well, but before each run keeps one rule for
    # every cross build.
    set(Discovery DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60)
  elseif(CMAKE_CROSSCOMPILING_EMULATOR)
    # Under Wine a program runs all its tests in one process: Wine takes a quarter of a second to start each one,
    # which for the window layer's suite was half its time. The output names each test that fails.
    if(D_TEST_PREFIX)
      string(REGEX REPLACE "\\.$" "" Name "${D_TEST_PREFIX}")
    else()
      set(Name ${Target})
    endif()
    add_test(NAME ${Name} COMMAND ${Target})
    # These properties hold ours only.
    foreach(Ours FIXTURES_REQUIRED RESOURCE_LOCK)
      list(FIND Properties ${Ours} At)
      if(NOT At EQUAL -1)
        message(FATAL_ERROR "coil_discover_tests(${Target}): ${Ours} is set for the tests under Wine")
      endif()
    endforeach()
    list(APPEND Properties FIXTURES_REQUIRED CoilWine)
    if(NOT D_WINDOW_FREE)
      list(APPEND Properties RESOURCE_LOCK CoilWineScreen)
    endif()
    # A program that hangs in Wine is cut off long before CTest's own limit.
    list(FIND Properties TIMEOUT At)
    if(At EQUAL -1)
      list(APPEND Properties TIMEOUT 300)
    endif()
    set_tests_properties(${Name} PROPERTIES ${Properties})
    return()
  endif()
  gtest_discover_tests(${Target} TEST_PREFIX "${D_TEST_PREFIX}" ${Discovery} PROPERTIES ${Properties})
endfunction()

# The fixture's end: stops the build folder's wineserver and private X server once the last test of a run is done,
# also after a failure.
if(CMAKE_CROSSCOMPILING_EMULATOR AND WIN32)
  add_test(NAME coil.wine.stop COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} --stop ${CMAKE_BINARY_DIR})
  set_tests_properties(coil.wine.stop PROPERTIES FIXTURES_CLEANUP CoilWine)
endif()

# The form of a build machine's path that a test program reads: under Wine the machine's root is drive Z:.
function(coil_test_path Out Path)
  if(CMAKE_CROSSCOMPILING_EMULATOR AND WIN32)
    set(${Out} "Z:${Path}" PARENT_SCOPE)
  else()
    set(${Out} "${Path}" PARENT_SCOPE)
  endif()
endfunction()
