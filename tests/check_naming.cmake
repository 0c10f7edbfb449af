# SPDX-License-Identifier: GPL-3.0-or-later
# Every name of the program's sources, and of the headers beside them, follows the one style
# .clang-tidy sets out: clang-tidy's naming check reads each source file of this build as it is
# compiled. SOURCE_DIR, BUILD_DIR and RUN_CLANG_TIDY are required.
cmake_host_system_information(RESULT cores QUERY NUMBER_OF_LOGICAL_CORES)
execute_process(
  COMMAND ${RUN_CLANG_TIDY} -quiet -p ${BUILD_DIR} -j ${cores}
          -header-filter=^${SOURCE_DIR}/src/ ${SOURCE_DIR}/src/
  WORKING_DIRECTORY ${SOURCE_DIR} OUTPUT_VARIABLE said ERROR_VARIABLE said RESULT_VARIABLE named)
if(NOT named EQUAL 0)
  string(ASCII 27 escape)
  string(REGEX REPLACE "${escape}\\[[0-9;]*m" "" said "${said}")
  string(REGEX MATCHALL "[^\n]*error: [^\n]*" names "${said}")
  list(REMOVE_DUPLICATES names)
  string(REPLACE ";" "\n" names "${names}")
  message(FATAL_ERROR "names that do not follow .clang-tidy's style:\n${names}\n${said}")
endif()
message(STATUS "every name of the program's sources in its style")
