// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

namespace tarvelin {

// Query values as the service expects them: letters, digits and "-._~" stay, every other byte
// becomes "%" and two upper-case hexadecimal digits.
std::string PercentEncode(std::string_view value);

} // namespace tarvelin
