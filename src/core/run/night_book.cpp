// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/night_book.h"

#include "core/base/errors.h"
#include "core/base/text_lines.h"
#include "core/i18n/message_catalogue.h"
#include "core/inbox/adif_records.h"
#include "core/platform/file_lock.h"
#include "core/platform/file_store.h"
#include "core/platform/files.h"

#include <fstream>
#include <sstream>
#include <utility>

namespace tarvelin {
namespace {

// A file another program holds open (a logger on Windows) may be copied where it cannot be
// renamed; the original then goes when it can.
bool MoveOrCopy(const std::string& from, const std::string& to) {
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

} // namespace

TNightBook::TNightBook(const TClock& clock, const TBookAccount& account)
    : clock_(clock), account_(account),
      files_(AccountFiles(account.Path, account.User, account.QTHNickname)) {
    // A nickname is the user's typing until eQSL has exported for it: a mistyped one must not
    // take the call sign's files, so those are taken once the night's export came.
    if (const std::optional<TEarlierFiles> earlier = EarlierFiles()) {
        if (account_.QTHNickname.empty()) {
            TakeOver(*earlier);
        } else {
            takeOverAtExport_ = true;
        }
    }
    nights_ = std::make_unique<TInboxNights>(files_.Nights);
    if (!takenNote_.empty()) {
        ForgetTakenNights();
    } else {
        nights_->Read();
    }
    collectionWhole_ = ReadCollection() == TInboxCollection::TRead::Read;
}

TInboxCollection::TRead TNightBook::ReadCollection() {
    const TInboxCollection::TRead read = collection_.Read(files_.Collection);
    collectionHeld_ = read == TInboxCollection::TRead::Held ? collection_.ReadFault() : "";
    // Kept for the user, who may want what it held; the whole inbox makes a new one. One that
    // cannot be set aside is never written over: what it holds may be whole after all.
    if (read == TInboxCollection::TRead::Damaged) {
        const std::string damaged = files_.Damaged(RcvdSinceText(clock_.WallNow()));
        if (!platform::RenameOver(files_.Collection, damaged)) {
            collectionHeld_ = EFCreateError(damaged).what();
        }
    }
    return read;
}

// The nights taken over may have been another call sign's, fetched into the same folder, or the
// call sign's before eQSL told its QTHs apart: what they say was asked for is no measure of this
// account's. Its cards set aside stay so. Written at once, so that a night that ends early leaves
// the next one asking the same; nights that cannot be written so go.
void TNightBook::ForgetTakenNights() {
    nights_->Read();
    nights_->ForgetWholeNights();
    try {
        nights_->Write();
    } catch (const ETarvelinError&) {
        platform::RemoveFile(files_.Nights);
    }
}

// Before each account kept its own, a card folder had one collection and one nights file, which
// a second call sign fetched into the same folder read as its own; before an account had its QTH
// nickname, its files were named by its call sign alone. They belong to the account the
// collection names, when it has none of its own yet; any other starts its own, with the whole
// inbox.
std::optional<TNightBook::TEarlierFiles> TNightBook::EarlierFiles() const {
    if (platform::IsFile(files_.Collection)) {
        return std::nullopt;
    }
    const std::string folder = account_.Path + platform::PathSeparator;
    const TAccountFiles withoutNickname = AccountFiles(account_.Path, account_.User);
    std::vector<TEarlierFiles> candidates;
    if (!account_.QTHNickname.empty()) {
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
        if (owner && AccountFiles(account_.Path, *owner).Collection == withoutNickname.Collection) {
            return candidate;
        }
    }
    return std::nullopt;
}

bool TNightBook::TakeOver(const TEarlierFiles& earlier) {
    // A copy that fetches this account under its call sign alone holds the call sign's lock, and
    // its files with it.
    std::optional<platform::TFileLock> callLock;
    if (!account_.QTHNickname.empty()) {
        callLock.emplace(AccountFiles(account_.Path, account_.User).Lock);
        if (callLock->State() == platform::TFileLock::TState::Busy) {
            return false;
        }
    }
    // The nights follow the collection only once it is the account's: nights without their
    // collection would ask eQSL for too little.
    if (!MoveOrCopy(earlier.Collection, files_.Collection)) {
        return false;
    }
    if (platform::IsFile(earlier.Nights) && !platform::IsFile(files_.Nights)) {
        MoveOrCopy(earlier.Nights, files_.Nights);
    }
    // The file a logger imports has a new name.
    takenNote_ = Fill(Msg(TMsg::CollectionTaken), {earlier.Collection, files_.Collection});
    return true;
}

std::optional<std::string> TNightBook::StartNight(bool wholeInbox) {
    nightStart_ = clock_.WallNow();
    since_ = collectionWhole_ ? nights_->Since(nightStart_, wholeInbox) : std::nullopt;
    return since_;
}

TNightBook::TToFetch TNightBook::TakeExport(const std::string& inboxFile,
                                            const std::string& fileFormat, bool wholeInbox) {
    if (std::exchange(takeOverAtExport_, false)) {
        if (const std::optional<TEarlierFiles> earlier = EarlierFiles();
            earlier && TakeOver(*earlier)) {
            ReadCollection();
            ForgetTakenNights();
        }
    }
    inboxFile_ = inboxFile;
    std::set<std::string> unnamed;
    collection_.Merge(inboxFile, &unnamed);
    StoreCollection(inboxFile);
    storedCards_.clear();
    givenUpCards_.clear();
    TToFetch toFetch;
    TQSLFields fields;
    for (const std::string& record : collection_.Records()) {
        try {
            ReadQSLFields(FirstLine(record), fields);
        } catch (const ETarvelinError&) {
            // A record of tonight's export that names no card: the card loop stops there, as it
            // always did. One of an earlier night that eQSL has since put right costs nothing.
            if (unnamed.contains(record)) {
                toFetch.Cards.push_back({record, fields, std::string()});
            }
            continue;
        }
        if (platform::IsFile(CardFileName(account_.Path, fields, fileFormat))) {
            ++toFetch.AlreadyThere;
            continue;
        }
        std::string name = CardKey(fields);
        if (!nights_->SetAside(name, nightStart_, wholeInbox)) {
            toFetch.Cards.push_back({record, fields, std::move(name)});
        }
    }
    return toFetch;
}

// A collection that cannot be written (a logger holding it open, a full disk) costs no card: the
// night goes on from the export in hand, and the night is not taken as whole, so that the next
// asks eQSL again for what the file is missing.
void TNightBook::StoreCollection(const std::string& inboxFile) {
    try {
        // A collection that could not be read is written only once it is read, so that none of
        // the records it keeps is lost; then it gets tonight's export too.
        if (!collectionHeld_.empty()) {
            TInboxCollection kept;
            const TInboxCollection::TRead read = kept.Read(files_.Collection);
            if (read != TInboxCollection::TRead::Read && read != TInboxCollection::TRead::Missing) {
                collectionFault_ =
                    read == TInboxCollection::TRead::Held ? kept.ReadFault() : collectionHeld_;
                return;
            }
            kept.Merge(inboxFile);
            collection_ = std::move(kept);
            collectionHeld_.clear();
        }
        StoreFileWhole(files_.Collection, collection_.Text(account_.User, nightStart_));
        collectionFault_.clear();
    } catch (const ETarvelinError& error) {
        collectionFault_ = error.what();
    }
}

void TNightBook::Close(bool wentThrough) {
    const TWallTime now = clock_.WallNow();
    if (!collectionFault_.empty()) {
        StoreCollection(inboxFile_); // whatever held it may have let go meanwhile
    }
    for (const std::string& card : storedCards_) {
        nights_->Stored(card);
    }
    bool allSetAside = true;
    for (const std::string& card : givenUpCards_) {
        allSetAside = nights_->GivenUp(card, now) && allSetAside;
    }
    if (wentThrough && allSetAside && collectionFault_.empty()) {
        nights_->WholeNight(nightStart_, !since_);
    }
    nights_->Write();
    setAside_ = nights_->SetAsideCount(now);
    nextAsk_ = nights_->NextAsk(now);
}

std::vector<std::string> TNightBook::Notes() const {
    std::vector<std::string> notes;
    if (!takenNote_.empty()) {
        notes.push_back(takenNote_);
    }
    if (!collectionFault_.empty()) {
        notes.push_back(
            Fill(Msg(TMsg::CollectionNotUpdated), {files_.Collection, collectionFault_}));
    }
    return notes;
}

long TNightBook::Missing(const std::string& fileFormat) const {
    long missing = 0;
    TQSLFields fields;
    for (const std::string& record : collection_.Records()) {
        try {
            ReadQSLFields(FirstLine(record), fields);
        } catch (const ETarvelinError&) {
            continue;
        }
        const bool found =
            platform::IsFile(
                CardFileName(account_.Path, fields, fileFormat.empty() ? "jpg" : fileFormat)) ||
            (fileFormat.empty() && platform::IsFile(CardFileName(account_.Path, fields, "png")));
        missing += found ? 0 : 1;
    }
    return missing;
}

} // namespace tarvelin
