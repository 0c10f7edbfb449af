// SPDX-License-Identifier: GPL-3.0-or-later
// The program started with --download, as a timer starts it: a real process, the fake service,
// the settings and the keyring entry that the window saves.
#include "fake_eqsl.h"
#include "inbox_builder.h"
#include "program_files.h"
#ifndef _WIN32
#include "bus_stand_in.h"
#endif
#include "app/settings/password_store.h"
#include "app/settings/saved_settings.h"
#include "core/base/errors.h"
#include "core/i18n/message_catalogue.h"
#include "core/settings/ini_file.h"
#include "temp_dir.h"

#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sstream>

using namespace tarvelin::testing;
using tarvelin::TSavedAccounts;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
namespace fs = std::filesystem;

using namespace tarvelin;

namespace {

// What the program printed, with the line ends of a Windows log made plain.
std::string Printed(const QByteArray& bytes) {
    std::string text = bytes.toStdString();
#ifdef _WIN32
    for (std::size_t at = 0; (at = text.find("\r\n", at)) != std::string::npos;) {
        text.erase(at, 1);
    }
#endif
    return text;
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TContact Contact(int i) {
    return NumberedContact("OH#TAR", i);
}

class HeadlessDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        images = Serve(service, {Contact(1), Contact(2), Contact(3)});
        fs::copy_file(TARVELIN_PROGRAM, program.Path() / ProgramName);
        fs::create_directories(cards);
    }
    QString ConfFile() const { return files.ConfFile(); }

    // What the window leaves when "Save my data" is ticked at closing, pointed at the fake.
    void SaveAsTheWindowDoes() {
        TSavedSettings::Save(ConfFile(), "AG5R", "secret", QString::fromStdString(cards.string()));
        tarvelin::TIniFile ini(ConfFile().toStdString());
        ini.WriteString("Preferences", "ServiceRoot", service.Root());
        ini.WriteString("Preferences", "CardPause", "0");
    }

    void Start(QProcess& process, const QStringList& more = {}) const {
#ifdef _WIN32
        // The tray keeps a notice, and the run with it, for seconds, and Wine's tray warns of its
        // own heap; these cases are about the run, whatever settings file each one writes.
        tarvelin::TIniFile(ConfFile().toStdString()).WriteString("Preferences", "Notify", "0");
#endif
        process.start(QString::fromStdString((program.Path() / ProgramName).string()),
                      QStringList{"--download"} + more);
        ASSERT_TRUE(process.waitForStarted());
    }

    struct TResult {
        int status;
        std::string out;
        std::string err;
    };
    TResult Run(const QStringList& more = {}) const {
        QProcess process;
        Start(process, more);
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), Printed(process.readAllStandardOutput()),
                Printed(process.readAllStandardError())};
    }

    // The folder's cards: not the account's lock, kept wait, collection and nights beside them.
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(cards)) {
            std::string name = entry.path().filename().string();
            if (!name.starts_with("tarvelin-") && !name.starts_with("eqsl-")) {
                names.push_back(std::move(name));
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    TFakeEQSL service;
    std::vector<std::string> images;
    TTempDir program;
    // The copy's password stays in the keyring after its folder goes, unless removed.
    TProgramFiles files{
        QDir::toNativeSeparators(QString::fromStdString(program.Path().string()) + '/')};
    fs::path cards = program.Path() / "cards";
};

} // namespace

TEST_F(HeadlessDownload, ARunWithTheSavedDataStoresEveryCard) {
    SaveAsTheWindowDoes();
    const TResult result = Run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{CardName(Contact(1)), CardName(Contact(2)),
                                                 CardName(Contact(3))}));
    EXPECT_NE(result.out.find("Login to eQSL site...\n"), std::string::npos);
    EXPECT_NE(result.out.find("Download QSL from " + Contact(3).Call + "  (3/3)...\n"),
              std::string::npos);
    EXPECT_EQ(result.err, "");
}

// A config.ini from before the keyring keeps the password under [eQSL_User]: the run without a
// window takes it as the window does, and moves nothing.
TEST_F(HeadlessDownload, APasswordKeptFromBeforeTheKeyringIsTakenAsTheWindowTakesIt) {
    tarvelin::TIniFile ini(ConfFile().toStdString());
    ini.WriteString("eQSL_User", "User", "AG5R");
    ini.WriteString("eQSL_User", "Password", "secret");
    ini.WriteString("Preferences", "Path", cards.string());
    ini.WriteString("Preferences", "ServiceRoot", service.Root());
    ini.WriteString("Preferences", "CardPause", "0");
    ASSERT_EQ(TPasswordStore(ConfFile()).Lookup().State, TPasswordStore::TResult::Missing);
    ASSERT_EQ(TSavedSettings::Password(ConfFile(), TSavedSettings::Read(ConfFile())).Password,
              "secret");
    const TResult result = Run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Files().size(), 3u);
    EXPECT_EQ(TPasswordStore(ConfFile()).Lookup().State, TPasswordStore::TResult::Missing);
}

