// SPDX-License-Identifier: GPL-3.0-or-later
// Card files read on threads of their own, with a reader of the test's that holds its first read
// until the test lets it go, as a stalled network share holds a read.
#include "app/cards/card_image_reads.h"

#include <QTest>
#include <QThread>
#include <condition_variable>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <stdexcept>

using namespace tarvelin;

namespace {

// Holds every read of "held" until let go; says which paths it was asked for, in order. Its
// reader keeps it for the reads' threads, which outlive the object that started them.
class TGate : public std::enable_shared_from_this<TGate> {
  public:
    TCardImageReader Reader() {
        return [gate = shared_from_this()](const QString& path, QSize fitInto) {
            {
                std::unique_lock<std::mutex> guard(gate->lock_);
                gate->asked_ << path;
                gate->changed_.notify_all();
                if (path == "held") {
                    gate->changed_.wait(guard, [&] { return gate->open_; });
                }
            }
            if (path == "throws") {
                throw std::runtime_error("out of memory");
            }
            TCardImage image;
            image.Image = QImage(fitInto, QImage::Format_RGB32);
            return image;
        };
    }
    void WaitAsked(qsizetype count) {
        std::unique_lock<std::mutex> guard(lock_);
        changed_.wait(guard, [&] { return asked_.size() >= count; });
    }
    void Open() {
        const std::lock_guard<std::mutex> guard(lock_);
        open_ = true;
        changed_.notify_all();
    }
    QStringList Asked() {
        const std::lock_guard<std::mutex> guard(lock_);
        return asked_;
    }

  private:
    std::mutex lock_;
    std::condition_variable changed_;
    QStringList asked_;
    bool open_ = false;
};

} // namespace

// After a scroll the cards now in view come first: of the requests that wait, the newest is read
// first. What a read found comes on the object's thread, a reader's failure as an undecodable
// picture.
TEST(CardImageReads, TheNewestRequestIsReadFirstAndEachComesOnTheOwnersThread) {
    const auto gate = std::make_shared<TGate>();
    TCardImageReads reads(1, {40, 30}, gate->Reader());
    QStringList read;
    bool onOwnersThread = true;
    QObject::connect(
        &reads, &TCardImageReads::Read, [&](const QString& path, const TCardImage& image) {
            onOwnersThread &= QThread::currentThread() == reads.thread();
            read << path + ":" + QString::number(image.Problem) + ":" + image.DecoderError + ":" +
                        QString::number(image.Image.width());
        });
    reads.Ask("held");
    gate->WaitAsked(1);
    for (const char* path : {"first", "throws", "second"}) {
        reads.Ask(path);
    }
    gate->Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return read.size() == 4; }, 10000));
    EXPECT_EQ(gate->Asked(), QStringList({"held", "second", "throws", "first"}));
    EXPECT_EQ(read, QStringList(
                        {"held:0::40", "second:0::40",
                         "throws:" + QString::number(TCardImage::Undecodable) + ":out of memory:0",
                         "first:0::40"}));
    EXPECT_TRUE(onOwnersThread);
}

// The requests for cards gone out of view are dropped before they begin; a read that hangs holds
// neither them nor the object's going, and what it reads later goes nowhere.
TEST(CardImageReads, WaitingRequestsAreDroppedAndAHangingReadHoldsNothing) {
    const auto gate = std::make_shared<TGate>();
    auto reads = std::make_unique<TCardImageReads>(1, QSize(40, 30), gate->Reader());
    int came = 0;
    QObject::connect(reads.get(), &TCardImageReads::Read, [&] { ++came; });
    reads->Ask("held");
    gate->WaitAsked(1);
    reads->Ask("out of view");
    reads->Ask("gone by");
    EXPECT_EQ(reads->DropWaiting(), QStringList({"out of view", "gone by"}));
    reads->Ask("last");
    reads.reset();
    gate->Open();
    // The thread lets the gate go when it ends: after the held read, and nothing else.
    ASSERT_TRUE(QTest::qWaitFor([&] { return gate.use_count() == 1; }, 10000));
    EXPECT_EQ(gate->Asked(), QStringList({"held"}));
    EXPECT_EQ(came, 0);
}
