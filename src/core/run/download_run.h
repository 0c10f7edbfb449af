// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/eqsl/eqsl_session.h"
#include "core/i18n/message_catalogue.h"
#include "core/inbox/inbox_reader.h"
#include "core/platform/file_lock.h"
#include "core/platform/stop_signal.h"
#include "core/run/asked_wait.h"
#include "core/run/card_name.h"
#include "core/run/card_pace.h"
#include "core/run/inbox_collection.h"
#include "core/run/inbox_nights.h"
#include "core/run/run_clock.h"
#include "core/run/run_report.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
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

// How a run ended.
enum class TRunEnd {
    Done,              // every card is in the folder, or the inbox is empty
    CardsFailed,       // the run went through, but some cards could not be fetched
    InputsNotAccepted, // a check of the three texts failed
    Busy,              // another run from the same program folder is on
    NoInbox,           // no inbox to go through: the login, the export or its download failed;
                       // or a new login during the cards was turned away
    Unreachable,       // the service stayed away
    KeptRefusing,      // the service asked to slow down for an hour without a card coming through
    KeepsFailing,      // card after card failed while the service answered
    AskedToWait,       // the service asked not to be asked again before a time beyond the run's
                       // patience, now or in an earlier run
    Stopped,           // stopped from outside
    NoLock,            // the run lock cannot be made: the program folder is not writable
    Untrusted,         // the service's certificate is not trusted by this computer
};

// What became of the inbox's cards in a run.
struct TRunTally {
    long Stored = 0;       // fetched and stored by this run
    long AlreadyThere = 0; // in the folder before the run
    long Failed = 0;       // reported as not fetched
    long StillToFetch = 0; // not in the folder when the run ended, and not tried by the run
    long SetAside = 0;     // eQSL could not deliver them on several nights: asked again later
    std::optional<TWallTime> NextAsk; // when the first of those is asked again
    // What the user is told of the account's collection: taken over from the folder's, or not
    // updated and why.
    std::vector<std::string> Notes;
};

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
    TRunEnd GetMyQSL();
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
    // The wall clock the nights go by; tests give one of their own.
    std::function<TWallTime()> WallClock = [] { return std::chrono::system_clock::now(); };

    // The values of the last run that got far enough to set them.
    std::string User;
    std::string Password;
    std::string Path;
    std::string QTHNickname{};
    std::string InboxFile;
    int QSLCount = 0;

  private:
    void Fail(TMsg message, TEditBox focus);
    // A card of the collection that is not in the folder.
    struct TMissingCard {
        std::string Record;
        TQSLFields Fields;
        std::string Name; // its card name, as the nights know it
    };
    bool HandleRecord(const TMissingCard& card, int Count, const std::string& FileFormat,
                      TCardPace& pace);
    // Reads the collection and the nights; a damaged collection is set aside for the user.
    void OpenCollection(const TAccountFiles& account);
    // The collection and nights an earlier version kept for the account.
    struct TEarlierFiles {
        std::string Collection;
        std::string Nights;
    };
    std::optional<TEarlierFiles> EarlierFiles() const;
    bool TakeOver(const TEarlierFiles& earlier);
    void ForgetTakenNights();
    // Reads the account's collection; a damaged one is set aside, one that cannot be read kept.
    TInboxCollection::TRead ReadCollection();
    bool MoveOrCopy(const std::string& from, const std::string& to);
    void StoreCollection();
    std::vector<std::string> Notes() const;
    // Nothing when the run may go on under the lock; else the user has been told why not.
    std::optional<TRunEnd> LockRefused(const platform::TFileLock& lock, const std::string& file,
                                       const std::string& folder, TMsg notCreated, TMsg busy);
    // Takes the night's export into the collection and lists the cards to fetch.
    void TakeExport();
    // What the night leaves for the next: the cards stored and given up, and whether it was whole.
    void CloseNight();
    bool FetchCard(const std::string& URL, const std::string& FileName, const std::string& call,
                   const std::string& status, TCardPace& pace);
    bool WaitWithCountdown(TTime until, bool refused);
    // Honours a wait that eQSL asked for in an earlier run; false when the run ends here.
    bool AskedWaitOver();
    void KeepAskedWait(TTime until) const;
    // Waits for the pace before another request of the card in hand; false when stopped.
    bool PaceExtraRequest(TCardPace& pace);
    bool EndRun(TRunEnd end, const std::string& status, const std::string& message);
    void ReportFailedCard(const std::string& URL);
    // A card that got no byte is reported once the next card's answer shows the service is there.
    void ReportQuietFailure();
    bool Stopped();
    TRunEnd Stages();
    // Ends the run at a stage that failed; message tells the user what failed, unless the
    // service's certificate was refused.
    TRunEnd FailedStage(const TEQSLResult& result, TMsg message);
    // A request before the card loop (the login, the export page, the export file), asked again
    // while the service is away, cuts its answer, fails with a 5xx or refuses, as a card is;
    // nothing when the run ends here (end_ says why, and the user has been told).
    std::optional<TEQSLResult> StageRequest(const std::string& status, TDuration silentLimit,
                                            const std::function<TEQSLResult()>& request);
    // Ends the run because eQSL asked not to be asked before until (on the run's clock).
    void EndAskedToWait(TTime until, long missing);
    void SayEnd();
    // Whom the export page is asked for without the session: an account with a QTH nickname.
    std::optional<TEQSLSession::TExportAccount> ExportAccount() const;
    // The cards of the collection not in the folder. Before a login tells the card format, a
    // card counts as there in either.
    long MissingCards() const;
    long MissingCards(const TInboxCollection& collection) const;
    void ShowTimeLeft(const TCardPace& pace);

    TRunReport& report_;
    TEQSLSession& session_;
    std::string programFolder_;
    TClock& clock_;
    TStopSignal& stop_;
    std::string fileFormat_;
    TRunEnd end_ = TRunEnd::Done;
    long failed_ = 0; // cards reported as not fetched
    long stored_ = 0; // cards stored by this run
    long alreadyThere_ = 0;
    long missing_ = 0; // cards not in the folder when the card loop started, less those stored
    std::set<std::string> handled_; // the cards the loop has been at, by name
    TInboxCollection collection_;
    TAccountFiles account_;
    std::string collectionFault_;   // why the collection could not be written; empty when it was
    std::string collectionHeld_;    // why it could not be read at the start; empty once it was
    bool takeOverAtExport_ = false; // the earlier files wait for eQSL to take the nickname
    bool collectionWhole_ = false;  // read whole from its file: an export since a time adds to it
    std::unique_ptr<TInboxNights> nights_;
    TWallTime nightStart_{};
    std::optional<std::string> since_; // tonight's export asked only for what came since
    std::vector<TMissingCard> toFetch_;
    std::map<std::string, std::string> cardOfURL_; // card page address to card name
    std::set<std::string> storedCards_;            // by card name, tonight
    std::set<std::string> givenUpCards_;           // by card name, tonight
    long setAside_ = 0;
    std::optional<TWallTime> nextAsk_;
    std::string endMessage_;           // the box the run ends with, said last
    std::optional<TEditBox> endFocus_; // where the box sends the focus once it is said
    bool endSaid_ = false;
    std::vector<std::string> lockNotes_; // the locks the run goes on without
    std::string takenNote_;              // the folder's collection taken over
    std::string quietFailure_;           // the address of a card that got no byte, not reported yet
    std::unique_ptr<TAskedWait> askedWait_;
};

} // namespace tarvelin
