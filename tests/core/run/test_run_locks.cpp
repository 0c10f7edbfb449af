// SPDX-License-Identifier: GPL-3.0-or-later
#include "download_run_fixture.h"

TEST_F(DownloadRun, WhatAKilledRunLeftHalfWrittenIsRemoved) {
    Serve(GeneratedContacts(1));
    const std::string leftover = ".tarvelin-0123456789abcdef.part";
    const std::string live = ".tarvelin-fedcba9876543210.part";
    for (const fs::path& folder : {program.Path(), cards}) {
        std::ofstream(folder / leftover) << "half a card";
        fs::last_write_time(folder / leftover,
                            fs::file_time_type::clock::now() - std::chrono::hours(2));
        std::ofstream(folder / live) << "being written";
        std::ofstream(folder / "notes.part") << "the user's";
        std::ofstream(folder / ".tarvelin-short.part") << "not ours";
    }
    Run();
    for (const fs::path& folder : {program.Path(), cards}) {
        EXPECT_FALSE(fs::exists(folder / leftover)) << folder;
        EXPECT_TRUE(fs::exists(folder / "notes.part")) << folder;
        EXPECT_TRUE(fs::exists(folder / ".tarvelin-short.part")) << folder;
    }
    // A temporary that is being written stays: in the card folder another copy of the program
    // may be writing it, beside the inbox file the window may be saving its settings.
    EXPECT_TRUE(fs::exists(program.Path() / live));
    EXPECT_TRUE(fs::exists(cards / live));
}

TEST_F(DownloadRun, ALockFileThatCannotBeMadeIsNoOtherRun) {
    Serve(GeneratedContacts(1));
    // A folder in the lock file's place cannot be opened, even by the superuser the tests may run
    // as: it stands in for a program folder without write access.
    fs::create_directory(program.Path() / "tarvelin.lock");
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::NoLock);
    ASSERT_EQ(window.Events.size(), 1u);
    EXPECT_THAT(window.Events[0],
                ::testing::StartsWith("box:Tarvelin cannot write in its program folder ("));
    EXPECT_TRUE(service.Requests().empty());
}

TEST_F(DownloadRun, OneRunAtATimePerProgramFolder) {
    Serve(GeneratedContacts(1));
    const platform::TFileLock other((program.Path() / "tarvelin.lock").string());
    ASSERT_TRUE(other.Held());
    EXPECT_EQ(run.Run(window.Inputs()), TRunEnd::Busy);
    EXPECT_EQ(window.Events, (std::vector<std::string>{"box:Another download is running from this "
                                                       "program folder: wait until it ends."}));
    EXPECT_TRUE(service.Requests().empty());
}

// Two copies of the program (two program folders) on one call sign and card folder: while one
// fetches, the other says so and asks nothing, so that their paces never add up at eQSL.
TEST_F(DownloadRun, TwoProgramFoldersOnOneAccountAndCardFolderRunOneAtATime) {
    const auto contacts = GeneratedContacts(40);
    Serve(contacts);
    service.SetFault("/qslcard/DisplayeQSL.cfm", {.Stall = true});
    // The other copy's session is its own, made before this copy's run changes its cookies.
    TEQSLSession otherSession = session;
    TRunEnd end = TRunEnd::Stopped;
    std::thread first([&] { end = run.Run(window.Inputs()); });
    ASSERT_TRUE(service.WaitForRequests("/qslcard/DisplayeQSL.cfm", 1, 10000));
    TTempDir otherProgram;
    TRecordingReport otherWindow;
    otherWindow.Texts = window.Texts;
    TStopSignal otherStop;
    TDownloadRun other{otherWindow, otherSession, otherProgram.Path().string() + "/", clock,
                       otherStop};
    const std::size_t asked = service.Requests().size();
    EXPECT_EQ(other.Run(otherWindow.Inputs()), TRunEnd::Busy);
    EXPECT_EQ(otherWindow.Events,
              std::vector<std::string>{"box:" + Msg(TMsg::AnotherRunOfAccount)});
    EXPECT_EQ(service.Requests().size(), asked);
    service.ClearFault("/qslcard/DisplayeQSL.cfm");
    first.join();
    EXPECT_EQ(end, TRunEnd::Done);
    for (const TContact& c : contacts) {
        EXPECT_EQ(ReadWholeFile(cards / CardName(c)), FakeJpeg(c.Call)) << c.Call;
    }
    for (const auto& entry : fs::directory_iterator(cards)) {
        EXPECT_FALSE(entry.path().filename().string().starts_with(".tarvelin-")) << entry.path();
    }
}

#if defined(__linux__)
// A card folder on a network share whose server keeps no locks answers every lock with ENOLCK:
// the night goes on without the lock and says so once, rather than saying for ever that another
// run is on.
TEST_F(DownloadRun, AFolderThatKeepsNoLocksIsFetchedIntoAndSaidSo) {
    const auto contacts = GeneratedContacts(3);
    Serve(contacts);
    TRunEnd end = TRunEnd::Busy;
    std::thread night([&] {
        ASSERT_TRUE(RefuseFlockOnThisThread(ENOLCK));
        end = run.Run(window.Inputs());
    });
    night.join();
    EXPECT_EQ(end, TRunEnd::Done);
    for (const TContact& c : contacts) {
        EXPECT_EQ(ReadWholeFile(cards / CardName(c)), FakeJpeg(c.Call)) << c.Call;
    }
    // Said at the end, where no status of the run hides it: for the card folder and, on this
    // thread, the program's own.
    const std::vector<std::string> boxes = Boxes(window.Events);
    EXPECT_EQ(boxes,
              (std::vector<std::string>{
                  "box:" + Fill(Msg(TMsg::LockNotKept),
                                {program.Path().string() + "/", std::strerror(ENOLCK)}),
                  "box:" + Fill(Msg(TMsg::LockNotKept), {cards.string(), std::strerror(ENOLCK)})}));
}
#endif
