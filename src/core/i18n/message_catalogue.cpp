// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/i18n/message_catalogue.h"

#include "core/base/text_lines.h"

#include <algorithm>
#include <array>

namespace tarvelin {
namespace {

// Holds the built-in English texts in a constant table and the texts in use in one changeable
// array, both indexed by TMsg. The array is filled from the table at first use; TranslateCatalogue
// overwrites single texts in it and RestoreCatalogueDefaults all of them, while Msg hands out
// references into it. The composing functions read their text through Msg at each call, then join
// it with the values or pass it to Fill, so a new translation shows from the next call on. Nothing
// synchronises the array: no thread may read a text while another one writes.
#define TARVELIN_ENTRY(role, identifier, text)                                                     \
    TCatalogueEntry {                                                                              \
        TMsg::role, identifier, text                                                               \
    }

// The element count is deduced from this list, and the arrays of texts below take their size from
// it. A new message goes to the position its enumerator has in TMsg, otherwise the build stops at
// the static_assert. A text's placeholders are numbered in the order in which its composing
// function passes the values; a translation may move them about, since Fill goes by the number and
// not by the place.
constexpr std::array Entries = {
    TARVELIN_ENTRY(UserLabel, "Label1Msg", "eQSL User:"),
    TARVELIN_ENTRY(PasswordLabel, "Label2Msg", "eQSL Password:"),
    TARVELIN_ENTRY(PathLabel, "Label3Msg", "Path to store your QSLs:"),
    TARVELIN_ENTRY(SaveDataCaption, "CheckBox1Msg", "Save my data"),
    TARVELIN_ENTRY(ExitCaption, "Button1Msg", "Exit"),
    TARVELIN_ENTRY(DownloadCaption, "Button2Msg", "Download"),
    TARVELIN_ENTRY(ExitHint, "HintButton1", "Exit from this program"),
    TARVELIN_ENTRY(DownloadHint, "HintButton2", "Start your download"),
    TARVELIN_ENTRY(FolderHint, "HintButton3", "Select the path where you whish save QSLs"),
    TARVELIN_ENTRY(EnterUser, "Msg1", "Please, enter your eQSL user."),
    TARVELIN_ENTRY(EnterPassword, "Msg2", "Please, enter your eQSL password."),
    TARVELIN_ENTRY(EnterPath, "Msg3", "Please, enter a path where download your QSL cards."),
    TARVELIN_ENTRY(PathMissing, "Msg4", "The path does not exist. Please, check it"),
    TARVELIN_ENTRY(LoggingIn, "Msg6", "Login to eQSL site..."),
    TARVELIN_ENTRY(LoginFailed, "Msg7", "You entered an incorrect User or Password."),
    TARVELIN_ENTRY(LoggedIn, "Msg8", "Login to eQSL site...[OK]"),
    TARVELIN_ENTRY(GeneratingInbox, "Msg9", "Generating your Inbox file..."),
    TARVELIN_ENTRY(InboxNotGenerated, "Msg10", "I cant generate your Inbox."),
    TARVELIN_ENTRY(InboxGenerated, "Msg11", "Generating your Inbox file...[OK]"),
    TARVELIN_ENTRY(StartingDownload, "Msg12", "Starting download QSLs..."),
    TARVELIN_ENTRY(InboxNotDownloaded, "Msg13", "I cant download your Inbox."),
    TARVELIN_ENTRY(InboxDownloaded, "Msg14", "Starting download QSLs..."),
    TARVELIN_ENTRY(CardCountBefore, "Msg15a", "Starting download "),
    TARVELIN_ENTRY(CardCountAfter, "Msg15b", " QSLs..."),
    TARVELIN_ENTRY(DownloadingCard, "Msg16", "Download QSL from "),
    TARVELIN_ENTRY(CardFailed, "Msg17", "I cant download "),
    TARVELIN_ENTRY(CardExistsBefore, "Msg18a", "QSL from "),
    TARVELIN_ENTRY(CardExistsAfter, "Msg18b", " already exists. No download."),
    TARVELIN_ENTRY(StopCaption, "StopButtonMsg", "Stop"),
    TARVELIN_ENTRY(StopHint, "HintStopButton",
                   "Stop the download; the next Download goes on from here"),
    TARVELIN_ENTRY(RunStopped, "RunStoppedMsg", "Stopped: %1 QSLs stored, %2 still to fetch."),
    TARVELIN_ENTRY(RunStoppedEarly, "RunStoppedEarlyMsg", "Download stopped."),
    TARVELIN_ENTRY(ServiceUnreachable, "ServiceUnreachableMsg",
                   "eQSL cannot be reached. %1 QSLs are still to fetch: check your connection "
                   "and press Download again later."),
    TARVELIN_ENTRY(SlowDown, "SlowDownMsg", "eQSL asked to slow down. Next QSL in %1..."),
    TARVELIN_ENTRY(Retrying, "RetryMsg", "No answer from eQSL. Trying again in %1..."),
    TARVELIN_ENTRY(TimeLeft, "TimeLeftMsg", "%1 left"),
    TARVELIN_ENTRY(AnotherRun, "AnotherRunMsg",
                   "Another download is running from this program folder: wait until it ends."),
    TARVELIN_ENTRY(NoSavedUser, "NoSavedUserMsg",
                   "No saved call sign: open Tarvelin, tick Save my data and close it once."),
    TARVELIN_ENTRY(NoSavedFolder, "NoSavedFolderMsg",
                   "No saved folder: open Tarvelin, choose the folder, tick "
                   "Save my data and close it once."),
    TARVELIN_ENTRY(NoSavedPassword, "NoSavedPasswordMsg",
                   "No saved password in the system keyring: open Tarvelin, "
                   "tick Save my data and close it once."),
    TARVELIN_ENTRY(KeyringUnreachable, "KeyringUnreachableMsg",
                   "The system keyring cannot be reached (%1): unlock it, or start it, and try "
                   "again."),
    TARVELIN_ENTRY(KeptRefusing, "KeptRefusingMsg",
                   "eQSL keeps asking to slow down. %1 QSLs are still to fetch: press Download "
                   "again later."),
    TARVELIN_ENTRY(LockNotCreated, "LockNotCreatedMsg",
                   "Tarvelin cannot write in its program folder (%1): move the program to a "
                   "folder you own."),
    TARVELIN_ENTRY(KeyringLocked, "KeyringLockedMsg",
                   "The system keyring is locked: unlock it (log in to your desktop or open your "
                   "keyring) and try again."),
    TARVELIN_ENTRY(PasswordNotSaved, "PasswordNotSavedMsg",
                   "No saved password in the system keyring: please, enter your eQSL password."),
    TARVELIN_ENTRY(PasswordNotReadable, "PasswordNotReadableMsg",
                   "Saved password not readable (%1): please, enter your eQSL password."),
    TARVELIN_ENTRY(RunSummary, "RunSummaryMsg",
                   "%1 QSLs stored, %2 already there, %3 could not be fetched, %4 still to "
                   "fetch."),
    TARVELIN_ENTRY(AskedToWait, "AskedToWaitMsg",
                   "eQSL asks Tarvelin to wait until %1. %2 QSLs are still to fetch: press "
                   "Download again then."),
    TARVELIN_ENTRY(KeepsFailing, "KeepsFailingMsg",
                   "eQSL keeps failing to deliver QSLs. %1 QSLs are still to fetch: press Download "
                   "again later."),
    TARVELIN_ENTRY(UntrustedCertificate, "UntrustedCertificateMsg",
                   "The eQSL site's certificate is not trusted by this computer, so Tarvelin sent "
                   "it nothing, not even your password. Check the computer's date and time and "
                   "its trusted certificates."),
    TARVELIN_ENTRY(NewCard, "NewCardMsg", "1 new QSL card from %1"),
    TARVELIN_ENTRY(NewCardsTwo, "NewCardsTwoMsg", "2 new QSL cards from %1 and %2"),
    TARVELIN_ENTRY(NewCards, "NewCardsMsg", "%1 new QSL cards from %2, %3 and %4 more"),
    TARVELIN_ENTRY(FailedCard, "FailedCardMsg", "1 QSL card could not be fetched"),
    TARVELIN_ENTRY(FailedCards, "FailedCardsMsg", "%1 QSL cards could not be fetched"),
    TARVELIN_ENTRY(NewAndFailedCards, "NewAndFailedCardsMsg", "%1; %2 could not be fetched"),
    TARVELIN_ENTRY(KeptWaitDropped, "KeptWaitDroppedMsg",
                   "Tarvelin's note of when eQSL may be asked again was unreadable or too far "
                   "ahead, and was removed."),
    TARVELIN_ENTRY(AskAnyway, "AskAnywayMsg",
                   "eQSL asked Tarvelin to wait until %1. Ask eQSL now anyway?"),
    TARVELIN_ENTRY(AskNowButton, "AskNowButtonMsg", "Ask now"),
    TARVELIN_ENTRY(WaitButton, "WaitButtonMsg", "Wait"),
    TARVELIN_ENTRY(AnotherRunOfAccount, "AnotherRunOfAccountMsg",
                   "Another copy of Tarvelin is fetching this call sign's QSLs into this folder: "
                   "wait until it ends."),
    TARVELIN_ENTRY(AccountLockNotCreated, "AccountLockNotCreatedMsg",
                   "Tarvelin cannot write in the QSL folder (%1): choose a folder you own."),
    TARVELIN_ENTRY(SetAsideCards, "SetAsideCardsMsg",
                   "%1 set aside: eQSL could not deliver them on 3 nights; asked again on %2"),
    TARVELIN_ENTRY(AccountHeading, "AccountHeadingMsg", "eQSL account %1, cards in %2"),
    TARVELIN_ENTRY(NoSuchAccount, "NoSuchAccountMsg",
                   "No saved account has the call sign %1: open Tarvelin, tick Save my data for "
                   "it and close it once."),
    TARVELIN_ENTRY(FolderOfAnotherAccount, "FolderOfAnotherAccountMsg",
                   "Not fetched: the folder %1 holds the cards of %2 already. Each account keeps "
                   "its cards in a folder of its own: open Tarvelin and choose another folder."),
    TARVELIN_ENTRY(LockNotKept, "LockNotKeptMsg",
                   "The folder %1 keeps no file locks (%2): Tarvelin fetches into it all the same, "
                   "but cannot keep a second copy of itself from fetching the same QSLs at once."),
    TARVELIN_ENTRY(LockFailed, "LockFailedMsg",
                   "Tarvelin cannot lock its file %1 (%2): try again later, or choose another "
                   "folder."),
    TARVELIN_ENTRY(LoginAnswered, "LoginAnsweredMsg",
                   "eQSL answered the login with HTTP status %1 instead of signing you in: the "
                   "site may be busy or under maintenance. %2 QSLs are still to fetch: press "
                   "Download again later."),
    TARVELIN_ENTRY(CollectionNotUpdated, "CollectionNotUpdatedMsg",
                   "%1 could not be updated (%2). This run's QSLs were fetched all the same; their "
                   "records are added to it at the next Download."),
    TARVELIN_ENTRY(CollectionTaken, "CollectionTakenMsg",
                   "%1 is now %2: each call sign keeps its own QSL records. If your logger imports "
                   "the old file, point it to the new one."),
    TARVELIN_ENTRY(EQSLSays, "EQSLSaysMsg", "eQSL says: %1"),
    TARVELIN_ENTRY(QTHNicknameNeeded, "QTHNicknameNeededMsg",
                   "eQSL keeps several accounts for this call sign with this password: give this "
                   "account's QTH nickname."),
};

#undef TARVELIN_ENTRY

// The table is indexed by the enum, so the two must list the entries in the same order.
constexpr bool TableFollowsEnum() {
    // Two swapped entries are caught here: each entry's enumerator must equal its own position.
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        if (static_cast<std::size_t>(Entries[i].Id) != i) {
            return false;
        }
    }
    // The loop alone would accept a table that ends early, so the size is compared with the last
    // enumerator. That enumerator is named here by hand: whoever adds one after it must name the
    // new one instead.
    return Entries.size() == static_cast<std::size_t>(TMsg::QTHNicknameNeeded) + 1;
}
// Msg indexes the array without a check and relies on this having held at build time.
static_assert(TableFollowsEnum());

// Copies the texts into strings of their own, because a translation has to replace them while the
// table stays constant.
std::array<std::string, Entries.size()> DefaultTexts() {
    std::array<std::string, Entries.size()> texts;
    for (std::size_t i = 0; i < Entries.size(); ++i) {
        texts[i] = Entries[i].DefaultText;
    }
    return texts;
}

// The array is made at the first call, so a text can be asked for even while other static objects
// are being built. Readers and writers all come through here and share the one array.
std::array<std::string, Entries.size()>& CurrentTexts() {
    static std::array<std::string, Entries.size()> texts = DefaultTexts();
    return texts;
}

} // namespace

