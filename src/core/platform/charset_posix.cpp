// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/charset.h"

#include <iconv.h>

namespace tarvelin::platform {

std::optional<std::string> ToUtf8(std::string_view bytes, const std::string& charset) {
    iconv_t converter = iconv_open("UTF-8", charset.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::nullopt;
    }
    std::string input(bytes);
    // Four output bytes for each input byte, plus some slack; should that still be too little,
    // iconv reports an error and the result is nothing.
    std::string output(input.size() * 4 + 16, '\0');
    char* in = input.data();
    std::size_t inLeft = input.size();
    char* out = output.data();
    std::size_t outLeft = output.size();
    const std::size_t result = iconv(converter, &in, &inLeft, &out, &outLeft);
    iconv_close(converter);
    if (result == static_cast<std::size_t>(-1)) {
        return std::nullopt;
    }
    // outLeft is the unused room, so this cuts the zero padding off the end.
    output.resize(output.size() - outLeft);
    return output;
}

} // namespace tarvelin::platform
