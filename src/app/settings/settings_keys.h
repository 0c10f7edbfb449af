// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace tarvelin {

// The sections and keys of config.ini, named once: the accounts, the window and the run without
// a window read and write the same file.

// The first account: its call sign, nickname and legacy password stand under [eQSL_User], its
// folder under [Preferences], as they did before there were several accounts.
inline constexpr const char* FirstAccountSection = "eQSL_User";
inline constexpr const char* PreferencesSection = "Preferences";

inline constexpr const char* UserKey = "User";
inline constexpr const char* PathKey = "Path";
inline constexpr const char* NicknameKey = "QTHNickname";
// The first account's password from before the keyring: read once, then moved there.
inline constexpr const char* LegacyPasswordKey = "Password";

// Under [Preferences], for every account.
inline constexpr const char* ServiceRootKey = "ServiceRoot";
inline constexpr const char* NotifyKey = "Notify";
inline constexpr const char* CardPauseKey = "CardPause";

} // namespace tarvelin
