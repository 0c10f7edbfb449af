// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Windows names files and takes texts in UTF-16; the program's texts are UTF-8.
namespace tarvelin::platform {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

// A path as the system's wide file calls take it: an absolute one (C:\... or \\server\share\...)
// in its extended form (\\?\C:\... or \\?\UNC\server\share\...), which has no limit of 260
// characters, with "/" turned into "\" and "." and ".." resolved, which that form does not do by
// itself; any other path as it is.
std::wstring WidePath(std::string_view utf8);

} // namespace tarvelin::platform
