// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/download_run.h"

#include "core/base/errors.h"
#include "core/base/text_lines.h"
#include "core/inbox/adif_records.h"
#include "core/inbox/text_line_reader.h"
#include "core/platform/file_lock.h"
#include "core/platform/file_store.h"
#include "core/platform/files.h"

#include <algorithm>
#include <fstream>
#include <set>
#include <sstream>
#include <utility>

namespace tarvelin {
namespace {

// A temporary file untouched for this long belongs to no live writer: storing a card takes
// moments once its exchange, itself bounded to minutes, is over.
constexpr std::chrono::seconds LeftoverAge = std::chrono::hours(1);

// A stage's message with eQSL's own reason, and what the user can do when the reason asks for
// what only he knows.
std::string EQSLsReason(const std::string& message, const std::string& said) {
    return WithEQSLsWords(message, said,
                          AsksForQTHNickname(said) ? std::optional(TMsg::QTHNicknameNeeded)
                                                   : std::nullopt);
}

} // namespace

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
    lockNotes_.clear();
    takenNote_.clear();
    collectionFault_.clear();
    endSaid_ = false;
    // Two runs of one program would write the same inbox file.
    const std::string lockFile = programFolder_ + "tarvelin.lock";
    const platform::TFileLock lock(lockFile);
    if (const std::optional<TRunEnd> refused =
            LockRefused(lock, lockFile, programFolder_, TMsg::LockNotCreated, TMsg::AnotherRun)) {
        return *refused;
    }
    // Two copies of the program fetching one account into one folder would fetch the same cards,
    // and their paces would add up at eQSL.
    const TAccountFiles account = AccountFiles(inputs.Path, inputs.User, inputs.QTHNickname);
    const platform::TFileLock accountLock(account.Lock);
    if (const std::optional<TRunEnd> refused =
            LockRefused(accountLock, account.Lock, inputs.Path, TMsg::AccountLockNotCreated,
                        TMsg::AnotherRunOfAccount)) {
        return *refused;
    }
    User = inputs.User;
    Password = inputs.Password;
    Path = inputs.Path;
    QTHNickname = std::string(Trim(inputs.QTHNickname));
    // What a killed run left half-written goes, but only what no live writer can still own: the
    // window writes its settings beside the inbox file, and other copies of the program write in
    // the card folder.
    RemoveLeftoverTemporaries(programFolder_, LeftoverAge);
    RemoveLeftoverTemporaries(Path, LeftoverAge);
    session_.Stop = &stop_;
    fileFormat_.clear();
    OpenCollection(account);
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

// Only a lock that someone holds keeps the run out; a folder whose system keeps no locks is
// fetched into unguarded, and said so, rather than never again.
std::optional<TRunEnd> TDownloadRun::LockRefused(const platform::TFileLock& lock,
                                                 const std::string& file, const std::string& folder,
                                                 TMsg notCreated, TMsg busy) {
    using TState = platform::TFileLock::TState;
    switch (lock.State()) {
    case TState::Held:
        return std::nullopt;
    case TState::NoLocks:
        lockNotes_.push_back(Fill(Msg(TMsg::LockNotKept), {folder, lock.Reason()}));
        return std::nullopt;
    case TState::Busy:
        report_.ShowMessage(Msg(busy));
        return TRunEnd::Busy;
    case TState::NotOpenable:
        report_.ShowMessage(Fill(Msg(notCreated), {folder}));
        return TRunEnd::NoLock;
    case TState::Failed:
        break;
    }
    report_.ShowMessage(Fill(Msg(TMsg::LockFailed), {file, lock.Reason()}));
    return TRunEnd::NoLock;
}

// A wait the run would have kept is kept before the login; a longer one ends the run before any
// request.
bool TDownloadRun::AskedWaitOver() {
    const TWallTime now = std::chrono::system_clock::now();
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
        if (WaitWithCountdown(clock_.Now() + std::chrono::ceil<TDuration>(until - now), true)) {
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
        askedWait_->Keep(
            std::chrono::system_clock::now() +
            std::chrono::duration_cast<std::chrono::system_clock::duration>(until - clock_.Now()));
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

void TDownloadRun::EndAskedToWait(TTime until, long missing) {
    const TWallTime now = std::chrono::system_clock::now();
    const TWallTime wallUntil =
        now + std::chrono::duration_cast<std::chrono::system_clock::duration>(until - clock_.Now());
    end_ = TRunEnd::AskedToWait;
    endMessage_ = AskedToWaitMessage(ClockText(wallUntil, now), missing);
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
    for (const std::string& note : Notes()) {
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
            EndAskedToWait(retry.NotBefore, MissingCards());
            return std::nullopt;
        }
        // The wait ends early only when the run is stopped.
        if (!WaitWithCountdown(retry.NotBefore, retry.Refused) && Stopped()) {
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
    // Only what came in since the last whole night, with a day of overlap, unless the whole
    // inbox is due: the first night, a month on, when asked, or without a collection to add to.
    nightStart_ = WallClock();
    since_ = collectionWhole_ ? nights_->Since(nightStart_, WholeInbox) : std::nullopt;
    std::optional<TEQSLResult> exported = StageRequest(generating, Pace.OutageLimit, [&] {
        return session_.eQSLGenerateInbox(since_, ExportAccount());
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
        exported = StageRequest(generating, Pace.OutageLimit, [&] {
            return session_.eQSLGenerateInbox(since_, ExportAccount());
        });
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

// The card loop goes over the collection's cards that are not in the folder, so that a card
// left out on an earlier night is asked again without a whole export.
TRunEnd TDownloadRun::GetMyQSL() {
    int Count = 1;
    end_ = TRunEnd::Done;
    stored_ = 0;
    failed_ = 0;
    handled_.clear();
    missing_ = static_cast<long>(toFetch_.size());
    std::optional<TCardPace> own;
    TCardPace& pace = SharedPace != nullptr ? *SharedPace : own.emplace(Pace);
    pace.NextRun();
    ShowTimeLeft(pace);
    quietFailure_.clear();
    for (const TMissingCard& card : toFetch_) {
        if (!HandleRecord(card, Count++, fileFormat_, pace)) {
            break;
        }
    }
    // The last card got no byte, and no card after it can tell more.
    if (end_ == TRunEnd::Done) {
        ReportQuietFailure();
    }
    report_.TimeLeft(std::nullopt);
    CloseNight();
    SayEnd();
    return end_ == TRunEnd::Done && failed_ > 0 ? TRunEnd::CardsFailed : end_;
}

void TDownloadRun::OpenCollection(const TAccountFiles& account) {
    account_ = account;
    takeOverAtExport_ = false;
    // A nickname is the user's typing until eQSL has exported for it: a mistyped one must not
    // take the call sign's files, so those are taken once the night's export came.
    if (const std::optional<TEarlierFiles> earlier = EarlierFiles()) {
        if (QTHNickname.empty()) {
            TakeOver(*earlier);
        } else {
            takeOverAtExport_ = true;
        }
    }
    collectionFault_.clear();
    nights_ = std::make_unique<TInboxNights>(account.Nights);
    if (!takenNote_.empty()) {
        ForgetTakenNights();
    } else {
        nights_->Read();
    }
    collectionWhole_ = ReadCollection() == TInboxCollection::TRead::Read;
}

TInboxCollection::TRead TDownloadRun::ReadCollection() {
    const TInboxCollection::TRead read = collection_.Read(account_.Collection);
    collectionHeld_ = read == TInboxCollection::TRead::Held ? collection_.ReadFault() : "";
    // Kept for the user, who may want what it held; the whole inbox makes a new one. One that
    // cannot be set aside is never written over: what it holds may be whole after all.
    if (read == TInboxCollection::TRead::Damaged) {
        const std::string damaged = account_.Damaged(RcvdSinceText(WallClock()));
        if (!platform::RenameOver(account_.Collection, damaged)) {
            collectionHeld_ = EFCreateError(damaged).what();
        }
    }
    return read;
}

// The nights taken over may have been another call sign's, fetched into the same folder, or the
// call sign's before eQSL told its QTHs apart: what they say was asked for is no measure of this
// account's. Its cards set aside stay so. Written at once, so that a night that ends early leaves
// the next one asking the same; nights that cannot be written so go.
void TDownloadRun::ForgetTakenNights() {
    nights_->Read();
    nights_->ForgetWholeNights();
    try {
        nights_->Write();
    } catch (const ETarvelinError&) {
        platform::RemoveFile(account_.Nights);
    }
}

// Before each account kept its own, a card folder had one collection and one nights file, which
// a second call sign fetched into the same folder read as its own; before an account had its QTH
// nickname, its files were named by its call sign alone. They belong to the account the
// collection names, when it has none of its own yet; any other starts its own, with the whole
// inbox.
std::optional<TDownloadRun::TEarlierFiles> TDownloadRun::EarlierFiles() const {
    if (platform::IsFile(account_.Collection)) {
        return std::nullopt;
    }
    const std::string folder = Path + platform::PathSeparator;
    const TAccountFiles withoutNickname = AccountFiles(Path, User);
    std::vector<TEarlierFiles> candidates;
    if (!QTHNickname.empty()) {
        candidates.push_back({withoutNickname.Collection, withoutNickname.Nights});
    }
    candidates.push_back(
        {folder + TInboxCollection::SharedFileName, folder + TInboxNights::SharedFileName});
    for (const TEarlierFiles& candidate : candidates) {
        if (!platform::IsFile(candidate.Collection)) {
            continue;
        }
        // Named as the account's own files are named, so that a call sign typed otherwise (in
        // lower case, with a blank) finds what it takes over.
        const std::optional<std::string> owner = TInboxCollection::Account(candidate.Collection);
        if (owner && AccountFiles(Path, *owner).Collection == withoutNickname.Collection) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool TDownloadRun::TakeOver(const TEarlierFiles& earlier) {
    // A copy that fetches this account under its call sign alone holds the call sign's lock, and
    // its files with it.
    std::optional<platform::TFileLock> callLock;
    if (!QTHNickname.empty()) {
        callLock.emplace(AccountFiles(Path, User).Lock);
        if (callLock->State() == platform::TFileLock::TState::Busy) {
            return false;
        }
    }
    // The nights follow the collection only once it is the account's: nights without their
    // collection would ask eQSL for too little.
    if (!MoveOrCopy(earlier.Collection, account_.Collection)) {
        return false;
    }
    if (platform::IsFile(earlier.Nights) && !platform::IsFile(account_.Nights)) {
        MoveOrCopy(earlier.Nights, account_.Nights);
    }
    // The file a logger imports has a new name.
    takenNote_ = Fill(Msg(TMsg::CollectionTaken), {earlier.Collection, account_.Collection});
    return true;
}

// A file another program holds open (a logger on Windows) may be copied where it cannot be
// renamed; the original then goes when it can.
bool TDownloadRun::MoveOrCopy(const std::string& from, const std::string& to) {
    if (platform::RenameOver(from, to)) {
        return true;
    }
    std::ifstream file(platform::Utf8Path(from), std::ios::binary);
    std::ostringstream bytes;
    if (!file.is_open() || !(bytes << file.rdbuf()) || file.bad()) {
        return false;
    }
    try {
        StoreFileWhole(to, bytes.str());
    } catch (const ETarvelinError&) {
        return false;
    }
    platform::RemoveFile(from);
    return true;
}

void TDownloadRun::TakeExport() {
    if (std::exchange(takeOverAtExport_, false)) {
        if (const std::optional<TEarlierFiles> earlier = EarlierFiles();
            earlier && TakeOver(*earlier)) {
            ReadCollection();
            ForgetTakenNights();
        }
    }
    std::set<std::string> unnamed;
    collection_.Merge(InboxFile, &unnamed);
    StoreCollection();
    fileFormat_ = session_.eQSLUseJPG() ? "jpg" : "png";
    toFetch_.clear();
    cardOfURL_.clear();
    storedCards_.clear();
    givenUpCards_.clear();
    // A night with nothing to fetch tells its own counts, not those of the run before.
    stored_ = 0;
    failed_ = 0;
    missing_ = 0;
    alreadyThere_ = 0;
    TQSLFields fields;
    for (const std::string& record : collection_.Records()) {
        try {
            ReadQSLFields(FirstLine(record), fields);
        } catch (const ETarvelinError&) {
            // A record of tonight's export that names no card: the card loop stops there, as it
            // always did. One of an earlier night that eQSL has since put right costs nothing.
            if (unnamed.contains(record)) {
                toFetch_.push_back({record, fields, std::string()});
            }
            continue;
        }
        if (platform::IsFile(CardFileName(Path, fields, fileFormat_))) {
            ++alreadyThere_;
            continue;
        }
        std::string name = CardKey(fields);
        if (!nights_->SetAside(name, nightStart_, WholeInbox)) {
            toFetch_.push_back({record, fields, std::move(name)});
        }
    }
}

// A collection that cannot be written (a logger holding it open, a full disk) costs no card: the
// night goes on from the export in hand, and the night is not taken as whole, so that the next
// asks eQSL again for what the file is missing.
void TDownloadRun::StoreCollection() {
    try {
        // A collection that could not be read is written only once it is read, so that none of
        // the records it keeps is lost; then it gets tonight's export too.
        if (!collectionHeld_.empty()) {
            TInboxCollection kept;
            const TInboxCollection::TRead read = kept.Read(account_.Collection);
            if (read != TInboxCollection::TRead::Read && read != TInboxCollection::TRead::Missing) {
                collectionFault_ =
                    read == TInboxCollection::TRead::Held ? kept.ReadFault() : collectionHeld_;
                return;
            }
            kept.Merge(InboxFile);
            collection_ = std::move(kept);
            collectionHeld_.clear();
        }
        StoreFileWhole(account_.Collection, collection_.Text(User, nightStart_));
        collectionFault_.clear();
    } catch (const ETarvelinError& error) {
        collectionFault_ = error.what();
    }
}

void TDownloadRun::CloseNight() {
    const TWallTime now = WallClock();
    if (!collectionFault_.empty()) {
        StoreCollection(); // whatever held it may have let go meanwhile
    }
    for (const std::string& card : storedCards_) {
        nights_->Stored(card);
    }
    bool allSetAside = true;
    for (const std::string& card : givenUpCards_) {
        allSetAside = nights_->GivenUp(card, now) && allSetAside;
    }
    if (end_ == TRunEnd::Done && allSetAside && collectionFault_.empty()) {
        nights_->WholeNight(nightStart_, !since_);
    }
    nights_->Write();
    setAside_ = nights_->SetAsideCount(now);
    nextAsk_ = nights_->NextAsk(now);
}

std::vector<std::string> TDownloadRun::Notes() const {
    std::vector<std::string> notes;
    if (!takenNote_.empty()) {
        notes.push_back(takenNote_);
    }
    if (!collectionFault_.empty()) {
        notes.push_back(
            Fill(Msg(TMsg::CollectionNotUpdated), {account_.Collection, collectionFault_}));
    }
    return notes;
}

// False when the run ends here.
bool TDownloadRun::HandleRecord(const TMissingCard& card, int Count, const std::string& FileFormat,
                                TCardPace& pace) {
    if (card.Name.empty()) {
        TQSLFields named = card.Fields;
        ReadQSLFields(FirstLine(card.Record), named); // throws: the record names no card
    }
    const TQSLFields& fields = card.Fields;
    const std::string FileName = CardFileName(Path, fields, FileFormat);
    const std::string status = CardProgressStatus(fields.Callsign, Count, QSLCount);
    // Records that share a card name are one card: it is asked for, counted and reported once,
    // so that the last line's counts add up to the cards and a failed one costs its tries once.
    if (!handled_.insert(FileName).second) {
        report_.Messages(status, TStatusKind::CardThere);
        report_.ProgressStepBy(1);
        return true;
    }
    // Another copy of the program, or the user, may have put it there meanwhile.
    const bool there = platform::IsFile(FileName);
    report_.Messages(status, there ? TStatusKind::CardThere : TStatusKind::Stage);
    report_.ProgressStepBy(1);
    if (there) {
        ++alreadyThere_;
        --missing_;
        report_.Messages(CardExistsStatus(fields.Callsign), TStatusKind::CardThere);
        return true;
    }
    const std::string URL = session_.CardURL(User, fields);
    cardOfURL_[URL] = card.Name;
    return FetchCard(URL, FileName, fields.Callsign, status, pace);
}

// One card, asked for again while the service asks us to slow down or a fault may pass. eQSL's
// session lapses after a while without requests, a long wait for eQSL among them, and its card
// pages then come without their image: the card is asked for once more after a new login, which
// is a request like any other and meets the same refusals and faults.
bool TDownloadRun::FetchCard(const std::string& URL, const std::string& FileName,
                             const std::string& call, const std::string& status, TCardPace& pace) {
    bool logIn = false; // the next request is a new login, then the card's page again
    for (;;) {
        if (!clock_.WaitUntil(pace.NextStart(), stop_)) {
            break;
        }
        TEQSLResult card;
        if (logIn) {
            pace.ExtraRequest(clock_.Now());
            report_.Messages(Msg(TMsg::LoggingIn));
            card = session_.eQSLLogin(User, Password, QTHNickname);
        } else {
            pace.Started(clock_.Now());
            card = session_.eQSLGetQSL(URL, [&] { return PaceExtraRequest(pace); });
        }
        if (stop_.IsRaised()) {
            break; // an exchange cut by a stop tells nothing about the service
        }
        if (logIn) {
            if (card.Succeeded()) {
                logIn = false;
                pace.LoggedInAgain();
                report_.Messages(status);
                continue;
            }
            // The service answered and turned the call sign and password away, or answered
            // with neither a session nor a refusal.
            if (card.Outcome == TEQSLResult::LoginFailed) {
                return EndRun(TRunEnd::NoInbox, status,
                              EQSLsReason(Msg(TMsg::LoginFailed), card.Said));
            }
            if (card.Outcome == TEQSLResult::HttpStatus) {
                return EndRun(TRunEnd::NoInbox, status,
                              LoginAnsweredMessage(card.Status, MissingCards()));
            }
        }
        if (card.Succeeded()) {
            StoreFileWhole(FileName, card.Body);
            report_.CardStored(FileName, call);
        }
        std::optional<TDuration> retryAfter;
        if (card.RetryAfter) {
            retryAfter = std::chrono::duration_cast<TDuration>(*card.RetryAfter);
            KeepAskedWait(clock_.Now() + *retryAfter);
        }
        const TPaceDecision next = pace.Answered(clock_.Now(), card.Outcome, retryAfter);
        if (next.Action != TPaceDecision::EndRun && next.Action != TPaceDecision::EndUntrusted) {
            ReportQuietFailure(); // the service answers: the card before failed alone
        }
        switch (next.Action) {
        case TPaceDecision::NextCard:
            ++stored_;
            --missing_;
            storedCards_.insert(cardOfURL_[URL]);
            ShowTimeLeft(pace);
            return true;
        case TPaceDecision::LogInAgain:
            logIn = true;
            continue;
        case TPaceDecision::GiveUp:
            ReportFailedCard(URL);
            return true;
        case TPaceDecision::GiveUpQuiet:
            quietFailure_ = URL;
            return true;
        case TPaceDecision::EndRun:
            return EndRun(TRunEnd::Unreachable, status, ServiceUnreachableMessage(MissingCards()));
        case TPaceDecision::EndRefused:
            return EndRun(TRunEnd::KeptRefusing, status, KeptRefusingMessage(MissingCards()));
        case TPaceDecision::EndFailing:
            ReportFailedCard(URL);
            return EndRun(TRunEnd::KeepsFailing, status, KeepsFailingMessage(MissingCards()));
        case TPaceDecision::EndUntrusted:
            return EndRun(TRunEnd::Untrusted, status, Msg(TMsg::UntrustedCertificate));
        case TPaceDecision::EndAskedToWait:
            report_.Messages(status);
            EndAskedToWait(next.NotBefore, MissingCards());
            return false;
        case TPaceDecision::SameCard:
            if (!WaitWithCountdown(next.NotBefore, next.Refused)) {
                break;
            }
            report_.Messages(status);
            continue;
        }
        break;
    }
    end_ = TRunEnd::Stopped;
    report_.Messages(RunStoppedStatus(stored_, MissingCards()));
    return false;
}

// False: the card loop ends here.
bool TDownloadRun::EndRun(TRunEnd end, const std::string& status, const std::string& message) {
    end_ = end;
    report_.Messages(status);
    endMessage_ = message;
    return false;
}

// The images of a card after its first are requests like any other: paced, and stopped by Stop.
bool TDownloadRun::PaceExtraRequest(TCardPace& pace) {
    if (!clock_.WaitUntil(pace.NextStart(), stop_)) {
        return false;
    }
    pace.ExtraRequest(clock_.Now());
    return true;
}

void TDownloadRun::ReportFailedCard(const std::string& URL) {
    ++failed_;
    if (const auto card = cardOfURL_.find(URL); card != cardOfURL_.end()) {
        givenUpCards_.insert(card->second);
    }
    report_.CardFailed(CardFailedMessage(URL));
}

void TDownloadRun::ReportQuietFailure() {
    if (!quietFailure_.empty()) {
        ReportFailedCard(std::exchange(quietFailure_, std::string()));
    }
}

TRunTally TDownloadRun::Tally() const {
    // A failed card is counted once, as failed; still to fetch are the cards the run did not get
    // to.
    return {stored_,   alreadyThere_, failed_, std::max(0L, missing_ - failed_),
            setAside_, nextAsk_,      Notes()};
}

// Counts down in the status line, a second at a time; false when stopped.
bool TDownloadRun::WaitWithCountdown(TTime until, bool refused) {
    TStatusKind kind = TStatusKind::WaitBegins;
    for (TTime now = clock_.Now(); now < until; now = clock_.Now()) {
        const auto left = std::chrono::ceil<std::chrono::seconds>(until - now);
        report_.Messages(refused ? SlowDownStatus(left) : RetryStatus(left), kind);
        kind = TStatusKind::WaitCounts;
        // Next when the shown count changes.
        if (!clock_.WaitUntil(until - (left - std::chrono::seconds(1)), stop_)) {
            return false;
        }
    }
    return !stop_.IsRaised();
}

// Without a pause and before the first card there is no pace to go by: no estimate then.
void TDownloadRun::ShowTimeLeft(const TCardPace& pace) {
    const auto left = std::chrono::ceil<std::chrono::seconds>(pace.TimeFor(missing_));
    report_.TimeLeft(left.count() > 0 || missing_ == 0 ? std::optional(left) : std::nullopt);
}

long TDownloadRun::MissingCards() const {
    return MissingCards(collection_);
}

long TDownloadRun::MissingCards(const TInboxCollection& collection) const {
    long missing = 0;
    TQSLFields fields;
    for (const std::string& record : collection.Records()) {
        try {
            ReadQSLFields(FirstLine(record), fields);
        } catch (const ETarvelinError&) {
            continue;
        }
        const bool found =
            platform::IsFile(
                CardFileName(Path, fields, fileFormat_.empty() ? "jpg" : fileFormat_)) ||
            (fileFormat_.empty() && platform::IsFile(CardFileName(Path, fields, "png")));
        missing += found ? 0 : 1;
    }
    return missing;
}

} // namespace tarvelin
