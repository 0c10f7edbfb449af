// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/eqsl/image_check.h"
#include "fake_eqsl.h"

#include <gtest/gtest.h>

using namespace tarvelin;
using namespace tarvelin::testing;

namespace {

// A GIF with a global colour table, a graphic control extension and one image of two sub-blocks.
std::string WholeGif() {
    return std::string("GIF89a\x02\x00\x02\x00\x80\x00\x00", 13) + std::string(6, '\x7F') +
           std::string("\x21\xF9\x04\x00\x00\x00\x00\x00", 8) +
           std::string("\x2C\x00\x00\x00\x00\x02\x00\x02\x00\x00\x02\x02\x44\x01\x01\x00\x00", 17) +
           "\x3B";
}

// A JPEG whose scan holds a stuffed 0xFF, a restart marker and fill bytes before the end.
std::string WholeJpeg() {
    return std::string("\xFF\xD8\xFF\xE0\x00\x07JFIF\x00\xFF\xDA\x00\x02"
                       "\x12\xFF\x00\x34\xFF\xD0\x56\xFF\xFF\xD9",
                       25);
}

struct ImageCase {
    const char* name;
    std::string bytes;
};

} // namespace

class WholeImages : public ::testing::TestWithParam<ImageCase> {};

// A whole image passes, also with bytes after its end; cut anywhere before its end, it fails.
TEST_P(WholeImages, WholeOnlyUpToTheEndMarker) {
    const std::string& bytes = GetParam().bytes;
    EXPECT_TRUE(IsWholeImage(bytes));
    EXPECT_TRUE(IsWholeImage(bytes + "trailing bytes"));
    // Every cut near the ends, where the structure is; a sample of cuts through long data.
    for (std::size_t cut = 0; cut < bytes.size();
         cut += cut < 64 || bytes.size() - cut < 64 ? 1 : 97) {
        EXPECT_FALSE(IsWholeImage(bytes.substr(0, cut))) << "cut at " << cut;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, WholeImages,
    ::testing::Values(ImageCase{"Jpeg", WholeJpeg()}, ImageCase{"FakeJpeg", FakeJpeg("card")},
                      ImageCase{"LongFakeJpeg", FakeJpeg(std::string(70000, 'j'))},
                      ImageCase{"Png", FakePng("card")}, ImageCase{"Gif", WholeGif()}),
    [](const auto& param) { return param.param.name; });

TEST(WholeImages, BrokenStructuresAndOtherBytesAreNoImage) {
    const std::string png = FakePng("card");
    std::string badChunkLength = png;
    badChunkLength[8] = '\x7F'; // the first chunk claims far more bytes than follow
    for (const std::string& bytes :
         {std::string("<html>Too many queries</html>"), std::string("\xFF\xD8\xFF\xD9", 4),
          std::string("\xFF\xD8\x00\x00\xFF\xD9", 6), badChunkLength,
          std::string("GIF89a\x01\x00\x01\x00\x00\x00\x00\x99", 14),
          std::string("\xFF\xD8\xFF\xE0\x00\x01\xFF\xD9", 8)}) {
        EXPECT_FALSE(IsWholeImage(bytes)) << ::testing::PrintToString(bytes);
    }
}
