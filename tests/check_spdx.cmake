# SPDX-License-Identifier: GPL-3.0-or-later
# Every source file names its licence in its first lines.
file(GLOB_RECURSE sources RELATIVE ${SOURCE_DIR}
  ${SOURCE_DIR}/src/*.cpp ${SOURCE_DIR}/src/*.h ${SOURCE_DIR}/src/*CMakeLists.txt
  ${SOURCE_DIR}/tests/*.cpp ${SOURCE_DIR}/tests/*.h ${SOURCE_DIR}/tests/*CMakeLists.txt
  ${SOURCE_DIR}/tests/*.cmake ${SOURCE_DIR}/bench/*.cpp ${SOURCE_DIR}/bench/*.h
  ${SOURCE_DIR}/bench/*CMakeLists.txt ${SOURCE_DIR}/scripts/* ${SOURCE_DIR}/.ci/*)
list(APPEND sources CMakeLists.txt tests/support/make-test-certs bench/run-bench bench/http-bench
  bench/inbox-bench)
set(missing)
foreach(source ${sources})
  file(STRINGS ${SOURCE_DIR}/${source} head LIMIT_COUNT 3)
  if(NOT head MATCHES "SPDX-License-Identifier: GPL-3.0-or-later")
    list(APPEND missing ${source})
  endif()
endforeach()
list(LENGTH sources count)
if(missing)
  message(FATAL_ERROR "no SPDX line in: ${missing}")
endif()
message(STATUS "${count} source files, each with its SPDX line")
