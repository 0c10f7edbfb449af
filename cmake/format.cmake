# SPDX-License-Identifier: GPL-3.0-or-later
# The target format: rewrites, with the repository's .clang-format, every file the format test
# checks.
cmake_policy(SET CMP0007 NEW)
include(${CMAKE_CURRENT_LIST_DIR}/formatted-files.cmake)
tarvelin_formatted_files(${SOURCE_DIR} ${GIT} sources)
list(LENGTH sources count)
execute_process(COMMAND ${CLANG_FORMAT} -i --style=file ${sources}
  WORKING_DIRECTORY ${SOURCE_DIR} RESULT_VARIABLE formatted)
if(NOT formatted EQUAL 0)
  message(FATAL_ERROR "clang-format could not format every file")
endif()
message(STATUS "${count} tracked C++ files formatted")
