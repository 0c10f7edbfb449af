// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/card_window.h"
#include "app/desktop/desktop.h"
#include "app/main_window/main_window.h"
#include "app/run/run_controller.h"
#include "app/settings/password_store.h"
#include "app/settings/saved_settings.h"
#include "core/i18n/message_catalogue.h"
#include "core/run/asked_wait.h"
#include "core/run/card_name.h"
#include "core/settings/ini_file.h"
#include "fake_eqsl.h"
#include "inbox_builder.h"
#include "main_window_widgets.h"
#include "program_files.h"
#include "scripted_dialogs.h"
#include "shown_texts.h"
#include "temp_dir.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QListView>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace tarvelin::testing;
namespace fs = std::filesystem;

using namespace tarvelin;

namespace {

TContact Contact(int i) {
    return NumberedContact("EA#XYZ", i);
}

// A service with three cards, and the window filled in for it.
class DownloadWindowTest : public ::testing::Test {
  protected:
    explicit DownloadWindowTest(bool tls = false) : service(tls) {}

    void SetUp() override {
        const std::vector<TContact> contacts = {Contact(1), Contact(2), Contact(3)};
        adif = InboxExport(contacts);
        images = Serve(service, contacts);
        tarvelin::TIniFile ini(SettingsFileName().toStdString());
        ini.WriteString("Preferences", "ServiceRoot", service.Root());
        ini.WriteString("Preferences", "CardPause", "0");
        form.FormCreate();
        form.show();
        Type("secret");
    }

    void Type(const QString& password) {
        for (QLineEdit* edit :
             {Widgets(form).txtUser, Widgets(form).txtPassword, Widgets(form).txtPath}) {
            edit->clear();
        }
        QTest::keyClicks(Widgets(form).txtUser, "AG5R");
        QTest::keyClicks(Widgets(form).txtPassword, password);
        QTest::keyClicks(Widgets(form).txtPath, QString::fromStdString(folder.Path().string()));
    }
    void TearDown() override {
        Widgets(form).SaveDataCheckBox->setChecked(false);
        form.close();
        EXPECT_TRUE(RunEnds());
        shownTexts.ExpectAllInTemplate(dialogs);
    }

    bool RunEnds(int timeoutMs = 10000) {
        return QTest::qWaitFor([&] { return !form.IsRunning(); }, timeoutMs);
    }

    // The first failed card's box is open, and the second card's image is on its way.
    void FailFirstCardAndHoldSecond() {
        dialogs.HoldNotices = true;
        service.SetFault(images[0], {.Status = 404, .Body = "gone"});
        service.SetFault(images[1], {.Stall = true});
        QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.OpenNotices() == 1; }, 10000));
        ASSERT_TRUE(service.WaitForRequests(images[1], 1, 10000));
    }

    // The calls of a failed cards' box, a line each; a line that is not a failed card's as it is.
    QStringList FailedCalls(const QString& shown) const {
        const QString start = "I cant download " + QString::fromStdString(service.Root()) +
                              "/qslcard/DisplayeQSL.cfm?Callsign=";
        QStringList calls;
        for (const QString& line : shown.section('|', 1).split('\n')) {
            calls << (line.startsWith(start) ? line.mid(start.size()).section('&', 0, 0) : line);
        }
        return calls;
    }

    std::string adif;
    TFakeEQSL service;
    std::vector<std::string> images;
    TTempDir folder;
    TProgramFiles files;
    TScriptedDialogs dialogs;
    TFormMain form;
    TShownTextsWatch shownTexts;
};

// The service over https, with a certificate of the tests' own authority, which no system's store
// holds: as for a user whose system lacks the service's root.
class UntrustedServiceWindowTest : public DownloadWindowTest {
  protected:
    UntrustedServiceWindowTest() : DownloadWindowTest(true) {}
};

} // namespace

