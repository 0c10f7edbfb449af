// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// Splits text at every CR LF, lone CR or lone LF. A final line break adds no empty line, and an
// empty text gives no lines.
std::vector<std::string> SplitTextLines(std::string_view text);

// Removes every character with a code below 33 from both ends.
std::string_view Trim(std::string_view text);

// ASCII letters only change case; every other byte stays, as the formats here expect.
std::string LowerAscii(std::string_view text);
std::string UpperAscii(std::string_view text);

// ASCII-only case-insensitive comparisons, as the wire formats use them.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix);
bool ContainsIgnoreCase(std::string_view text, std::string_view part);
// Where part first begins in text; npos when nowhere.
std::size_t FindIgnoreCase(std::string_view text, std::string_view part);

} // namespace tarvelin
