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
    const QSize FitInto;
    const TCardImageReader Reader;
    const int Threads;

    std::mutex Lock;
    TCardImageReads* Owner;       // none once the owner went
    std::vector<QString> Waiting; // the newest last
    int Running = 0;
};

TCardImageReads::TCardImageReads(int threads, QSize fitInto, TCardImageReader reader,
                                 QObject* parent)
    : QObject(parent),
      shared_(new TShared{fitInto, std::move(reader), std::max(1, threads), {}, this, {}}) {}

TCardImageReads::~TCardImageReads() {
    const std::lock_guard<std::mutex> guard(shared_->Lock);
    shared_->Owner = nullptr;
    shared_->Waiting.clear();
}

void TCardImageReads::Ask(const QString& path) {
    const std::lock_guard<std::mutex> guard(shared_->Lock);
    shared_->Waiting.push_back(path);
    if (shared_->Running < shared_->Threads) {
        // Detached: the only way to leave a read behind that may never return.
        try {
            std::thread(Work, shared_).detach();
            ++shared_->Running;
        } catch (const std::system_error&) {
            // No thread to be had now: the request waits for the next one.
        }
    }
}

QStringList TCardImageReads::DropWaiting() {
    std::vector<QString> dropped;
    {
        const std::lock_guard<std::mutex> guard(shared_->Lock);
        dropped.swap(shared_->Waiting);
    }
    return {dropped.begin(), dropped.end()};
}

void TCardImageReads::Work(const std::shared_ptr<TShared>& shared) {
    for (;;) {
        QString path;
        {
            const std::lock_guard<std::mutex> guard(shared->Lock);
            if (shared->Owner == nullptr || shared->Waiting.empty()) {
                --shared->Running;
                return;
            }
            path = std::move(shared->Waiting.back());
            shared->Waiting.pop_back();
        }
        TCardImage image;
        try {
            image = shared->Reader(path, shared->FitInto);
        } catch (const std::exception& error) {
            // Nothing may leave a thread of its own; a picture too large for memory lands here.
            image = TCardImage{};
            image.Problem = TCardImage::Undecodable;
            image.DecoderError = QString::fromLocal8Bit(error.what());
        }
        // Queued under the lock: the owner cannot go between the look and the queueing, and its
        // going takes the queued call with it.
        const std::lock_guard<std::mutex> guard(shared->Lock);
        if (TCardImageReads* owner = shared->Owner) {
            QMetaObject::invokeMethod(
                owner, [owner, path, image] { emit owner->Read(path, image); },
                Qt::QueuedConnection);
        }
    }
}

} // namespace tarvelin