// "Msg15a" gives "unit_formmain.msg15a". The PO lookup lowers its key once more, but the MO lookup
// compares it as it stands, so the small letters made here matter there.
std::string TCatalogueEntry::TranslationKey() const {
    return "unit_formmain." + LowerAscii(Identifier);
}

std::span<const TCatalogueEntry> CatalogueEntries() {
    return Entries;
}

// The reference stays bound to the same array element, but its content changes when the catalogue
// is translated or restored. An id outside TMsg would read past the array.
const std::string& Msg(TMsg id) {
    return CurrentTexts()[static_cast<std::size_t>(id)];
}

// Asks lookup once for each entry, in table order. An entry without a translation keeps its
// present text, which after an earlier translation need not be the English one; call
// RestoreCatalogueDefaults first for a clean start.
void TranslateCatalogue(const TCatalogueLookup& lookup) {
    auto& texts = CurrentTexts();
    for (const TCatalogueEntry& entry : Entries) {
        // Only a missing value is passed over: an empty string returned by lookup would be stored
        // and shown as an empty text.
        if (std::optional<std::string> text = lookup(entry)) {
            texts[static_cast<std::size_t>(entry.Id)] = std::move(*text);
        }
    }
}

void RestoreCatalogueDefaults() {
    CurrentTexts() = DefaultTexts();
}