TEST_F(DownloadWindowTest, TheDownloadButtonFetchesTheMissingCards) {
    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    ASSERT_TRUE(RunEnds());

    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(ReadWholeFile(folder.Path() / CardName(Contact(i))), FakeJpeg(Contact(i).Call));
    }
    const fs::path inbox = files.InboxFile().toStdString();
    EXPECT_EQ(ReadWholeFile(inbox), adif);
    EXPECT_EQ(Widgets(form).StatusLine->text(), "Download QSL from EA3XYZ  (3/3)...");
    EXPECT_EQ(Widgets(form).ProgressBar->maximum(), 3);
    EXPECT_EQ(Widgets(form).ProgressBar->value(), 3);
    EXPECT_TRUE(dialogs.Shown.isEmpty());

    fs::remove(folder.Path() / CardName(Contact(2)));
    const auto before = service.Requests().size();
    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    ASSERT_TRUE(RunEnds());
    const auto requests = service.Requests();
    std::vector<std::string> cardPages;
    for (auto request = requests.begin() + static_cast<long>(before); request != requests.end();
         ++request) {
        if (request->Path == "/qslcard/DisplayeQSL.cfm") {
            cardPages.push_back(request->Query.find("Callsign")->second);
        }
    }
    EXPECT_EQ(cardPages, std::vector<std::string>{Contact(2).Call});
    // The run goes over the missing card alone, and counts it alone.
    EXPECT_EQ(Widgets(form).StatusLine->text(), "Download QSL from EA2XYZ  (1/1)...");
    EXPECT_EQ(Widgets(form).ProgressBar->maximum(), 1);
}

// Download asks eQSL for what came in since the last whole night; Tools, "Check the whole inbox
// again" for every record, and stays off while a run is on.
TEST_F(DownloadWindowTest, CheckTheWholeInboxAgainAsksForEveryRecord) {
    const auto exportsAsked = [&](std::size_t from) {
        QStringList asked;
        const auto requests = service.Requests();
        for (std::size_t i = from; i < requests.size(); ++i) {
            if (requests[i].Path == "/qslcard/DownloadInBox.cfm") {
                asked << (requests[i].Query.count("RcvdSince") > 0 ? "since" : "whole");
            }
        }
        return asked;
    };
    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    ASSERT_TRUE(RunEnds());
    std::size_t before = service.Requests().size();
    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(exportsAsked(before), QStringList{"since"});

    fs::remove(folder.Path() / CardName(Contact(3)));
    before = service.Requests().size();
    Widgets(form).ToolsMenu->aboutToShow();
    ASSERT_TRUE(Widgets(form).WholeInboxAction->isEnabled());
    Widgets(form).WholeInboxAction->trigger();
    EXPECT_FALSE(Widgets(form).WholeInboxAction->isEnabled());
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(exportsAsked(before), QStringList{"whole"});
    EXPECT_EQ(ReadWholeFile(folder.Path() / CardName(Contact(3))), FakeJpeg(Contact(3).Call));
}

// While eQSL's kept wait holds, Download says until when and asks first: keeping to the wait asks
// eQSL nothing; asking now forgets the wait and fetches the cards.
TEST_F(DownloadWindowTest, AKeptWaitIsToldAndMayBeOverruled) {
    const std::string file = tarvelin::AccountFiles(folder.Path().string(), "AG5R").Wait;
    const auto now = std::chrono::system_clock::now();
    const auto until = now + std::chrono::hours(5);
    tarvelin::TAskedWait(file).Keep(until);
    dialogs.QuestionAnswers = {false, true};
    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    EXPECT_FALSE(form.IsRunning());
    const QString question = QString::fromStdString("eQSL asked Tarvelin to wait until " +
                                                    tarvelin::ClockText(until, now) +
                                                    ". Ask eQSL now anyway?|Ask now|Wait");
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_EQ(dialogs.Shown[0].section('|', 1), question);
    EXPECT_TRUE(service.Requests().empty());
    EXPECT_TRUE(fs::exists(file));

    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    EXPECT_TRUE(RunEnds());
    EXPECT_EQ(dialogs.Shown.size(), 2);
    EXPECT_FALSE(fs::exists(file));
    for (int i = 1; i <= 3; ++i) {
        EXPECT_TRUE(fs::exists(folder.Path() / CardName(Contact(i)))) << i;
    }
}

