# SPDX-License-Identifier: GPL-3.0-or-later
# The files clang-format keeps: every C++ file git tracks. Shared by the format test and the
# format target, so that what one checks the other formats.
function(tarvelin_formatted_files source_dir git out)
  execute_process(COMMAND ${git} ls-files -- *.cpp *.h
    WORKING_DIRECTORY ${source_dir} OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
  if(NOT listed EQUAL 0)
    message(FATAL_ERROR "git could not list the tracked files in ${source_dir}")
  endif()
  string(REPLACE "\n" ";" sources "${listing}")
  list(FILTER sources EXCLUDE REGEX "^$")
  list(LENGTH sources count)
  if(count EQUAL 0)
    message(FATAL_ERROR "no tracked C++ file found in ${source_dir}")
  endif()
  set(${out} ${sources} PARENT_SCOPE)
endfunction()
