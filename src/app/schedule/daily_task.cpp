// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/schedule/daily_task.h"

#include <QDir>
#include <QFileInfo>

namespace tarvelin {

namespace {

QString WindowsPath(QString path) {
    return path.replace('/', '\\');
}

// The task's paths are Windows' whatever system reads them: "\\" is a separator everywhere.
QString SlashPath(QString path) {
    return path.replace('\\', '/');
}

// The program an action's path names: DailyTask quotes it for the blanks it may hold, and the
// scheduler keeps the quotes; a path a user typed in may come without them.
QString ActionProgram(const QString& path) {
    if (path.size() >= 2 && path.startsWith('"') && path.endsWith('"')) {
        return path.mid(1, path.size() - 2);
    }
    return path;
}

} // namespace

TDailyTask DailyTask(const QString& program, QTime at, QDate today) {
    TDailyTask task;
    task.Author = DailyTaskAuthor();
    // Without a zone the boundary is the computer's own time of day.
    task.StartBoundary = today.toString("yyyy-MM-dd") + "T" + at.toString("HH:mm") + ":00";
    const QString path = WindowsPath(program);
    // Quoted: the path may hold blanks; Windows' paths hold no quote.
    task.Program = '"' + path + '"';
    task.Arguments = QStringLiteral("--download");
    task.WorkingDirectory = path.left(path.lastIndexOf('\\'));
    return task;
}

QString DailyTaskName() {
    return QStringLiteral("Tarvelin daily download");
}

QString DailyTaskAuthor() {
    return QStringLiteral("Tarvelin");
}

TScheduleState DailyTaskState(const TDailyTaskReadBack& task) {
    TScheduleState state;
    state.Removable = true;
    // "2026-12-17T02:30:00", perhaps with a zone after it.
    const QTime at =
        task.StartBoundary ? QTime::fromString(task.StartBoundary->mid(11, 5), "HH:mm") : QTime();
    const QString program = task.Program ? ActionProgram(*task.Program) : QString();
    state.At = at;
    state.Program = WindowsPath(program);
    if (!at.isValid() || program.isEmpty() || !task.Enabled) {
        state.Condition = TScheduleCondition::HalfMade;
    } else if (!QFileInfo(SlashPath(program)).isFile()) {
        state.Condition = TScheduleCondition::ProgramMissing;
    } else {
        state.Condition = TScheduleCondition::On;
    }
    return state;
}

bool TaskStartsProgram(const QString& actionPath, const QString& program) {
    return QDir::cleanPath(SlashPath(ActionProgram(actionPath)))
               .compare(QDir::cleanPath(SlashPath(program)), Qt::CaseInsensitive) == 0;
}

} // namespace tarvelin