// A kept wait that cannot be right, the account's or the computer's, goes as Download is pressed,
// and the user is told so once, in the run's words, before the run asks eQSL. The run's first
// status would stand for a moment only: the next one follows at once.
TEST_F(DownloadWindowTest, AKeptWaitThatCannotBeRightIsToldOnceAndSetAside) {
    auto* controller = form.findChild<TRunController*>();
    ASSERT_NE(controller, nullptr);
    QStringList statuses;
    QObject::connect(controller, &TRunController::StatusChanged,
                     [&](const QString& text) { statuses << text; });
    const QString dropped = QString::fromStdString(tarvelin::Msg(tarvelin::TMsg::KeptWaitDropped));
    const auto yearsAhead = std::chrono::ceil<std::chrono::seconds>(
        (std::chrono::system_clock::now() + std::chrono::days(3 * 365)).time_since_epoch());
    struct Case {
        const char* name;
        std::string file;
        std::string text;
    };
    for (const Case& c : {
             Case{"the account's, damaged",
                  tarvelin::AccountFiles(folder.Path().string(), "AG5R").Wait, "soon\n"},
             Case{"the computer's, years ahead",
                  (FileFolders().State + tarvelin::AskedWaitFileName).toStdString(),
                  std::to_string(yearsAhead.count()) + "\n"},
         }) {
        std::ofstream(c.file, std::ios::binary) << c.text;
        fs::remove(folder.Path() / CardName(Contact(1)));
        dialogs.Shown.clear();
        statuses.clear();
        QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
        ASSERT_TRUE(RunEnds()) << c.name;
        EXPECT_EQ(dialogs.Shown.join('\n').toStdString(),
                  ("test_download_window|" + dropped).toStdString())
            << c.name;
        EXPECT_FALSE(statuses.contains(dropped)) << c.name;
        EXPECT_FALSE(fs::exists(c.file)) << c.name;
        EXPECT_TRUE(fs::exists(folder.Path() / CardName(Contact(1)))) << c.name;
    }
}

TEST_F(DownloadWindowTest, AWrongPasswordLeavesTheLoginStatusStanding) {
    Type("wrong");
    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(dialogs.Shown,
              QStringList({"test_download_window|You entered an incorrect User or Password."}));
    EXPECT_EQ(Widgets(form).StatusLine->text(), "Login to eQSL site...");
}

// An error nobody expected ends the run on its thread and reaches the one error report on the
// window's, with its own text, once the window takes input again.
TEST_F(DownloadWindowTest, ARunsUnexpectedErrorReachesTheErrorReportAfterItsEnd) {
    // The export cannot be stored where a folder stands in its place.
    ASSERT_TRUE(QDir().mkpath(files.InboxFile()));
    dialogs.ErrorAnswers = {true};
    bool inputOpen = false;
    QObject::connect(&form, &TFormMain::RunFinished,
                     [&] { inputOpen = Widgets(form).txtUser->isEnabled(); });
    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    ASSERT_TRUE(RunEnds());
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialogs.ErrorAnswers.empty(); }, 10000));
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(dialogs.Shown[0].contains("inbox.tmp")) << dialogs.Shown[0].toStdString();
    EXPECT_TRUE(inputOpen);
    EXPECT_TRUE(QDir().rmdir(files.InboxFile()));
}

TEST_F(UntrustedServiceWindowTest, ACertificateThatIsNotTrustedIsNoWrongPassword) {
    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(dialogs.Shown,
              QStringList({"test_download_window|The eQSL site's certificate is not trusted by "
                           "this computer, so Tarvelin sent it nothing, not even your password. "
                           "Check the computer's date and time and its trusted certificates."}));
    EXPECT_EQ(Widgets(form).StatusLine->text(), "Login to eQSL site...");
    EXPECT_TRUE(service.Requests().empty());
}

