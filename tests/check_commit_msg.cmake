# SPDX-License-Identifier: GPL-3.0-or-later
# The commit-msg hook takes what the repository's commits look like and refuses the rest: a
# subject longer than the limit, an empty one, one that runs on into a second line.
set(dir ${WORK_DIR}/commit-msg-check)
file(REMOVE_RECURSE ${dir})
file(MAKE_DIRECTORY ${dir})
string(REPEAT "x" 72 longest)
string(REPEAT "x" 73 tooLong)
string(REPEAT "x" 71 shorter)
# name | message | whether the hook takes it
set(cases
  "a subject alone|Takeover asks the whole inbox|0"
  "a subject and a body|One bound for a stage\n\nWhy it matters.\n|0"
  "72 characters|${longest}|0"
  "72 characters, one of them two bytes|é${shorter}\n|0"
  "73 characters|${tooLong}|1"
  "an empty subject|\n\nA body without a subject.\n|1"
  "a comment only|# Please enter the commit message\n|1"
  "a subject on two lines|A subject that\nruns on\n|1"
  "git's comments after the subject|A subject\n# Changes to be committed:\n|0")
set(index 0)
set(wrong)
foreach(entry IN LISTS cases)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 name)
  list(GET fields 1 message)
  list(GET fields 2 expected)
  string(REPLACE "\\n" "\n" message "${message}")
  math(EXPR index "${index} + 1")
  file(WRITE ${dir}/message${index} "${message}")
  execute_process(COMMAND ${HOOK} ${dir}/message${index} RESULT_VARIABLE status
                  OUTPUT_QUIET ERROR_QUIET)
  if(NOT status STREQUAL expected)
    list(APPEND wrong "${name} (status ${status}, ${expected} expected)")
  endif()
endforeach()
if(wrong)
  message(FATAL_ERROR "the commit-msg hook judged wrongly: ${wrong}")
endif()
list(LENGTH cases count)
message(STATUS "${count} commit messages judged as expected")
