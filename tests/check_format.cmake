# SPDX-License-Identifier: GPL-3.0-or-later
# Every C++ file git tracks reads as clang-format writes it with the repository's .clang-format.
cmake_policy(SET CMP0007 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/formatted-files.cmake)
tarvelin_formatted_files(${SOURCE_DIR} ${GIT} sources)
list(LENGTH sources count)
execute_process(COMMAND ${CLANG_FORMAT} --dry-run --Werror --style=file ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} ERROR_VARIABLE differences RESULT_VARIABLE formatted)
if(NOT formatted EQUAL 0)
  message(FATAL_ERROR "files that differ from clang-format's output (build the target format):\n${differences}")
endif()
message(STATUS "${count} tracked C++ files, each as clang-format writes it")
