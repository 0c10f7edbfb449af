// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/eqsl/eqsl_session.h"
#include "core/i18n/message_catalogue.h"
#include "core/run/run_clock.h"

#include <optional>
#include <string>
#include <vector>

namespace tarvelin {

// How a run ended.
enum class TRunEnd {
    Done,              // every card is in the folder, or the inbox is empty
    CardsFailed,       // the run went through, but some cards could not be fetched
    InputsNotAccepted, // a check of the three texts failed
    Busy,              // another run from the same program folder, or of the same account into
                       // the same card folder, is on
    NoInbox,           // no inbox to go through: the login, the export or its download failed;
                       // or a new login during the cards was turned away
    Unreachable,       // the service stayed away
    KeptRefusing,      // the service asked to slow down for an hour without a card coming through
    KeepsFailing,      // card after card failed while the service answered
    AskedToWait,       // the service asked not to be asked again before a time beyond the run's
                       // patience, now or in an earlier run
    Stopped,           // stopped from outside
    NoLock,            // a run lock cannot be made: the program folder or the card folder is not
                       // writable, or the system refused the lock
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

// The counts of a night's cards as the run goes, one value.
struct TCardCounts {
    long Stored = 0;       // fetched and stored by this run
    long AlreadyThere = 0; // in the folder before the run
    long Failed = 0;       // reported as not fetched
    long Missing = 0;      // not in the folder when the card loop started, less those stored
};

// A message the run ends with, and eQSL's own reason, with what the user can do when the reason
// asks for what only he knows.
inline std::string EQSLsReason(const std::string& message, const std::string& said) {
    return WithEQSLsWords(message, said,
                          AsksForQTHNickname(said) ? std::optional(TMsg::QTHNicknameNeeded)
                                                   : std::nullopt);
}

} // namespace tarvelin
