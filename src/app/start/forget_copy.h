// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tarvelin {

// For this copy's uninstaller: removes what the copy keeps outside its own folder — the daily
// run when it starts this copy (another copy's run stays), and the kept wait of the account it
// saved. Returns the exit status: 0 done, 1 the daily run could not be removed.
int ForgetThisCopy();

} // namespace tarvelin
