#include "desktop.h"
#include "fake_eqsl.h"
#include "scripted_dialogs.h"
#include "temp_dir.h"
#include "ui_unit_formmain.h"
#include "unit_formmain.h"

#include <QTest>
#include <filesystem>
#include <gtest/gtest.h>

using namespace tarvelin::testing;
namespace fs = std::filesystem;

namespace {

const std::string Record =
    "<CALL:%1>%2<QSO_DATE:8>20240105<TIME_ON:4>1730<BAND:3>20M<MODE:3>SSB<EOR>\r\n";

std::string Call(int i) {
    return "EA" + std::to_string(i) + "XYZ";
}

} // namespace

TEST(DownloadWindow, TheDownloadButtonFetchesTheMissingCards) {
    TFakeEQSL service;
    std::string adif = "<EOH>\r\n";
    for (int i = 1; i <= 3; ++i) {
        adif += QString::fromStdString(Record)
                    .arg(Call(i).size())
                    .arg(QString::fromStdString(Call(i)))
                    .toStdString();
        service.AddCard({Call(i), "2024-01-05 17:30:00.0", "20M", "SSB", FakeJpeg(Call(i))});
    }
    service.SetInbox(adif);
    TTempDir folder;
    TScriptedDialogs dialogs;
    TFormMain form;
    form.Session.ServiceRoot = service.Root();
    form.Session.Timeout = 5000;
    form.FormCreate();
    form.show();
    QTest::keyClicks(form.ui->txtUser, "AG5R");
    QTest::keyClicks(form.ui->txtPassword, "secret");
    QTest::keyClicks(form.ui->txtPath, QString::fromStdString(folder.Path().string()));
    QTest::mouseClick(form.ui->Button2, Qt::LeftButton);

    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(ReadWholeFile(folder.Path() / (Call(i) + "_20240105_1730_20M_SSB.jpg")),
                  FakeJpeg(Call(i)));
    }
    const fs::path inbox = (ProgramFolder() + "inbox.tmp").toStdString();
    EXPECT_EQ(ReadWholeFile(inbox), adif);
    EXPECT_EQ(form.ui->LabelMessages->text(), "Download QSL from EA3XYZ  (3/3)...");
    EXPECT_EQ(form.ui->ProgressBar1->maximum(), 3);
    EXPECT_EQ(form.ui->ProgressBar1->value(), 3);
    EXPECT_TRUE(dialogs.Shown.isEmpty());

    fs::remove(folder.Path() / (Call(2) + "_20240105_1730_20M_SSB.jpg"));
    const auto before = service.Requests().size();
    QTest::mouseClick(form.ui->Button2, Qt::LeftButton);
    const auto requests = service.Requests();
    std::vector<std::string> cardPages;
    for (auto request = requests.begin() + static_cast<long>(before); request != requests.end();
         ++request) {
        if (request->Path == "/qslcard/DisplayeQSL.cfm") {
            cardPages.push_back(request->Query.find("Callsign")->second);
        }
    }
    EXPECT_EQ(cardPages, std::vector<std::string>{Call(2)});
    EXPECT_EQ(form.ui->LabelMessages->text(), "QSL from EA3XYZ already exists. No download.");
    fs::remove(inbox);
    form.close();
}

TEST(DownloadWindow, AWrongPasswordLeavesTheLoginStatusStanding) {
    TFakeEQSL service;
    TTempDir folder;
    TScriptedDialogs dialogs;
    TFormMain form;
    form.Session.ServiceRoot = service.Root();
    form.FormCreate();
    form.show();
    QTest::keyClicks(form.ui->txtUser, "AG5R");
    QTest::keyClicks(form.ui->txtPassword, "wrong");
    QTest::keyClicks(form.ui->txtPath, QString::fromStdString(folder.Path().string()));
    QTest::mouseClick(form.ui->Button2, Qt::LeftButton);
    EXPECT_EQ(dialogs.Shown,
              QStringList({"test_download_window|You entered an incorrect User or Password."}));
    EXPECT_EQ(form.ui->LabelMessages->text(), "Login to eQSL site...");
    form.close();
}