TEST_F(HeadlessDownload, AFailedCardIsOnStandardErrorAndExitsWithOne) {
    SaveAsTheWindowDoes();
    service.SetFault(images[1], {.Status = 404, .Body = "gone"});
    const TResult result = Run();
    EXPECT_EQ(result.status, 1);
    EXPECT_NE(result.err.find("I cant download " + service.Root() +
                              "/qslcard/DisplayeQSL.cfm?Callsign=" + Contact(2).Call),
              std::string::npos)
        << result.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{CardName(Contact(1)), CardName(Contact(3))}));
}

// Every card lands whole, byte for byte, under a name this system accepts: on Windows a device
// name or a character Windows refuses would otherwise cost the card.
TEST_F(HeadlessDownload, CardsAreStoredWholeUnderTheNamesThisSystemAllows) {
    SaveAsTheWindowDoes();
    const std::vector<TContact> contacts = {{"NUL.", "20240105", "1730", "20M", "SSB"},
                                            {"EA1XYZ", "20240106", "0815", "40M", "FT8:X"}};
    Serve(service, contacts);
    const TResult result = Run();
    ASSERT_EQ(result.status, 0) << result.err;
#ifdef _WIN32
    const std::vector<std::string> names = {"EA1XYZ_20240106_0815_40M_FT8-X.jpg",
                                            "NUL-._20240105_1730_20M_SSB.jpg"};
#else
    const std::vector<std::string> names = {"EA1XYZ_20240106_0815_40M_FT8:X.jpg",
                                            "NUL._20240105_1730_20M_SSB.jpg"};
#endif
    ASSERT_EQ(Files(), names);
    EXPECT_EQ(ReadWholeFile(cards / names[0]), FakeJpeg("EA1XYZ"));
    EXPECT_EQ(ReadWholeFile(cards / names[1]), FakeJpeg("NUL."));
}

// A card eQSL failed to deliver on two earlier nights and fails again is set aside, and the
// last line says until when; the next night does not ask for it, and --full asks at once.
TEST_F(HeadlessDownload, ACardSetAsideIsToldAndFullAsksForItAgain) {
    SaveAsTheWindowDoes();
    service.SetFault(images[1], {.Status = 404, .Body = "gone"});
    std::string card = CardName(Contact(2));
    card.resize(card.size() - 4); // the name without its extension
    std::ofstream(cards / "eqsl-inbox-nights-AG5R.txt")
        << "failing 2 20261201 1796083200 " << card << "\n";
    const auto askedFor = [&] {
        const auto requests = service.Requests();
        return std::count_if(requests.begin(), requests.end(),
                             [&](const auto& r) { return r.Path == images[1]; });
    };
    TResult result = Run();
    EXPECT_EQ(result.status, 1) << result.err;
    const QString day = QLocale().toString(QDate::currentDate().addDays(7), QLocale::ShortFormat);
    EXPECT_EQ(Lines(result.out).back(),
              "1 set aside: eQSL could not deliver them on 3 nights; asked again on " +
                  day.toStdString());
    const auto asked = askedFor();
    EXPECT_GT(asked, 0);

    result = Run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(askedFor(), asked);

    service.ClearFault(images[1]);
    result = Run({"--full"});
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_GT(askedFor(), asked);
    EXPECT_EQ(Files().size(), 3u);
}

// In a log (standard output not a terminal) each step is one line: a card already in the folder
// makes none, a wait shows its first count only, and a summary ends the run.
TEST_F(HeadlessDownload, ALogGetsOneLinePerStepAndASummary) {
    SaveAsTheWindowDoes();
    std::ofstream(cards / CardName(Contact(1)), std::ios::binary) << FakeJpeg(Contact(1).Call);
    service.SetFault(images[1], {.Status = 404, .Body = "gone"});
    service.SetFault(images[2], {.Status = 429, .Body = "wait", .RetryAfter = "1", .Times = 1});
    const TResult result = Run();
    EXPECT_EQ(result.status, 1);
    EXPECT_THAT(Lines(result.out),
                ElementsAre("Login to eQSL site...", "Login to eQSL site...[OK]",
                            "Generating your Inbox file...", "Generating your Inbox file...[OK]",
                            "Starting download QSLs...", "Starting download QSLs...",
                            "Starting download 2 QSLs...", "Download QSL from OH2TAR  (1/2)...",
                            "Download QSL from OH3TAR  (2/2)...",
                            AllOf(StartsWith("eQSL asked to slow down. Next QSL in 0:0"),
                                  Not(HasSubstr("0:00")), EndsWith("...")),
                            "Download QSL from OH3TAR  (2/2)...",
                            "1 QSLs stored, 1 already there, 1 could not be fetched, 0 still to "
                            "fetch."));
    EXPECT_THAT(Lines(result.err),
                ElementsAre(StartsWith("I cant download " + service.Root() +
                                       "/qslcard/DisplayeQSL.cfm?Callsign=" + Contact(2).Call)));
    const auto requests = service.Requests();
    EXPECT_EQ(std::count_if(requests.begin(), requests.end(),
                            [&](const auto& r) { return r.Path == images[2]; }),
              2);
    EXPECT_EQ(Files(), (std::vector<std::string>{CardName(Contact(1)), CardName(Contact(3))}));
}

