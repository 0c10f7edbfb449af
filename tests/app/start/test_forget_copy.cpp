// SPDX-License-Identifier: GPL-3.0-or-later
// What the uninstaller has a copy forget, run as the uninstaller runs it: the real program with
// --uninstall, against the stand-in for systemd's user manager (schedule_fixture.h).
#include "app/schedule/daily_schedule.h"
#include "app/schedule/systemd_units.h"
#include "app/settings/password_store.h"
#include "core/settings/ini_file.h"
#include "schedule_fixture.h"

#include <QProcess>
#include <QTime>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

using namespace tarvelin::testing;
namespace fs = std::filesystem;

using namespace tarvelin;

// The uninstaller's `tarvelin --uninstall` takes the daily run only when it starts the copy
// being removed, and the kept wait of the account that copy saved; cards stay.
TEST_F(Schedule, TheUninstallerTakesOnlyWhatItsCopyKeeps) {
    TUserManager manager;
    ASSERT_TRUE(manager.Owned());
    const fs::path cards = programs.Path() / "cards";
    fs::create_directories(cards);
    std::ofstream(cards / "AG5R_20240101_1200_20M_FT8.jpg") << "card";
    const auto copy = [this](const char* folder) {
        fs::create_directories(programs.Path() / folder);
        const fs::path program = programs.Path() / folder / "tarvelin";
        fs::copy_file(TARVELIN_PROGRAM, program);
        return QString::fromStdString(program.string());
    };
    const QString portable = copy("portable");
    const QString installed = copy("installed");
    // A second account, whose password the uninstaller cannot name itself.
    const fs::path secondCards = programs.Path() / "second cards";
    fs::create_directories(secondCards);
    const QString conf =
        QString::fromStdString((programs.Path() / "installed" / "config.ini").string());
    {
        tarvelin::TIniFile ini(conf.toStdString());
        ini.WriteString("eQSL_User", "User", "AG5R");
        ini.WriteString("Preferences", "Path", cards.string());
        ini.WriteString("eQSL_User2", "User", "EA1XYZ");
        ini.WriteString("eQSL_User2", "Path", secondCards.string());
    }
    const TPasswordStore secondPassword(conf + "#eQSL_User2");
    ASSERT_TRUE(secondPassword.Write("second").Succeeded());
    const auto uninstall = [&installed] {
        QProcess process;
        process.start(installed, {"--uninstall"});
        EXPECT_TRUE(process.waitForFinished(30000));
        EXPECT_EQ(process.readAllStandardError(), "");
        return process.exitCode();
    };

    ASSERT_EQ(TDailySchedule(portable).TurnOn(QTime(3, 0)), "");
    std::ofstream(cards / "eqsl-wait-AG5R.txt") << "2034567890\n";
    std::ofstream(secondCards / "eqsl-wait-EA1XYZ.txt") << "2034567890\n";
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(TDailySchedule(portable).State().Condition, TScheduleCondition::On);
    EXPECT_FALSE(fs::exists(cards / "eqsl-wait-AG5R.txt"));
    EXPECT_FALSE(fs::exists(secondCards / "eqsl-wait-EA1XYZ.txt"));
    EXPECT_EQ(secondPassword.Lookup().State, TPasswordStore::TResult::Missing);

    ASSERT_EQ(TDailySchedule(installed).TurnOn(QTime(3, 0)), "");
    EXPECT_EQ(uninstall(), 0);
    EXPECT_EQ(TDailySchedule(installed).State().Condition, TScheduleCondition::Off);
    EXPECT_FALSE(fs::exists(UnitFolder() / DailyServiceName));
    EXPECT_TRUE(fs::exists(cards / "AG5R_20240101_1200_20M_FT8.jpg"));
}
