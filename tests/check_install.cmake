# SPDX-License-Identifier: GPL-3.0-or-later
# Installs into PREFIX and checks that the portable folder has what a user needs.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} RESULT_VARIABLE result OUTPUT_QUIET)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "install failed: ${result}")
endif()
foreach(file tarvelin README.md LICENSE docs/manual.md docs/screenshot.png docs/screenshot-cards.jpg
             docs/screenshot-awards.png docs/album-page.png
             languages/tarvelin.es.po languages/lclstrconsts.de.po
             languages/tarvelin.pot share/applications/org.tarvelin.Tarvelin.desktop
             share/metainfo/org.tarvelin.Tarvelin.metainfo.xml share/systemd/tarvelin-download.timer share/icons/hicolor/16x16/apps/tarvelin.png
             share/icons/hicolor/256x256/apps/tarvelin.png share/icons/hicolor/scalable/apps/tarvelin.svg)
  if(NOT EXISTS ${PREFIX}/${file})
    message(FATAL_ERROR "missing from the install: ${file}")
  endif()
endforeach()
file(REMOVE_RECURSE ${PREFIX})
