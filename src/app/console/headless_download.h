// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

// One Download with the saved call sign, folder and password, without a window. The exit status:
// 0 every card is in the folder, 1 some could not be fetched, 2 the run could not start or was
// cut short. Ctrl-C and SIGTERM stop it as the Stop button does.
int RunHeadlessDownload(bool quiet, bool wholeInbox = false);
