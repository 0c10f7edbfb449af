// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/card_image.h"

#include "app/cards/picture_header.h"
#include "app/cards/regular_file.h"
#include "app/i18n/window_texts.h"

#include <QFile>
#include <QImageReader>
#include <algorithm>
#include <climits>

namespace tarvelin {

namespace {

// A frame header lies behind a camera's thumbnail and colour profile, some tens of KB; far less
// than this is read however the file is made.
constexpr qsizetype MaxHeaderBytes = 512 * 1024;
constexpr qsizetype FirstHeaderRead = 16 * 1024;

TPictureHeader ReadHeader(QFile& file) {
    QByteArray head;
    for (qsizetype want = FirstHeaderRead;; want = std::min(want * 4, MaxHeaderBytes)) {
        head += file.read(want - head.size());
        TPictureHeader header =
            ReadPictureHeader({head.constData(), static_cast<std::size_t>(head.size())});
        if (header.State != TPictureHeader::NeedsMore) {
            return header;
        }
        if (head.size() < want || want == MaxHeaderBytes) {
            header.State = TPictureHeader::NoSize;
            return header;
        }
    }
}

TCardImage Problem(TCardImage::TProblem problem) {
    TCardImage image;
    image.Problem = problem;
    return image;
}

TCardImage Undecodable(const QImageReader& reader) {
    TCardImage image = Problem(TCardImage::Undecodable);
    image.DecoderError = reader.errorString();
    return image;
}

TCardImage TooLarge(QSize declared) {
    TCardImage image = Problem(TCardImage::TooLarge);
    image.Declared = declared;
    return image;
}

bool FitsCard(QSize size) {
    return size.width() > 0 && size.height() > 0 &&
           IsCardSized(static_cast<std::uint32_t>(size.width()),
                       static_cast<std::uint32_t>(size.height()));
}

TCardImage Decode(QFile& file, const TPictureHeader& header, QSize fitInto, bool forPainting) {
    // The decoder is the one for the format whose header was read, never one that guesses.
    QImageReader reader(&file, header.FormatName());
    reader.setAutoDetectImageFormat(false);
    const QSize full = reader.size();
    if (!full.isValid()) {
        return Undecodable(reader);
    }
    if (!FitsCard(full)) {
        return TooLarge(full);
    }
    // The reader scales while decoding: a JPEG is decoded at a fraction of its size.
    if (fitInto.isValid()) {
        const QSize scaled = full.scaled(fitInto, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        if (scaled.width() < full.width()) {
            reader.setScaledSize(scaled);
        }
    }
    TCardImage image;
    image.Image = reader.read();
    if (image.Image.isNull()) {
        return Undecodable(reader);
    }
    if (fitInto.isValid() && forPainting) {
        image.Image.convertTo(QImage::Format_ARGB32_Premultiplied);
    }
    return image;
}

TCardImage Read(const QString& path, QSize fitInto, bool forPainting) {
    TRegularFile regular;
    switch (regular.Open(path)) {
    case TRegularFile::Opened:
        break;
    case TRegularFile::NotRegular:
        return Problem(TCardImage::NotAFile);
    case TRegularFile::Failed:
        return Problem(TCardImage::NotOpened);
    }
    QFile& file = regular.File();
    const TPictureHeader header = ReadHeader(file);
    switch (header.State) {
    case TPictureHeader::Found:
        break;
    case TPictureHeader::NotAPicture:
        return Problem(TCardImage::NotAPicture);
    case TPictureHeader::NoSize:
    case TPictureHeader::NeedsMore:
        return Problem(TCardImage::NoSize);
    }
    const QSize declared(static_cast<int>(std::min<std::uint32_t>(header.Width, INT_MAX)),
                         static_cast<int>(std::min<std::uint32_t>(header.Height, INT_MAX)));
    if (!IsCardSized(header.Width, header.Height)) {
        return TooLarge(declared);
    }
    if (!file.seek(0)) {
        return Problem(TCardImage::NotOpened);
    }
    return Decode(file, header, fitInto, forPainting);
}

} // namespace

TCardImage ReadCardImage(const QString& path, QSize fitInto) {
    return Read(path, fitInto, true);
}

TCardImage ReadCardPicture(const QString& path, QSize fitInto) {
    return Read(path, fitInto, false);
}

QString UnreadableReason(const TCardImage& image) {
    switch (image.Problem) {
    case TCardImage::NotAFile:
        return Tr(TText::CardsNotAFile);
    case TCardImage::NotOpened:
        return Tr(TText::CardsNotOpened);
    case TCardImage::NotAPicture:
        return Tr(TText::CardsNotAPicture);
    case TCardImage::NoSize:
        return Tr(TText::CardsNoSize);
    case TCardImage::TooLarge:
        return Tr(TText::CardsTooLarge).arg(image.Declared.width()).arg(image.Declared.height());
    case TCardImage::Undecodable:
    case TCardImage::None:
        break;
    }
    return image.DecoderError;
}

} // namespace tarvelin
