// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QTime>
#include <optional>

namespace tarvelin {

// The user units of the daily run. Named apart from the hand-written tarvelin-download units
// that users may have copied, so that neither clobbers the other.
constexpr const char* DailyServiceName = "tarvelin-daily.service";
constexpr const char* DailyTimerName = "tarvelin-daily.timer";

// The first line of every unit Tarvelin writes: a file without it is the user's own and is
// neither overwritten nor removed.
extern const QString UnitMark;

// Whether systemd starts a program from this path: it refuses quotes, backslashes and control
// characters in an executable's name.
bool SystemdRunsFrom(const QString& program);

// program as one word of a unit's command line: quoted, with every character that systemd would
// read as an escape, a specifier or the end of the word made plain.
QString ExecWord(const QString& program);

QString DailyServiceText(const QString& program);
// The program a service file of ours starts: its ExecStart's first word read back as ExecWord
// wrote it; nothing when the text holds none.
std::optional<QString> DailyServiceProgram(const QString& text);
QString DailyTimerText(QTime at);
// The time a timer file of ours starts the run; nothing when the text holds none.
std::optional<QTime> DailyTimerTime(const QString& text);

} // namespace tarvelin