// A terminal (script(1)) and the process limits (/proc) are Linux's; on Windows the console is
// the system's own, and no core file is written.
#ifndef _WIN32
// On a terminal both streams share the screen: a failed card or an error that ends the run starts
// on a line of its own, never behind the updating line, and the summary stands last.
TEST_F(HeadlessDownload, OnATerminalMessagesStartOnALineOfTheirOwn) {
    SaveAsTheWindowDoes();
    struct Case {
        std::function<void()> fault;
        std::string message;
        int status;
        std::string last;
    };
    const std::string cardTwo = (cards / CardName(Contact(2))).string();
    for (const Case& c : {
             Case{[&] { service.SetFault(images[1], {.Status = 404, .Body = "gone"}); },
                  "I cant download " + service.Root() +
                      "/qslcard/DisplayeQSL.cfm?Callsign=" + Contact(2).Call,
                  1, "2 QSLs stored, 0 already there, 1 could not be fetched, 0 still to fetch."},
             Case{[&] { fs::create_directory(cardTwo); }, "Unable to open file \"" + cardTwo, 2,
                  ""},
         }) {
        fs::remove_all(cards);
        fs::create_directories(cards);
        service.ClearFault(images[1]);
        c.fault();
        QProcess terminal;
        const std::string command = (program.Path() / "tarvelin").string() + " --download";
        terminal.start("script", {"--quiet", "--flush", "--return", "--command",
                                  QString::fromStdString(command), "/dev/null"});
        ASSERT_TRUE(terminal.waitForFinished(60000));
        EXPECT_EQ(terminal.exitCode(), c.status) << c.message;
        // The terminal ends each line with CR LF; the updating line redraws itself after a CR.
        const std::string screen = terminal.readAllStandardOutput().toStdString();
        const std::size_t at = screen.find(c.message);
        ASSERT_TRUE(at != std::string::npos && at >= 2) << screen;
        EXPECT_EQ(screen.substr(at - 2, 2), "\r\n") << screen;
        std::vector<std::string> lines = Lines(screen);
        ASSERT_FALSE(lines.empty());
        if (!c.last.empty()) {
            EXPECT_EQ(lines.back(), c.last + "\r");
        }
    }
}

// The program holds the password: no core dump may carry it away, whatever limit it inherits.
TEST_F(HeadlessDownload, TheProgramRunsWithoutCoreDumps) {
    SaveAsTheWindowDoes();
    service.SetFault("/qslcard/LoginFinish.cfm", {.Stall = true});
    QProcess process;
    Start(process);
    ASSERT_TRUE(service.WaitForRequests("/qslcard/LoginFinish.cfm", 1, 30000));
    const std::string limits =
        ReadWholeFile("/proc/" + std::to_string(process.processId()) + "/limits");
    EXPECT_THAT(limits, ::testing::ContainsRegex("Max core file size +0 +0 +bytes")) << limits;
    process.terminate();
    EXPECT_TRUE(process.waitForFinished(5000));
}
#endif

// A service whose certificate this system does not trust (the tests' own authority is in no
// system's store) ends the run with that said, never as a wrong password, and gets no request.
TEST_F(HeadlessDownload, ACertificateThatIsNotTrustedIsSaidAsSuch) {
    TFakeEQSL untrusted(true);
    SaveAsTheWindowDoes();
    tarvelin::TIniFile(ConfFile().toStdString())
        .WriteString("Preferences", "ServiceRoot", untrusted.Root());
    const TResult result = Run();
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "The eQSL site's certificate is not trusted by this computer, so "
                          "Tarvelin sent it nothing, not even your password. Check the computer's "
                          "date and time and its trusted certificates.\n");
    EXPECT_THAT(Lines(result.out), ElementsAre("Login to eQSL site..."));
    EXPECT_TRUE(untrusted.Requests().empty());
    EXPECT_TRUE(Files().empty());
}