// A failed login sends the focus to the call sign, once the run's end has opened the boxes again;
// boxes that "Save my data" keeps closed keep the focus where it was.
TEST_F(DownloadWindowTest, AFailedLoginMovesTheFocusToTheCallSignWhenItIsOpen) {
    QApplication::setActiveWindow(&form);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    Type("wrong");
    for (const bool saved : {false, true}) {
        Widgets(form).SaveDataCheckBox->setChecked(saved);
        Widgets(form).DownloadButton->setFocus();
        QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
        ASSERT_TRUE(RunEnds());
        const QWidget* focus = QApplication::focusWidget();
        // The call sign box is the account box, whose line takes what is typed.
        EXPECT_EQ(focus != nullptr ? focus->objectName() : QString(),
                  saved ? "DownloadButton" : "AccountBox")
            << "saved " << saved;
    }
    EXPECT_EQ(dialogs.Shown.size(), 2);
}

// The window during a run: alive, its inputs closed, Download turned into Stop.
TEST_F(DownloadWindowTest, TheWindowStaysAliveDuringARunAndStopEndsIt) {
    service.SetFault("/qslcard/DisplayeQSL.cfm", {.Stall = true});
    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    ASSERT_TRUE(service.WaitForRequests("/qslcard/DisplayeQSL.cfm", 1, 10000));
    bool fired = false;
    QTimer::singleShot(10, [&] { fired = true; });
    EXPECT_TRUE(QTest::qWaitFor([&] { return fired; }, 5000));
    EXPECT_TRUE(form.IsRunning());
    EXPECT_EQ(WithoutMarker(Widgets(form).DownloadButton->text()), "Stop");
    EXPECT_EQ(Widgets(form).MnemonicFaults(), "");
    EXPECT_EQ(Widgets(form).DownloadButton->accessibleName(), "Stop");
    for (QWidget* input : {static_cast<QWidget*>(Widgets(form).txtUser),
                           static_cast<QWidget*>(Widgets(form).txtPassword),
                           static_cast<QWidget*>(Widgets(form).txtPath),
                           static_cast<QWidget*>(Widgets(form).SaveDataCheckBox),
                           static_cast<QWidget*>(Widgets(form).FolderButton)}) {
        EXPECT_FALSE(input->isEnabled()) << input->objectName().toStdString();
    }
    // Of the menus, only the card window opens during a run.
    Widgets(form).ToolsMenu->aboutToShow();
    for (QAction* entry :
         {Widgets(form).OpenCardFolderAction, Widgets(form).OpenProgramFolderAction,
          Widgets(form).ScheduleAction, Widgets(form).AboutAction}) {
        EXPECT_FALSE(entry->isEnabled()) << entry->objectName().toStdString();
    }
    EXPECT_TRUE(Widgets(form).ShowCardsAction->isEnabled());
    EXPECT_EQ(Widgets(form).StatusLine->text(), "Download QSL from EA1XYZ  (1/3)...");

    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    EXPECT_TRUE(RunEnds()); // the stalled page would hold it for good
    EXPECT_EQ(Widgets(form).StatusLine->text(), "Stopped: 0 QSLs stored, 3 still to fetch.");
    EXPECT_EQ(WithoutMarker(Widgets(form).DownloadButton->text()), "Download");
    EXPECT_EQ(Widgets(form).MnemonicFaults(), "");
    EXPECT_TRUE(Widgets(form).txtUser->isEnabled() && Widgets(form).FolderButton->isEnabled() &&
                Widgets(form).AboutAction->isEnabled() &&
                Widgets(form).OpenProgramFolderAction->isEnabled() &&
                Widgets(form).ScheduleAction->isEnabled() &&
                Widgets(form).SaveDataCheckBox->isEnabled());
    // No card and no half of one: only the account's lock, collection and nights.
    EXPECT_EQ(
        QDir(QString::fromStdString(folder.Path().string()))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList{"eqsl-inbox-AG5R.adi", "eqsl-inbox-nights-AG5R.txt", "tarvelin-AG5R.lock"}));
    EXPECT_TRUE(dialogs.Shown.isEmpty());

    service.ClearFault("/qslcard/DisplayeQSL.cfm");
    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    ASSERT_TRUE(RunEnds());
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(ReadWholeFile(folder.Path() / CardName(Contact(i))), FakeJpeg(Contact(i).Call));
    }
}

