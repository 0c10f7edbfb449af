// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tarvelin {

// A Download of every saved account in turn (or of those with the call sign account), with the
// saved call sign, folder and password, without a window. The exit status, the worst of the
// accounts': 0 every card is in the folder, 1 some could not be fetched, 2 a run could not start
// or was cut short. Ctrl-C and SIGTERM stop it as the Stop button does.
int RunHeadlessDownload(bool quiet, bool wholeInbox = false, const QString& account = QString());

} // namespace tarvelin
