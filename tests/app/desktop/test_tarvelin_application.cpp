// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/tarvelin_application.h"
#include "core/base/errors.h"
#include "scripted_dialogs.h"

#include <gtest/gtest.h>

using namespace tarvelin;
using namespace tarvelin::testing;

namespace {

// Work that fails the way the run does.
void FailingWork() {
    throw tarvelin::EListError(3);
}

} // namespace

TEST(ErrorReport, TextAddsTheFullStopOnlyWhenMissing) {
    EXPECT_EQ(TTarvelinApplication::ErrorReportText("List index (3) out of bounds"),
              "List index (3) out of bounds.\n\nPress OK to ignore and risk data corruption.\n"
              "Press Cancel to kill the program.");
    EXPECT_TRUE(TTarvelinApplication::ErrorReportText("Stream write error.")
                    .startsWith("Stream write error.\n\n"));
}

TEST(ErrorReport, OkReturnsToTheWindow) {
    TScriptedDialogs dialogs;
    dialogs.ErrorAnswers = {true};
    EXPECT_FALSE(TTarvelinApplication::Guarded(FailingWork));
    // Work that succeeds returns true and shows no dialog, so the one entry counted below comes
    // from the failing work.
    EXPECT_TRUE(TTarvelinApplication::Guarded([] {}));
    // ASSERT rather than EXPECT, because the next check reads the first entry and must not run
    // without one.
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(
        dialogs.Shown[0].startsWith("test_tarvelin_application|List index (3) out of bounds.\n\n"));
}

TEST(ErrorReportDeathTest, CancelEndsTheProgramAtOnce) {
    // With "threadsafe" the child starts the test binary anew instead of only forking, so it
    // inherits no locks held by other threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Cancel ends the process inside Guarded, so the block runs in a child. Should Guarded return,
    // exit code 0 would fail the check for EXIT_FAILURE.
    EXPECT_EXIT(
        {
            TScriptedDialogs dialogs;
            dialogs.ErrorAnswers = {false};
            TTarvelinApplication::Guarded(FailingWork);
            std::fprintf(stderr, "still running\n");
            std::exit(0);
        },
        ::testing::ExitedWithCode(EXIT_FAILURE), "");
}
