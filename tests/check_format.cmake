# SPDX-License-Identifier: GPL-3.0-or-later
# Every C++ file git tracks reads as clang-format writes it with the repository's .clang-format.
cmake_policy(SET CMP0007 NEW)
execute_process(COMMAND ${GIT} ls-files -- *.cpp *.h
  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE listing RESULT_VARIABLE listed)
if(NOT listed EQUAL 0)
  message(FATAL_ERROR "git could not list the tracked files in ${SOURCE_DIR}")
endif()
string(REPLACE "\n" ";" sources "${listing}")
list(FILTER sources EXCLUDE REGEX "^$")
list(LENGTH sources count)
if(count EQUAL 0)
  message(FATAL_ERROR "no tracked C++ file found in ${SOURCE_DIR}")
endif()
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} ERROR_VARIABLE differences RESULT_VARIABLE formatted)
if(NOT formatted EQUAL 0)
  message(FATAL_ERROR "files that differ from clang-format's output (clang-format -i them):\n${differences}")
endif()
message(STATUS "${count} tracked C++ files, each as clang-format writes it")
