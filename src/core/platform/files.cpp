// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/files.h"

#include <array>
#include <string_view>

namespace tarvelin::platform {

// Turns UTF-8 text into paths and fits bare file names to the system's rules, with device names
// compared in ASCII capitals so that case does not matter.
std::filesystem::path Utf8Path(const std::string& text) {
    // The char8_t string makes the path read the bytes as UTF-8; plain chars would be taken in the
    // native encoding.
    return std::filesystem::path(std::u8string(text.begin(), text.end()));
}

bool IsRefusedInFileName(char c) {
#ifdef _WIN32
    return std::string_view(":*?\"<>|").find(c) != std::string_view::npos;
#else
    (void)c;
    return false;
#endif
}

namespace {

bool IsDeviceName(std::string_view stem) {
    // Windows ignores blanks after a device name: "NUL .txt" is the device too.
    while (!stem.empty() && stem.back() == ' ') {
        stem.remove_suffix(1);
    }
    std::string upper(stem);
    for (char& c : upper) {
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
    }
    static constexpr std::array<std::string_view, 4> plain = {"CON", "PRN", "AUX", "NUL"};
    for (const std::string_view name : plain) {
        if (upper == name) {
            return true;
        }
    }
    // "COM1" matches; "COM0" and "COM10" do not.
    return upper.size() == 4 && (upper.starts_with("COM") || upper.starts_with("LPT")) &&
           upper[3] >= '1' && upper[3] <= '9';
}

} // namespace

std::string WindowsAcceptableFileName(std::string name) {
    // The first dot counts: "nul.tar.gz" has the stem "nul" and becomes "nul-.tar.gz". Without a
    // dot, npos makes the whole name the stem.
    const std::size_t dot = name.find('.');
    if (IsDeviceName(std::string_view(name).substr(0, dot))) {
        name.insert(dot == std::string::npos ? name.size() : dot, "-");
    }
    // Checked after the insertion, which can leave a final dot: "CON." becomes "CON-.", then
    // "CON-.-".
    if (!name.empty() && (name.back() == '.' || name.back() == ' ')) {
        name += '-';
    }
    return name;
}

std::string AcceptableFileName(std::string name) {
#ifdef _WIN32
    return WindowsAcceptableFileName(std::move(name));
#else
    return name;
#endif
}

} // namespace tarvelin::platform
