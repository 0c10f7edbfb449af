// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/inbox/inbox_reader.h"
#include "core/run/card_name.h"
#include "core/run/inbox_collection.h"
#include "core/run/inbox_nights.h"
#include "core/run/run_clock.h"

#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvelin {

// A card of the collection that is not in the folder.
struct TMissingCard {
    std::string Record;
    TQSLFields Fields;
    std::string Name; // its card name, as the nights know it; empty for a record that names none
};

// Whose book it is: the account and the folder its cards go to, as the run was given them.
struct TBookAccount {
    std::string Path;
    std::string User;
    std::string QTHNickname{};
};

// What one night of an account keeps in its card folder for the next: the collection of every
// record eQSL exported for it, and the nights that remember what was asked and which cards eQSL
// could not deliver. The files of an earlier version become the account's. A collection that
// cannot be read or written costs no card: the night goes on from the export in hand.
class TNightBook {
  public:
    // Reads the collection and the nights; a damaged collection is set aside for the user. A book
    // serves one night.
    TNightBook(const TClock& clock, const TBookAccount& account);
    TNightBook(const TNightBook&) = delete;
    TNightBook& operator=(const TNightBook&) = delete;
    // Tonight's export asks only for what came in since the last whole night, with a day of
    // overlap, unless the whole inbox is due: the first night, a month on, when asked, or without
    // a collection to add to. Nothing: the whole inbox.
    std::optional<std::string> StartNight(bool wholeInbox);
    // Takes the night's export into the collection and lists the cards to fetch: those of the
    // collection that are not in the folder and not set aside.
    struct TToFetch {
        std::vector<TMissingCard> Cards;
        long AlreadyThere = 0;
    };
    TToFetch TakeExport(const std::string& inboxFile, const std::string& fileFormat,
                        bool wholeInbox);
    // What became of a card of the list tonight.
    void Stored(const std::string& card) { storedCards_.insert(card); }
    void GivenUp(const std::string& card) { givenUpCards_.insert(card); }
    // What the night leaves for the next: the cards stored and given up, and whether it was
    // whole (it went through, and left no card it could not set aside).
    void Close(bool wentThrough);

    // The cards of the collection not in the folder. Before a login tells the card format
    // (empty), a card counts as there in either.
    long Missing(const std::string& fileFormat) const;
    // What the user is told of the collection: taken over from an earlier version's, or not
    // updated and why.
    std::vector<std::string> Notes() const;
    // After Close: the cards set aside, and when the first of them is asked again.
    long SetAside() const { return setAside_; }
    std::optional<TWallTime> NextAsk() const { return nextAsk_; }

  private:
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
    void StoreCollection(const std::string& inboxFile);

    const TClock& clock_;
    TBookAccount account_;
    TAccountFiles files_;
    TInboxCollection collection_;
    std::unique_ptr<TInboxNights> nights_;
    std::string inboxFile_;         // tonight's export, once taken
    std::string collectionFault_;   // why the collection could not be written; empty when it was
    std::string collectionHeld_;    // why it could not be read at the start; empty once it was
    std::string takenNote_;         // the folder's collection taken over
    bool takeOverAtExport_ = false; // the earlier files wait for eQSL to take the nickname
    bool collectionWhole_ = false;  // read whole from its file: an export since a time adds to it
    TWallTime nightStart_{};
    std::optional<std::string> since_;   // tonight's export asked only for what came since
    std::set<std::string> storedCards_;  // by card name, tonight
    std::set<std::string> givenUpCards_; // by card name, tonight
    long setAside_ = 0;
    std::optional<TWallTime> nextAsk_;
};

} // namespace tarvelin
