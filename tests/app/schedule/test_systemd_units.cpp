// SPDX-License-Identifier: GPL-3.0-or-later
// The daily run's unit files as Tarvelin writes and reads them back: the state it shows is read
// from what it wrote, whatever the program's path holds.
#include "app/schedule/systemd_units.h"

#include <QString>
#include <QTime>
#include <gtest/gtest.h>
#include <optional>

using namespace tarvelin;

TEST(SystemdUnits, TheProgramWrittenIsTheProgramReadBack) {
    for (const QString& program :
         {QString("/opt/tarvelin/tarvelin"), QString("/home/ag5r/Tar velin 100%/tarvelin --quiet"),
          QString("/x/%h%n/${HOME}/$USER;x/tarvelin"),
          QString::fromUtf8("/utf/T\xc3\xa4rvelin \xe2\x82\xac"),
          QString("/x\nExecStartPre=/bin/rm \"%h\\"), QString("/tab\there/del\x7f")}) {
        const QString service = DailyServiceText(program);
        EXPECT_TRUE(service.startsWith(UnitMark + "\n")) << program.toStdString();
        EXPECT_EQ(service.count("\nExecStart"), 1) << program.toStdString();
        EXPECT_EQ(DailyServiceProgram(service), program) << program.toStdString();
    }
}

// A service file whose command a user changed by hand names no program of ours.
TEST(SystemdUnits, ACommandNotAsTarvelinWritesItNamesNoProgram) {
    for (const char* line :
         {"ExecStart=/opt/tarvelin/tarvelin --download",
          "ExecStart=\"/opt/tarvelin/tarvelin\" --download --quiet",
          "ExecStart=\"/opt/tar\"velin\" --download", "ExecStart=\"/opt/%h/tarvelin\" --download",
          "ExecStart=\"/opt/\\x0g/tarvelin\" --download",
          "ExecStart=\"/opt/tarvelin\\\" --download", "[Service]"}) {
        EXPECT_EQ(DailyServiceProgram(UnitMark + "\n[Service]\n" + line + "\n"), std::nullopt)
            << line;
    }
}

TEST(SystemdUnits, TheTimeWrittenIsTheTimeReadBack) {
    for (const QTime at : {QTime(0, 0), QTime(3, 5), QTime(21, 45), QTime(23, 59)}) {
        const QString timer = DailyTimerText(at);
        EXPECT_TRUE(timer.startsWith(UnitMark + "\n")) << at.toString().toStdString();
        EXPECT_EQ(DailyTimerTime(timer), at) << at.toString().toStdString();
    }
    for (const char* calendar : {"OnCalendar=daily", "OnCalendar=*-*-* 25:00:00",
                                 "OnCalendar=*-*-* 03:05:30", "OnCalendar=Mon *-*-* 03:05:00"}) {
        EXPECT_EQ(DailyTimerTime(UnitMark + "\n[Timer]\n" + calendar + "\n"), std::nullopt)
            << calendar;
    }
}

// systemd refuses quotes, backslashes and control characters in an executable's name, and takes
// only an absolute one.
TEST(SystemdUnits, SystemdRunsOnlyFromAbsolutePathsItCanName) {
    const struct {
        QString program;
        bool runs;
    } cases[] = {
        {"/opt/tarvelin/tarvelin", true},
        {"/home/ag5r/Tar velin 100%/$HOME;x/tarvelin", true},
        {QString::fromUtf8("/utf/T\xc3\xa4rvelin \xe2\x82\xac"), true},
        {"tarvelin", false},
        {"./tarvelin", false},
        {"/opt/quote\"/tarvelin", false},
        {"/opt/tick'/tarvelin", false},
        {"/opt/back\\slash/tarvelin", false},
        {"/opt/line\n/tarvelin", false},
        {"/opt/del\x7f/tarvelin", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SystemdRunsFrom(c.program), c.runs) << c.program.toStdString();
    }
}
