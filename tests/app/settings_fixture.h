// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/desktop/desktop.h"
#include "app/main_window/main_window.h"
#include "app/settings/password_store.h"
#include "main_window_widgets.h"
#include "program_files.h"
#include "scripted_dialogs.h"
#include "shown_texts.h"
#include "temp_dir.h"

#include <QFile>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace tarvelin::testing {

class SettingsTest : public ::testing::Test {
  protected:
    void TearDown() override { shownTexts.ExpectAllInTemplate(dialogs, shownData); }

    QString ConfFile() const { return files.ConfFile(); }
    void WriteConf(const char* text) const {
        QFile file(ConfFile());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
    }
    std::string ConfText() const {
        return tarvelin::testing::ReadWholeFile(ConfFile().toStdString());
    }

    // A new program start: the window as start-up builds it.
    std::unique_ptr<TFormMain> Start() {
        auto form = std::make_unique<TFormMain>();
        form->FormCreate();
        form->show();
        return form;
    }

    static void Fill(TFormMain& form, const QString& user, const QString& password,
                     const QString& path) {
        QTest::keyClicks(Widgets(form).txtUser, user);
        QTest::keyClicks(Widgets(form).txtPassword, password);
        QTest::keyClicks(Widgets(form).txtPath, path);
    }

    TProgramFiles files;
    TScriptedDialogs dialogs;
    TShownTextsWatch shownTexts;
    // What the windows showed that is not the program's to translate.
    QStringList shownData;
};

} // namespace tarvelin::testing
