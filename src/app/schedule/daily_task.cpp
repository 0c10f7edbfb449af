// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/schedule/daily_task.h"

namespace {

QString WindowsPath(QString path) {
    return path.replace('/', '\\');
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
