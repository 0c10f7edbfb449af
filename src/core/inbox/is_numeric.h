// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace tarvelin {

// True when Test reads as a 32-bit integer: leading blanks or tabs, an optional sign, an optional
// base prefix ($ x X 0x 0X hex, % binary, & octal) and at least one digit, nothing after.
bool IsNumeric(std::string_view Test);

} // namespace tarvelin
