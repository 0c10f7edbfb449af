// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/charset.h"
#include "core/platform/windows_text.h"

#include <array>
#include <utility>
#include <windows.h>

namespace tarvelin::platform {
namespace {

// The name as it is compared: letters in capitals, without "-", "_" and blanks, so that
// "iso_8859-1", "ISO-8859-1" and "ISO8859-1" are one name.
std::string Key(const std::string& name) {
    std::string key;
    for (const char c : name) {
        if (c == '-' || c == '_' || c == ' ') {
            continue;
        }
        key += c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
    return key;
}

// Windows has no converter by name: the character sets translation files are written in, and
// the code page that holds each.
UINT CodePageOf(const std::string& charset) {
    static constexpr std::array<std::pair<std::string_view, UINT>, 24> named = {{
        {"UTF8", CP_UTF8},   {"ASCII", 20127},  {"USASCII", 20127}, {"LATIN1", 28591},
        {"LATIN2", 28592},   {"LATIN9", 28605}, {"KOI8R", 20866},   {"KOI8U", 21866},
        {"SHIFTJIS", 932},   {"SJIS", 932},     {"EUCJP", 20932},   {"EUCKR", 949},
        {"GB2312", 936},     {"GBK", 936},      {"GB18030", 54936}, {"BIG5", 950},
        {"BIG5HKSCS", 950},  {"CP936", 936},    {"TIS620", 874},    {"CP874", 874},
        {"WINDOWS874", 874}, {"CP437", 437},    {"CP850", 850},     {"CP866", 866},
    }};
    const std::string key = Key(charset);
    for (const auto& [name, page] : named) {
        if (key == name) {
            return page;
        }
    }
    // ISO-8859-N is code page 28590 + N (1 to 9, 13 and 15 exist on Windows).
    if (key.starts_with("ISO8859")) {
        const std::string number = key.substr(7);
        if (number == "1" || number == "2" || number == "3" || number == "4" || number == "5" ||
            number == "6" || number == "7" || number == "8" || number == "9" || number == "13" ||
            number == "15") {
            return 28590 + static_cast<UINT>(std::stoi(number));
        }
    }
    // CP1250 to CP1258, also named WINDOWS-125N.
    for (const std::string_view prefix : {std::string_view("CP"), std::string_view("WINDOWS")}) {
        if (key.starts_with(prefix) && key.size() == prefix.size() + 4 &&
            key.compare(prefix.size(), 3, "125") == 0 && key.back() >= '0' && key.back() <= '8') {
            return 1250 + static_cast<UINT>(key.back() - '0');
        }
    }
    return 0;
}

} // namespace

std::optional<std::string> ToUtf8(std::string_view bytes, const std::string& charset) {
    const UINT page = CodePageOf(charset);
    if (page == 0 || (page != CP_UTF8 && !::IsValidCodePage(page))) {
        return std::nullopt;
    }
    if (bytes.empty()) {
        return std::string();
    }
    // Invalid bytes fail the conversion instead of becoming replacement characters silently.
    const int size = ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(),
                                           static_cast<int>(bytes.size()), nullptr, 0);
    if (size <= 0) {
        return std::nullopt;
    }
    std::wstring wide(static_cast<std::size_t>(size), L'\0');
    ::MultiByteToWideChar(page, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()),
                          wide.data(), size);
    return Utf8(wide);
}

} // namespace tarvelin::platform
