// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string_view>

namespace tarvelin {

// What the first bytes of a card file say about its picture, before any decoder sees it: a
// decoder sets up memory for the size the file declares, whatever the file really holds.
struct TPictureHeader {
    enum TFormat { Unknown, Jpeg, Png, Gif };
    enum TState {
        Found,       // the format and the picture's size
        NotAPicture, // no JPEG, PNG or GIF signature
        NoSize,      // the signature, but no usable size before the picture data or the end
        NeedsMore,   // the size lies beyond these bytes
    };

    TState State = NeedsMore;
    TFormat Format = Unknown;
    std::uint32_t Width = 0;
    std::uint32_t Height = 0;

    // The format's name as Qt's image readers know it.
    const char* FormatName() const;
};

// Reads the header from the start of a file; the bytes may stop anywhere.
TPictureHeader ReadPictureHeader(std::string_view bytes);

// Whether a picture of this size may be decoded: far above any card, far below what costs a
// decoder gigabytes.
bool IsCardSized(std::uint32_t width, std::uint32_t height);

} // namespace tarvelin