TEST_F(HeadlessDownload, WithoutSavedDataItSaysWhatToDo) {
    TResult result = Run();
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "No saved call sign: open Tarvelin, tick Save my data and close it once.\n");
    SaveAsTheWindowDoes();
    TPasswordStore(ConfFile()).Remove();
    result = Run();
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "No saved password in the system keyring: open Tarvelin, tick Save my "
                          "data and close it once.\n");
    EXPECT_TRUE(service.Requests().empty());
}

// A request to end reaches a Windows program as a console event, which a test cannot send to a
// program without a console of its own.
#ifndef _WIN32
TEST_F(HeadlessDownload, SigtermStopsTheRunWithoutAPartialFile) {
    SaveAsTheWindowDoes();
    service.SetFault(images[1], {.Body = FakeJpeg(Contact(2).Call), .Stall = true});
    QProcess process;
    Start(process);
    ASSERT_TRUE(service.WaitForRequests(images[1], 1, 30000));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(5000));
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(Files(), std::vector<std::string>{CardName(Contact(1))});
    EXPECT_NE(process.readAllStandardOutput().toStdString().find(
                  "Stopped: 1 QSLs stored, 2 still to fetch."),
              std::string::npos);
}
#endif

TEST_F(HeadlessDownload, ASecondRunWhileOneIsOnSaysSoAndLeaves) {
    SaveAsTheWindowDoes();
    service.SetFault("/qslcard/DisplayeQSL.cfm", {.Stall = true});
    QProcess first;
    Start(first);
    ASSERT_TRUE(service.WaitForRequests("/qslcard/DisplayeQSL.cfm", 1, 30000));
    const TResult second = Run();
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err,
              "Another download is running from this program folder: wait until it ends.\n");
#ifdef _WIN32
    first.kill();
#else
    first.terminate();
#endif
    EXPECT_TRUE(first.waitForFinished(5000));
}

// The desktop's notices, through a stand-in notification server on the tests' session bus: the
// program makes its real D-Bus call, and the stand-in records it.
#ifndef _WIN32
namespace {

constexpr const char* NotificationsName = "org.freedesktop.Notifications";

TBusStandIn::TAnswer NotificationId(const TBusStandIn::TCall&) {
    return {.Arguments = {7u}};
}

// The body of each notice, after checking that it is Tarvelin's, with its icon.
std::vector<std::string> NoticeBodies(const TBusStandIn& server) {
    std::vector<std::string> bodies;
    for (const TBusStandIn::TCall& call : server.Calls()) {
        EXPECT_EQ(call.Path, "/org/freedesktop/Notifications");
        EXPECT_EQ(call.Interface, NotificationsName);
        EXPECT_EQ(call.Member, "Notify");
        if (call.Arguments.size() != 8) {
            ADD_FAILURE() << "Notify with " << call.Arguments.size() << " arguments";
            continue;
        }
        EXPECT_EQ(call.Arguments[0].toString(), "Tarvelin");
        EXPECT_EQ(call.Arguments[2].toString(), "tarvelin");
        EXPECT_EQ(call.Arguments[3].toString(), "Tarvelin");
        bodies.push_back(call.Arguments[4].toString().toStdString());
    }
    return bodies;
}

} // namespace

// New cards are told once, by the first two calls and a count; a run that brings nothing tells
// nothing.
TEST_F(HeadlessDownload, NewCardsAreToldOnceAndARunWithoutNewCardsTellsNothing) {
    const TBusStandIn server(NotificationsName, NotificationId);
    ASSERT_TRUE(server.Owned());
    SaveAsTheWindowDoes();
    TResult result = Run();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(NoticeBodies(server),
                ElementsAre("3 new QSL cards from OH1TAR, OH2TAR and 1 more"));

    result = Run();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(server.Calls().size(), 1u);

    // A card eQSL took in after the last night: the night's export, asked for what came since,
    // holds it alone.
    Serve(service, {Contact(1), Contact(2), Contact(3), Contact(4)});
    service.SetEntered({"", "", "", "999912312359"});
    result = Run();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(NoticeBodies(server), ElementsAre(::testing::_, "1 new QSL card from OH4TAR"));
}

