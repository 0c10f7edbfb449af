// SPDX-License-Identifier: GPL-3.0-or-later
#include "keyring_lock.h"

// The Credential Manager opens with the user's session and has no locked state of its own.
bool KeyringEntryIsLocked(const QString&, const QString&) {
    return false;
}
