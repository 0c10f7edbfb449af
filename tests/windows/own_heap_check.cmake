# SPDX-License-Identifier: GPL-3.0-or-later
# Runs a Windows test program under Wine with its heap checked, and fails on every heap word of
# that program's own process: a program that starts one of Wine's services (the task scheduler's)
# gets that service's words in its output too, and they are Wine's, not ours. Wine names each
# line's process (+pid); the program names its own on its first line.
#   cmake -DWINE=... -DPROGRAM=... [-DARGS=...] -P own_heap_check.cmake
execute_process(COMMAND ${WINE} ${PROGRAM} ${ARGS}
  OUTPUT_VARIABLE output ERROR_VARIABLE output RESULT_VARIABLE status)
message("${output}")
string(REGEX MATCH "heap check pid ([0-9a-f]+)" named "${output}")
if(NOT named)
  message(FATAL_ERROR "the program did not name its process")
endif()
set(pid ${CMAKE_MATCH_1})
string(REGEX MATCH "(^|\n)0*${pid}:[0-9a-f]+:(err|warn):heap[^\n]*" fault "${output}")
if(fault)
  message(FATAL_ERROR "Wine's heap check in the program's own process:${fault}")
endif()
if(NOT status EQUAL 0)
  message(FATAL_ERROR "the program ended with ${status}")
endif()
