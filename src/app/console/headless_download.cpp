// SPDX-License-Identifier: GPL-3.0-or-later
#include "console/headless_download.h"

#include "console/console_report.h"
#include "desktop/desktop.h"
#include "platform/process.h"
#include "run/download_run.h"
#include "settings/saved_settings.h"

#include <cstdio>
#include <exception>

using tarvelin::Msg;
using tarvelin::TMsg;

namespace {

int CannotStart(const std::string& message) {
    std::fprintf(stderr, "%s\n", message.c_str());
    return 2;
}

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

} // namespace

int RunHeadlessDownload(bool quiet) {
    // The same start as the window's, a password kept from before the keyring included.
    TSavedRun start = SavedRun(SettingsFileName(), TPasswordUse::Saved);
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
    const tarvelin::platform::TStopOnInterrupt stopOnInterrupt(stop);
    tarvelin::TRunEnd end = tarvelin::TRunEnd::Stopped;
    try {
        end = run.Run(start.Inputs);
    } catch (const std::exception& error) {
        // Told through the report, so that on a terminal it does not land behind the bar.
        report.ShowMessage(error.what());
        return 2;
    }
    report.Finish();
    if (const tarvelin::TRunTally tally = run.Tally(); TallyTellsSomething(end, tally)) {
        report.Line(tarvelin::RunSummaryText(tally.Stored, tally.AlreadyThere, tally.Failed,
                                             tally.StillToFetch));
    }
    return ExitStatus(end);
}
