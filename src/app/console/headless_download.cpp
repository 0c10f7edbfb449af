// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console/headless_download.h"

#include "app/console/console_report.h"
#include "app/desktop/desktop.h"
#include "app/desktop/desktop_notice.h"
#include "app/settings/saved_settings.h"
#include "core/platform/process.h"
#include "core/run/download_run.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QStringList>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

namespace {

int ExitStatus(TRunEnd end) {
    switch (end) {
    case TRunEnd::Done:
        return 0;
    case TRunEnd::CardsFailed:
        return 1;
    case TRunEnd::InputsNotAccepted:
    case TRunEnd::Busy:
    case TRunEnd::NoInbox:
    case TRunEnd::Unreachable:
    case TRunEnd::KeptRefusing:
    case TRunEnd::KeepsFailing:
    case TRunEnd::AskedToWait:
    case TRunEnd::Stopped:
    case TRunEnd::NoLock:
    case TRunEnd::Untrusted:
        break;
    }
    return 2;
}

// The tally speaks of the inbox's cards: it is told when the run went through its cards, or
// found none to go through.
bool TallyTellsSomething(TRunEnd end, const TRunTally& tally) {
    return end == TRunEnd::Done || tally.Stored > 0 || tally.AlreadyThere > 0 || tally.Failed > 0 ||
           tally.StillToFetch > 0;
}

// The day the cards set aside are asked again, as the user writes a date.
std::string DayText(TWallTime time) {
    const auto msecs =
        std::chrono::duration_cast<std::chrono::milliseconds>(time.time_since_epoch()).count();
    return QLocale()
        .toString(QDateTime::fromMSecsSinceEpoch(msecs).date(), QLocale::ShortFormat)
        .toStdString();
}

// What a run without a window tells the desktop: the new cards and those that could not be
// fetched, and why it could not run or ended early. Nothing when the run brought nothing and went
// as it should.
struct TRunOutcome {
    int Status = 2;
    std::vector<std::string> NewCalls;
    long Failed = 0;
    std::string Reason;             // only when the run could not start or was cut short
    std::vector<std::string> Notes; // what the run told of the account's collection
};

TRunOutcome CannotStart(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return {.Status = 2, .NewCalls = {}, .Reason = message, .Notes = {}};
}

// What the runs of one night share: one pace, as eQSL counts the requests of a computer, one
// stop, and the clock.
struct TNight {
    TSteadyClock Clock;
    TStopSignal Stop;
    std::optional<TCardPace> Pace;
    bool Quiet = false;
    bool WholeInbox = false;
};

// Why an account cannot start, after the line that names it (with several accounts), which
// goes where its run's first line would have gone.
TRunOutcome CannotStart(const std::string& message, const std::string& heading, bool quiet) {
    if (!heading.empty()) {
        std::FILE* stream = quiet ? stderr : stdout;
        std::fprintf(stream, "%s\n", heading.c_str());
        std::fflush(stream);
    }
    return CannotStart(message);
}

// heading: the line that names the account, with several, before the first line of its own.
TRunOutcome Download(const TSavedRun& start, TNight& night, const std::string& heading) {
    const auto cannotStart = [&](const std::string& message) {
        return CannotStart(message, heading, night.Quiet);
    };
    if (start.Inputs.User.empty()) {
        return cannotStart(Msg(TMsg::NoSavedUser));
    }
    if (start.Inputs.Path.empty()) {
        return cannotStart(Msg(TMsg::NoSavedFolder));
    }
    if (!start.PasswordMissing.isEmpty()) {
        return cannotStart(start.PasswordMissing.toStdString());
    }

    TConsoleReport report(stdout, stderr, platform::IsTerminal(stdout), night.Quiet);
    report.SetHeading(heading);
    TEQSLSession session = start.Setup.Session;
    TDownloadRun run(report, session, MadeStateFolder().toStdString(), night.Clock, night.Stop);
    run.Pace = start.Setup.Pace;
    run.WholeInbox = night.WholeInbox;
    // A night's run may start at log-in or at wake-up, before the network is up.
    run.Pace.NetworkWait = std::chrono::minutes(10);
    if (!night.Pace) {
        night.Pace.emplace(run.Pace);
    }
    run.SharedPace = &*night.Pace;
    TRunEnd end = TRunEnd::Stopped;
    try {
        end = run.Run(start.Inputs);
    } catch (const std::exception& error) {
        // Told through the report, so that on a terminal it does not land behind the bar.
        report.ShowMessage(error.what());
        return {.Status = 2,
                .NewCalls = report.StoredCalls(),
                .Reason = error.what(),
                .Notes = run.Tally().Notes};
    }
    report.Finish();
    const TRunTally tally = run.Tally();
    if (TallyTellsSomething(end, tally)) {
        report.Line(
            RunSummaryText(tally.Stored, tally.AlreadyThere, tally.Failed, tally.StillToFetch));
    }
    if (tally.SetAside > 0 && tally.NextAsk) {
        report.Line(SetAsideText(tally.SetAside, DayText(*tally.NextAsk)));
    }
    const int status = ExitStatus(end);
    return {.Status = status,
            .NewCalls = report.StoredCalls(),
            .Failed = tally.Failed,
            .Reason = status == 2 ? report.LastMessage() : std::string(),
            .Notes = tally.Notes};
}

QString NoticeText(const TRunOutcome& outcome) {
    QStringList lines;
    if (const std::string night = NightText(outcome.NewCalls, outcome.Failed); !night.empty()) {
        lines << QString::fromStdString(night);
    }
    if (!outcome.Reason.empty()) {
        lines << QString::fromStdString(outcome.Reason);
    }
    for (const std::string& note : outcome.Notes) {
        // A run stopped from outside has no box of its own to end with: its last was the note.
        if (note != outcome.Reason) {
            lines << QString::fromStdString(note);
        }
    }
    return lines.join('\n');
}

// The accounts a night fetches: all of them, or those asked for: "CALL" names every account of
// the call sign (two may share one), "CALL:NICKNAME" the one with that QTH nickname.
std::vector<TSavedAccount> Chosen(const std::vector<TSavedAccount>& accounts,
                                  const QString& asked) {
    if (asked.isEmpty()) {
        return accounts;
    }
    const qsizetype colon = asked.indexOf(QLatin1Char(':'));
    const QString call = colon < 0 ? asked : asked.left(colon);
    std::vector<TSavedAccount> chosen;
    std::copy_if(accounts.begin(), accounts.end(), std::back_inserter(chosen),
                 [&](const TSavedAccount& account) {
                     return colon < 0 ? account.User.trimmed().compare(call.trimmed(),
                                                                       Qt::CaseInsensitive) == 0
                                      : SameAccountName(account, call, asked.mid(colon + 1));
                 });
    return chosen;
}

} // namespace

