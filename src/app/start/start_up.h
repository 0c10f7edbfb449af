// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// Splash, main window, the pause, then the message loop; returns the loop's exit code.
int RunStartUp(int splashPauseMs);
