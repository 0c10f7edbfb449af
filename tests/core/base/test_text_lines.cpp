// SPDX-License-Identifier: GPL-3.0-or-later
// The text helpers the wire formats and the files are read with: line ends of every kind, and
// case told apart in ASCII only, so that bytes of UTF-8 or another character set pass untouched.
#include "core/base/text_lines.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace tarvelin;

TEST(TextLines, SplitAtEveryKindOfLineEnd) {
    const struct {
        const char* name;
        std::string text;
        std::vector<std::string> lines;
    } cases[] = {
        {"empty", "", {}},
        {"no end", "a", {"a"}},
        {"a final end adds no line", "a\r\n", {"a"}},
        {"all three ends", "a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"LF CR is two ends", "a\n\rb", {"a", "", "b"}},
        {"empty lines", "\r\n\n\rx", {"", "", "", "x"}},
        {"only an end", "\n", {""}},
        {"other bytes stay", "\xc3\xa9\t\x1a\x01z\r\n", {"\xc3\xa9\t\x1a\x01z"}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SplitTextLines(c.text), c.lines) << c.name;
    }
}

TEST(TextLines, TrimTakesBlanksAndControlsFromBothEnds) {
    EXPECT_EQ(Trim(" \t\r\n\x01 eQSL user \x1f\x7f"), "eQSL user \x1f\x7f");
    EXPECT_EQ(Trim("\xc3\xa9 "), "\xc3\xa9");
    EXPECT_EQ(Trim(" \t "), "");
    EXPECT_EQ(Trim(""), "");
}

TEST(TextLines, CaseIsToldApartInAsciiOnly) {
    EXPECT_EQ(LowerAscii("AG5R <EOR> \xc3\x89"), "ag5r <eor> \xc3\x89");
    EXPECT_EQ(UpperAscii("ag5r <eor> \xc3\xa9"), "AG5R <EOR> \xc3\xa9");
    EXPECT_TRUE(EqualsIgnoreCase("<eor>", "<EOR>"));
    EXPECT_FALSE(EqualsIgnoreCase("\xc3\xa9", "\xc3\x89"));
    EXPECT_FALSE(EqualsIgnoreCase("<EOR>", "<EOR> "));
    EXPECT_TRUE(StartsWithIgnoreCase("Content-Length: 12", "content-length:"));
    EXPECT_FALSE(StartsWithIgnoreCase("Content", "content-length:"));
    EXPECT_TRUE(ContainsIgnoreCase("<p>Error: No such user</p>", "ERROR:"));
    EXPECT_FALSE(ContainsIgnoreCase("<p>Err or</p>", "error"));
    EXPECT_EQ(FindIgnoreCase("a <eoh> b <EOH>", "<EOH>"), 2u);
    EXPECT_EQ(FindIgnoreCase("no header end", "<EOH>"), std::string_view::npos);
    EXPECT_EQ(FindIgnoreCase("anything", ""), 0u);
}