int RunHeadlessDownload(bool quiet, bool wholeInbox, const QString& call) {
    // The same start as the window's, a password kept from before the keyring included.
    const QString fileName = SettingsFileName();
    const TSavedSettings settings =
        QFileInfo::exists(fileName) ? TSavedSettings::Read(fileName) : TSavedSettings();
    const std::vector<TSavedAccount> accounts = TSavedAccounts(fileName).Read();
    const std::vector<TSavedAccount> chosen = Chosen(accounts, call);
    TNight night;
    night.Quiet = quiet;
    night.WholeInbox = wholeInbox;
    const platform::TStopOnInterrupt stopOnInterrupt(night.Stop);
    int status = 0;
    QStringList notice;
    if (chosen.empty()) {
        const TRunOutcome outcome =
            CannotStart(accounts.empty() || call.isEmpty()
                            ? Msg(TMsg::NoSavedUser)
                            : Fill(Msg(TMsg::NoSuchAccount), {call.toStdString()}));
        status = outcome.Status;
        notice << NoticeText(outcome);
    }
    // One account's night speaks as it always did; with several, each is named before its lines
    // and in the notice. A quiet night prints nothing while all goes well, so that a scheduler
    // that mails what a job prints stays silent, and names the account before its errors.
    const bool several = chosen.size() > 1;
    std::vector<TSavedAccount> fetched;
    for (const TSavedAccount& account : chosen) {
        if (night.Stop.IsRaised()) {
            break;
        }
        const std::string heading =
            several ? Fill(Msg(TMsg::AccountHeading),
                           {account.Name().toStdString(),
                            QDir::toNativeSeparators(account.Path).toStdString()})
                    : std::string();
        TRunOutcome outcome;
        if (const std::optional<TSavedAccount> owner =
                FolderOwner(fetched, account.Section, account.Path)) {
            // Two saved accounts in one folder would see each other's cards as their own: the
            // card files are named by the contact, not by the account.
            outcome = CannotStart(Fill(Msg(TMsg::FolderOfAnotherAccount),
                                       {QDir::toNativeSeparators(account.Path).toStdString(),
                                        owner->Name().toStdString()}),
                                  heading, quiet);
        } else {
            fetched.push_back(account);
            outcome = Download(SavedRun(fileName, settings, account, TPasswordUse::Saved), night,
                               heading);
        }
        status = std::max(status, outcome.Status);
        if (const QString text = NoticeText(outcome); !text.isEmpty()) {
            notice << (several ? account.Name() + QStringLiteral(": ") + text : text);
        }
    }
    if (const QString text = notice.join('\n'); !quiet && settings.Notify && !text.isEmpty()) {
        ShowDesktopNotice(text);
    }
    return status;
}

} // namespace tarvelin