// A run that cannot start or ends early tells why, as it said on standard error; one that fails
// cards but goes through tells how many, beside the new ones.
TEST_F(HeadlessDownload, ARunThatFailsTellsWhatItPrintedOnStandardError) {
    struct Case {
        const char* name;
        std::function<void()> setUp;
        int status;
        std::vector<std::string> bodies;
        bool printedAsTold = true; // standard error holds the notice's text and nothing else
    };
    for (const Case& c : {
             Case{"wrong password",
                  [&] {
                      SaveAsTheWindowDoes();
                      service.SetAccount("AG5R", "other", true);
                  },
                  2,
                  {"You entered an incorrect User or Password."}},
             Case{"nothing saved",
                  [] {},
                  2,
                  {"No saved call sign: open Tarvelin, tick Save my data and close it once."}},
             Case{"a failed card, the others there",
                  [&] {
                      SaveAsTheWindowDoes();
                      for (int i : {1, 3}) {
                          std::ofstream(cards / CardName(Contact(i)), std::ios::binary)
                              << FakeJpeg(Contact(i).Call);
                      }
                      service.SetFault(images[1], {.Status = 404, .Body = "gone"});
                  },
                  1,
                  {"1 QSL card could not be fetched"},
                  false},
             // A folder stands in the collection's name: it cannot be replaced, as a file a
             // logger holds open on Windows cannot.
             Case{"a collection that cannot be written",
                  [&] {
                      SaveAsTheWindowDoes();
                      fs::create_directories(cards / "eqsl-inbox-AG5R.adi" / "held");
                  },
                  0,
                  {"3 new QSL cards from OH1TAR, OH2TAR and 1 more\n" +
                   tarvelin::Fill(
                       tarvelin::Msg(tarvelin::TMsg::CollectionNotUpdated),
                       {(cards / "eqsl-inbox-AG5R.adi").string(),
                        tarvelin::EFOpenError((cards / "eqsl-inbox-AG5R.adi").string()).what()})},
                  false},
             Case{"new cards and a failed one",
                  [&] {
                      SaveAsTheWindowDoes();
                      service.SetFault(images[1], {.Status = 404, .Body = "gone"});
                  },
                  1,
                  {"2 new QSL cards from OH1TAR and OH3TAR; 1 could not be fetched"},
                  false},
         }) {
        files.Remove();
        fs::remove_all(cards);
        fs::create_directories(cards);
        c.setUp();
        const TBusStandIn server(NotificationsName, NotificationId);
        ASSERT_TRUE(server.Owned());
        const TResult result = Run();
        EXPECT_EQ(result.status, c.status) << c.name;
        EXPECT_EQ(NoticeBodies(server), c.bodies) << c.name;
        for (const std::string& body : c.bodies) {
            if (c.printedAsTold) {
                EXPECT_EQ(result.err, body + "\n") << c.name;
            }
        }
        service.ClearFault(images[1]);
        service.SetAccount("AG5R", "secret", true);
    }
}

// --quiet and Notify=0 keep the desktop out of it, also when cards came or the run failed.
TEST_F(HeadlessDownload, QuietOrNotifyZeroTellsTheDesktopNothing) {
    const TBusStandIn server(NotificationsName, NotificationId);
    ASSERT_TRUE(server.Owned());
    SaveAsTheWindowDoes();
    EXPECT_EQ(Run({"--quiet"}).status, 0);
    EXPECT_EQ(Files().size(), 3u);
    tarvelin::TIniFile(ConfFile().toStdString()).WriteString("Preferences", "Notify", "0");
    fs::remove(cards / CardName(Contact(1)));
    EXPECT_EQ(Run().status, 0);
    EXPECT_EQ(Files().size(), 3u);
    service.SetAccount("AG5R", "other", true);
    EXPECT_EQ(Run().status, 2);
    EXPECT_TRUE(server.Calls().empty());
}

// Test programs share the session bus: the stand-in records what this test and the programs it
// started say, and answers a program that another one started without recording it.
TEST_F(HeadlessDownload, TheStandInRecordsOnlyThisTestsCalls) {
    const TBusStandIn server(NotificationsName, NotificationId);
    ASSERT_TRUE(server.Owned());
    const QString ask = "dbus-send --session --print-reply --dest=org.freedesktop.Notifications "
                        "/org/freedesktop/Notifications org.freedesktop.Notifications.%1";
    for (const QString& command :
         {QString("%1; true").arg(ask.arg("ByAGrandchild")), ask.arg("ByAChild")}) {
        QProcess process;
        process.start(command.endsWith("true") ? "sh" : "dbus-send",
                      command.endsWith("true") ? QStringList{"-c", command}
                                               : QProcess::splitCommand(command).mid(1));
        ASSERT_TRUE(process.waitForFinished(10000));
        EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    }
    ASSERT_EQ(server.Calls().size(), 1u);
    EXPECT_EQ(server.Calls()[0].Member, "ByAChild");
}

// No notification server, or one that never answers: the run ends as it would, well before the
// bus's own 25 seconds for a call.
TEST_F(HeadlessDownload, WithoutANotificationServerTheRunEndsAsItWould) {
    SaveAsTheWindowDoes();
    QElapsedTimer clock;
    clock.start();
    TResult result = Run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(Files().size(), 3u);
    EXPECT_LT(clock.elapsed(), 15000);

    const TBusStandIn silent(NotificationsName, [](const TBusStandIn::TCall&) {
        return TBusStandIn::TAnswer{.Silent = true};
    });
    ASSERT_TRUE(silent.Owned());
    fs::remove(cards / CardName(Contact(2)));
    clock.restart();
    result = Run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(silent.Calls().size(), 1u);
    EXPECT_LT(clock.elapsed(), 15000);
}
#endif

