// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/errors.h"
#include "core/platform/file_store.h"
#include "temp_dir.h"

#include <csignal>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <memory>
#include <thread>
#ifndef _WIN32
#include <sys/resource.h>
#endif

using namespace tarvelin;
using namespace tarvelin::testing;
using ::testing::StrEq;
using ::testing::ThrowsMessage;
namespace fs = std::filesystem;

namespace {

std::vector<std::string> Files(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

TEST(FileStore, ReplacesTheTargetWholeAndLeavesNothingElse) {
    TTempDir dir;
    const std::string target = dir.Write("inbox.tmp", "an older and much longer inbox file");
    StoreFileWhole(target, "<EOH>\r\n");
    EXPECT_EQ(ReadWholeFile(target), "<EOH>\r\n");
    StoreFileWhole(target, "");
    EXPECT_EQ(fs::file_size(target), 0u);
    // A card name that fits the folder fits whatever its length: the temporary's name is short.
    const std::string longName = (dir.Path() / (std::string(246, 'n') + ".jpg")).string();
    StoreFileWhole(longName, "card");
    EXPECT_EQ(ReadWholeFile(longName), "card");
    EXPECT_EQ(Files(dir.Path()),
              (std::vector<std::string>{"inbox.tmp", std::string(246, 'n') + ".jpg"}));
}

TEST(FileStore, ATargetHeldOpenForAMomentIsStillReplaced) {
    // A viewer or a virus scanner reading the card, or another copy of the program storing the
    // same card: Windows refuses the rename while the file is open.
    TTempDir dir;
    const std::string target = dir.Write("card.jpg", "old card");
    auto reader = std::make_unique<std::ifstream>(target, std::ios::binary);
    ASSERT_TRUE(reader->is_open());
    std::thread letGo([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        reader.reset();
    });
    EXPECT_NO_THROW(StoreFileWhole(target, "new card"));
    letGo.join();
    EXPECT_EQ(ReadWholeFile(target), "new card");
    EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"card.jpg"});
}

TEST(FileStore, TargetThatCannotBeCreatedRaises) {
    TTempDir dir;
    const std::string target = (dir.Path() / "missing" / "card.jpg").string();
    EXPECT_THAT([&] { StoreFileWhole(target, "data"); },
                ThrowsMessage<EFOpenError>(StrEq("Unable to open file \"" + target + "\"")));
}

// Windows has no limit of a process's file size to stand in for a full disk.
#ifndef _WIN32
TEST(FileStore, WriteErrorRemovesThePartAndKeepsTheOldFile) {
    TTempDir dir;
    const std::string target = dir.Write("card.jpg", "old card");
    // A file size limit makes the disk "full" after 4 KiB for this process only.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit saved{};
    getrlimit(RLIMIT_FSIZE, &saved);
    rlimit tiny = saved;
    tiny.rlim_cur = 4096;
    setrlimit(RLIMIT_FSIZE, &tiny);
    EXPECT_THROW(StoreFileWhole(target, std::string(64 * 1024, 'x')), EWriteError);
    setrlimit(RLIMIT_FSIZE, &saved);
    EXPECT_EQ(ReadWholeFile(target), "old card");
    EXPECT_EQ(Files(dir.Path()), std::vector<std::string>{"card.jpg"});
}
#endif

TEST(FileStore, OnlyLeftoversNoLiveWriterCanOwnAreRemoved) {
    TTempDir dir;
    const std::string old = dir.Write(".tarvelin-00112233aabbccdd.part", "killed");
    const std::string fresh = dir.Write(".tarvelin-44556677eeff0011.part", "being written");
    dir.Write(".tarvelin-notmine.part", "other");
    dir.Write("card.jpg", "card");
    fs::last_write_time(old, fs::file_time_type::clock::now() - std::chrono::hours(2));
    RemoveLeftoverTemporaries(dir.Path().string(), std::chrono::hours(1));
    EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{".tarvelin-44556677eeff0011.part",
                                                           ".tarvelin-notmine.part", "card.jpg"}));
    // Where no other writer can be at work, every leftover goes.
    RemoveLeftoverTemporaries(dir.Path().string(), std::chrono::seconds(0));
    EXPECT_EQ(Files(dir.Path()), (std::vector<std::string>{".tarvelin-notmine.part", "card.jpg"}));
}
