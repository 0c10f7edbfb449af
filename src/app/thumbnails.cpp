// SPDX-License-Identifier: GPL-3.0-or-later
#include "thumbnails.h"

#include <QImageReader>
#include <QThread>
#include <algorithm>

TThumbnails::TThumbnails(QSize size, qsizetype cacheBytes, QObject* parent)
    : QObject(parent), size_(size), cache_(std::max<qsizetype>(1, cacheBytes / 1024)) {
    // One thread stays for the window and the run on a machine of two cores.
    pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

TThumbnails::~TThumbnails() {
    DropWaiting();
    pool_.waitForDone();
}

const QImage* TThumbnails::Find(const QString& path) {
    if (const QImage* image = cache_.object(path)) {
        return image;
    }
    if (broken_.contains(path) || asked_.contains(path)) {
        return nullptr;
    }
    asked_.insert(path);
    {
        const std::lock_guard<std::mutex> guard(waitingLock_);
        waiting_.push_back(path);
    }
    pool_.start([this] { RunOne(); });
    return nullptr;
}

void TThumbnails::DropWaiting() {
    std::vector<QString> dropped;
    {
        const std::lock_guard<std::mutex> guard(waitingLock_);
        dropped.swap(waiting_);
    }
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

// One task per request; a task whose request was dropped finds nothing to do.
void TThumbnails::RunOne() {
    QString path;
    {
        const std::lock_guard<std::mutex> guard(waitingLock_);
        if (waiting_.empty()) {
            return;
        }
        path = std::move(waiting_.back());
        waiting_.pop_back();
    }
    const QImage image = Make(path, size_);
    QMetaObject::invokeMethod(
        this, [this, path, image] { Done(path, image); }, Qt::QueuedConnection);
}

void TThumbnails::Done(const QString& path, const QImage& image) {
    asked_.remove(path);
    if (image.isNull()) {
        broken_.insert(path);
    } else {
        cache_.insert(path, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    }
    emit Ready(path);
    if (asked_.isEmpty()) {
        emit AllReady();
    }
}

QImage TThumbnails::Make(const QString& path, QSize size) {
    QImageReader reader(path);
    const QSize full = reader.size();
    if (full.isEmpty()) {
        return {};
    }
    // The reader scales while decoding: a JPEG is decoded at a fraction of its size.
    const QSize scaled = full.scaled(size, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
    if (scaled.width() < full.width()) {
        reader.setScaledSize(scaled);
    }
    QImage image = reader.read();
    if (image.isNull()) {
        return {};
    }
    return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}
