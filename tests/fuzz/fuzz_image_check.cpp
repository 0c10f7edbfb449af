// SPDX-License-Identifier: GPL-3.0-or-later
// A card image's bytes: the structure walk never reads outside them; what it finds whole starts
// like an image; and an image whole without its last byte is whole with it, as bytes after an
// image's end do not count.
#include "core/eqsl/image_check.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const bool whole = tarvelin::IsWholeImage(bytes);
    if (whole && !tarvelin::LooksLikeImage(bytes)) {
        __builtin_trap();
    }
    if (!bytes.empty() && !whole && tarvelin::IsWholeImage(bytes.substr(0, size - 1))) {
        __builtin_trap();
    }
    return 0;
}
