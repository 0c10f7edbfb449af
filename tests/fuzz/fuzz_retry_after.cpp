// SPDX-License-Identifier: GPL-3.0-or-later
// A Retry-After value in either form, whole seconds or an HTTP date, read at a moment the first
// four bytes choose and again a little later. A wait is never negative; seconds ask for the same
// wait whenever they are read; a date's wait shrinks by exactly the time gone by, down to none.
#include "core/http/http_answer.h"

#include <chrono>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 4) {
        return 0;
    }
    using std::chrono::seconds;
    const std::string_view value(reinterpret_cast<const char*>(data) + 4, size - 4);
    const std::uint32_t since1970 = static_cast<std::uint32_t>(data[0]) << 24 |
                                    static_cast<std::uint32_t>(data[1]) << 16 |
                                    static_cast<std::uint32_t>(data[2]) << 8 | data[3];
    // A moment inside a second, as the clock gives it.
    const auto now = std::chrono::system_clock::time_point(seconds(since1970)) +
                     std::chrono::milliseconds(since1970 % 1000);
    const seconds later(3601);
    const auto first = tarvelin::RetryAfterDelay(value, now);
    const auto second = tarvelin::RetryAfterDelay(value, now + later);
    if (first.has_value() != second.has_value()) {
        __builtin_trap();
    }
    if (first && (*first < seconds(0) || *second < seconds(0) ||
                  (*first != *second && *first - *second != later &&
                   !(*second == seconds(0) && *first < later)))) {
        __builtin_trap();
    }
    return 0;
}
