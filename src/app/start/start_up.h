// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tarvelin {

// Splash, main window, the pause, then the message loop; returns the loop's exit code.
int RunStartUp(int splashPauseMs);

} // namespace tarvelin