TEST_F(DownloadWindowTest, ClosingTheWindowMidRunStopsTheRunThenSavesTheSettings) {
    const QString conf = files.ConfFile();
    QFile::remove(conf);
    Widgets(form).SaveDataCheckBox->setChecked(true);
    service.SetFault("/qslcard/DisplayeQSL.cfm", {.Stall = true});
    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    ASSERT_TRUE(service.WaitForRequests("/qslcard/DisplayeQSL.cfm", 1, 10000));
    form.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 10000));
    EXPECT_FALSE(form.IsRunning());
    const std::string saved = ReadWholeFile(conf.toStdString());
    EXPECT_NE(saved.find("User=AG5R"), std::string::npos);
    Widgets(form).SaveDataCheckBox->setChecked(false);
    QFile::remove(conf);
    TPasswordStore(conf).Remove();
}

TEST_F(DownloadWindowTest, AFailedCardShowsItsBoxAndTheRunGoesOn) {
    service.SetFault("/CFFileServlet/_cf_image/_cfimg2.jpg", {.Status = 404, .Body = "gone"});
    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    ASSERT_TRUE(RunEnds());
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_TRUE(dialogs.Shown[0].startsWith("test_download_window|I cant download " +
                                            QString::fromStdString(service.Root())));
    EXPECT_EQ(Widgets(form).StatusLine->text(), "Download QSL from EA3XYZ  (3/3)...");
    EXPECT_TRUE(
        QFile::exists(QString::fromStdString((folder.Path() / CardName(Contact(3))).string())));
    EXPECT_FALSE(Widgets(form).ProgressBar->isTextVisible()); // the time left goes with the run
}

// A run left alone goes past its failed cards: it ends while the first one's box is still open, its
// status and bar going on behind it, and the cards that failed meanwhile come in one box next.
TEST_F(DownloadWindowTest, FailedCardsWaitBehindTheOpenBoxAndComeTogether) {
    service.SetFault(images[2], {.Status = 404, .Body = "gone"});
    ASSERT_NO_FATAL_FAILURE(FailFirstCardAndHoldSecond());
    service.ClearFault(images[1]); // the held answer comes empty: no card either
    ASSERT_TRUE(RunEnds());
    ASSERT_EQ(dialogs.Shown.size(), 1);
    EXPECT_EQ(FailedCalls(dialogs.Shown[0]), QStringList({"EA1XYZ"}));
    EXPECT_EQ(dialogs.OpenNotices(), 1);
    EXPECT_EQ(Widgets(form).StatusLine->text(), "Download QSL from EA3XYZ  (3/3)...");
    EXPECT_EQ(Widgets(form).ProgressBar->value(), 3);
    EXPECT_EQ(WithoutMarker(Widgets(form).DownloadButton->text()), "Download");

    dialogs.CloseNotice();
    ASSERT_EQ(dialogs.Shown.size(), 2);
    EXPECT_EQ(FailedCalls(dialogs.Shown[1]), QStringList({"EA2XYZ", "EA3XYZ"}));
    dialogs.CloseNotice();
    EXPECT_EQ(dialogs.OpenNotices(), 0);
    EXPECT_EQ(dialogs.Shown.size(), 2);
}

// The user may close the window while a failed card's box stands: the run stops, and the box goes
// with the window.
TEST_F(DownloadWindowTest, ClosingTheWindowUnderAFailedCardsBoxStopsTheRun) {
    ASSERT_NO_FATAL_FAILURE(FailFirstCardAndHoldSecond());
    form.close();
    EXPECT_TRUE(QTest::qWaitFor([&] { return !form.isVisible(); }, 10000));
    EXPECT_FALSE(form.IsRunning());
    EXPECT_EQ(dialogs.OpenNotices(), 0);
    EXPECT_EQ(dialogs.Shown.size(), 1);
    // No card and no half of one: only the account's lock, collection and nights.
    EXPECT_EQ(
        QDir(QString::fromStdString(folder.Path().string()))
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        (QStringList{"eqsl-inbox-AG5R.adi", "eqsl-inbox-nights-AG5R.txt", "tarvelin-AG5R.lock"}));
}

