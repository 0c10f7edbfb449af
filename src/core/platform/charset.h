// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvelin::platform {

// The bytes, written in the named character set, as UTF-8; nothing when the set is unknown here
// or the bytes are not valid in it.
std::optional<std::string> ToUtf8(std::string_view bytes, const std::string& charset);

} // namespace tarvelin::platform
