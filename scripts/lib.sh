# SPDX-License-Identifier: GPL-3.0-or-later
# Sourced by the scripts that run long steps: . "$(dirname "$0")/lib.sh"
# Each step run through `timed` is listed with its time when the script ends, also after a
# failure, so that a broken run still shows how far it got and at what cost.

timings=()
# What a script may set after sourcing this file:
timings_title="Time per step:" # the heading of the list
timings_tell_each=0            # 1: each step's time is also told as soon as the step ends
# 1: a failed step is marked FAILED and the script goes on with the next one, then ends with
# $failed. Every step then runs where the shell's -e does not hold, so each of its checks must
# return its failure itself.
timings_keep_going=0
failed=0

# timed NAME COMMAND...
timed() {
  local name=$1 start=$SECONDS outcome=ok
  shift
  echo "==> $name"
  if [ "$timings_keep_going" = 1 ]; then
    "$@" || { outcome=FAILED; failed=1; }
  else
    "$@"
  fi
  local took=$((SECONDS - start)) row
  row=$(printf '%-28s %5d s' "$name" "$took")
  if [ "$timings_keep_going" = 1 ]; then
    row+="  $outcome"
  fi
  timings+=("$row")
  if [ "$timings_tell_each" = 1 ]; then
    echo "==> $name: $took s"
  fi
}

show_timings() {
  [ ${#timings[@]} -eq 0 ] || { echo; echo "$timings_title"; printf '  %s\n' "${timings[@]}"; }
}
trap show_timings EXIT
