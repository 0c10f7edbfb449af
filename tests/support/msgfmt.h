// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace tarvelin::testing {

// Runs the build machine's msgfmt (GNU gettext) on a catalogue: compiles source into target, or
// only checks it when target is empty. Its exit status; -1 when it could not be started. A Windows
// test under Wine runs the same Linux msgfmt, so both suites read real msgfmt output.
int Msgfmt(const std::string& source, const std::string& target, bool check = false);

} // namespace tarvelin::testing