// With the built-in texts, 12 gives "Starting download 12 QSLs...". The blanks around the number
// belong to the two texts, so a translation has to bring its own.
std::string CardCountStatus(long qslCount) {
    return Msg(TMsg::CardCountBefore) + std::to_string(qslCount) + Msg(TMsg::CardCountAfter);
}

// For EA1XYZ, 3 and 40 the built-in text gives "Download QSL from EA1XYZ  (3/40)...". The counter
// part is fixed here and is not translated.
std::string CardProgressStatus(std::string_view callsign, long count, long qslCount) {
    std::string text = Msg(TMsg::DownloadingCard);
    text.append(callsign);
    text += "  (" + std::to_string(count) + "/" + std::to_string(qslCount) + ")...";
    return text;
}

std::string CardFailedMessage(std::string_view URL) {
    std::string text = Msg(TMsg::CardFailed);
    text.append(URL);
    return text;
}

// The call sign stands between two separate texts, so a translation cannot change its place as it
// could with a placeholder.
std::string CardExistsStatus(std::string_view callsign) {
    std::string text = Msg(TMsg::CardExistsBefore);
    text.append(callsign);
    text += Msg(TMsg::CardExistsAfter);
    return text;
}

// Walks the text once and never looks again at what it inserted, so a value that itself contains
// "%1" comes out unchanged. A placeholder without a value stays visible: with two values, "%3" is
// copied as it is. There is no escape for the percent sign: "%%1" gives a percent sign followed by
// the first value.
std::string Fill(std::string_view text, std::initializer_list<std::string_view> values) {
    std::string result;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // '1' gives index 0 and '2' gives 1. A character below '1', such as a blank or '0', goes
        // negative and wraps to a huge unsigned number, which the range test then refuses. The 0
        // for the last character is only a filler, as the condition below tests the position
        // again.
        const std::size_t index =
            i + 1 < text.size() ? static_cast<std::size_t>(text[i + 1] - '1') : 0;
        if (text[i] == '%' && i + 1 < text.size() && index < values.size()) {
            result.append(values.begin()[index]);
            // Skips the digit as well. One digit is all that is read, so "%12" gives the first
            // value followed by "2".
            ++i;
        } else {
            result += text[i];
        }
    }
    return result;
}

