// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/i18n/translation_setup.h"
#include "app/main_window/main_window.h"
#include "core/i18n/message_catalogue.h"
#include "main_window_widgets.h"
#include "msgfmt.h"
#include "shown_texts.h"
#include "temp_dir.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace tarvelin;
using namespace tarvelin::testing;

// A hand-made catalogue, compiled with msgfmt, beside a program called "tarvelin".
TEST(TranslationKeys, WindowTextsByKeyAndCatalogueTextsFromAnMoFile) {
    tarvelin::testing::TTempDir program;
    const std::string po = program.Write(
        "source.po",
        "msgid \"\"\nmsgstr \"Content-Type: text/plain; charset=UTF-8\\n\"\n\n"
        "msgctxt \"TFORMMAIN.FORMMAIN.CAPTION\"\nmsgid \"Tarvelin - by the Tarvelin "
        "developers\"\nmsgstr \"Titel\"\n\n"
        "msgctxt \"TFORMMAIN.LABEL1.CAPTION\"\nmsgid \"eQSL user:\"\nmsgstr \"Unsichtbar\"\n\n"
        "msgctxt \"unit_formmain.msg14\"\nmsgid \"Starting download QSLs...\"\nmsgstr \"Zwei\"\n\n"
        "msgid \"Starting download QSLs...\"\nmsgstr \"Eins\"\n\n"
        "msgid \"Tools\"\nmsgstr \"Werkzeuge\"\n");
    const std::string mo = (program.Path() / "tarvelin.de.mo").string();
    ASSERT_EQ(tarvelin::testing::Msgfmt(po, mo), 0);
    SetUpTranslation({"tarvelin"}, {QString::fromStdString(program.Path().string())}, "tarvelin");
    EXPECT_EQ(tarvelin::Msg(tarvelin::TMsg::StartingDownload),
              "Starting download QSLs..."); // no language chosen yet

    qputenv("LANG", "de_DE.UTF-8");
    SetUpTranslation({"tarvelin", "--Lang", "fr"},
                     {QString::fromStdString(program.Path().string())}, "tarvelin");
    EXPECT_EQ(tarvelin::Msg(tarvelin::TMsg::StartingDownload), "Eins");
    EXPECT_EQ(tarvelin::Msg(tarvelin::TMsg::InboxDownloaded), "Zwei");
    TFormMain form;
    form.FormCreate();
    EXPECT_EQ(form.windowTitle(), "Titel");
    EXPECT_EQ(WithoutMarker(Widgets(form).ToolsMenu->title()), "Werkzeuge");
    EXPECT_EQ(WithoutMarker(Widgets(form).UserLabel->text()),
              "eQSL User:"); // FormCreate's catalogue text wins
}
