// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/picture_header.h"
#include "card_files.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <string>

using namespace tarvelin;
using namespace tarvelin::testing;

namespace {

using THeader = TPictureHeader;

const std::string Soi = Bytes({0xFF, 0xD8});
const std::string App0 = Bytes({0xFF, 0xE0, 0x00, 0x06, 'J', 'F', 'I', 'F'});
// A frame header of this kind for 0x1234 lines of 0x0567 samples.
std::string Frame(int marker) {
    return Bytes({0xFF, marker, 0x00, 0x0B, 0x08, 0x12, 0x34, 0x05, 0x67, 0x01, 0x01, 0x11, 0x00});
}
const std::string Png = "\x89PNG\r\n\x1A\n" + Bytes({0, 0, 0, 13}) + "IHDR" +
                        Bytes({0, 0, 0x0F, 0xA0, 0, 0, 0x03, 0x20, 8, 2, 0, 0, 0});
// A screen of 300 x 200 with a table of two colours, a comment, then an image reaching past it.
const std::string Gif = "GIF89a" + Bytes({0x2C, 0x01, 0xC8, 0x00, 0x80, 0, 0, 0, 0, 0, 1, 1, 1}) +
                        Bytes({0x21, 0xFE, 0x02, 'h', 'i', 0x00}) +
                        Bytes({0x2C, 0x0A, 0x00, 0x00, 0x01, 0x50, 0x00, 0x10, 0x00, 0x00});

} // namespace

// The size is read where each format keeps it; what precedes it, and markers that only look like
// a frame header, are passed over.
TEST(PictureHeader, ReadsTheSizeWhereEachFormatDeclaresIt) {
    const struct {
        const char* name;
        std::string bytes;
        THeader::TState state;
        THeader::TFormat format;
        std::uint32_t width;
        std::uint32_t height;
    } cases[] = {
        {"baseline", Soi + App0 + Frame(0xC0), THeader::Found, THeader::Jpeg, 0x567, 0x1234},
        {"progressive", Soi + Frame(0xC2), THeader::Found, THeader::Jpeg, 0x567, 0x1234},
        {"lossless arithmetic", Soi + Frame(0xCF), THeader::Found, THeader::Jpeg, 0x567, 0x1234},
        // Huffman and arithmetic tables sit among the frame markers' numbers.
        {"tables first",
         Soi + Bytes({0xFF, 0xC4, 0x00, 0x04, 0x00, 0x00}) +
             Bytes({0xFF, 0xCC, 0x00, 0x04, 0x00, 0x00}) + Frame(0xC1),
         THeader::Found, THeader::Jpeg, 0x567, 0x1234},
        {"fill bytes and junk", Soi + Bytes({0x00, 0x13, 0xFF, 0xFF, 0xFF}) + Frame(0xC0).substr(1),
         THeader::Found, THeader::Jpeg, 0x567, 0x1234},
        {"restart marker", Soi + Bytes({0xFF, 0xD3}) + Frame(0xC0), THeader::Found, THeader::Jpeg,
         0x567, 0x1234},
        {"scan before frame", Soi + Bytes({0xFF, 0xDA, 0x00, 0x02}) + Frame(0xC0), THeader::NoSize,
         THeader::Jpeg, 0, 0},
        {"end before frame", Soi + Bytes({0xFF, 0xD9}) + Frame(0xC0), THeader::NoSize,
         THeader::Jpeg, 0, 0},
        {"no lines", Soi + Bytes({0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x00, 0x05, 0x67}),
         THeader::NoSize, THeader::Jpeg, 0, 0},
        {"cut in the frame", Soi + Frame(0xC0).substr(0, 8), THeader::NeedsMore, THeader::Jpeg, 0,
         0},
        {"cut in a segment", Soi + Bytes({0xFF, 0xE1, 0x10, 0x00}) + std::string(100, 0),
         THeader::NeedsMore, THeader::Jpeg, 0, 0},
        {"png", Png, THeader::Found, THeader::Png, 4000, 800},
        {"png cut", Png.substr(0, 20), THeader::NeedsMore, THeader::Png, 0, 0},
        {"png without header first", Png.substr(0, 12) + "IDAT" + Png.substr(16), THeader::NoSize,
         THeader::Png, 0, 0},
        {"gif", Gif, THeader::Found, THeader::Gif, 300, 272},
        {"gif cut in its comment", Gif.substr(0, 23), THeader::NeedsMore, THeader::Gif, 0, 0},
        {"gif ending before an image", Gif.substr(0, 19) + ";", THeader::NoSize, THeader::Gif, 0,
         0},
        {"begun signature", "GIF8", THeader::NeedsMore, THeader::Unknown, 0, 0},
        {"text", "this is no picture", THeader::NotAPicture, THeader::Unknown, 0, 0},
        {"bitmap", "BM" + std::string(60, '\0'), THeader::NotAPicture, THeader::Unknown, 0, 0},
    };
    for (const auto& c : cases) {
        const THeader header = ReadPictureHeader(c.bytes);
        EXPECT_EQ(header.State, c.state) << c.name;
        EXPECT_EQ(header.Format, c.format) << c.name;
        EXPECT_EQ(header.Width, c.width) << c.name;
        EXPECT_EQ(header.Height, c.height) << c.name;
    }
}

TEST(PictureHeader, OnlyCardSizedPicturesAreDecoded) {
    const struct {
        std::uint32_t width;
        std::uint32_t height;
        bool decoded;
    } cases[] = {
        {1, 1, true},          {10000, 5000, true},    {5000, 10000, true},
        {10001, 10, false},    {10, 10001, false},     {7072, 7071, false}, // just over 50 MP
        {7071, 7071, true},    {0, 600, false},        {30000, 30000, false},
        {65535, 65535, false}, {0xFFFFFFFF, 1, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsCardSized(c.width, c.height), c.decoded) << c.width << " x " << c.height;
    }
}
