// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tarvelin {

// Whether the keyring holds the entry of service and key in a locked collection. A read of such
// an entry finds nothing, just as when there is no entry, unless the user unlocks the keyring
// when asked; without a desktop to ask on, nobody is asked.
bool KeyringEntryIsLocked(const QString& service, const QString& key);

} // namespace tarvelin
