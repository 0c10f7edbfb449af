// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/schedule/systemd_units.h"

#include <QRegularExpression>

namespace tarvelin {

const QString UnitMark = QStringLiteral(
    "# Written by Tarvelin (Tools, Fetch new cards every day), which removes it when turned off.");

bool SystemdRunsFrom(const QString& program) {
    for (const QChar c : program) {
        if (c == '"' || c == '\'' || c == '\\' || c.unicode() < 0x20 || c.unicode() == 0x7f) {
            return false;
        }
    }
    return program.startsWith('/');
}

QString ExecWord(const QString& program) {
    QString word = QStringLiteral("\"");
    for (const QChar c : program) {
        if (c == '"' || c == '\\') {
            word += '\\';
            word += c;
        } else if (c == '%') {
            word += QStringLiteral("%%");
        } else if (c.unicode() < 0x20 || c.unicode() == 0x7f) {
            word += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QChar('0'));
        } else {
            word += c;
        }
    }
    return word + '"';
}

QString DailyServiceText(const QString& program) {
    return UnitMark +
           "\n"
           "[Unit]\n"
           "Description=Fetch new eQSL cards with Tarvelin\n"
           "Wants=network-online.target\n"
           "After=network-online.target\n"
           "\n"
           "[Service]\n"
           "Type=oneshot\n"
           "ExecStart=" +
           ExecWord(program) +
           " --download\n"
           "# A full inbox at eQSL's pace takes hours; a stop ends it cleanly and the next run "
           "goes on.\n"
           "TimeoutStopSec=30\n";
}

std::optional<QString> DailyServiceProgram(const QString& text) {
    static const QRegularExpression exec(QStringLiteral("^ExecStart=\"(.*)\" --download$"),
                                         QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = exec.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QString word = match.captured(1);
    const auto next = [&word](qsizetype i) { return i + 1 < word.size() ? word[i + 1] : QChar(); };
    QString program;
    for (qsizetype i = 0; i < word.size(); ++i) {
        const QChar c = word[i];
        if (c == '%' && next(i) == '%') {
            program += '%';
            ++i;
        } else if (c == '\\' && next(i) == 'x' && i + 3 < word.size()) {
            bool hex = false;
            program += QChar(word.mid(i + 2, 2).toUShort(&hex, 16));
            if (!hex) {
                return std::nullopt;
            }
            i += 3;
        } else if (c == '\\' && !next(i).isNull()) {
            program += word[++i];
        } else if (c == '"' || c == '\\' || c == '%') {
            return std::nullopt; // not as ExecWord writes it: the user changed it
        } else {
            program += c;
        }
    }
    return program;
}

QString DailyTimerText(QTime at) {
    return UnitMark +
           "\n"
           "[Unit]\n"
           "Description=Fetch new eQSL cards with Tarvelin every day\n"
           "\n"
           "[Timer]\n"
           "OnCalendar=*-*-* " +
           at.toString("HH:mm") +
           ":00\n"
           "# A day missed while the computer was off is made up at the next start.\n"
           "Persistent=true\n"
           "\n"
           "[Install]\n"
           "WantedBy=timers.target\n";
}

std::optional<QTime> DailyTimerTime(const QString& text) {
    static const QRegularExpression calendar(
        QStringLiteral("^OnCalendar=\\*-\\*-\\* (\\d\\d):(\\d\\d):00$"),
        QRegularExpression::MultilineOption);
    const QRegularExpressionMatch match = calendar.match(text);
    if (!match.hasMatch()) {
        return std::nullopt;
    }
    const QTime at(match.captured(1).toInt(), match.captured(2).toInt());
    return at.isValid() ? std::optional(at) : std::nullopt;
}

} // namespace tarvelin
