// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start/splash_window.h"
#include "scripted_dialogs.h"
#include "shown_texts.h"

#include <gtest/gtest.h>

using namespace tarvelin;
using namespace tarvelin::testing;

TEST(SplashWindow, TheSplashWindowsTextsAreInTheTemplate) {
    TScriptedDialogs dialogs;
    // Stands before the splash, so that texts are gathered from its first showing on.
    TShownTextsWatch watch;
    TFormSplash splash;
    splash.show();
    // Makes sure the check below has at least one splash text to look up.
    EXPECT_TRUE(ShownTexts(splash).contains("Tarvelin"));
    watch.ExpectAllInTemplate(dialogs);
}
