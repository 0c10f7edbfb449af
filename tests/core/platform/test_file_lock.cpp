// SPDX-License-Identifier: GPL-3.0-or-later
// The run's locks as the system answers them: only a lock someone holds is a busy one.
#include "core/platform/file_lock.h"
#include "refused_call.h"
#include "temp_dir.h"

#include <cerrno>
#include <cstring>
#include <gtest/gtest.h>
#include <optional>
#include <thread>

using namespace tarvelin;
using namespace tarvelin::testing;
using TState = platform::TFileLock::TState;

TEST(FileLock, AHolderKeepsOthersOutUntilItLetsGo) {
    TTempDir folder;
    const std::string file = (folder.Path() / "run.lock").string();
    {
        const platform::TFileLock first(file);
        EXPECT_EQ(first.State(), TState::Held);
        const platform::TFileLock second(file);
        EXPECT_EQ(second.State(), TState::Busy);
        EXPECT_FALSE(second.Held());
    }
    EXPECT_EQ(platform::TFileLock(file).State(), TState::Held);
    EXPECT_EQ(platform::TFileLock((folder.Path() / "no" / "run.lock").string()).State(),
              TState::NotOpenable);
}

#if defined(__linux__)
// What the kernel says when it cannot lock decides whether anyone holds the lock: a share that
// keeps no locks (ENOLCK, as NFS without its lock service answers) or a file system that does
// not offer them is no other run, and any other refusal is said with the system's words.
TEST(FileLock, ARefusalThatIsNoHolderIsToldApart) {
    TTempDir folder;
    const std::string file = (folder.Path() / "run.lock").string();
    struct Case {
        int error;
        TState state;
    };
    for (const Case& c : {Case{ENOLCK, TState::NoLocks}, Case{EOPNOTSUPP, TState::NoLocks},
                          Case{EIO, TState::Failed}, Case{EWOULDBLOCK, TState::Busy}}) {
        SCOPED_TRACE(std::strerror(c.error));
        std::optional<TState> state;
        std::string reason;
        std::thread refused([&] {
            ASSERT_TRUE(RefuseFlockOnThisThread(c.error));
            const platform::TFileLock lock(file);
            state = lock.State();
            reason = lock.Reason();
        });
        refused.join();
        EXPECT_EQ(state, c.state);
        EXPECT_EQ(reason, std::strerror(c.error));
    }
    // The refusals stayed on their threads.
    EXPECT_EQ(platform::TFileLock(file).State(), TState::Held);
}
#endif
