# coil_discover_tests(Target [TEST_PREFIX prefix] [WINDOW_FREE] [PROPERTIES name value ...]): registers a GoogleTest
# program's tests with CTest on every system. Cross-built, the tests are listed when CTest starts rather than after
# the build, so that building never needs Wine, and every test takes part in the fixture that stops Wine when the
# tests end. Under Wine all tests share the build folder's one X server, where two programs' windows would take each
# other's focus and cover each other's pixels: tests run one at a time there unless the program is WINDOW_FREE.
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
    # A fresh prefix takes Wine a while to make, and the first listing waits for it.
    set(Discovery DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300)
    # A list survives gtest_discover_tests' PROPERTIES only split into its items, so these properties can hold ours
    # only.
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
    # A test that hangs in Wine is cut off long before CTest's own limit.
    list(FIND Properties TIMEOUT At)
    if(At EQUAL -1)
      list(APPEND Properties TIMEOUT 60)
    endif()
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
