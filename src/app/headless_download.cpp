// SPDX-License-Identifier: GPL-3.0-or-later
#include "headless_download.h"

#include "desktop.h"
#include "password_store.h"
#include "platform/process.h"
#include "run/download_run.h"
#include "saved_settings.h"

#include <QFileInfo>
#include <exception>

using tarvelin::Msg;
using tarvelin::TMsg;

TCommandLine TCommandLine::Parse(const QStringList& arguments) {
    TCommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == "--download" || argument == "-d") {
            line.Download = true;
        } else if (argument == "--quiet" || argument == "-q") {
            line.Quiet = true;
        } else if (argument == "--help" || argument == "-h") {
            line.Help = true;
        } else if (argument == "--version") {
            line.Version = true;
        } else if (argument == "--lang" || argument == "--LANG" || argument == "-l") {
            ++i; // the language's code: the translation set-up reads it
        } else if (line.Unknown.isEmpty()) {
            line.Unknown = argument;
        }
    }
    return line;
}

QString HelpText() {
    return QStringLiteral(
        "Usage: tarvelin [--lang CODE]\n"
        "       tarvelin --download [--quiet] [--lang CODE]\n"
        "\n"
        "Collects your eQSL cards in one folder. Without options it opens its window.\n"
        "\n"
        "  -d, --download   fetch the new cards without a window, with the call sign, folder\n"
        "                   and password that the window saved (\"Save my data\")\n"
        "  -q, --quiet      print only cards that could not be fetched, and errors\n"
        "  -l, --lang CODE  speak this language: es, de, fr, it, ...\n"
        "  -h, --help       show this text\n"
        "      --version    show the version\n"
        "\n"
        "Exit status of --download: 0 every card is in the folder, 1 some cards could not be\n"
        "fetched, 2 the run could not start or was cut short.\n");
}

void TConsoleReport::Messages(const std::string& MyText) {
    if (quiet_) {
        return;
    }
    if (!terminal_) {
        std::fprintf(out_, "%s\n", MyText.c_str());
        std::fflush(out_);
        return;
    }
    status_ = MyText;
    Draw(false);
}

void TConsoleReport::Status(const std::string& MyText, tarvelin::TStatusKind kind) {
    if (!terminal_ &&
        (kind == tarvelin::TStatusKind::CardThere || kind == tarvelin::TStatusKind::WaitCounts)) {
        return;
    }
    Messages(MyText);
}

// On a terminal both streams share the screen: the updating line is ended first, and the next
// update draws it again below the message.
void TConsoleReport::ShowMessage(const std::string& text) {
    Finish();
    std::fprintf(err_, "%s\n", text.c_str());
    std::fflush(err_);
}

void TConsoleReport::Line(const std::string& text) {
    if (quiet_) {
        return;
    }
    Finish();
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
}

void TConsoleReport::TimeLeft(std::optional<std::chrono::seconds> left) {
    timeLeft_ = left;
    if (terminal_ && !quiet_) {
        Draw(true);
    }
}

// The bar, the count, the time left and the status on one line, redrawn in place. Statuses come
// far faster than a reader follows them when cards are already there, so the line is redrawn at
// most every tenth of a second unless asked to.
void TConsoleReport::Draw(bool now) {
    const auto time = std::chrono::steady_clock::now();
    if (!now && lineOpen_ && time - drawn_ < std::chrono::milliseconds(100)) {
        return;
    }
    drawn_ = time;
    const int span = std::max(1, progress_.Max() - progress_.Min());
    const int done = progress_.Position() - progress_.Min();
    constexpr int Width = 20;
    std::string bar(static_cast<std::size_t>(Width * done / span), '#');
    bar.resize(Width, '.');
    std::string line = "[" + bar + "] " + std::to_string(done) + "/" + std::to_string(span);
    if (timeLeft_) {
        line += "  " + tarvelin::TimeLeftText(*timeLeft_);
    }
    line += "  " + status_;
    std::fprintf(out_, "\r\033[K%s", line.c_str());
    std::fflush(out_);
    lineOpen_ = true;
}

void TConsoleReport::Finish() {
    if (lineOpen_) {
        Draw(true);
        std::fputc('\n', out_);
        std::fflush(out_);
        lineOpen_ = false;
    }
}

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
    case tarvelin::TRunEnd::InputsRefused:
    case tarvelin::TRunEnd::Busy:
    case tarvelin::TRunEnd::LoginRefused:
    case tarvelin::TRunEnd::Unreachable:
    case tarvelin::TRunEnd::KeptRefusing:
    case tarvelin::TRunEnd::Stopped:
    case tarvelin::TRunEnd::NoLock:
        break;
    }
    return 2;
}

std::string PasswordMissingMessage(const TPasswordStore::TLookup& lookup) {
    switch (lookup.state) {
    case TPasswordStore::TLookup::Locked:
        return Msg(TMsg::KeyringLocked);
    case TPasswordStore::TLookup::Unreachable:
        return tarvelin::Fill(Msg(TMsg::KeyringUnreachable), {lookup.error.toStdString()});
    default:
        return Msg(TMsg::NoSavedPassword);
    }
}

// The tally speaks of the inbox's cards: it is told when the run went through its cards, or
// found none to go through.
bool TallyTellsSomething(tarvelin::TRunEnd end, const tarvelin::TRunTally& tally) {
    return end == tarvelin::TRunEnd::Done || tally.Stored > 0 || tally.AlreadyThere > 0 ||
           tally.Failed > 0 || tally.StillToFetch > 0;
}

} // namespace

int RunHeadlessDownload(bool quiet) {
    const QString confFile = SettingsFileName();
    if (!QFileInfo::exists(confFile)) {
        return CannotStart(Msg(TMsg::NoSavedUser));
    }
    const TSavedSettings saved = TSavedSettings::Read(confFile);
    if (saved.User.isEmpty()) {
        return CannotStart(Msg(TMsg::NoSavedUser));
    }
    if (saved.Path.isEmpty()) {
        return CannotStart(Msg(TMsg::NoSavedFolder));
    }
    const TPasswordStore::TLookup password = TPasswordStore(confFile).Lookup();
    if (!password.password) {
        return CannotStart(PasswordMissingMessage(password));
    }

    tarvelin::TEQSLSession session;
    session.ServiceRoot = saved.ServiceRoot.value_or(TARVELIN_SERVICE_ROOT);
    tarvelin::TSteadyClock clock;
    tarvelin::TStopSignal stop;
    TConsoleReport report(stdout, stderr, tarvelin::platform::IsTerminal(stdout), quiet);
    tarvelin::TDownloadRun run(report, session, ProgramFolder().toStdString(), clock, stop);
    run.Pace.Pause = saved.Pause(TSavedSettings::BuiltInPause());
    const tarvelin::platform::TStopOnInterrupt stopOnInterrupt(stop);
    tarvelin::TRunEnd end = tarvelin::TRunEnd::Stopped;
    try {
        end = run.Run(
            {saved.User.toStdString(), password.password->toStdString(), saved.Path.toStdString()});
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
