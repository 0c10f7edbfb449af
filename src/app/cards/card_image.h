// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <functional>

namespace tarvelin {

// A card file's picture, or why there is none.
struct TCardImage {
    enum TProblem { None, NotAFile, NotOpened, NotAPicture, NoSize, TooLarge, Undecodable };

    QImage Image;
    TProblem Problem = None;
    QSize Declared;       // the size the file declares, when it is too large
    QString DecoderError; // the decoder's own words, when it failed
};

// Reads a card file that is a regular file holding a JPEG, PNG or GIF picture of a size a card
// may have; the size is read from the file's header before the decoder sees it. A valid fitInto
// gives the picture at most that size, keeping its shape, ready to be painted; an invalid one
// gives it whole. Any thread; it may take as long as the file's storage does.
TCardImage ReadCardImage(const QString& path, QSize fitInto);
// The same, in the format its decoder gives (a JPEG's without an alpha channel): a PDF takes it
// as it is, where a picture with one would first be searched for the pixels it lets through.
TCardImage ReadCardPicture(const QString& path, QSize fitInto);

// Why a card file gave no picture, as a user reads it after TText::CardsUnreadable; the card's
// large view and the slideshow say it alike.
QString UnreadableReason(const TCardImage& image);

// How a card window reads its files; tests put a reader of their own in its place.
using TCardImageReader = std::function<TCardImage(const QString& path, QSize fitInto)>;

} // namespace tarvelin
