// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/errors.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>

using namespace tarvelin;

// Users see each text as it is here, and the run's boundary catches only what the program raises
// itself: every error reaches it as one of ours, with its text.
TEST(Errors, EachSaysItsTextAndIsCaughtAsOneOfOurs) {
    const struct {
        std::function<void()> raise;
        std::string text;
    } cases[] = {
        {[] { throw EListError(3); }, "List index (3) out of bounds"},
        {[] { throw EListError(-1); }, "List index (-1) out of bounds"},
        {[] { throw EInOutError(); }, "File not open"},
        {[] { throw EFOpenError("C:\\qsl\\config.ini"); },
         "Unable to open file \"C:\\qsl\\config.ini\""},
        {[] { throw EFCreateError("/home/ag5r/qsl/\xc3\xa9.jpg"); },
         "Unable to create file \"/home/ag5r/qsl/\xc3\xa9.jpg\""},
        {[] { throw EWriteError(); }, "Stream write error"},
    };
    for (const auto& c : cases) {
        try {
            c.raise();
            ADD_FAILURE() << c.text << ": nothing raised";
        } catch (const ETarvelinError& error) {
            EXPECT_EQ(error.what(), c.text);
        }
    }
}