// A negative time counts as zero. From one hour on the seconds are dropped; from one minute on
// they are rounded to the nearest minute; below that they are shown as they are.
std::string DurationText(std::chrono::seconds time) {
    const long long total = std::max<long long>(0, time.count());
    if (total >= 3600) {
        // Evaluated from left to right: 7500 s are 125 minutes, which leaves 5 beyond the full
        // hours, so the result is "2 h 05 min".
        const long long minutes = total / 60 % 60;
        return std::to_string(total / 3600) + " h " + (minutes < 10 ? "0" : "") +
               std::to_string(minutes) + " min";
    }
    if (total >= 60) {
        // Adding half a minute before the division rounds: 449 s give "7 min", 450 s give "8 min".
        return std::to_string((total + 30) / 60) + " min";
    }
    return std::to_string(total) + " s";
}

// Minutes are not carried over into hours: 3725 s give "62:05". A negative time shows "0:00", so a
// wait that has just run out does not display a minus sign.
std::string CountdownText(std::chrono::seconds time) {
    const long long total = std::max<long long>(0, time.count());
    const long long seconds = total % 60;
    return std::to_string(total / 60) + ":" + (seconds < 10 ? "0" : "") + std::to_string(seconds);
}

// The strings made by std::to_string live until the end of the whole expression, so the views
// passed to Fill stay valid while it runs, and Fill returns a string of its own. The same holds
// for the functions below; keeping such a list of views in a variable first would leave them
// dangling.
std::string RunStoppedStatus(long stored, long missing) {
    return Fill(Msg(TMsg::RunStopped), {std::to_string(stored), std::to_string(missing)});
}

