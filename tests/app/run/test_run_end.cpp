// SPDX-License-Identifier: GPL-3.0-or-later
// Runs that end right after a failed card's box, one after another in one window, with the real
// boxes closed as a user closes them. Under Wine the heap is checked (tests/CMakeLists.txt): a
// run's thread whose end frees a block a second time shows there at every run, where Windows
// itself crashed in only some of them, and later, in the window's painting.
#include "app/desktop/desktop.h"
#include "app/main_window/main_window.h"
#include "app/settings/saved_settings.h"
#include "core/settings/ini_file.h"
#include "fake_eqsl.h"
#include "inbox_builder.h"
#include "main_window_widgets.h"
#include "temp_dir.h"

#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tarvelin::testing;

using namespace tarvelin;

namespace {

// The failed cards' box the window shows, if one is open.
QMessageBox* OpenBox(const TFormMain& form) {
    for (QMessageBox* box : form.findChildren<QMessageBox*>()) {
        if (box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

} // namespace

TEST(RunEnd, RunsEndingOnFailedCardsLeaveTheWindowWhole) {
    TFakeEQSL service;
    std::vector<TContact> contacts;
    for (int i = 1; i <= 4; ++i) {
        contacts.push_back(NumberedContact("EA#XYZ", i));
    }
    const std::vector<std::string> images = Serve(service, contacts);
    // The first card comes, the last three cannot be fetched.
    for (std::size_t i = 1; i < images.size(); ++i) {
        service.SetFault(images[i], {.Status = 404, .Body = "gone"});
    }
    tarvelin::TIniFile ini(SettingsFileName().toStdString());
    ini.WriteString("Preferences", "ServiceRoot", service.Root());
    ini.WriteString("Preferences", "CardPause", "0");
    TTempDir folder;
    TFormMain form;
    form.FormCreate();
    form.show();
    QTest::keyClicks(Widgets(form).txtUser, "AG5R");
    QTest::keyClicks(Widgets(form).txtPassword, "secret");
    QTest::keyClicks(Widgets(form).txtPath, QString::fromStdString(folder.Path().string()));

    // Today's fault ended more than half of such runs; a dozen in a row leave it no chance.
    for (int run = 1; run <= 12; ++run) {
        QFile::remove(QString::fromStdString((folder.Path() / CardName(contacts[0])).string()));
        QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
        ASSERT_TRUE(form.IsRunning()) << run;
        int failedLines = 0;
        QPointer<QMessageBox> last;
        for (;;) {
            ASSERT_TRUE(QTest::qWaitFor(
                [&] { return OpenBox(form) != nullptr || !form.IsRunning(); }, 30000))
                << run;
            QMessageBox* box = OpenBox(form);
            if (box == nullptr) {
                break;
            }
            failedLines += static_cast<int>(box->text().count('\n')) + 1;
            last = box;
            box->button(QMessageBox::Ok)->click();
        }
        EXPECT_EQ(failedLines, 3) << run;
        // The last box goes, and the window under it is painted again.
        ASSERT_TRUE(QTest::qWaitFor([&] { return last.isNull(); }, 10000)) << run;
        form.repaint();
        EXPECT_EQ(ReadWholeFile(folder.Path() / CardName(contacts[0])), FakeJpeg(contacts[0].Call))
            << run;
    }
    Widgets(form).SaveDataCheckBox->setChecked(false);
    form.close();
    QFile::remove(ProgramFolder() + "inbox.tmp");
    QFile::remove(SettingsFileName());
}
