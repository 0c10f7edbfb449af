// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/text_lines.h"

#include <algorithm>

namespace tarvelin {
namespace {

// Splits, trims, recases and compares text byte by byte, with no locale involved. The caseless
// comparisons all fold both sides through the single-character LowerAscii: equality and search
// pass SameIgnoringCase to the standard algorithms, and the prefix and containment tests build on
// those two. Nothing is kept between calls.
char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool SameIgnoringCase(char a, char b) {
    return LowerAscii(a) == LowerAscii(b);
}

bool IsBlankOrControl(char c) {
    // Where char is signed, bytes from 0x80 up are negative; without the cast they would count as
    // below 33 and Trim would eat UTF-8 text.
    return static_cast<unsigned char>(c) < 33;
}

} // namespace

std::vector<std::string> SplitTextLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r' && text[i] != '\n') {
            continue;
        }
        lines.emplace_back(text.substr(start, i - start));
        // Steps over the LF of a pair: in "a\r\nb" the CR at 1 ends "a", i moves to 2 and start to
        // 3, so no empty line appears between.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            ++i;
        }
        start = i + 1;
    }
    if (start < text.size()) {
        lines.emplace_back(text.substr(start));
    }
    return lines;
}

// The result points into the caller's characters, so it must not outlive them.
std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlankOrControl(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsBlankOrControl(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

std::string LowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) {
        c = LowerAscii(c);
    }
    return lower;
}

std::string UpperAscii(std::string_view text) {
    std::string upper(text);
    for (char& c : upper) {
        c = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return upper;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), SameIgnoringCase);
}

bool StartsWithIgnoreCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

std::size_t FindIgnoreCase(std::string_view text, std::string_view part) {
    // Searching an empty text would return its end and read as npos; this makes an empty part
    // match at 0 there too.
    if (part.empty()) {
        return 0;
    }
    const auto found =
        std::search(text.begin(), text.end(), part.begin(), part.end(), SameIgnoringCase);
    return found == text.end() ? std::string_view::npos
                               : static_cast<std::size_t>(found - text.begin());
}

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
    return FindIgnoreCase(text, part) != std::string_view::npos;
}

} // namespace tarvelin
