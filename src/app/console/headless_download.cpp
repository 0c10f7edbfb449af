// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console/headless_download.h"

#include "app/console/console_report.h"
#include "app/desktop/desktop.h"
#include "app/desktop/desktop_notice.h"
#include "app/settings/saved_settings.h"
#include "core/platform/process.h"
#include "core/run/download_run.h"

#include <QDateTime>
#include <QLocale>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

using tarvelin::Msg;
using tarvelin::TMsg;

namespace {

int ExitStatus(tarvelin::TRunEnd end) {
    switch (end) {
    case tarvelin::TRunEnd::Done:
        return 0;
    case tarvelin::TRunEnd::CardsFailed:
        return 1;
    case tarvelin::TRunEnd::InputsNotAccepted:
    case tarvelin::TRunEnd::Busy:
    case tarvelin::TRunEnd::NoInbox:
    case tarvelin::TRunEnd::Unreachable:
    case tarvelin::TRunEnd::KeptRefusing:
    case tarvelin::TRunEnd::KeepsFailing:
    case tarvelin::TRunEnd::AskedToWait:
    case tarvelin::TRunEnd::Stopped:
    case tarvelin::TRunEnd::NoLock:
    case tarvelin::TRunEnd::Untrusted:
        break;
    }
    return 2;
}

// The tally speaks of the inbox's cards: it is told when the run went through its cards, or
// found none to go through.
bool TallyTellsSomething(tarvelin::TRunEnd end, const tarvelin::TRunTally& tally) {
    return end == tarvelin::TRunEnd::Done || tally.Stored > 0 || tally.AlreadyThere > 0 ||
           tally.Failed > 0 || tally.StillToFetch > 0;
}

// The day the cards set aside are asked again, as the user writes a date.
std::string DayText(tarvelin::TWallTime time) {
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
    std::string Reason; // only when the run could not start or was cut short
};

TRunOutcome CannotStart(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return {.Status = 2, .NewCalls = {}, .Reason = message};
}

TRunOutcome Download(TSavedRun& start, bool quiet, bool wholeInbox) {
    if (start.Inputs.User.empty()) {
        return CannotStart(Msg(TMsg::NoSavedUser));
    }
    if (start.Inputs.Path.empty()) {
        return CannotStart(Msg(TMsg::NoSavedFolder));
    }
    if (!start.PasswordMissing.isEmpty()) {
        return CannotStart(start.PasswordMissing.toStdString());
    }

    tarvelin::TSteadyClock clock;
    tarvelin::TStopSignal stop;
    TConsoleReport report(stdout, stderr, tarvelin::platform::IsTerminal(stdout), quiet);
    tarvelin::TDownloadRun run(report, start.Setup.Session, MadeStateFolder().toStdString(), clock,
                               stop);
    run.Pace = start.Setup.Pace;
    run.WholeInbox = wholeInbox;
    // A night's run may start at log-in or at wake-up, before the network is up.
    run.Pace.NetworkWait = std::chrono::minutes(10);
    const tarvelin::platform::TStopOnInterrupt stopOnInterrupt(stop);
    tarvelin::TRunEnd end = tarvelin::TRunEnd::Stopped;
    try {
        end = run.Run(start.Inputs);
    } catch (const std::exception& error) {
        // Told through the report, so that on a terminal it does not land behind the bar.
        report.ShowMessage(error.what());
        return {.Status = 2, .NewCalls = report.StoredCalls(), .Reason = error.what()};
    }
    report.Finish();
    const tarvelin::TRunTally tally = run.Tally();
    if (TallyTellsSomething(end, tally)) {
        report.Line(tarvelin::RunSummaryText(tally.Stored, tally.AlreadyThere, tally.Failed,
                                             tally.StillToFetch));
    }
    if (tally.SetAside > 0 && tally.NextAsk) {
        report.Line(tarvelin::SetAsideText(tally.SetAside, DayText(*tally.NextAsk)));
    }
    const int status = ExitStatus(end);
    return {.Status = status,
            .NewCalls = report.StoredCalls(),
            .Failed = tally.Failed,
            .Reason = status == 2 ? report.LastMessage() : std::string()};
}

QString NoticeText(const TRunOutcome& outcome) {
    QStringList lines;
    if (const std::string night = tarvelin::NightText(outcome.NewCalls, outcome.Failed);
        !night.empty()) {
        lines << QString::fromStdString(night);
    }
    if (!outcome.Reason.empty()) {
        lines << QString::fromStdString(outcome.Reason);
    }
    return lines.join('\n');
}

} // namespace

int RunHeadlessDownload(bool quiet, bool wholeInbox) {
    // The same start as the window's, a password kept from before the keyring included.
    TSavedRun start = SavedRun(SettingsFileName(), TPasswordUse::Saved);
    const TRunOutcome outcome = Download(start, quiet, wholeInbox);
    if (const QString text = NoticeText(outcome); !quiet && start.Setup.Notify && !text.isEmpty()) {
        ShowDesktopNotice(text);
    }
    return outcome.Status;
}
