# Lays out the site (cmake -P): SOURCE the page sources, SITE the folder to fill, BIN the programs' .js and .wasm,
# LEVELS the shipped .dat files, LAYER_STYLE, FONT and FONT_SUBSET (its ASCII part), FONT_LICENCE, ICONS the
# scalable icons, RELEASE the project's version. StampSite.cmake then names the programs' files after their contents,
# writes each page's Content-Security-Policy and the service worker, whose cache is named after the release and a
# digest of every file it keeps.
file(REMOVE_RECURSE ${SITE})
file(MAKE_DIRECTORY ${SITE}/icons ${SITE}/Levels ${SITE}/fonts)

foreach(Page site.css manifest.webmanifest)
  file(COPY ${SOURCE}/${Page} DESTINATION ${SITE})
endforeach()
# Each page's policy goes in once the page is whole (StampSite.cmake); the front page names the release.
set(POLICY "@POLICY@")
configure_file(${SOURCE}/index.html ${SITE}/index.html @ONLY)
file(GLOB Icons ${SOURCE}/icons/*.png)
file(COPY ${Icons} DESTINATION ${SITE}/icons)
file(COPY_FILE ${ICONS}/io.github.coilrun.Coilrun.svg ${SITE}/icons/coilrun.svg)
file(COPY_FILE ${ICONS}/io.github.coilrun.Coilwork.svg ${SITE}/icons/coilwork.svg)
file(COPY ${FONT} ${FONT_SUBSET} DESTINATION ${SITE})
file(COPY_FILE ${FONT_LICENCE} ${SITE}/fonts/OFL.txt)
file(GLOB Levels ${LEVELS}/*.dat)
file(COPY ${Levels} DESTINATION ${SITE}/Levels)

# The programs' pages hold their style, without its comments: it comes with the page, not a round trip after it.
set(STYLE "")
foreach(Style ${LAYER_STYLE} ${SOURCE}/site.css)
  file(READ ${Style} Css)
  string(REGEX REPLACE "/\\*([^*]|\\*+[^*/])*\\*+/" "" Css "${Css}")
  # Nor the spaces around its punctuation, which no value of ours holds inside a string.
  string(REGEX REPLACE "[ \n]*([{};,>])[ \n]*" "\\1" Css "${Css}")
  string(REGEX REPLACE ":[ \n]+" ":" Css "${Css}")
  string(REPLACE ";}" "}" Css "${Css}")
  string(APPEND STYLE "${Css}")
endforeach()

# The main form's outer size (client area, caption, menu bar, frame) reserves its room.
set(PROGRAM Coilrun)
set(ICON coilrun)
set(DESCRIPTION "Coilrun, an arcade snake game on a 20 by 20 field, in the browser: play the shipped levels or your own, also offline and on a phone.")
set(FORM_WIDTH 602)
set(FORM_HEIGHT 443)
set(LINK_BUTTON "")
set(HINT "Keys: the arrow keys turn the snake, any other key brings its next step at once. On a touch screen, swipe on the field to turn and tap it to hasten.")
configure_file(${SOURCE}/program.html.in ${SITE}/coilrun.html @ONLY)
set(PROGRAM Coilwork)
set(ICON coilwork)
set(DESCRIPTION "Coilwork, the level editor of the snake game Coilrun, in the browser: draw a level's walls, keep it here, play it in Coilrun or share it by a link.")
set(FORM_WIDTH 406)
set(FORM_HEIGHT 468)
set(LINK_BUTTON "\n<button type=\"button\" id=\"coil-link-make\">Link to a level…</button>")
set(HINT "Left button: wall; right button: empty. On a touch screen, tap for a wall and press and hold to empty a cell. Keys: Tab brings them to the field, the arrows move from cell to cell, Space or Enter makes a wall and Delete or Backspace empties it. Editor → Save keeps the level in this browser, where Coilrun lists it.")
configure_file(${SOURCE}/program.html.in ${SITE}/coilwork.html @ONLY)
# Their comments (whole lines of the scripts', and the page's own) and indentation are for whoever reads the source,
# not bytes a phone waits for (the pages hold no <pre>, <textarea> or string over several lines).
foreach(Page coilrun.html coilwork.html)
  file(READ ${SITE}/${Page} Text)
  string(REGEX REPLACE "<!--([^-]|-[^-])*-->\n?" "" Text "${Text}")
  string(REGEX REPLACE "\n[ ]*//[^\n]*" "" Text "${Text}")
  string(REGEX REPLACE "\n[ ]+" "\n" Text "${Text}")
  file(WRITE ${SITE}/${Page} "${Text}")
endforeach()
foreach(Program Coilrun Coilwork)
  file(COPY ${BIN}/${Program}.js ${BIN}/${Program}.wasm DESTINATION ${SITE})
endforeach()

include(${CMAKE_CURRENT_LIST_DIR}/StampSite.cmake)
