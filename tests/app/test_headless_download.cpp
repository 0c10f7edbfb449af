// SPDX-License-Identifier: GPL-3.0-or-later
// The program started with --download, as a timer starts it: a real process, the fake service,
// the settings and the keyring entry that the window saves.
#include "fake_eqsl.h"
#include "main_window.h"
#include "password_store.h"
#include "scripted_dialogs.h"
#include "settings/ini_file.h"
#include "temp_dir.h"
#include "ui_main_window.h"

#include <QFile>
#include <QProcess>
#include <filesystem>
#include <gtest/gtest.h>

using namespace tarvelin::testing;
namespace fs = std::filesystem;

namespace {

// Each test gives the process a folder of its own, with a copy of the program, the settings file
// beside it and a folder for cards, and a fake service that holds three contacts with their card
// images. It then runs the process to its end, or stops it on the way, and compares exit status,
// output and stored files. The status is 0 when every card is stored, 1 when a card failed, and 2
// when the run could not begin or was stopped.
std::string Call(int i) {
    return "OH" + std::to_string(i) + "TAR";
}

// CardName(1) is OH1TAR_20240105_1730_20M_SSB.jpg; date, time, band and mode must agree with the
// inbox that SetUp builds.
std::string CardName(int i) {
    return Call(i) + "_20240105_1730_20M_SSB.jpg";
}

class HeadlessDownload : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string adif = "<EOH>\r\n";
        for (int i = 1; i <= 3; ++i) {
            // The tag lengths are fixed, so Call(i) must stay six characters long: 9 still fits,
            // while 10 would give the seven of OH10TAR.
            adif += "<CALL:6>" + Call(i) +
                    "<QSO_DATE:8>20240105<TIME_ON:4>1730<BAND:3>20M<MODE:3>SSB<EOR>\r\n";
            // Filled from index 0 while the calls count from 1, so images[1] is the picture of
            // OH2TAR.
            images.push_back(service.AddCard(
                {Call(i), "2024-01-05 17:30:00.0", "20M", "SSB", FakeJpeg(Call(i))}));
        }
        service.SetInbox(adif);
        fs::copy_file(TARVELIN_PROGRAM, program.Path() / "tarvelin");
        fs::create_directories(cards);
    }
    // The keyring outlives the temporary folder, so the entry saved for this settings file is
    // taken out by hand.
    void TearDown() override { TPasswordStore(ConfFile()).Remove(); }

    QString ConfFile() const {
        return QString::fromStdString((program.Path() / "config.ini").string());
    }

    // What the window leaves when "Save my data" is ticked at closing, pointed at the fake.
    void SaveAsTheWindowDoes() {
        TScriptedDialogs dialogs;
        TFormMain form;
        form.ui->txtUser->setText("AG5R");
        form.ui->txtPassword->setText("secret");
        form.ui->txtPath->setText(QString::fromStdString(cards.string()));
        form.WriteConfFile(ConfFile());
        // Nothing typed into the form names the service, so the fake's address is put in the file
        // directly, for the separate process to find.
        tarvelin::TIniFile(ConfFile().toStdString())
            .WriteString("Preferences", "ServiceRoot", service.Root());
    }

    void Start(QProcess& process) const {
        process.start(QString::fromStdString((program.Path() / "tarvelin").string()),
                      {"--download"});
        ASSERT_TRUE(process.waitForStarted());
    }

    struct TResult {
        int status;
        std::string out;
        std::string err;
    };
    TResult Run() const {
        QProcess process;
        Start(process);
        // EXPECT, since ASSERT cannot be used in a function that returns a value.
        EXPECT_TRUE(process.waitForFinished(60000));
        return {process.exitCode(), process.readAllStandardOutput().toStdString(),
                process.readAllStandardError().toStdString()};
    }

    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(cards)) {
            names.push_back(entry.path().filename().string());
        }
        // directory_iterator gives no fixed order, and the tests compare with a sorted list.
        std::sort(names.begin(), names.end());
        return names;
    }

    TFakeEQSL service;
    std::vector<std::string> images;
    TTempDir program;
    // Initialised from program, which must therefore stay declared above it.
    fs::path cards = program.Path() / "cards";
};

} // namespace

TEST_F(HeadlessDownload, ARunWithTheSavedDataStoresEveryCard) {
    SaveAsTheWindowDoes();
    const TResult result = Run();
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{CardName(1), CardName(2), CardName(3)}));
    EXPECT_NE(result.out.find("Login to eQSL site...\n"), std::string::npos);
    EXPECT_NE(result.out.find("Download QSL from " + Call(3) + "  (3/3)...\n"), std::string::npos);
    EXPECT_EQ(result.err, "");
}

TEST_F(HeadlessDownload, AFailedCardIsOnStandardErrorAndExitsWithOne) {
    SaveAsTheWindowDoes();
    service.SetFault(images[1], {.Status = 404, .Body = "gone"});
    const TResult result = Run();
    EXPECT_EQ(result.status, 1);
    // The report names the card's display page, though it was the image that answered 404.
    EXPECT_NE(result.err.find("I cant download " + service.Root() +
                              "/qslcard/DisplayeQSL.cfm?Callsign=" + Call(2)),
              std::string::npos)
        << result.err;
    EXPECT_EQ(Files(), (std::vector<std::string>{CardName(1), CardName(3)}));
}

TEST_F(HeadlessDownload, WithoutSavedDataItSaysWhatToDo) {
    TResult result = Run();
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err,
              "No saved call sign: open Tarvelin, tick Save my data and close it once.\n");
    SaveAsTheWindowDoes();
    // The call sign stays in the file, so this run gets past the first check and stops at the
    // password.
    TPasswordStore(ConfFile()).Remove();
    result = Run();
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.err, "No saved password in the system keyring: open Tarvelin, tick Save my "
                          "data and close it once.\n");
    EXPECT_TRUE(service.Requests().empty());
}

TEST_F(HeadlessDownload, SigtermStopsTheRunWithoutAPartialFile) {
    SaveAsTheWindowDoes();
    service.SetFault(images[1], {.Body = FakeJpeg(Call(2)), .Stall = true});
    QProcess process;
    Start(process);
    // Once the second image is asked for, the first card is stored and the run is held in
    // mid-download; an earlier signal would change the counts below.
    ASSERT_TRUE(service.WaitForRequests(images[1], 1, 30000));
    process.terminate();
    ASSERT_TRUE(process.waitForFinished(5000));
    // A SIGTERM left to its default action would show as CrashExit.
    EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(process.exitCode(), 2);
    EXPECT_EQ(Files(), std::vector<std::string>{CardName(1)});
    EXPECT_NE(process.readAllStandardOutput().toStdString().find(
                  "Stopped: 1 QSLs stored, 2 still to fetch."),
              std::string::npos);
}

TEST_F(HeadlessDownload, ASecondRunWhileOneIsOnSaysSoAndLeaves) {
    SaveAsTheWindowDoes();
    // The stalled display page keeps the first run alive while the second one starts.
    service.SetFault("/qslcard/DisplayeQSL.cfm", {.Stall = true});
    QProcess first;
    Start(first);
    ASSERT_TRUE(service.WaitForRequests("/qslcard/DisplayeQSL.cfm", 1, 30000));
    const TResult second = Run();
    EXPECT_EQ(second.status, 2);
    EXPECT_EQ(second.err,
              "Another download is running from this program folder: wait until it ends.\n");
    first.terminate();
    EXPECT_TRUE(first.waitForFinished(5000));
}
