// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inbox/is_numeric.h"

#include <cstdint>

namespace tarvelin {
namespace {

constexpr std::size_t MaxNumericLength = 255;

int DigitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Above the largest base, 16, so the caller's comparison rejects it in every base.
    return 99;
}

// Consumes the base prefix, if any, and returns the base it announces.
unsigned TakeBase(std::string_view& rest) {
    // Tested before the single-character prefixes; a plain leading "0" announces nothing and stays
    // decimal.
    if (rest.starts_with("0x") || rest.starts_with("0X")) {
        rest.remove_prefix(2);
        return 16;
    }
    if (rest.empty()) {
        return 10;
    }
    switch (rest.front()) {
    case '$':
    case 'x':
    case 'X':
        rest.remove_prefix(1);
        return 16;
    case '%':
        rest.remove_prefix(1);
        return 2;
    case '&':
        rest.remove_prefix(1);
        return 8;
    default:
        return 10;
    }
}

} // namespace

// Accepts leading blanks, one sign, a base prefix and digits up to the end; a trailing blank makes
// the text non-numeric.
bool IsNumeric(std::string_view Test) {
    if (Test.size() > MaxNumericLength) {
        return false;
    }
    std::string_view rest = Test;
    while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) {
        rest.remove_prefix(1);
    }
    bool negative = false;
    if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
        negative = rest.front() == '-';
        rest.remove_prefix(1);
    }
    const unsigned base = TakeBase(rest);
    // Rejects empty text as well as a lone sign or prefix, such as "-" or "0x".
    if (rest.empty()) {
        return false;
    }
    // Decimals must fit a signed 32-bit number: "-2147483648" passes, "2147483648" does not. Other
    // bases may use all 32 bits, so "$FFFFFFFF" passes.
    const std::uint64_t limit =
        base != 10 ? 0xFFFFFFFFull : (negative ? 2147483648ull : 2147483647ull);
    std::uint64_t value = 0;
    for (char c : rest) {
        const int digit = DigitValue(c);
        if (digit >= static_cast<int>(base)) {
            return false;
        }
        value = value * base + static_cast<unsigned>(digit);
        // Checked after each digit, so value stays small enough that the next multiplication
        // cannot overflow 64 bits.
        if (value > limit) {
            return false;
        }
    }
    return true;
}

} // namespace tarvelin
