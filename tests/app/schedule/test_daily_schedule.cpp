// SPDX-License-Identifier: GPL-3.0-or-later
// The daily run as systemd's user units, without the window: real unit files and the stand-in
// for the user manager (schedule_fixture.h).
#include "app/i18n/window_texts.h"
#include "app/schedule/daily_schedule.h"
#include "app/schedule/systemd_units.h"
#include "schedule_fixture.h"

#include <QTime>
#include <filesystem>
#include <fstream>
#include <gmock/gmock.h>

using namespace tarvelin::testing;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
namespace fs = std::filesystem;

using namespace tarvelin;

// The program's path becomes one word of the command line whatever it holds; a path systemd
// refuses to start from is refused before anything is written or asked.
TEST_F(Schedule, EveryPathIsOneWordOrRefused) {
    TUserManager manager;
    ASSERT_TRUE(manager.Owned());
    for (const char* name :
         {"plain/tarvelin", "a b/tarvelin --quiet", "semi;colon/%h%n/tarvelin",
          "dollar/$USER/${HOME}/tarvelin", "utf/Tärvelin €/tarvelin", "hash/#x/tarvelin"}) {
        RemoveUnits();
        const std::string program = Program(name);
        EXPECT_EQ(TDailySchedule(QString::fromStdString(program)).TurnOn(QTime(3, 0)), "") << name;
        EXPECT_EQ(Verify(), "") << name;
    }
    const std::size_t asked = manager.Calls().size();
    for (const char* name : {"quote\"/tarvelin", "line\nExecStartPre=/bin/rm/tarvelin",
                             "back\\slash/tarvelin", "tick'/tarvelin"}) {
        RemoveUnits();
        const QString program = QString::fromStdString(Program(name));
        EXPECT_EQ(TDailySchedule(program).TurnOn(QTime(3, 0)),
                  Tr(TText::ScheduleBadPath).arg(program))
            << name;
        EXPECT_FALSE(fs::exists(UnitFolder() / DailyServiceName)) << name;
    }
    EXPECT_EQ(manager.Calls().size(), asked);
    // Were it ever written, the line break could not start a directive of its own.
    const QString service = DailyServiceText("/x\nExecStartPre=/bin/rm \"%h\\");
    EXPECT_EQ(service.count("\nExecStart"), 1);
    EXPECT_THAT(service.toStdString(),
                HasSubstr("\nExecStart=\"/x\\x0aExecStartPre=/bin/rm \\\"%%h\\\\\" --download\n"));
}

// A unit under Tarvelin's name that Tarvelin did not write is the user's: neither overwritten
// when turning on nor removed when turning off.
TEST_F(Schedule, AUsersOwnUnitUnderTheNameStays) {
    TUserManager manager;
    ASSERT_TRUE(manager.Owned());
    fs::create_directories(UnitFolder());
    const std::string own = "[Timer]\nOnCalendar=*-*-* 01:00:00\n";
    std::ofstream(UnitFolder() / DailyTimerName) << own;
    const TDailySchedule schedule(QString::fromStdString(Program()));
    EXPECT_EQ(schedule.TurnOn(QTime(3, 0)),
              Tr(TText::ScheduleNotOurs)
                  .arg(QString::fromStdString((UnitFolder() / DailyTimerName).string())));
    EXPECT_EQ(schedule.State().Condition, TScheduleCondition::Foreign);
    EXPECT_EQ(schedule.TurnOff(), "");
    EXPECT_EQ(Unit(DailyTimerName), own);
    EXPECT_FALSE(fs::exists(UnitFolder() / DailyServiceName));
    EXPECT_TRUE(manager.Calls().empty());
}

// A relative XDG_CONFIG_HOME is invalid and stands for ~/.config, for the unit folder as for the
// settings and for systemd.
TEST_F(Schedule, ARelativeConfigHomeStandsForTheDefault) {
    TUserManager manager;
    ASSERT_TRUE(manager.Owned());
    const fs::path folder = UnitFolder();
    ASSERT_EQ(folder, fs::path(qEnvironmentVariable("HOME").toStdString()) / ".config" / "systemd" /
                          "user");
    const QByteArray configHome = qgetenv("XDG_CONFIG_HOME");
    qputenv("XDG_CONFIG_HOME", "relative");
    const QString turnedOn = TDailySchedule(QString::fromStdString(Program())).TurnOn(QTime(3, 0));
    qputenv("XDG_CONFIG_HOME", configHome);
    EXPECT_EQ(turnedOn, "");
    EXPECT_TRUE(fs::exists(folder / DailyTimerName));
    EXPECT_FALSE(fs::exists(fs::current_path() / "relative"));
}
