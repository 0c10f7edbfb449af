// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/charset.h"

#include <gtest/gtest.h>
#include <optional>
#include <string>

using namespace tarvelin;

// The character sets translation files come in, by the names they are given, on every system
// (Windows converts without iconv).
TEST(Charset, NamedSetsBecomeUtf8AndInvalidBytesFail) {
    const struct {
        const char* charset;
        std::string bytes;
        std::optional<std::string> utf8;
    } cases[] = {
        {"ISO-8859-1",
         "Espa\xf1"
         "a",
         "Espa\xc3\xb1"
         "a"},
        {"latin1", "\xe9", "\xc3\xa9"},
        {"ISO-8859-15", "\xa4", "\xe2\x82\xac"},
        {"CP1252", "\x80", "\xe2\x82\xac"},
        {"windows-1252", "\x93x\x94", "\xe2\x80\x9cx\xe2\x80\x9d"},
        {"KOI8-R", "\xc1", "\xd0\xb0"},
        {"Shift_JIS", "\x82\xa0", "\xe3\x81\x82"},
        {"UTF-8", "\xc3\xa9", "\xc3\xa9"},
        {"UTF-8", "\xff\xfe", std::nullopt},
        {"NO-SUCH-SET", "abc", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::ToUtf8(c.bytes, c.charset), c.utf8) << c.charset;
    }
}
