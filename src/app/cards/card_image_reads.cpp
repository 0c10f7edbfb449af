// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/card_image_reads.h"

#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace tarvelin {

// What the threads share with this object and outlive it with.
struct TCardImageReads::TShared {
    const QSize fitInto;
    const TCardImageReader reader;
    const int threads;

    std::mutex lock;
    TCardImageReads* owner;       // none once the owner went
    std::vector<QString> waiting; // the newest last
    int running = 0;
};

TCardImageReads::TCardImageReads(int threads, QSize fitInto, TCardImageReader reader,
                                 QObject* parent)
    : QObject(parent),
      shared_(new TShared{fitInto, std::move(reader), std::max(1, threads), {}, this, {}}) {}

TCardImageReads::~TCardImageReads() {
    const std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->owner = nullptr;
    shared_->waiting.clear();
}

void TCardImageReads::Ask(const QString& path) {
    const std::lock_guard<std::mutex> guard(shared_->lock);
    shared_->waiting.push_back(path);
    if (shared_->running < shared_->threads) {
        // Detached: the only way to leave a read behind that may never return.
        try {
            std::thread(Work, shared_).detach();
            ++shared_->running;
        } catch (const std::system_error&) {
            // No thread to be had now: the request waits for the next one.
        }
    }
}

QStringList TCardImageReads::DropWaiting() {
    std::vector<QString> dropped;
    {
        const std::lock_guard<std::mutex> guard(shared_->lock);
        dropped.swap(shared_->waiting);
    }
    return {dropped.begin(), dropped.end()};
}

void TCardImageReads::Work(const std::shared_ptr<TShared>& shared) {
    for (;;) {
        QString path;
        {
            const std::lock_guard<std::mutex> guard(shared->lock);
            if (shared->owner == nullptr || shared->waiting.empty()) {
                --shared->running;
                return;
            }
            path = std::move(shared->waiting.back());
            shared->waiting.pop_back();
        }
        TCardImage image;
        try {
            image = shared->reader(path, shared->fitInto);
        } catch (const std::exception& error) {
            // Nothing may leave a thread of its own; a picture too large for memory lands here.
            image = TCardImage{};
            image.Problem = TCardImage::Undecodable;
            image.DecoderError = QString::fromLocal8Bit(error.what());
        }
        // Queued under the lock: the owner cannot go between the look and the queueing, and its
        // going takes the queued call with it.
        const std::lock_guard<std::mutex> guard(shared->lock);
        if (TCardImageReads* owner = shared->owner) {
            QMetaObject::invokeMethod(
                owner, [owner, path, image] { emit owner->Read(path, image); },
                Qt::QueuedConnection);
        }
    }
}

} // namespace tarvelin
