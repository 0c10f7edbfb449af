// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvelin {

// What a card file's name tells of its contact: CALL_YYYYMMDD_HHMM_BAND_MODE.ext, as runs name
// the cards they store. Date and time keep their digits.
struct TCardName {
    std::string Call;
    std::string Date; // YYYYMMDD
    std::string Time; // HHMM or HHMMSS
    std::string Band;
    std::string Mode;
};

// The contact of a card file's name (without its folder); nothing for a file that is no card by
// that pattern: another name, a date or time that cannot be, or not an image's extension.
std::optional<TCardName> ReadCardName(std::string_view fileName);

} // namespace tarvelin
