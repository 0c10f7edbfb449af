// SPDX-License-Identifier: GPL-3.0-or-later
// A card file's picture, or why there is none: real files in a temporary folder, each read as the
// card window reads it.
#include "app/cards/card_image.h"
#include "card_files.h"

#include <QBuffer>
#include <QImage>
#include <QImageWriter>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#ifndef _WIN32
#include <sys/stat.h>
#endif

using namespace tarvelin::testing;

using namespace tarvelin;

namespace {

QByteArray Encoded(const QImage& image, const char* format) {
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image)) << format;
    return buffer.data();
}

QByteArray Card(const char* format, QSize size = {400, 250}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    return Encoded(image, format);
}

// A PNG's signature and header, declaring this size; nothing follows.
std::string PngHeader(std::uint32_t width, std::uint32_t height) {
    const auto big = [](std::uint32_t value) {
        return Bytes(
            {int(value >> 24), int(value >> 16 & 0xFF), int(value >> 8 & 0xFF), int(value & 0xFF)});
    };
    return "\x89PNG\r\n\x1A\n" + Bytes({0, 0, 0, 13}) + "IHDR" + big(width) + big(height) +
           Bytes({8, 2, 0, 0, 0, 0, 0, 0, 0});
}

} // namespace

// Every kind of file a card folder may hold under a card's name: a picture comes at most at the
// size asked, its shape kept; anything else says why it is none, before a decoder is given
// memory for what the file only claims to be.
TEST(CardImage, EachFileIsAPictureOrSaysWhyNot) {
    TTempDir folder;
    const struct {
        const char* file;
        std::string bytes;
        TCardImage::TProblem problem;
        QSize size;         // of a picture
        const char* reason; // what the user reads after "This card could not be read: "
    } cases[] = {
        {"png.png", Card("png").toStdString(), TCardImage::None, {200, 125}, ""},
        {"jpeg.jpg", Card("jpeg").toStdString(), TCardImage::None, {200, 125}, ""},
        {"tall.png", Card("png", {250, 400}).toStdString(), TCardImage::None, {125, 200}, ""},
        // The name does not choose the decoder: the header does.
        {"png-named.jpg", Card("png").toStdString(), TCardImage::None, {200, 125}, ""},
        {"small-not-enlarged.png",
         Card("png", {50, 20}).toStdString(),
         TCardImage::None,
         {50, 20},
         ""},
        {"text.jpg",
         "this is no picture",
         TCardImage::NotAPicture,
         {},
         "it holds no JPEG, PNG or GIF picture"},
        {"empty.jpg", "", TCardImage::NoSize, {}, "the size of its picture could not be found"},
        {"header-cut-short.png",
         Card("png").left(20).toStdString(),
         TCardImage::NoSize,
         {},
         "the size of its picture could not be found"},
        {"huge-size-declared.png",
         PngHeader(30000, 30000),
         TCardImage::TooLarge,
         {},
         "its picture is 30000 x 30000 pixels, far more than any card"},
        // The decoder's own words, which no table of ours holds.
        {"header-without-picture.png",
         Card("png").left(40).toStdString(),
         TCardImage::Undecodable,
         {},
         nullptr},
    };
    for (const auto& c : cases) {
        folder.Write(c.file, c.bytes);
        const TCardImage image = ReadCardImage(Path(folder, c.file), {200, 200});
        EXPECT_EQ(image.Problem, c.problem) << c.file;
        EXPECT_EQ(image.Image.isNull(), c.problem != TCardImage::None) << c.file;
        if (c.problem == TCardImage::None) {
            EXPECT_EQ(image.Image.size(), c.size) << c.file;
            EXPECT_EQ(image.Image.format(), QImage::Format_ARGB32_Premultiplied) << c.file;
            // A JPEG's colour comes back near what was written, not exactly.
            const QColor middle = image.Image.pixelColor(c.size.width() / 2, c.size.height() / 2);
            const QColor written(Qt::darkCyan);
            EXPECT_LE(std::abs(middle.red() - written.red()) +
                          std::abs(middle.green() - written.green()) +
                          std::abs(middle.blue() - written.blue()),
                      12)
                << c.file;
        }
        if (c.problem == TCardImage::TooLarge) {
            EXPECT_EQ(image.Declared, QSize(30000, 30000)) << c.file;
        }
        if (c.problem == TCardImage::Undecodable) {
            EXPECT_FALSE(image.DecoderError.isEmpty()) << c.file;
            EXPECT_EQ(UnreadableReason(image), image.DecoderError) << c.file;
        } else {
            EXPECT_EQ(UnreadableReason(image).toStdString(), c.reason) << c.file;
        }
    }
}

// The card shown large is read whole.
TEST(CardImage, WithoutASizeThePictureComesWhole) {
    TTempDir folder;
    folder.Write("card.jpg", Card("jpeg", {640, 400}).toStdString());
    const TCardImage image = ReadCardImage(Path(folder, "card.jpg"), QSize());
    EXPECT_EQ(image.Problem, TCardImage::None);
    EXPECT_EQ(image.Image.size(), QSize(640, 400));
}

TEST(CardImage, WhatIsNoFileIsNoneAndAMissingFileIsNotOpened) {
    TTempDir folder;
    std::filesystem::create_directory(folder.Path() / "folder.jpg");
    const TCardImage directory = ReadCardImage(Path(folder, "folder.jpg"), {200, 200});
    EXPECT_EQ(directory.Problem, TCardImage::NotAFile);
    EXPECT_EQ(UnreadableReason(directory), "it is not a regular file");
    const TCardImage missing = ReadCardImage(Path(folder, "missing.jpg"), {200, 200});
    EXPECT_EQ(missing.Problem, TCardImage::NotOpened);
    EXPECT_EQ(UnreadableReason(missing), "the file could not be opened");
#ifndef _WIN32
    const std::filesystem::path fifo = folder.Path() / "fifo.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(ReadCardImage(Native(fifo), {200, 200}).Problem, TCardImage::NotAFile);
#endif
}

// For a PDF the picture keeps the format its decoder gives: a JPEG's has no alpha channel to be
// searched, a PNG's keeps the one it has. Its size is fitted as for painting, and never enlarged.
TEST(CardImage, ForAPdfThePictureKeepsItsDecodersFormat) {
    TTempDir folder;
    QImage seeThrough(400, 250, QImage::Format_ARGB32);
    seeThrough.fill(QColor(0, 128, 128, 100));
    const struct {
        const char* file;
        QByteArray bytes;
        QSize size;
        bool alpha;
    } cases[] = {
        {"jpeg.jpg", Card("jpeg"), {200, 125}, false},
        {"small.jpg", Card("jpeg", {50, 20}), {50, 20}, false},
        {"see-through.png", Encoded(seeThrough, "png"), {200, 125}, true},
    };
    for (const auto& c : cases) {
        folder.Write(c.file, c.bytes.toStdString());
        const TCardImage image = ReadCardPicture(Path(folder, c.file), {200, 200});
        ASSERT_EQ(image.Problem, TCardImage::None) << c.file;
        EXPECT_EQ(image.Image.size(), c.size) << c.file;
        EXPECT_EQ(image.Image.hasAlphaChannel(), c.alpha) << c.file;
    }
    EXPECT_EQ(ReadCardPicture(Path(folder, "missing.jpg"), {200, 200}).Problem,
              TCardImage::NotOpened);
}
