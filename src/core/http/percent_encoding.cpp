// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/http/percent_encoding.h"

namespace tarvelin {
namespace {

// Builds the percent-encoded form one byte at a time; the letter and digit ranges are spelled out
// here, so the locale has no say in what stays.
bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

std::string PercentEncode(std::string_view value) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string encoded;
    encoded.reserve(value.size() * 3);
    for (const char c : value) {
        // The unsigned form keeps both table indexes within 0 to 15: byte 0xE9 gives 14 and 9, so
        // "%E9".
        const auto byte = static_cast<unsigned char>(c);
        if (IsUnreserved(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += hex[byte >> 4];
            encoded += hex[byte & 0x0F];
        }
    }
    return encoded;
}

} // namespace tarvelin
