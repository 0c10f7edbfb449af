// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/tarvelin_application.h"
#include "app/i18n/translation_setup.h"
#include "app/main_window/main_window.h"
#include "app/start/splash_window.h"
#include "core/i18n/translation.h"
#include "main_window_widgets.h"
#include "msgfmt.h"
#include "shipped_templates.h"
#include "shown_texts.h"
#include "temp_dir.h"
#include "ui_splash_window.h"

#include <QRegularExpression>
#include <QStringList>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using namespace tarvelin;

using namespace tarvelin::testing;

TEST(ShippedTranslations, EveryLanguageTranslatesEveryText) {
    const auto program = TemplateEntries(Read(Languages / "tarvelin.pot"));
    const auto toolkit = TemplateEntries(Read(Languages / "lclstrconsts.pot"));
    ASSERT_GT(program.size(), 28u);
    ASSERT_GT(toolkit.size(), 5u);
    for (const std::string language : {"es", "de", "fr", "it"}) {
        for (const auto& [file, entries] :
             {std::pair{"tarvelin." + language + ".po", program},
              std::pair{"lclstrconsts." + language + ".po", toolkit}}) {
            const std::string path = (Languages / file).string();
            EXPECT_EQ(tarvelin::testing::Msgfmt(path, "", true), 0) << file;
            const auto translations = tarvelin::ReadPoFile(path);
            ASSERT_TRUE(translations) << file;
            for (const auto& [key, text] : entries) {
                EXPECT_TRUE(translations->Translate(key, text)) << file << ": " << key;
            }
        }
    }
}

// QString::arg fills %1, %2 in: a translation without one of them drops that value, and one with
// a number of its own shows it as "%4". A file dialog reads a pattern such as (*.csv) as it
// stands, so a translated one would hide every file.
TEST(ShippedTranslations, EveryTranslationKeepsThePlaceholdersAndFilePatterns) {
    static const QRegularExpression kept(QStringLiteral("%\\d+|\\(\\*\\.[^)]*\\)"));
    const auto keptParts = [](const std::string& text) {
        QStringList parts;
        for (auto match = kept.globalMatch(QString::fromStdString(text)); match.hasNext();) {
            parts << match.next().captured();
        }
        parts.sort();
        parts.removeDuplicates();
        return parts.join(' ').toStdString();
    };
    const auto program = TemplateEntries(Read(Languages / "tarvelin.pot"));
    for (const std::string language : {"es", "de", "fr", "it"}) {
        const std::string file = "tarvelin." + language + ".po";
        const auto translations = tarvelin::ReadPoFile((Languages / file).string());
        ASSERT_TRUE(translations) << file;
        for (const auto& [key, text] : program) {
            // A missing translation is the test above's to tell.
            if (const auto translated = translations->Translate(key, text)) {
                EXPECT_EQ(keptParts(*translated), keptParts(text)) << file << ": " << key;
            }
        }
    }
}

TEST(ShippedTranslations, StartedWithLangEsTheWindowsSpeakSpanish) {
    tarvelin::testing::TTempDir program;
    fs::copy(Languages, program.Path() / "languages");
    SetUpTranslation({"tarvelin", "--lang", "es"},
                     {QString::fromStdString(program.Path().string())}, "tarvelin");
    TFormSplash splash;
    TFormMain form;
    form.FormCreate();
    EXPECT_EQ(form.windowTitle(), "Tarvelin - de los desarrolladores de Tarvelin");
    EXPECT_EQ(WithoutMarker(Widgets(form).ToolsMenu->title()), "Herramientas");
    EXPECT_EQ(WithoutMarker(Widgets(form).AboutAction->text()), "Acerca de");
    EXPECT_EQ(WithoutMarker(Widgets(form).UserLabel->text()), "Usuario de eQSL:");
    EXPECT_EQ(WithoutMarker(Widgets(form).ExitButton->text()), "Salir");
    EXPECT_EQ(Widgets(form).MnemonicFaults(), "");
    EXPECT_EQ(Widgets(form).FolderButton->toolTip(), "Elige la carpeta donde guardar las QSL");
    EXPECT_EQ(splash.Form->TitleLabel->text(), "Tarvelin");
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "OK"), "Aceptar");
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Select Directory"),
              "Seleccionar carpeta");
    // What the folder dialog shows on Windows only, as Windows itself calls it.
    EXPECT_EQ(QCoreApplication::translate("QFileSystemModel", "My Computer"), "Este equipo");
    EXPECT_EQ(QCoreApplication::translate("QAbstractFileIconProvider", "File Folder",
                                          "Match Windows Explorer"),
              "Carpeta de archivos");
    EXPECT_TRUE(TTarvelinApplication::ErrorReportText("x").endsWith(
        "Pulsa Cancelar para cerrar el programa en el acto."));
}
