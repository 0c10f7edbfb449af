// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/http/http_send.h"
#include "core/inbox/inbox_reader.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

class TStopSignal;

// How one operation with the service ended, judged once, here: the run and the pace decide from
// the outcome alone.
struct TEQSLResult {
    enum TOutcome {
        Done,        // signed in; the export link found; a whole export; a whole card image
        NoAnswer,    // not a byte came: no connection, or silence
        Cut,         // part of an answer came, then it broke off, went silent, came damaged or
                     // outgrew its limits
        HttpStatus,  // an answer with a status other than success; Status holds it
        LoginFailed, // the login's answer does not name the user
        NoLink,      // the export page holds no export link
        LoggedOut,   // the export page says the session is gone: a new login may bring it
        NothingNew,  // asked for what came in since a time, the export page says nothing did
        NoInbox,     // the export came, but its ADIF is not whole
        Refused,     // the service asked to be asked less often (its slow-down page, 429 or 503)
        NoCard,      // the service answered, but has no image for this card
        NoImage,     // the card page came whole and shows no image: what a lapsed session's
                     // page looks like, so a new login may bring the card
        ServerError, // a 5xx other than 503
        Untrusted,   // the service's certificate chain or host name was not accepted: nothing was
                     // sent, and no wait changes that
    };
    TOutcome Outcome = Done;
    int Status = 0;   // the answer's HTTP status, when one came
    std::string Link; // eQSLGenerateInbox: the export file's address
    std::string Body; // eQSLDownload: the export; eQSLGetQSL: the card image
    // Refused: the wait the service asked for, when it named one.
    std::optional<std::chrono::seconds> RetryAfter;
    // LoginFailed, NoLink, LoggedOut: the service's own words on its page, when it gave any.
    std::string Said;

    bool Succeeded() const { return Outcome == Done; }
};

// The session with the eQSL service: where it is, the cookies of the last successful login and
// the card format that login announced. One per program; tests make their own. Every address of
// the service is made here.
struct TEQSLSession {
    std::string ServiceRoot;
    std::vector<std::string> MyCookie; // "name=value"; only a successful login changes it
    bool UseJPG = false;
    int Timeout = 90000; // per wait for incoming data, milliseconds
    std::string CAFile;  // empty: the system's CA store
    // Raised: every exchange in progress ends at once, and fails.
    const TStopSignal* Stop = nullptr;

    // A QTH nickname, when not empty, goes with the login too: eQSL documents it for the export
    // page only, and a login that needs it to choose among a call sign's accounts then has it.
    TEQSLResult eQSLLogin(std::string_view FUser, std::string_view FPassword,
                          std::string_view qthNickname = {});
    bool eQSLUseJPG() const { return UseJPG; }

    // The export file's full address in Link. rcvdSince (YYYYMMDDHHMM) asks only for the records
    // eQSL took in on or after that time; a page that says there are none is NothingNew. With an
    // account, the page is asked for that account as eQSL documents it for a program that is not
    // logged in (its call sign, password and QTH nickname, no session): only so does eQSL choose
    // among accounts that share a call sign and a password, whatever account the login chose.
    struct TExportAccount {
        std::string_view User;
        std::string_view Password;
        std::string_view QTHNickname;
    };
    TEQSLResult eQSLGenerateInbox(const std::optional<std::string>& rcvdSince = std::nullopt,
                                  const std::optional<TExportAccount>& account = std::nullopt);

    // The inbox export at URL in Body, when it came whole with success and its ADIF is whole;
    // nothing is stored here.
    TEQSLResult eQSLDownload(std::string_view URL) const;

    // Fetches a card's display page and its image, in Body; the image counts only when it is
    // whole. A page that refuses (the slow-down text, 429 or 503) is no card page, whatever it
    // shows. Image lines are asked for in order, MaxImageLines at most, and the last whole image
    // is the card; before each one after the first, beforeNextImage is called, and false from it
    // ends the fetch.
    static constexpr std::size_t MaxImageLines = 4;
    TEQSLResult eQSLGetQSL(std::string_view URL,
                           const std::function<bool()>& beforeNextImage = {}) const;

    // The address of a record's card display page.
    std::string CardURL(const std::string& user, const TQSLFields& fields) const;

  private:
    struct TExchange;
    // Whether a body's content tells that it came whole (an export by its last record, an image
    // by its structure), or only its announced length or a clean close can.
    enum class TBody { Page, ShowsItsEnd };
    TExchange Get(std::string_view URL, bool withCookies, std::uint64_t maxBody, TBody body) const;
};

// Whether an answer, read whole, is the service's own page for programs that ask too often.
bool IsSlowDownPage(const THTTPSend& http);

// The export file's address on an export page: from the last line with the ".TXT file" marker.
std::string ExportLinkFromPage(const std::string& serviceRoot,
                               const std::vector<std::string>& page);

// Whether an export page says that the span asked for holds no record.
bool SaysNothingCame(const std::vector<std::string>& page);
// The service's own reason on a page, as a reader sees it (markup, scripts, styles and comments
// out, a few entities read): from the first "Error:" (any case, a word of its own) to its line's
// end; empty when there is none.
std::string ErrorOnPage(const std::vector<std::string>& page);
// Whether eQSL's words ask for the QTH nickname of one of several accounts that share a call sign
// and a password.
bool AsksForQTHNickname(std::string_view said);
// The line of an export page that says the session is gone, as a reader sees it; empty when none
// does.
std::string NotLoggedInOnPage(const std::vector<std::string>& page);
// The image paths on a card display page, one per line with the image tag, each beginning "/".
std::vector<std::string> ImageLinksFromPage(const std::vector<std::string>& page);

} // namespace tarvelin
