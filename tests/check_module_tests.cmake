# SPDX-License-Identifier: GPL-3.0-or-later
# Every module has a test of its name, where a reader of the module looks for it: a module
# src/core/<layer>/<m>.cpp (or its <m>_posix.cpp and <m>_windows.cpp) is tested in
# tests/core/<layer>/test_<m>.cpp, one of src/app/<room>/ in tests/app/<room>/test_<m>.cpp, and a
# test program builds that file. SOURCE_DIR is required.
cmake_policy(SET CMP0057 NEW)

# Modules without a test of their own, each for a reason that holds only while it is so.
set(exceptions
  # Entry points: what they do is seen by starting the programs.
  "app/start/tarvelin: the program's entry point, started whole by the tests that run it"
  "app/start/pot_tool: the template tool's entry point, its templates are test_pot_template's"
  "app/start/start_up: the window program's message loop, seen in the program started whole"
  # Seams that tests stand in for, driven real only through their users.
  "app/desktop/dialogs: the real boxes, which tests answer in advance: test_run_end closes them"
  "app/desktop/desktop_notice: sent by the program to test_headless_download's stand-in"
  "app/settings/keyring_lock_secret_service: asked of the locked keyring test_locked_keyring makes"
)

# An exception is a module's path under src/, "*" standing for any part of a name, then ": " and
# its reason (no semicolon, which would end it).
set(excepted)
set(wrong)
foreach(exception ${exceptions})
  if(NOT exception MATCHES "^([a-z]+/[a-z0-9_]+/[a-z0-9_*]+): .")
    list(APPEND wrong "exception without its reason: ${exception}")
    continue()
  endif()
  list(APPEND excepted ${CMAKE_MATCH_1})
endforeach()

# A test file that no program builds would pass for one that runs.
set(built "")
foreach(side core app)
  file(STRINGS ${SOURCE_DIR}/tests/${side}/CMakeLists.txt lines REGEX "^[ \t]*[^# \t]")
  string(REGEX MATCHALL "[a-z0-9_]+/test_[a-z0-9_]+\\.cpp" files "${lines}")
  foreach(file ${files})
    list(APPEND built ${side}/${file})
  endforeach()
endforeach()

file(GLOB sources RELATIVE ${SOURCE_DIR}/src ${SOURCE_DIR}/src/core/*/*.cpp
  ${SOURCE_DIR}/src/app/*/*.cpp)
set(modules)
foreach(source ${sources})
  string(REGEX REPLACE "(_posix|_windows)?\\.cpp$" "" module "${source}")
  list(APPEND modules ${module})
endforeach()
list(REMOVE_DUPLICATES modules)
list(SORT modules)

set(used)
set(missing)
foreach(module ${modules})
  string(REGEX REPLACE "^([a-z]+/[a-z0-9_]+)/([a-z0-9_]+)$" "\\1/test_\\2.cpp" test "${module}")
  if(EXISTS ${SOURCE_DIR}/tests/${test})
    if(NOT test IN_LIST built)
      list(APPEND wrong "tests/${test} is built by no test program")
    endif()
    continue()
  endif()
  set(excused OFF)
  foreach(exception ${excepted})
    string(REPLACE "*" "[a-z0-9_]*" pattern "^${exception}$")
    if(module MATCHES "${pattern}")
      list(APPEND used ${exception})
      set(excused ON)
    endif()
  endforeach()
  if(NOT excused)
    list(APPEND missing "src/${module}: no tests/${test}")
  endif()
endforeach()
foreach(exception ${excepted})
  if(NOT exception IN_LIST used)
    list(APPEND wrong "the exception for ${exception} excuses no module without its test")
  endif()
endforeach()

list(APPEND wrong ${missing})
if(wrong)
  string(REPLACE ";" "\n" wrong "${wrong}")
  message(FATAL_ERROR "${wrong}")
endif()
list(LENGTH modules count)
message(STATUS "${count} modules, each with a test of its name or a reason in the exceptions")
