// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/picture_header.h"

#include <algorithm>

namespace tarvelin {

namespace {

constexpr std::uint32_t MaxSide = 10'000;
constexpr std::uint64_t MaxPixels = 50'000'000;

constexpr std::string_view PngSignature = "\x89PNG\r\n\x1A\n";
constexpr std::string_view JpegSignature = "\xFF\xD8";
constexpr std::string_view GifSignatures[] = {"GIF87a", "GIF89a"};

std::uint32_t At(std::string_view bytes, std::size_t pos) {
    return static_cast<std::uint8_t>(bytes[pos]);
}

std::uint32_t BigEndian16(std::string_view bytes, std::size_t pos) {
    return At(bytes, pos) << 8 | At(bytes, pos + 1);
}

std::uint32_t BigEndian32(std::string_view bytes, std::size_t pos) {
    return BigEndian16(bytes, pos) << 16 | BigEndian16(bytes, pos + 2);
}

std::uint32_t LittleEndian16(std::string_view bytes, std::size_t pos) {
    return At(bytes, pos) | At(bytes, pos + 1) << 8;
}

TPictureHeader Sized(TPictureHeader::TFormat format, std::uint32_t width, std::uint32_t height) {
    if (width == 0 || height == 0) {
        return {TPictureHeader::NoSize, format};
    }
    return {TPictureHeader::Found, format, width, height};
}

// Frame headers are SOF0 to SOF15; C4, C8 and CC in that range are other markers.
bool IsFrameHeader(std::uint32_t marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

bool StandsAlone(std::uint32_t marker) {
    return (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01;
}

// Bytes between segments are passed over to the next marker, as decoders do. The frame header
// must come before the first scan: after it, a decoder has set up its memory.
TPictureHeader JpegHeader(std::string_view bytes) {
    constexpr auto format = TPictureHeader::Jpeg;
    std::size_t pos = JpegSignature.size();
    for (;;) {
        while (pos < bytes.size() && At(bytes, pos) != 0xFF) {
            ++pos;
        }
        while (pos < bytes.size() && At(bytes, pos) == 0xFF) {
            ++pos;
        }
        if (pos >= bytes.size()) {
            return {TPictureHeader::NeedsMore, format};
        }
        const std::uint32_t marker = At(bytes, pos++);
        if (marker == 0x00 || StandsAlone(marker)) {
            continue;
        }
        if (marker == 0xD8 || marker == 0xD9 || marker == 0xDA) {
            return {TPictureHeader::NoSize, format};
        }
        if (pos + 2 > bytes.size()) {
            return {TPictureHeader::NeedsMore, format};
        }
        const std::uint32_t length = BigEndian16(bytes, pos);
        if (IsFrameHeader(marker)) {
            // Length, sample precision, lines, samples per line.
            if (length < 7) {
                return {TPictureHeader::NoSize, format};
            }
            if (pos + 7 > bytes.size()) {
                return {TPictureHeader::NeedsMore, format};
            }
            return Sized(format, BigEndian16(bytes, pos + 5), BigEndian16(bytes, pos + 3));
        }
        if (length < 2) {
            return {TPictureHeader::NoSize, format};
        }
        pos += length;
    }
}

// The header chunk comes first, by the format's rule.
TPictureHeader PngHeader(std::string_view bytes) {
    constexpr auto format = TPictureHeader::Png;
    const std::size_t chunk = PngSignature.size();
    if (bytes.size() < chunk + 16) {
        return {TPictureHeader::NeedsMore, format};
    }
    if (BigEndian32(bytes, chunk) != 13 || bytes.substr(chunk + 4, 4) != "IHDR") {
        return {TPictureHeader::NoSize, format};
    }
    const std::uint32_t width = BigEndian32(bytes, chunk + 8);
    const std::uint32_t height = BigEndian32(bytes, chunk + 12);
    if (width > 0x7FFF'FFFF || height > 0x7FFF'FFFF) {
        return {TPictureHeader::NoSize, format};
    }
    return Sized(format, width, height);
}

// Past the end of the sub-blocks that follow pos, or the end of the bytes when they stop short.
std::size_t SkipSubBlocks(std::string_view bytes, std::size_t pos) {
    while (pos < bytes.size()) {
        const std::uint32_t size = At(bytes, pos++);
        if (size == 0) {
            return pos;
        }
        pos += size;
    }
    return bytes.size() + 1;
}

// A decoder may size its canvas by the logical screen or by the first image, whichever is
// larger; both count.
TPictureHeader GifHeader(std::string_view bytes) {
    constexpr auto format = TPictureHeader::Gif;
    constexpr std::size_t screen = 6;
    if (bytes.size() < screen + 7) {
        return {TPictureHeader::NeedsMore, format};
    }
    std::uint32_t width = LittleEndian16(bytes, screen);
    std::uint32_t height = LittleEndian16(bytes, screen + 2);
    const std::uint32_t packed = At(bytes, screen + 4);
    std::size_t pos = screen + 7;
    if (packed & 0x80) {
        pos += 3u << ((packed & 0x07) + 1);
    }
    for (;;) {
        if (pos >= bytes.size()) {
            return {TPictureHeader::NeedsMore, format};
        }
        const std::uint32_t block = At(bytes, pos++);
        if (block == 0x21) {
            pos = pos + 1 < bytes.size() ? SkipSubBlocks(bytes, pos + 1) : bytes.size() + 1;
            continue;
        }
        if (block != 0x2C) {
            return {TPictureHeader::NoSize, format};
        }
        if (pos + 8 > bytes.size()) {
            return {TPictureHeader::NeedsMore, format};
        }
        width = std::max(width, LittleEndian16(bytes, pos) + LittleEndian16(bytes, pos + 4));
        height = std::max(height, LittleEndian16(bytes, pos + 2) + LittleEndian16(bytes, pos + 6));
        return Sized(format, width, height);
    }
}

// Whether the bytes could still grow into the signature.
bool Begins(std::string_view bytes, std::string_view signature) {
    return bytes.size() < signature.size() ? signature.starts_with(bytes)
                                           : bytes.starts_with(signature);
}

} // namespace

const char* TPictureHeader::FormatName() const {
    switch (Format) {
    case Jpeg:
        return "jpeg";
    case Png:
        return "png";
    case Gif:
        return "gif";
    case Unknown:
        break;
    }
    return "";
}

TPictureHeader ReadPictureHeader(std::string_view bytes) {
    const bool gif =
        std::any_of(std::begin(GifSignatures), std::end(GifSignatures),
                    [&](std::string_view signature) { return Begins(bytes, signature); });
    if (bytes.size() < PngSignature.size() &&
        (gif || Begins(bytes, JpegSignature) || Begins(bytes, PngSignature))) {
        return {TPictureHeader::NeedsMore};
    }
    if (bytes.starts_with(JpegSignature)) {
        return JpegHeader(bytes);
    }
    if (bytes.starts_with(PngSignature)) {
        return PngHeader(bytes);
    }
    if (gif) {
        return GifHeader(bytes);
    }
    return {TPictureHeader::NotAPicture};
}

bool IsCardSized(std::uint32_t width, std::uint32_t height) {
    return width > 0 && height > 0 && width <= MaxSide && height <= MaxSide &&
           std::uint64_t{width} * height <= MaxPixels;
}

} // namespace tarvelin
