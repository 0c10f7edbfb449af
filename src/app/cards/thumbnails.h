// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/cards/card_image.h"

#include <QCache>
#include <QImage>
#include <QObject>
#include <QSet>
#include <QSize>
#include <QString>

namespace tarvelin {

class TCardImageReads;

// Small pictures of card files, made on threads of their own and kept in a bounded cache. A JPEG
// is decoded at about the thumbnail's size, not at full size. The newest requests go first: after
// a scroll, the cards now in view come before those that went by.
class TThumbnails : public QObject {
    Q_OBJECT

  public:
    TThumbnails(QSize size, qsizetype cacheBytes, TCardImageReader reader = ReadCardImage,
                QObject* parent = nullptr);
    // Requests not begun are dropped; those begun are left to finish on their own.
    ~TThumbnails() override;

    QSize Size() const { return size_; }
    // The thumbnail when it is made; otherwise asks for it and gives nothing.
    const QImage* Find(const QString& path);
    // The file could not be read as a picture.
    bool IsBroken(const QString& path) const { return broken_.contains(path); }
    // Requests not begun yet are dropped: the cards they were for are out of view.
    void DropWaiting();
    // The file changed: its thumbnail is made again when asked for.
    void Forget(const QString& path);
    // Nothing asked for is waiting or being made.
    bool Idle() const { return asked_.isEmpty(); }

    // The picture at the given size, keeping its proportions; a null image when the file is no
    // picture. Any thread.
    static QImage Make(const QString& path, QSize size);

  signals:
    void Ready(const QString& path);
    // The last thumbnail asked for is made.
    void AllReady();

  private:
    void Done(const QString& path, const TCardImage& image);

    QSize size_;
    TCardImageReads* reads_;
    QCache<QString, QImage> cache_; // costs in KiB
    QSet<QString> broken_;
    QSet<QString> asked_; // waiting or being made
};

} // namespace tarvelin
