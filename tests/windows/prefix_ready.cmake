# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up a Wine prefix and leaves a server running in it that outlasts each program of the
# suites, so that none starts while the server is ending.
#   cmake -DPREFIX=... -P prefix_ready.cmake
set(ENV{WINEPREFIX} ${PREFIX})
set(ENV{WINEDEBUG} -all)
# A lasting server left by a stopped run would make the wait below last its two minutes.
execute_process(COMMAND wineserver --kill OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND wineserver --wait OUTPUT_QUIET ERROR_QUIET)
execute_process(COMMAND wineboot --init RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wineboot --init ended with ${status}")
endif()
# The set-up's own server ends on its own; a server that stays cannot be started beside it.
execute_process(COMMAND wineserver --wait)
# The last of the options wins over the one Debian's wineserver puts first. The server keeps
# what it was given as its output open: anything but a file would keep CTest waiting for its end.
execute_process(COMMAND wineserver --persistent=120 RESULT_VARIABLE status
  OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wineserver --persistent ended with ${status}")
endif()
# Wine's services (services.exe, the desktop, the device and plug-and-play ones) are started by
# the first program and keep its output open; under a server that stays they would stay too,
# and CTest would wait for the end of that test's output. They start here, on no output at all.
execute_process(COMMAND wineboot RESULT_VARIABLE status
  OUTPUT_FILE /dev/null ERROR_FILE /dev/null)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "wineboot under the lasting server ended with ${status}")
endif()
