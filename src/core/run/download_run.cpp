// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/download_run.h"

#include "core/base/text_lines.h"
#include "core/platform/file_store.h"
#include "core/platform/files.h"
#include "core/run/card_loop.h"
#include "core/run/countdown.h"
#include "core/run/run_locks.h"

#include <algorithm>
#include <utility>

namespace tarvelin {

std::optional<TEQSLSession::TExportAccount> TDownloadRun::ExportAccount() const {
    if (QTHNickname.empty()) {
        return std::nullopt;
    }
    return TEQSLSession::TExportAccount{User, Password, QTHNickname};
}

void TDownloadRun::Fail(TMsg message, TEditBox focus) {
    report_.ShowMessage(Msg(message));
    report_.SetFocus(focus);
}

std::optional<TInputFault> CheckInputs(const TRunInputs& inputs) {
    if (inputs.User.empty()) {
        return TInputFault{TMsg::EnterUser, TEditBox::txtUser};
    }
    if (inputs.Password.empty()) {
        return TInputFault{TMsg::EnterPassword, TEditBox::txtPassword};
    }
    if (inputs.Path.empty()) {
        return TInputFault{TMsg::EnterPath, TEditBox::txtPath};
    }
    if (!platform::IsFolder(inputs.Path)) {
        return TInputFault{TMsg::PathMissing, TEditBox::txtPath};
    }
    return std::nullopt;
}

// A stage that failed because of a stop is no failure to report.
bool TDownloadRun::Stopped() {
    if (!stop_.IsRaised()) {
        return false;
    }
    report_.Messages(Msg(TMsg::RunStoppedEarly));
    return true;
}

TRunEnd TDownloadRun::Run(const TRunInputs& inputs) {
    if (const std::optional<TInputFault> fault = CheckInputs(inputs)) {
        Fail(fault->Message, fault->Box);
        return TRunEnd::InputsNotAccepted;
    }
    // A run of this object before may have ended otherwise; this one has not ended yet.
    end_ = TRunEnd::Done;
    endMessage_.clear();
    endFocus_.reset();
    endSaid_ = false;
    book_.reset();
    const TAccountFiles account = AccountFiles(inputs.Path, inputs.User, inputs.QTHNickname);
    const TRunLocks locks(programFolder_, inputs.Path, account);
    if (const std::optional<TRunLocks::TRefusal>& refusal = locks.Refusal()) {
        report_.ShowMessage(refusal->Message);
        return refusal->Busy ? TRunEnd::Busy : TRunEnd::NoLock;
    }
    lockNotes_ = locks.Notes();
    User = inputs.User;
    Password = inputs.Password;
    Path = inputs.Path;
    QTHNickname = std::string(Trim(inputs.QTHNickname));
    RemoveLeftovers(programFolder_, Path);
    session_.Stop = &stop_;
    fileFormat_.clear();
    book_ = std::make_unique<TNightBook>(clock_, TBookAccount{Path, User, QTHNickname});
    askedWait_ = std::make_unique<TAskedWait>(account.Wait, programFolder_ + AskedWaitFileName);
    TRunEnd end = end_;
    try {
        end = AskedWaitOver() ? Stages() : end_;
    } catch (...) {
        // A card that could not be written ends the run; what it had to say of its files stays
        // said, before the error.
        SayEnd();
        throw;
    }
    SayEnd();
    return end;
}

// A wait the run would have kept is kept before the login; a longer one ends the run before any
// request.
bool TDownloadRun::AskedWaitOver() {
    const TWallTime now = clock_.WallNow();
    const TAskedWait::TKept kept = askedWait_->Read(now);
    if (kept.State != TAskedWait::TKept::Waiting) {
        if (kept.State == TAskedWait::TKept::Dropped) {
            report_.Messages(Msg(TMsg::KeptWaitDropped));
        }
        askedWait_->Forget();
        return true;
    }
    const TWallTime until = kept.Until;
    if (until - now <= Pace.Patience) {
        if (WaitWithCountdown(clock_, stop_, report_,
                              clock_.Now() + std::chrono::ceil<TDuration>(until - now), true)) {
            return true;
        }
        end_ = TRunEnd::Stopped;
        report_.Messages(Msg(TMsg::RunStoppedEarly));
        return false;
    }
    end_ = TRunEnd::AskedToWait;
    endMessage_ = AskedToWaitMessage(ClockText(until, now), MissingCards());
    return false;
}

void TDownloadRun::KeepAskedWait(TTime until) const {
    if (askedWait_) {
        askedWait_->Keep(clock_.WallTime(until));
    }
}

TRunEnd TDownloadRun::FailedStage(const TEQSLResult& result, TMsg message) {
    if (Stopped()) {
        return TRunEnd::Stopped;
    }
    // Not the user's typing but this computer's trust failed: no box is his to correct.
    if (result.Outcome == TEQSLResult::Untrusted) {
        endMessage_ = Msg(TMsg::UntrustedCertificate);
        return TRunEnd::Untrusted;
    }
    // Only a login that eQSL answered and turned down is a wrong password.
    if (message == TMsg::LoginFailed && result.Outcome != TEQSLResult::LoginFailed) {
        endMessage_ = LoginAnsweredMessage(result.Status, MissingCards());
        return TRunEnd::NoInbox;
    }
    // eQSL's own reason tells the user how to mend it, and where.
    endMessage_ = EQSLsReason(Msg(message), result.Said);
    endFocus_ = AsksForQTHNickname(result.Said) ? TEditBox::txtNickname : TEditBox::txtUser;
    return TRunEnd::NoInbox;
}

void TDownloadRun::EndAskedToWait(TTime until) {
    end_ = TRunEnd::AskedToWait;
    endMessage_ = AskedToWaitEnd(clock_, until, MissingCards());
}

// What the run has to say besides its progress comes at its end, where a status line does not
// hide it; the box a run ends with comes last, so that it stays its last word.
void TDownloadRun::SayEnd() {
    if (std::exchange(endSaid_, true)) {
        return;
    }
    for (const std::string& note : lockNotes_) {
        report_.ShowMessage(note);
    }
    for (const std::string& note : book_ ? book_->Notes() : std::vector<std::string>()) {
        report_.ShowMessage(note);
    }
    if (!endMessage_.empty()) {
        report_.ShowMessage(std::exchange(endMessage_, std::string()));
    }
    if (endFocus_) {
        report_.SetFocus(*std::exchange(endFocus_, std::nullopt));
    }
}

std::optional<TEQSLResult> TDownloadRun::StageRequest(const std::string& status,
                                                      TDuration silentLimit,
                                                      const std::function<TEQSLResult()>& request) {
    TRetryPolicy retries(Pace, silentLimit, TRetryPolicy::TAnsweredFaults::Time);
    for (;;) {
        const TTime start = clock_.Now();
        TEQSLResult result = request();
        if (Stopped()) {
            end_ = TRunEnd::Stopped;
            return std::nullopt;
        }
        TRetry retry;
        switch (result.Outcome) {
        case TEQSLResult::NoAnswer:
        case TEQSLResult::Cut:
        case TEQSLResult::ServerError:
            retry = retries.Failed(start, clock_.Now(), result.Outcome, start + Pace.Pause);
            break;
        case TEQSLResult::Refused: {
            std::optional<TDuration> retryAfter;
            if (result.RetryAfter) {
                retryAfter = std::chrono::duration_cast<TDuration>(*result.RetryAfter);
                KeepAskedWait(clock_.Now() + *retryAfter);
            }
            retry = retries.Refused(start, clock_.Now(), retryAfter, start + Pace.Pause);
            break;
        }
        default:
            return result;
        }
        switch (retry.Action) {
        case TRetry::Again:
            break;
        case TRetry::GiveUp:
            end_ = TRunEnd::Unreachable;
            endMessage_ = ServiceUnreachableMessage(MissingCards());
            return std::nullopt;
        case TRetry::EndRefused:
            end_ = TRunEnd::KeptRefusing;
            endMessage_ = KeptRefusingMessage(MissingCards());
            return std::nullopt;
        case TRetry::EndAskedToWait:
            EndAskedToWait(retry.NotBefore);
            return std::nullopt;
        }
        // The wait ends early only when the run is stopped.
        if (!WaitWithCountdown(clock_, stop_, report_, retry.NotBefore, retry.Refused) &&
            Stopped()) {
            end_ = TRunEnd::Stopped;
            return std::nullopt;
        }
        report_.Messages(status);
    }
}

// Each stage's own message is for an answer that came and said no; a service that is away, cuts
// its answers, fails or refuses is waited for and, when it stays so, said as such.
TRunEnd TDownloadRun::Stages() {
    const std::string loggingIn = Msg(TMsg::LoggingIn);
    report_.Messages(loggingIn);
    const std::optional<TEQSLResult> login =
        StageRequest(loggingIn, std::max(Pace.NetworkWait, Pace.OutageLimit),
                     [&] { return session_.eQSLLogin(User, Password, QTHNickname); });
    if (!login) {
        return end_;
    }
    if (!login->Succeeded()) {
        return FailedStage(*login, TMsg::LoginFailed);
    }
    report_.Messages(Msg(TMsg::LoggedIn));
    const std::string generating = Msg(TMsg::GeneratingInbox);
    report_.Messages(generating);
    const std::optional<std::string> since = book_->StartNight(WholeInbox);
    std::optional<TEQSLResult> exported = StageRequest(generating, Pace.OutageLimit, [&] {
        return session_.eQSLGenerateInbox(since, ExportAccount());
    });
    if (!exported) {
        return end_;
    }
    // The session lapsed between the login and the export page, as it may during a wait eQSL
    // asked for: one new login, and the page once more.
    if (exported->Outcome == TEQSLResult::LoggedOut) {
        report_.Messages(loggingIn);
        const std::optional<TEQSLResult> again = StageRequest(loggingIn, Pace.OutageLimit, [&] {
            return session_.eQSLLogin(User, Password, QTHNickname);
        });
        if (!again) {
            return end_;
        }
        if (!again->Succeeded()) {
            return FailedStage(*again, TMsg::LoginFailed);
        }
        report_.Messages(generating);
        exported = StageRequest(generating, Pace.OutageLimit,
                                [&] { return session_.eQSLGenerateInbox(since, ExportAccount()); });
        if (!exported) {
            return end_;
        }
    }
    const bool nothingNew = exported->Outcome == TEQSLResult::NothingNew;
    if (!exported->Succeeded() && !nothingNew) {
        return FailedStage(*exported, TMsg::InboxNotGenerated);
    }
    const std::string URLInbox = exported->Link;
    report_.Messages(Msg(TMsg::InboxGenerated));
    InboxFile = programFolder_ + "inbox.tmp";
    const std::string starting = Msg(TMsg::StartingDownload);
    report_.Messages(starting);
    if (nothingNew) {
        StoreFileWhole(InboxFile, "<EOH>\r\n"); // an export of nothing
    } else {
        // Only a whole export replaces the inbox: the earlier one stays when this one is not.
        const std::optional<TEQSLResult> exportFile = StageRequest(
            starting, Pace.OutageLimit, [&] { return session_.eQSLDownload(URLInbox); });
        if (!exportFile) {
            return end_;
        }
        if (!exportFile->Succeeded()) {
            return FailedStage(*exportFile, TMsg::InboxNotDownloaded);
        }
        StoreFileWhole(InboxFile, exportFile->Body);
    }
    report_.Messages(Msg(TMsg::InboxDownloaded));
    TakeExport();
    QSLCount = static_cast<int>(toFetch_.size());
    if (Stopped()) {
        return TRunEnd::Stopped;
    }
    if (QSLCount < 1) {
        CloseNight();
        return TRunEnd::Done;
    }
    report_.Messages(CardCountStatus(QSLCount));
    report_.ProgressSetMin(0);
    report_.ProgressSetMax(QSLCount);
    return GetMyQSL();
}

TRunEnd TDownloadRun::GetMyQSL() {
    std::optional<TCardPace> own;
    TCardPace& pace = SharedPace != nullptr ? *SharedPace : own.emplace(Pace);
    TCardLoop loop(report_, session_, clock_, stop_, *book_,
                   {User, Password, QTHNickname, Path, fileFormat_}, counts_);
    loop.OnWaitAsked = [this](TTime until) { KeepAskedWait(until); };
    end_ = loop.Run(toFetch_, pace);
    if (!loop.EndMessage().empty()) {
        endMessage_ = loop.EndMessage();
    }
    CloseNight();
    SayEnd();
    return end_ == TRunEnd::Done && counts_.Failed > 0 ? TRunEnd::CardsFailed : end_;
}

void TDownloadRun::TakeExport() {
    fileFormat_ = session_.eQSLUseJPG() ? "jpg" : "png";
    TNightBook::TToFetch toFetch = book_->TakeExport(InboxFile, fileFormat_, WholeInbox);
    toFetch_ = std::move(toFetch.Cards);
    // A night with nothing to fetch tells its own counts, not those of the run before.
    counts_ = TCardCounts{};
    counts_.AlreadyThere = toFetch.AlreadyThere;
    counts_.Missing = static_cast<long>(toFetch_.size());
}

void TDownloadRun::CloseNight() {
    book_->Close(end_ == TRunEnd::Done);
    setAside_ = book_->SetAside();
    nextAsk_ = book_->NextAsk();
}

TRunTally TDownloadRun::Tally() const {
    // A failed card is counted once, as failed; still to fetch are the cards the run did not get
    // to.
    return {counts_.Stored,
            counts_.AlreadyThere,
            counts_.Failed,
            std::max(0L, counts_.Missing - counts_.Failed),
            setAside_,
            nextAsk_,
            book_ ? book_->Notes() : std::vector<std::string>()};
}

long TDownloadRun::MissingCards() const {
    return book_ ? book_->Missing(fileFormat_) : 0;
}

} // namespace tarvelin
