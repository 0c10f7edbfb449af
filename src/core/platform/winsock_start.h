// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tarvelin::platform {

// Winsock serves a process only after it was started once; every user of sockets asks first.
bool StartWinsock();

} // namespace tarvelin::platform
