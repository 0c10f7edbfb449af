// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvelin {

// Every text the program's own code shows, by its role. Texts with "%1", "%2" are filled in by
// Fill.
enum class TMsg {
    UserLabel,
    PasswordLabel,
    PathLabel,
    SaveDataCaption,
    ExitCaption,
    DownloadCaption,
    ExitHint,
    DownloadHint,
    FolderHint,
    EnterUser,
    EnterPassword,
    EnterPath,
    PathMissing,
    LoggingIn,
    LoginFailed,
    LoggedIn,
    GeneratingInbox,
    InboxNotGenerated,
    InboxGenerated,
    StartingDownload,
    InboxNotDownloaded,
    InboxDownloaded,
    CardCountBefore,
    CardCountAfter,
    DownloadingCard,
    CardFailed,
    CardExistsBefore,
    CardExistsAfter,
    // Long runs: Stop, pacing, retries, time left.
    StopCaption,
    StopHint,
    RunStopped,
    RunStoppedEarly,
    ServiceUnreachable,
    SlowDown,
    Retrying,
    TimeLeft,
    // Runs without a window, and runs that would meet.
    AnotherRun,
    NoSavedUser,
    NoSavedFolder,
    NoSavedPassword,
    KeyringUnreachable,
    // Nights against a service that misbehaves; what the window and the run without one tell.
    KeptRefusing,
    LockNotCreated,
    KeyringLocked,
    PasswordNotSaved,
    PasswordNotReadable,
    RunSummary,
    // A service that asks for long waits or fails card after card.
    AskedToWait,
    KeepsFailing,
    // A service whose certificate this computer does not trust.
    UntrustedCertificate,
    // The desktop's notice after a run without a window.
    NewCard,
    NewCardsTwo,
    NewCards,
    FailedCard,
    FailedCards,
    NewAndFailedCards,
    KeptWaitDropped,
    AskAnyway,
    AskNowButton,
    WaitButton,
    AnotherRunOfAccount,
    AccountLockNotCreated,
    SetAsideCards,
    AccountHeading,
    NoSuchAccount,
    FolderOfAnotherAccount,
    // A card folder whose file system keeps no locks, or refuses one for another reason.
    LockNotKept,
    LockFailed,
    // A login that eQSL answered with neither a session nor a refusal.
    LoginAnswered,
    CollectionNotUpdated,
    CollectionTaken,
    // A page of eQSL's that gives its own reason.
    EQSLSays,
    // eQSL asks which of a call sign's accounts with one password is meant.
    QTHNicknameNeeded,
};

struct TCatalogueEntry {
    TMsg Id;
    // What translation files know the entry by ("Msg16"): data that users' files rely on, so it
    // never changes with the role name. There is no Msg5.
    std::string_view Identifier;
    std::string_view DefaultText;

    // How a translation file names the entry: "unit_formmain." + identifier in small letters.
    std::string TranslationKey() const;
};

std::span<const TCatalogueEntry> CatalogueEntries();

// The entry's current text; read it at the moment of use, never cache it.
const std::string& Msg(TMsg id);

// The start-up translation, the only writer: every entry for which lookup has a text takes it.
using TCatalogueLookup = std::function<std::optional<std::string>(const TCatalogueEntry&)>;
void TranslateCatalogue(const TCatalogueLookup& lookup);

// Back to the built-in English texts; lets tests start from a known state.
void RestoreCatalogueDefaults();

// Composed messages: the pieces are joined as they stand, without blanks of our own.
std::string CardCountStatus(long qslCount);
std::string CardProgressStatus(std::string_view callsign, long count, long qslCount);
std::string CardFailedMessage(std::string_view URL);
std::string CardExistsStatus(std::string_view callsign);

// text with "%1", "%2", ... replaced by the values in order.
std::string Fill(std::string_view text, std::initializer_list<std::string_view> values);

// A span of time as a reader takes it in at a glance: "2 h 05 min", "7 min", "40 s".
std::string DurationText(std::chrono::seconds time);
// A countdown: "1:05".
std::string CountdownText(std::chrono::seconds time);

std::string RunStoppedStatus(long stored, long missing);
std::string ServiceUnreachableMessage(long missing);
std::string SlowDownStatus(std::chrono::seconds untilNext);
std::string RetryStatus(std::chrono::seconds untilNext);
std::string TimeLeftText(std::chrono::seconds left);
std::string KeptRefusingMessage(long missing);
std::string AskedToWaitMessage(std::string_view until, long missing);
std::string KeepsFailingMessage(long missing);
// A login that eQSL answered with a status that is neither a session nor a refusal.
std::string LoginAnsweredMessage(int status, long missing);
// A stage's message, then the words eQSL gave for it, when it gave any, with the mend they call
// for before them.
std::string WithEQSLsWords(const std::string& message, const std::string& said,
                           std::optional<TMsg> mend = std::nullopt);
std::string RunSummaryText(long stored, long alreadyThere, long failed, long missing);
// The cards set aside after the nights eQSL could not deliver them, and when they are asked
// again.
std::string SetAsideText(long count, const std::string& askedAgain);
// The new cards of a run by the calls of the first two, then the count of the rest: "12 new QSL
// cards from EA1XYZ, DL2ABC and 10 more". calls holds the run's new cards in the order stored.
std::string NewCardsText(std::span<const std::string> calls);
// What a night brought, for the desktop's notice: the new cards and those that could not be
// fetched, in one line; empty when neither.
std::string NightText(std::span<const std::string> calls, long failed);

} // namespace tarvelin
