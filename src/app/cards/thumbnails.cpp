// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/thumbnails.h"

#include "app/cards/card_image_reads.h"

#include <QThread>
#include <algorithm>

namespace tarvelin {

TThumbnails::TThumbnails(QSize size, qsizetype cacheBytes, TCardImageReader reader, QObject* parent)
    : QObject(parent), size_(size),
      // One thread stays for the window and the run on a machine of two cores.
      reads_(new TCardImageReads(std::max(1, QThread::idealThreadCount() - 1), size,
                                 std::move(reader), this)),
      cache_(std::max<qsizetype>(1, cacheBytes / 1024)) {
    connect(reads_, &TCardImageReads::Read, this, &TThumbnails::Done);
}

TThumbnails::~TThumbnails() = default;

const QImage* TThumbnails::Find(const QString& path) {
    if (const QImage* image = cache_.object(path)) {
        return image;
    }
    if (broken_.contains(path) || asked_.contains(path)) {
        return nullptr;
    }
    asked_.insert(path);
    reads_->Ask(path);
    return nullptr;
}

void TThumbnails::DropWaiting() {
    const QStringList dropped = reads_->DropWaiting();
    for (const QString& path : dropped) {
        asked_.remove(path);
    }
    if (!dropped.empty() && asked_.isEmpty()) {
        emit AllReady();
    }
}

void TThumbnails::Forget(const QString& path) {
    cache_.remove(path);
    broken_.remove(path);
}

void TThumbnails::Done(const QString& path, const TCardImage& image) {
    asked_.remove(path);
    if (image.Image.isNull()) {
        broken_.insert(path);
    } else {
        cache_.insert(path, new QImage(image.Image),
                      std::max<qsizetype>(1, image.Image.sizeInBytes() / 1024));
    }
    emit Ready(path);
    if (asked_.isEmpty()) {
        emit AllReady();
    }
}

QImage TThumbnails::Make(const QString& path, QSize size) {
    return ReadCardImage(path, size).Image;
}

} // namespace tarvelin
