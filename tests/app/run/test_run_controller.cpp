// SPDX-License-Identifier: GPL-3.0-or-later
// The run controller between a run on its own thread and the window's thread: what the run
// reports arrives as signals on the window's thread, in order; the run waits for no box.
#include "app/run/run_controller.h"
#include "fake_eqsl.h"
#include "inbox_builder.h"
#include "program_files.h"
#include "temp_dir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTest>
#include <atomic>
#include <filesystem>
#include <future>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

using namespace tarvelin::testing;
using tarvelin::TEditBox;

using namespace tarvelin;

namespace {

// Reaches the report a run writes to, to report as a run does.
class TReportedController : public TRunController {
  public:
    using TRunController::Report;
};

// The session of a run against the fake service, without a pause between cards.
TRunSetup SetupFor(const TFakeEQSL& service) {
    TRunSetup setup;
    setup.Session.ServiceRoot = service.Root();
    setup.Pace.Pause = tarvelin::TDuration(0);
    return setup;
}

// Writes down every signal of the controller as a line, in the order they came.
class RunController : public ::testing::Test {
  protected:
    void SetUp() override {
        QObject::connect(&controller, &TRunController::StatusChanged,
                         [&](const QString& text) { seen << "status:" + text; });
        QObject::connect(
            &controller, &TRunController::ProgressChanged,
            [&](int minimum, int maximum, int position) {
                seen << QString("progress:%1-%2@%3").arg(minimum).arg(maximum).arg(position);
            });
        QObject::connect(&controller, &TRunController::TimeLeftChanged,
                         [&](std::optional<std::chrono::seconds> left) {
                             seen << (left ? QString("left:%1").arg(left->count())
                                           : QString("left:none"));
                         });
        QObject::connect(&controller, &TRunController::BoxWanted,
                         [&](const QString& text) { seen << "box:" + text; });
        QObject::connect(&controller, &TRunController::CardsFailed,
                         [&](const QStringList& texts) { seen << "failed:" + texts.join('|'); });
        QObject::connect(&controller, &TRunController::NewCard, [&](const QString& fileName) {
            seen << "card:" + QFileInfo(fileName).fileName();
        });
        QObject::connect(&controller, &TRunController::Finished, [&](const TRunFinish& finish) {
            QString error;
            try {
                if (finish.Error) {
                    std::rethrow_exception(finish.Error);
                }
            } catch (const std::exception& e) {
                error = e.what();
            }
            seen << "finished:" +
                        (finish.Focus ? QString::number(int(*finish.Focus)) : QString("-")) + ":" +
                        error;
        });
    }
    // Reports as a run does, from a thread of its own, and waits until the report returned.
    void FromTheRunsThread(const std::function<void(tarvelin::TRunReport&)>& report) {
        reportReturned = false;
        std::thread run([&] {
            report(controller.Report());
            reportReturned = true;
        });
        EXPECT_TRUE(QTest::qWaitFor([&] { return reportReturned.load(); }, 10000));
        run.join();
    }

    // Waits until the last signal is the one expected.
    bool LastSeen(const QString& line) {
        return QTest::qWaitFor([&] { return !seen.isEmpty() && seen.back() == line; }, 10000);
    }

    // A run leaves its inbox export beside the program.
    TProgramFiles files;
    std::atomic<bool> reportReturned = false;
    QStringList seen;
    TReportedController controller;
};

} // namespace

// The bar keeps its position when the range changes: a second run starts where the first left it.
TEST_F(RunController, ProgressBarKeepsItsPositionAcrossRuns) {
    FromTheRunsThread([](tarvelin::TRunReport& window) {
        window.ProgressSetMin(0);
        window.ProgressSetMax(10);
        for (int i = 0; i < 10; ++i) {
            window.ProgressStepBy(1);
        }
    });
    EXPECT_TRUE(LastSeen("progress:0-10@10"));
    FromTheRunsThread([](tarvelin::TRunReport& window) {
        window.ProgressSetMin(0);
        window.ProgressSetMax(12);
    });
    EXPECT_TRUE(LastSeen("progress:0-12@10"));
    FromTheRunsThread([](tarvelin::TRunReport& window) {
        for (int i = 0; i < 3; ++i) {
            window.ProgressStepBy(1);
        }
    });
    EXPECT_TRUE(LastSeen("progress:0-12@12"));
    FromTheRunsThread([](tarvelin::TRunReport& window) { window.ProgressSetMax(5); });
    EXPECT_TRUE(LastSeen("progress:0-5@5"));
    FromTheRunsThread([](tarvelin::TRunReport& window) { window.ProgressSetMin(8); });
    EXPECT_TRUE(LastSeen("progress:5-5@5"));
}