#ifdef _WIN32
// The tray's notice after a night with new cards: the run shows it for its reading time and
// then ends with the night's status, and Wine, checking the heap of the program that showed it,
// finds nothing to say.
TEST_F(HeadlessDownload, TheTraysNoticeEndsTheRunInTimeWithACleanHeap) {
    SaveAsTheWindowDoes();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The tray is the desktop's: the program gets Windows' own platform, not the tests'
    // offscreen one, and Wine's heap checks print on its standard error.
    environment.remove("QT_QPA_PLATFORM");
    environment.insert("WINEDEBUG", "-all,err+heap,warn+heap");
    QProcess process;
    process.setProcessEnvironment(environment);
    QElapsedTimer clock;
    clock.start();
    process.start(QString::fromStdString((program.Path() / ProgramName).string()), {"--download"});
    ASSERT_TRUE(process.waitForFinished(90000));
    const qint64 elapsed = clock.elapsed();
    const std::string err = Printed(process.readAllStandardError());
    EXPECT_EQ(process.exitCode(), 0) << err;
    EXPECT_EQ(err.find(":heap:"), std::string::npos) << err;
    EXPECT_EQ(Files().size(), 3u);
    // Shown for its eight seconds of reading, then gone: the run does not hang on the tray.
    EXPECT_GE(elapsed, 8000);
    EXPECT_LT(elapsed, 60000);
}
#endif