namespace {

TCardWindow* CardWindow() {
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (auto* cards = qobject_cast<TCardWindow*>(window); cards && cards->isVisible()) {
            return cards;
        }
    }
    return nullptr;
}

QStringList CallsShown(const TCardWindow& cards) {
    const QAbstractItemModel* model = cards.findChild<QListView*>("CardGrid")->model();
    QStringList calls;
    for (int row = 0; row < model->rowCount(); ++row) {
        calls << model->index(row, 0).data().toString().section('\n', 0, 0).section(' ', 0, 0);
    }
    return calls;
}

} // namespace

// The card window watches a run: each card it stores comes on top as it is stored, and the main
// window reports the run as it would without it.
TEST_F(DownloadWindowTest, TheCardWindowShowsEachCardOfARunAsItIsStored) {
    folder.Write("DL1ABC_20100101_1200_20M_FT8.jpg", "an older card");
    Widgets(form).ToolsMenu->aboutToShow();
    Widgets(form).ShowCardsAction->trigger();
    TCardWindow* cards = CardWindow();
    ASSERT_NE(cards, nullptr);
    EXPECT_EQ(CallsShown(*cards), QStringList({"DL1ABC"}));

    QTest::mouseClick(Widgets(form).DownloadButton, Qt::LeftButton);
    ASSERT_TRUE(RunEnds());
    EXPECT_EQ(CallsShown(*cards), QStringList({"EA3XYZ", "EA2XYZ", "EA1XYZ", "DL1ABC"}));
    // Placed by the country file the program ships with.
    EXPECT_TRUE(cards->findChild<QListView*>("CardGrid")
                    ->model()
                    ->index(0, 0)
                    .data()
                    .toString()
                    .startsWith("EA3XYZ · Spain\n"));
    EXPECT_EQ(Widgets(form).StatusLine->text(), "Download QSL from EA3XYZ  (3/3)...");
    EXPECT_EQ(CardWindow(), cards);
    form.close();
    EXPECT_TRUE(QTest::qWaitFor([] { return CardWindow() == nullptr; }, 5000));
}

// Closed and opened again, the card window stands where it stood; it shows the folder the path
// box names when it is opened.
TEST_F(DownloadWindowTest, TheCardWindowKeepsItsPlaceAndFollowsThePathBox) {
    Widgets(form).ToolsMenu->aboutToShow();
    Widgets(form).ShowCardsAction->trigger();
    ASSERT_NE(CardWindow(), nullptr);
    CardWindow()->setGeometry(40, 60, 640, 480);
    const QRect placed = CardWindow()->geometry();
    CardWindow()->close();
    EXPECT_TRUE(QTest::qWaitFor([] { return CardWindow() == nullptr; }, 5000));

    TTempDir other;
    other.Write("F1AAA_20250101_0000_20M_FT8.png", "x");
    Widgets(form).txtPath->setText(QString::fromStdString(other.Path().string()));
    Widgets(form).ToolsMenu->aboutToShow();
    Widgets(form).ShowCardsAction->trigger();
    ASSERT_NE(CardWindow(), nullptr);
    EXPECT_EQ(CardWindow()->geometry(), placed);
    EXPECT_EQ(CallsShown(*CardWindow()), QStringList({"F1AAA"}));

    Widgets(form).txtPath->setText(QString::fromStdString(folder.Path().string()));
    Widgets(form).ToolsMenu->aboutToShow();
    Widgets(form).ShowCardsAction->trigger();
    EXPECT_EQ(CallsShown(*CardWindow()), QStringList());
    Widgets(form).txtPath->setText(QString::fromStdString((folder.Path() / "none").string()));
    Widgets(form).ToolsMenu->aboutToShow();
    EXPECT_FALSE(Widgets(form).ShowCardsAction->isEnabled());
}