// A box comes after the status it belongs to, and what the run reports after it comes after it.
// The run does not wait for the box: it goes on, and may end, before the window comes to it.
TEST_F(RunController, TheRunWaitsForNoBoxAndEverythingArrivesInOrder) {
    std::promise<void> reported;
    std::thread run([&] {
        tarvelin::TRunReport& window = controller.Report();
        window.Messages("Download QSL from EA1XYZ  (1/2)...");
        window.TimeLeft(std::chrono::seconds(11));
        window.ShowMessage("I cant download EA1XYZ");
        window.Messages("Download QSL from EA2XYZ  (2/2)...");
        window.TimeLeft(std::nullopt);
        reported.set_value();
    });
    // This thread's event loop does not run meanwhile: a call that waited for it would not return.
    EXPECT_EQ(reported.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    run.join();
    EXPECT_TRUE(LastSeen("left:none"));
    EXPECT_EQ(seen, QStringList({"status:Download QSL from EA1XYZ  (1/2)...", "left:11",
                                 "box:I cant download EA1XYZ",
                                 "status:Download QSL from EA2XYZ  (2/2)...", "left:none"}));
}

// The run reports its failed cards and goes on without the window's thread having come to them;
// they come, none lost, in order, after the status of the last, and before a box that came after
// them.
TEST_F(RunController, FailedCardsHoldNothingUpAndComeAllInOrder) {
    std::promise<void> reported;
    std::thread run([&] {
        for (const char* call : {"EA1XYZ", "EA2XYZ", "EA3XYZ"}) {
            controller.Report().Messages(std::string("Download QSL from ") + call);
            controller.Report().CardFailed(std::string("I cant download ") + call);
        }
        reported.set_value();
    });
    // This thread's event loop does not run meanwhile: a call that waited for it would not return.
    EXPECT_EQ(reported.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(LastSeen("failed:I cant download EA1XYZ|I cant download EA2XYZ|I cant download "
                         "EA3XYZ"));
    run.join();
    EXPECT_EQ(seen, QStringList({"status:Download QSL from EA3XYZ",
                                 "failed:I cant download EA1XYZ|I cant download EA2XYZ|I cant "
                                 "download EA3XYZ"}));

    seen.clear();
    FromTheRunsThread([](tarvelin::TRunReport& window) {
        window.CardFailed("I cant download EA4XYZ");
        window.ShowMessage("eQSL cannot be reached");
    });
    EXPECT_TRUE(LastSeen("box:eQSL cannot be reached"));
    EXPECT_EQ(seen, QStringList({"failed:I cant download EA4XYZ", "box:eQSL cannot be reached"}));
}

// A check that fails before the run starts none and says what is wrong; a failed stage of the run
// sends its focus with the run's end, when the boxes are open again.
TEST_F(RunController, FaultsOfTheTextsStartNoRunAndAStagesFocusComesWithTheEnd) {
    TFakeEQSL service;
    TTempDir cards;
    EXPECT_EQ(controller.Start(SetupFor(service), {"AG5R", "", cards.Path().string()}),
              (tarvelin::TInputFault{tarvelin::TMsg::EnterPassword, TEditBox::txtPassword}));
    EXPECT_FALSE(controller.IsRunning());
    EXPECT_TRUE(seen.isEmpty());

    ASSERT_EQ(controller.Start(SetupFor(service), {"AG5R", "wrong", cards.Path().string()}),
              std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !controller.IsRunning(); }, 10000));
    EXPECT_EQ(seen, QStringList({"status:Login to eQSL site...",
                                 "box:You entered an incorrect User or Password.",
                                 QString("finished:%1:").arg(int(TEditBox::txtUser))}));
}

// A stop reaches a run whose exchange the service holds, and the run ends as stopped.
TEST_F(RunController, StopEndsARunThatTheServiceHolds) {
    TFakeEQSL service;
    service.SetFault("/qslcard/LoginFinish.cfm", {.Stall = true});
    TTempDir cards;
    ASSERT_EQ(controller.Start(SetupFor(service), {"AG5R", "secret", cards.Path().string()}),
              std::nullopt);
    ASSERT_TRUE(service.WaitForRequests("/qslcard/LoginFinish.cfm", 1, 10000));
    EXPECT_TRUE(controller.IsRunning());
    // A second start while the run goes on starts nothing, and the run goes on.
    EXPECT_EQ(controller.Start(SetupFor(service), {"AG5R", "secret", cards.Path().string()}),
              (tarvelin::TInputFault{tarvelin::TMsg::AnotherRun, TEditBox::txtUser}));
    EXPECT_TRUE(controller.IsRunning());
    controller.Stop();
    ASSERT_TRUE(LastSeen("finished:-:"));
    EXPECT_EQ(seen[seen.size() - 2], "status:Download stopped.");
}

// The program ending during a run stops the run and waits for it, so that nothing of the run
// outlives the controller.
TEST_F(RunController, AControllerGoingAwayStopsItsRun) {
    TFakeEQSL service;
    Serve(service, GeneratedContacts(1));
    service.SetFault("/qslcard/DisplayeQSL.cfm", {.Stall = true});
    TTempDir cards;
    auto owned = std::make_unique<TRunController>();
    ASSERT_EQ(owned->Start(SetupFor(service), {"AG5R", "secret", cards.Path().string()}),
              std::nullopt);
    ASSERT_TRUE(service.WaitForRequests("/qslcard/DisplayeQSL.cfm", 1, 10000));
    owned.reset();
    // No card and no half of one: only the account's lock, collection and nights.
    EXPECT_EQ(
        QDir(QString::fromStdString(cards.Path().string()))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList{"eqsl-inbox-AG5R.adi", "eqsl-inbox-nights-AG5R.txt", "tarvelin-AG5R.lock"}));
}

// Unlike the status, no stored card is left out for a later one: each comes, in order, before the
// run's end.
TEST_F(RunController, EveryStoredCardIsTold) {
    TFakeEQSL service;
    const std::vector<TContact> contacts = GeneratedContacts(5);
    Serve(service, contacts);
    TTempDir cards;
    cards.Write(CardName(contacts[2]), "a card stored before");
    ASSERT_EQ(controller.Start(SetupFor(service), {"AG5R", "secret", cards.Path().string()}),
              std::nullopt);
    ASSERT_TRUE(LastSeen("finished:-:"));
    QStringList told;
    for (const QString& line : seen) {
        if (line.startsWith("card:")) {
            told << line;
        }
    }
    QStringList expected;
    for (const std::size_t i : {0u, 1u, 3u, 4u}) {
        expected << QString::fromStdString("card:" + CardName(contacts[i]));
    }
    EXPECT_EQ(told, expected);
}
