// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <string_view>

// Windows names files and takes texts in UTF-16; the program's texts are UTF-8.
namespace tarvelin::platform {

std::wstring Wide(std::string_view utf8);
std::string Utf8(std::wstring_view wide);

} // namespace tarvelin::platform