std::string ServiceUnreachableMessage(long missing) {
    return Fill(Msg(TMsg::ServiceUnreachable), {std::to_string(missing)});
}

// Waits are shown to the second through CountdownText, while TimeLeftText uses the coarser
// DurationText.
std::string SlowDownStatus(std::chrono::seconds untilNext) {
    return Fill(Msg(TMsg::SlowDown), {CountdownText(untilNext)});
}

std::string RetryStatus(std::chrono::seconds untilNext) {
    return Fill(Msg(TMsg::Retrying), {CountdownText(untilNext)});
}

std::string TimeLeftText(std::chrono::seconds left) {
    return Fill(Msg(TMsg::TimeLeft), {DurationText(left)});
}

std::string KeptRefusingMessage(long missing) {
    return Fill(Msg(TMsg::KeptRefusing), {std::to_string(missing)});
}

// The time text comes first and the count second, matching %1 and %2 in the table entry; swapping
// them would still compile.
std::string AskedToWaitMessage(std::string_view until, long missing) {
    return Fill(Msg(TMsg::AskedToWait), {until, std::to_string(missing)});
}

std::string KeepsFailingMessage(long missing) {
    return Fill(Msg(TMsg::KeepsFailing), {std::to_string(missing)});
}

std::string LoginAnsweredMessage(int status, long missing) {
    return Fill(Msg(TMsg::LoginAnswered), {std::to_string(status), std::to_string(missing)});
}

// When said is empty the message returns alone and mend is dropped with it. Otherwise the order is
// message, mend, eQSL's words: "M" with "Busy" and no mend gives "M eQSL says: Busy".
std::string WithEQSLsWords(const std::string& message, const std::string& said,
                           std::optional<TMsg> mend) {
    if (said.empty()) {
        return message;
    }
    // The mend text is taken as it stands and not passed through Fill, so it should be one without
    // placeholders. Its leading blank is added only when there is a mend, which avoids a double
    // blank.
    const std::string mendText = mend ? " " + Msg(*mend) : std::string();
    return message + mendText + " " + Fill(Msg(TMsg::EQSLSays), {said});
}

// Four numbers of the same type in a row: the order here must follow %1 to %4 in the RunSummary
// text, as the compiler cannot notice an exchange.
std::string RunSummaryText(long stored, long alreadyThere, long failed, long missing) {
    return Fill(Msg(TMsg::RunSummary), {std::to_string(stored), std::to_string(alreadyThere),
                                        std::to_string(failed), std::to_string(missing)});
}

std::string SetAsideText(long count, const std::string& askedAgain) {
    return Fill(Msg(TMsg::SetAsideCards), {std::to_string(count), askedAgain});
}

// One and two cards have texts of their own, because the general text names two calls and a
// remainder, which makes sense only from three on.
std::string NewCardsText(std::span<const std::string> calls) {
    switch (calls.size()) {
    case 0:
        // NightText takes this empty string as the sign that there are no new cards.
        return {};
    case 1:
        return Fill(Msg(TMsg::NewCard), {calls[0]});
    case 2:
        return Fill(Msg(TMsg::NewCardsTwo), {calls[0], calls[1]});
    default:
        // With three calls the last value is 1: "3 new QSL cards from A, B and 1 more". The
        // subtraction cannot wrap, since sizes 0 and 1 were handled above.
        return Fill(Msg(TMsg::NewCards), {std::to_string(calls.size()), calls[0], calls[1],
                                          std::to_string(calls.size() - 2)});
    }
}

// Joins the two halves of the notice: new cards alone, failures alone, or both in one line. A
// failed count of zero or less leaves only the cards' text, which may be empty.
std::string NightText(std::span<const std::string> calls, long failed) {
    const std::string cards = NewCardsText(calls);
    if (failed <= 0) {
        return cards;
    }
    if (!cards.empty()) {
        // The finished cards' text becomes the first value of another text: one call EA1XYZ and 2
        // failures give "1 new QSL card from EA1XYZ; 2 could not be fetched". This text has no
        // noun after the number, so it needs no separate singular.
        return Fill(Msg(TMsg::NewAndFailedCards), {cards, std::to_string(failed)});
    }
    // Here the noun follows the number, hence the separate text for exactly one failure.
    return failed == 1 ? Msg(TMsg::FailedCard)
                       : Fill(Msg(TMsg::FailedCards), {std::to_string(failed)});
}

} // namespace tarvelin
