// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tarvelin::platform {

// Keeps the memory of this process out of core dumps and away from other programs of the same
// user that would read it: it holds the password.
void DisableCoreDumps();

} // namespace tarvelin::platform