// Several accounts: a second one of the service, with cards of its own in a folder of its own.
namespace {

TContact SecondsContact(int i) {
    return NumberedContact("EA#ACC", i);
}

class HeadlessAccounts : public HeadlessDownload {
  protected:
    void SetUp() override {
        HeadlessDownload::SetUp();
        const std::vector<TContact> contacts = {SecondsContact(1), SecondsContact(2)};
        service.AddAccount("EA1XYZ", "other", InboxExport(contacts));
        AddCards(service, contacts);
        fs::create_directories(secondCards);
    }
    void SaveBoth() {
        SaveAsTheWindowDoes();
        TSavedAccounts(ConfFile())
            .Save(std::nullopt, "EA1XYZ", "other", QString::fromStdString(secondCards.string()));
    }
    static std::vector<std::string> CardsIn(const fs::path& folder) {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(folder)) {
            if (const std::string name = entry.path().filename().string(); name.ends_with(".jpg")) {
                names.push_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The requests of the service in their order, as "path visitor" for card pages and "login
    // call" for logins.
    std::vector<std::string> Asked() const {
        std::vector<std::string> asked;
        for (const auto& request : service.Requests()) {
            const auto value = [&](const char* name) {
                const auto found = request.Query.find(name);
                return found != request.Query.end() ? found->second : std::string();
            };
            if (request.Path == "/qslcard/LoginFinish.cfm") {
                asked.push_back("login " + value("Callsign"));
            } else if (request.Path == "/qslcard/DisplayeQSL.cfm") {
                asked.push_back("card " + value("VisitorCallsign"));
            }
        }
        return asked;
    }

    fs::path secondCards = program.Path() / "second cards";
    std::vector<std::string> firstCards = {CardName(Contact(1)), CardName(Contact(2)),
                                           CardName(Contact(3))};
    std::vector<std::string> secondsCards = {CardName(SecondsContact(1)),
                                             CardName(SecondsContact(2))};
};

} // namespace

// Every saved account in turn, each into its own folder, never two at once and at one pace:
// the first card page of the second account waits the pause after the last of the first, where
// the second's login, export page and export took moments.
TEST_F(HeadlessAccounts, EveryAccountIsFetchedInTurnIntoItsFolderAtOnePace) {
    SaveBoth();
    tarvelin::TIniFile(ConfFile().toStdString()).WriteString("Preferences", "CardPause", "1");
    const TResult result = Run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(CardsIn(cards), firstCards);
    EXPECT_EQ(CardsIn(secondCards), secondsCards);
    EXPECT_EQ(Asked(),
              (std::vector<std::string>{"login AG5R", "card AG5R", "card AG5R", "card AG5R",
                                        "login EA1XYZ", "card EA1XYZ", "card EA1XYZ"}));
    const auto requests = service.Requests();
    std::optional<std::chrono::steady_clock::time_point> lastOfFirst, firstOfSecond;
    for (const auto& request : requests) {
        if (request.Path != "/qslcard/DisplayeQSL.cfm") {
            continue;
        }
        const std::string visitor = request.Query.find("VisitorCallsign")->second;
        if (visitor == "AG5R") {
            lastOfFirst = request.Time;
        } else if (!firstOfSecond) {
            firstOfSecond = request.Time;
        }
    }
    ASSERT_TRUE(lastOfFirst && firstOfSecond);
    // The pause is kept between the starts of the requests; they reach the service a little
    // earlier or later than they start.
    EXPECT_GE(*firstOfSecond - *lastOfFirst, std::chrono::milliseconds(900));
    // Each account's lines follow its name and folder.
    const std::string first =
        "eQSL account AG5R, cards in " +
        QDir::toNativeSeparators(QString::fromStdString(cards.string())).toStdString() + "\n";
    const std::string second =
        "eQSL account EA1XYZ, cards in " +
        QDir::toNativeSeparators(QString::fromStdString(secondCards.string())).toStdString() + "\n";
    EXPECT_THAT(result.out, StartsWith(first + "Login to eQSL site...\n"));
    EXPECT_THAT(result.out, HasSubstr(second + "Login to eQSL site...\n"));

    // --account fetches the accounts with that call sign alone, in any case.
    fs::remove(cards / firstCards[0]);
    fs::remove(secondCards / secondsCards[0]);
    const std::size_t before = Asked().size();
    const TResult one = Run({"--account", "ea1xyz"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(CardsIn(secondCards), secondsCards);
    EXPECT_FALSE(fs::exists(cards / firstCards[0]));
    const std::vector<std::string> asked = Asked();
    EXPECT_EQ(std::vector<std::string>(asked.begin() + static_cast<long>(before), asked.end()),
              (std::vector<std::string>{"login EA1XYZ", "card EA1XYZ"}));
    EXPECT_THAT(one.out, Not(HasSubstr("eQSL account")));
    // A quiet night that goes well prints nothing, the accounts' names neither.
    fs::remove(cards / firstCards[1]);
    const TResult quiet = Run({"--quiet"});
    EXPECT_EQ(quiet.status, 0) << quiet.err;
    EXPECT_EQ(quiet.out + quiet.err, "");
    EXPECT_TRUE(fs::exists(cards / firstCards[1]));
    const TResult none = Run({"--account", "K1ABC"});
    EXPECT_EQ(none.status, 2);
    EXPECT_THAT(none.err, HasSubstr("No saved account has the call sign K1ABC"));
}

// The exit status is the worst of the accounts': one that cannot log in does not keep the
// others from their cards; a quiet night names the account before its errors; a hand-written
// account whose folder is another's is not fetched.
TEST_F(HeadlessAccounts, TheStatusIsTheWorstOfTheAccounts) {
    SaveBoth();
    TPasswordStore(ConfFile()).Write("wrong");
    const TResult result = Run({"--quiet"});
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_TRUE(CardsIn(cards).empty());
    EXPECT_EQ(CardsIn(secondCards), secondsCards);
    EXPECT_EQ(Asked(), (std::vector<std::string>{"login AG5R", "login EA1XYZ", "card EA1XYZ",
                                                 "card EA1XYZ"}));
    EXPECT_EQ(result.out, "");
    EXPECT_THAT(
        result.err,
        StartsWith("eQSL account AG5R, cards in " +
                   QDir::toNativeSeparators(QString::fromStdString(cards.string())).toStdString() +
                   "\nYou entered an incorrect User or Password."));
    EXPECT_THAT(result.err, Not(HasSubstr("EA1XYZ")));

    TPasswordStore(ConfFile()).Write("secret");
    tarvelin::TIniFile ini(ConfFile().toStdString());
    ini.WriteString("eQSL_User3", "User", "K1ABC");
    ini.WriteString("eQSL_User3", "Path", secondCards.string());
    const TResult shared = Run();
    EXPECT_EQ(shared.status, 2) << shared.err;
    EXPECT_EQ(CardsIn(cards), firstCards);
    EXPECT_THAT(shared.err, HasSubstr("holds the cards of EA1XYZ already"));
}

// A Retry-After beyond the night's patience, during the first account, holds for the second:
// eQSL counts the computer's requests, so the second asks nothing and says until when.
TEST_F(HeadlessAccounts, ARetryAfterDuringTheFirstHoldsForTheSecond) {
    SaveBoth();
    service.SetFault("/qslcard/DisplayeQSL.cfm",
                     {.Status = 503, .Body = "busy", .RetryAfter = "7200", .Times = 1});
    const TResult result = Run();
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(Asked(), (std::vector<std::string>{"login AG5R", "card AG5R"}));
    EXPECT_TRUE(CardsIn(secondCards).empty());
    const std::vector<std::string> lines = Lines(result.err);
    ASSERT_EQ(lines.size(), 2u) << result.err;
    for (const std::string& line : lines) {
        EXPECT_THAT(line, StartsWith("eQSL asks Tarvelin to wait until "));
    }
    // The window's run of the second account, another program start, keeps to it too.
    EXPECT_EQ(Run({"--account", "EA1XYZ"}).status, 2);
    EXPECT_EQ(Asked().size(), 2u);
}

#ifndef _WIN32
// One notice after the night names each account's new cards.
TEST_F(HeadlessAccounts, OneNoticeNamesEachAccountsNewCards) {
    const TBusStandIn server(NotificationsName, NotificationId);
    ASSERT_TRUE(server.Owned());
    SaveBoth();
    const TResult result = Run();
    ASSERT_EQ(result.status, 0) << result.err;
    EXPECT_THAT(NoticeBodies(server),
                ElementsAre("AG5R: 3 new QSL cards from OH1TAR, OH2TAR and 1 more\n"
                            "EA1XYZ: 2 new QSL cards from EA1ACC and EA2ACC"));
}
#endif

// Two QTHs of one call sign with one password, told apart by their nicknames: one night fetches
// each into its own folder, names each by call sign and nickname, and --account CALL:NICKNAME
// fetches one. Saved without its nickname, such an account is told what eQSL asks for.
TEST_F(HeadlessAccounts, TwoQTHsOfOneCallSignAndPasswordEachGetTheirOwnCards) {
#ifndef _WIN32
    const TBusStandIn server(NotificationsName, NotificationId);
    ASSERT_TRUE(server.Owned());
#endif
    const std::vector<TContact> home = {NumberedContact("K#HOM", 1), NumberedContact("K#HOM", 2)};
    const std::vector<TContact> portable = {NumberedContact("K#POR", 1)};
    service.AddAccount("K1QTH", "shared", InboxExport(home), "Home");
    service.AddAccount("K1QTH", "shared", InboxExport(portable), "Portable");
    AddCards(service, home);
    AddCards(service, portable);
    const fs::path homeCards = program.Path() / "home";
    const fs::path portableCards = program.Path() / "portable";
    fs::create_directories(homeCards);
    fs::create_directories(portableCards);
    TSavedAccounts(ConfFile())
        .Save(std::nullopt, "K1QTH", "shared", QString::fromStdString(homeCards.string()), "Home");
    TSavedAccounts(ConfFile())
        .Save(std::nullopt, "K1QTH", "shared", QString::fromStdString(portableCards.string()),
              "Portable");
    {
        tarvelin::TIniFile ini(ConfFile().toStdString());
        ini.WriteString("Preferences", "ServiceRoot", service.Root());
        ini.WriteString("Preferences", "CardPause", "0");
    }
    // Each is its own account, its nickname a key of its section.
    const std::vector<TSavedAccount> saved = TSavedAccounts(ConfFile()).Read();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_EQ(saved[1].Name(), "K1QTH (Portable)");

    const TResult night = Run();
    EXPECT_EQ(night.status, 0) << night.err;
    EXPECT_EQ(CardsIn(homeCards), (std::vector<std::string>{CardName(home[0]), CardName(home[1])}));
    EXPECT_EQ(CardsIn(portableCards), std::vector<std::string>{CardName(portable[0])});
    EXPECT_THAT(night.out, HasSubstr("eQSL account K1QTH (Portable), cards in "));
#ifndef _WIN32
    EXPECT_THAT(NoticeBodies(server),
                ElementsAre("K1QTH (Home): 2 new QSL cards from K1HOM and K2HOM\n"
                            "K1QTH (Portable): 1 new QSL card from K1POR"));
#endif

    fs::remove(homeCards / CardName(home[0]));
    fs::remove(portableCards / CardName(portable[0]));
    const TResult one = Run({"--account", "k1qth:portable"});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_TRUE(fs::exists(portableCards / CardName(portable[0])));
    EXPECT_FALSE(fs::exists(homeCards / CardName(home[0])));

    // Without its nickname the account gets eQSL's words and what to do.
    tarvelin::TIniFile(ConfFile().toStdString()).DeleteKey("eQSL_User", "QTHNickname");
    const TResult asked = Run({"--account", "K1QTH"});
    EXPECT_EQ(asked.status, 2);
    EXPECT_THAT(asked.err, HasSubstr(tarvelin::Msg(tarvelin::TMsg::QTHNicknameNeeded) +
                                     " eQSL says: Error: Multiple users"));
#ifndef _WIN32
    // The notice of a night nobody watched says it too.
    ASSERT_FALSE(NoticeBodies(server).empty());
    EXPECT_THAT(NoticeBodies(server).back(),
                HasSubstr(tarvelin::Msg(tarvelin::TMsg::QTHNicknameNeeded)));
#endif
}
