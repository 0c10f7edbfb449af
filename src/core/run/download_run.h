// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/eqsl/eqsl_session.h"
#include "core/i18n/message_catalogue.h"
#include "core/platform/stop_signal.h"
#include "core/run/asked_wait.h"
#include "core/run/card_pace.h"
#include "core/run/night_book.h"
#include "core/run/run_clock.h"
#include "core/run/run_end.h"
#include "core/run/run_report.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// The three texts of the window that a run starts from, as typed.
struct TRunInputs {
    std::string User;
    std::string Password;
    std::string Path;
    // Which of several accounts of the call sign, when eQSL keeps more than one; empty for most.
    std::string QTHNickname{};
};

// What is wrong with the three texts, the first fault only: its box's message and the box it
// concerns.
struct TInputFault {
    TMsg Message;
    TEditBox Box;
    bool operator==(const TInputFault&) const = default;
};
// Whether a run may start with these texts; nothing when it may. Asks only whether the folder is
// there, so that a window can check on its own thread before a run starts.
std::optional<TInputFault> CheckInputs(const TRunInputs& inputs);

// The Download command: checks the inputs, logs in, has the inbox exported and downloaded,
// counts it and fetches every card that is not in the folder yet, at a pace the service accepts.
// Reports through the run report; ends early when stop is raised.
class TDownloadRun {
  public:
    TDownloadRun(TRunReport& report, TEQSLSession& session, std::string programFolder,
                 TClock& clock, TStopSignal& stop)
        : report_(report), session_(session), programFolder_(std::move(programFolder)),
          clock_(clock), stop_(stop) {}

    // A whole run, the checks of the texts included: a fault is reported with its box and focus
    // move. One run at a time per program folder, across programs.
    TRunEnd Run(const TRunInputs& inputs);
    // The cards of the last run that reached its card loop.
    TRunTally Tally() const;

    TPaceRules Pace;
    // The pace of runs that follow one another, several accounts in one night: eQSL counts the
    // requests of a computer, so what one run learnt and was asked holds for the next. None: the
    // run's own, from Pace.
    TCardPace* SharedPace = nullptr;
    // The whole inbox is asked for, whatever the nights remember, and the cards set aside are
    // asked at once ("Check the whole inbox again", --download --full).
    bool WholeInbox = false;

    // The values of the last run that got far enough to set them.
    std::string User;
    std::string Password;
    std::string Path;
    std::string QTHNickname{};
    std::string InboxFile;
    int QSLCount = 0;

  private:
    // The card loop over the cards the export listed.
    TRunEnd GetMyQSL();
    void Fail(TMsg message, TEditBox focus);
    bool Stopped();
    TRunEnd Stages();
    // Ends the run at a stage that failed; message tells the user what failed, unless the
    // service's certificate was refused.
    TRunEnd FailedStage(const TEQSLResult& result, TMsg message);
    // A request before the card loop (the login, the export page, the export file), asked again
    // by the rules a card is asked again by; nothing when the run ends here (end_ says why, and
    // the user has been told). Silence before any answer is borne for silentLimit.
    std::optional<TEQSLResult> StageRequest(const std::string& status, TDuration silentLimit,
                                            const std::function<TEQSLResult()>& request);
    // Takes the night's export into the book and lists the cards to fetch.
    void TakeExport();
    void CloseNight();
    // Honours a wait that eQSL asked for in an earlier run; false when the run ends here.
    bool AskedWaitOver();
    void KeepAskedWait(TTime until) const;
    // Ends the run because eQSL asked not to be asked before until (on the run's clock).
    void EndAskedToWait(TTime until);
    void SayEnd();
    // Whom the export page is asked for without the session: an account with a QTH nickname.
    std::optional<TEQSLSession::TExportAccount> ExportAccount() const;
    // The cards of the collection not in the folder.
    long MissingCards() const;

    TRunReport& report_;
    TEQSLSession& session_;
    std::string programFolder_;
    TClock& clock_;
    TStopSignal& stop_;
    std::string fileFormat_;
    TRunEnd end_ = TRunEnd::Done;
    std::unique_ptr<TNightBook> book_;
    std::vector<TMissingCard> toFetch_;
    TCardCounts counts_;
    long setAside_ = 0;
    std::optional<TWallTime> nextAsk_;
    std::string endMessage_;           // the box the run ends with, said last
    std::optional<TEditBox> endFocus_; // where the box sends the focus once it is said
    bool endSaid_ = false;
    std::vector<std::string> lockNotes_; // the locks the run goes on without
    std::unique_ptr<TAskedWait> askedWait_;
};

} // namespace tarvelin
