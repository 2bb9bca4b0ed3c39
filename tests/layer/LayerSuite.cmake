# The window layer's tests and the programs' windows' tests, written once against Forms.h and LayerDriver.h; each
# layer's test program compiles them with its own driver.
set(CoilLayerSuite
    ${CMAKE_CURRENT_LIST_DIR}/LayerDriver.h
    ${CMAKE_CURRENT_LIST_DIR}/ScratchFolder.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ErrorBoxTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/TimerTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FileListTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/DialogTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/FormTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/PaintTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/EditorWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/GameWindows.h
    ${CMAKE_CURRENT_LIST_DIR}/GameWindowTest.cpp
    ${CMAKE_CURRENT_LIST_DIR}/ChooserTest.cpp)
# The programs' windows that the suite drives, with the rules a saved level is played by.
set(CoilLayerSuiteLibraries coil_editor coil_game_windows coil_rules)
set(CoilLayerSuiteInclude ${CMAKE_CURRENT_LIST_DIR})
