// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/eqsl/image_check.h"

#include <cstdint>

namespace tarvelin {
namespace {

constexpr std::string_view PngSignature = "\x89PNG\r\n\x1A\n";

// Reads bytes front to back; every read past the end leaves the reader failed.
class TCursor {
  public:
    explicit TCursor(std::string_view bytes) : bytes_(bytes) {}

    bool Failed() const { return failed_; }
    std::size_t Left() const { return failed_ ? 0 : bytes_.size() - pos_; }

    std::uint8_t Byte() {
        if (Left() < 1) {
            failed_ = true;
            return 0;
        }
        return static_cast<std::uint8_t>(bytes_[pos_++]);
    }
    std::uint32_t BigEndian(int count) {
        std::uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            value = value << 8 | Byte();
        }
        return value;
    }
    std::string_view Take(std::size_t count) {
        if (Left() < count) {
            failed_ = true;
            return {};
        }
        const std::string_view piece = bytes_.substr(pos_, count);
        pos_ += count;
        return piece;
    }
    void Skip(std::size_t count) { Take(count); }
    std::string_view Rest() const { return failed_ ? std::string_view() : bytes_.substr(pos_); }

  private:
    std::string_view bytes_;
    std::size_t pos_ = 0;
    bool failed_ = false;
};

bool IsRestartMarker(std::uint8_t marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

// Entropy-coded data after a start-of-scan header runs to the next marker that is neither a
// stuffed zero nor a restart marker; the cursor is left on that marker's 0xFF.
void SkipScanData(TCursor& cursor) {
    const std::string_view rest = cursor.Rest();
    for (std::size_t i = 0; i + 1 < rest.size(); ++i) {
        if (static_cast<std::uint8_t>(rest[i]) != 0xFF) {
            continue;
        }
        const auto next = static_cast<std::uint8_t>(rest[i + 1]);
        if (next != 0x00 && next != 0xFF && !IsRestartMarker(next)) {
            cursor.Skip(i);
            return;
        }
    }
    cursor.Skip(rest.size() + 1); // no marker follows: the image stops short
}

// Each format must also hold picture data (a JPEG scan, a PNG IDAT chunk, a GIF image), so that a
// bare frame of markers is not taken for a card.
bool IsWholeJpeg(TCursor cursor) {
    cursor.Skip(2); // start of image
    bool scanned = false;
    while (!cursor.Failed()) {
        if (cursor.Byte() != 0xFF) {
            return false;
        }
        std::uint8_t marker = cursor.Byte();
        while (marker == 0xFF) { // fill bytes before a marker
            marker = cursor.Byte();
        }
        if (marker == 0xD9) {
            return scanned && !cursor.Failed();
        }
        if (IsRestartMarker(marker) || marker == 0x01) {
            continue; // markers without a length
        }
        const std::uint32_t length = cursor.BigEndian(2);
        if (length < 2) {
            return false;
        }
        cursor.Skip(length - 2);
        if (marker == 0xDA) {
            SkipScanData(cursor);
            scanned = true;
        }
    }
    return false;
}

bool IsWholePng(TCursor cursor) {
    cursor.Skip(PngSignature.size());
    bool pictured = false;
    while (!cursor.Failed()) {
        const std::uint32_t length = cursor.BigEndian(4);
        const std::string_view type = cursor.Take(4);
        cursor.Skip(length);
        cursor.Skip(4); // CRC
        pictured = pictured || type == "IDAT";
        if (!cursor.Failed() && type == "IEND") {
            return pictured;
        }
    }
    return false;
}

void SkipGifSubBlocks(TCursor& cursor) {
    for (std::uint8_t size = cursor.Byte(); size != 0 && !cursor.Failed(); size = cursor.Byte()) {
        cursor.Skip(size);
    }
}

// A colour table follows when the flags' top bit is set; its size is in the three low bits.
void SkipGifColourTable(TCursor& cursor, std::uint8_t flags) {
    if (flags & 0x80) {
        cursor.Skip(3u << ((flags & 0x07) + 1));
    }
}

bool IsWholeGif(TCursor cursor) {
    cursor.Skip(6 + 4); // signature and version, screen width and height
    const std::uint8_t flags = cursor.Byte();
    cursor.Skip(2); // background colour, aspect ratio
    SkipGifColourTable(cursor, flags);
    bool pictured = false;
    while (!cursor.Failed()) {
        switch (cursor.Byte()) {
        case 0x3B:
            return pictured && !cursor.Failed();
        case 0x21: // extension: its label, then sub-blocks
            cursor.Skip(1);
            SkipGifSubBlocks(cursor);
            break;
        case 0x2C: { // image: position and size, flags, colours, code size, then sub-blocks
            cursor.Skip(8);
            SkipGifColourTable(cursor, cursor.Byte());
            cursor.Skip(1);
            SkipGifSubBlocks(cursor);
            pictured = true;
            break;
        }
        default:
            return false;
        }
    }
    return false;
}

} // namespace

bool LooksLikeImage(std::string_view bytes) {
    return bytes.starts_with("\xFF\xD8\xFF") || bytes.starts_with(PngSignature) ||
           bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a");
}

bool IsWholeImage(std::string_view bytes) {
    if (bytes.starts_with("\xFF\xD8\xFF")) {
        return IsWholeJpeg(TCursor(bytes));
    }
    if (bytes.starts_with(PngSignature)) {
        return IsWholePng(TCursor(bytes));
    }
    if (bytes.starts_with("GIF87a") || bytes.starts_with("GIF89a")) {
        return IsWholeGif(TCursor(bytes));
    }
    return false;
}

} // namespace tarvelin
