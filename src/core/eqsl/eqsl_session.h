// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "http/http_send.h"
#include "inbox/inbox_reader.h"

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

class TStopSignal;

// How one operation with the service ended.
struct TEQSLResult {
    enum TOutcome {
        Done,
        NoAnswer,    // no connection, silence, a cut connection, or an answer past its limits
        HttpStatus,  // an answer with a status other than success; Status holds it
        LoginFailed, // the login's answer does not name the user
        NoLink,      // the page holds no export link
    };
    TOutcome Outcome = Done;
    int Status = 0;   // the answer's HTTP status, when one came
    std::string Link; // eQSLGenerateInbox: the export file's address

    bool Succeeded() const { return Outcome == Done; }
};

// One exchange with the service, and what its caller judges it by.
struct TServiceAnswer {
    THTTPResult Exchange;
    // A page (text, not an image) that holds the service's slow-down text.
    bool SlowDownPage = false;
    std::optional<std::chrono::seconds> RetryAfter;

    // The service asked to be asked less often.
    bool Refusal() const;
};

// A downloaded file: how the exchange ended, and the body when it came whole.
struct TDownload {
    TServiceAnswer Answer;
    std::string Body;
};

// What fetching a card gave: its display page and the last image asked for.
struct TCardFetch {
    TServiceAnswer Page;
    bool ImageLinked = false; // the page, whole, holds at least one image line
    // The last image answer that gave no whole image, and whether its body began like one.
    TServiceAnswer Image;
    bool ImageBegun = false;
    std::optional<std::string> Card; // the last whole image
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

    TEQSLResult eQSLLogin(std::string_view FUser, std::string_view FPassword);
    bool eQSLUseJPG() const { return UseJPG; }

    // The export file's full address in Link.
    TEQSLResult eQSLGenerateInbox();

    // The body of URL; nothing is stored here.
    TDownload eQSLDownload(std::string_view URL) const;

    // Fetches a card's display page and its image; the image counts only when it is whole. A
    // page that refuses (the slow-down text, 429 or 503) is no card page, whatever it shows.
    // Image lines are asked for in order, MaxImageLines at most; before each one after the first,
    // beforeNextImage is called, and false from it ends the fetch.
    static constexpr std::size_t MaxImageLines = 4;
    TCardFetch eQSLGetQSL(std::string_view URL,
                          const std::function<bool()>& beforeNextImage = {}) const;

    // The address of a record's card display page.
    std::string CardURL(const std::string& User, const TQSLFields& fields) const;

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
std::string ExportLinkFromPage(const std::string& ServiceRoot,
                               const std::vector<std::string>& Page);

// The image paths on a card display page, one per line with the image tag, each beginning "/".
std::vector<std::string> ImageLinksFromPage(const std::vector<std::string>& Page);

} // namespace tarvelin
