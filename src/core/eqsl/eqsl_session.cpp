// SPDX-License-Identifier: GPL-3.0-or-later
#include "eqsl/eqsl_session.h"

#include "base/text_lines.h"
#include "eqsl/image_check.h"
#include "http/http_answer.h"
#include "http/http_send.h"
#include "http/percent_encoding.h"
#include "platform/file_store.h"

#include <algorithm>
#include <charconv>

namespace tarvelin {
namespace {

// Removes every occurrence of piece, ASCII case ignored, from left to right.
std::string RemoveIgnoringCase(std::string_view text, std::string_view piece) {
    std::string result;
    std::size_t i = 0;
    while (i < text.size()) {
        if (StartsWithIgnoreCase(text.substr(i), piece)) {
            i += piece.size();
        } else {
            result += text[i++];
        }
    }
    return result;
}

// The link a matching line carries: the line trimmed, with the two markup pieces around the link
// taken out wherever they stand.
std::string CutLink(std::string_view line, std::string_view opening, std::string_view closing) {
    return RemoveIgnoringCase(RemoveIgnoringCase(Trim(line), opening), closing);
}

bool IsSuccess(int status) {
    return status >= 200 && status <= 299;
}

constexpr std::uint64_t MaxPageSize = 64ull * 1024 * 1024;
constexpr std::uint64_t MaxCardSize = 64ull * 1024 * 1024;
constexpr std::uint64_t MaxExportSize = 1024ull * 1024 * 1024;

// The service's answer when it is asked too often, as a status or as its own error page.
bool IsSlowDown(const THTTPSend& http) {
    return http.ResultCode == 429 || http.ResultCode == 503 ||
           (IsSuccess(http.ResultCode) && (ContainsIgnoreCase(http.Document, "Too many queries") ||
                                           ContainsIgnoreCase(http.Document, "Slow down")));
}

// The wait the service asks for, a day at most.
std::optional<std::chrono::seconds> RetryAfter(const THTTPSend& http) {
    const std::optional<std::chrono::seconds> delay =
        RetryAfterDelay(HeaderValue(http.Headers, "Retry-After"), std::chrono::system_clock::now());
    if (!delay) {
        return std::nullopt;
    }
    return std::min(*delay, std::chrono::seconds(std::chrono::hours(24)));
}

TEQSLResult Outcome(TEQSLResult::TOutcome outcome, int status) {
    TEQSLResult result;
    result.Outcome = outcome;
    result.Status = status;
    return result;
}

// Of several images on one page the most hopeful outcome counts: a stored card, then a request to
// slow down (worth waiting for), a silent service, a server fault, and last no card at all.
int Hope(const TEQSLResult& result) {
    switch (result.Outcome) {
    case TEQSLResult::Done:
        return 5;
    case TEQSLResult::SlowDown:
        return 4;
    case TEQSLResult::NoAnswer:
        return 3;
    case TEQSLResult::Damaged:
        return 2;
    case TEQSLResult::HttpStatus:
        return result.Status >= 500 ? 2 : 1;
    default:
        return 0;
    }
}

} // namespace

struct TEQSLSession::TExchange {
    THTTPSend http;
    bool completed = false;

    // The outcome when the exchange failed or the service asked to slow down.
    std::optional<TEQSLResult> Fault() const {
        if (!completed) {
            return Outcome(TEQSLResult::NoAnswer, http.ResultCode);
        }
        if (IsSlowDown(http)) {
            TEQSLResult result = Outcome(TEQSLResult::SlowDown, http.ResultCode);
            result.RetryAfter = RetryAfter(http);
            return result;
        }
        if (!IsSuccess(http.ResultCode)) {
            return Outcome(TEQSLResult::HttpStatus, http.ResultCode);
        }
        return std::nullopt;
    }
};

// Every request of the session: a client of its own, the session's cookies when logged in.
TEQSLSession::TExchange TEQSLSession::Get(std::string_view URL, bool withCookies,
                                          std::uint64_t maxBody) const {
    TExchange exchange;
    exchange.http.Timeout = Timeout;
    exchange.http.CAFile = CAFile;
    exchange.http.Stop = Stop;
    exchange.http.MaxBody = maxBody;
    if (withCookies) {
        exchange.http.Cookies = MyCookie;
    }
    exchange.completed = exchange.http.HTTPMethod("GET", URL);
    return exchange;
}

TEQSLResult TEQSLSession::eQSLLogin(std::string_view FUser, std::string_view FPassword) {
    const std::string URLLogin = ServiceRoot +
                                 "/qslcard/LoginFinish.cfm?Callsign=" + PercentEncode(FUser) +
                                 "&EnteredPassword=" + PercentEncode(FPassword) + "&Login=Go";
    UseJPG = false;
    const TExchange login = Get(URLLogin, false, MaxPageSize);
    if (!login.completed) {
        return Outcome(TEQSLResult::NoAnswer, login.http.ResultCode);
    }
    if (login.http.ResultCode != 200) {
        return Outcome(TEQSLResult::HttpStatus, login.http.ResultCode);
    }
    // The service names the user in a cookie only when the password was right.
    const std::string userEntry = "LOGINCALLSIGN=" + UpperAscii(FUser);
    bool named = false;
    for (const std::string& entry : login.http.Cookies) {
        named = named || entry == userEntry;
        UseJPG = UseJPG || entry == "USEJPG=1";
    }
    if (!named) {
        return Outcome(TEQSLResult::LoginRefused, login.http.ResultCode);
    }
    MyCookie = login.http.Cookies;
    return Outcome(TEQSLResult::Done, login.http.ResultCode);
}

TEQSLResult TEQSLSession::eQSLGenerateInbox() {
    const TExchange page = Get(ServiceRoot + "/qslcard/DownloadInBox.cfm", true, MaxPageSize);
    if (!page.completed) {
        return Outcome(TEQSLResult::NoAnswer, page.http.ResultCode);
    }
    TEQSLResult result = Outcome(TEQSLResult::Done, page.http.ResultCode);
    result.Link = ExportLinkFromPage(ServiceRoot, page.http.DocumentLines());
    if (result.Link.empty()) {
        result.Outcome = TEQSLResult::NoLink;
    }
    return result;
}

TEQSLResult TEQSLSession::eQSLDownload(std::string_view URL, const std::string& TargetFile) {
    const TExchange file = Get(URL, true, MaxExportSize);
    if (!file.completed) {
        return Outcome(TEQSLResult::NoAnswer, file.http.ResultCode);
    }
    // An error page is no inbox: storing it would report a failure as success.
    if (!IsSuccess(file.http.ResultCode)) {
        return Outcome(TEQSLResult::HttpStatus, file.http.ResultCode);
    }
    StoreFileWhole(TargetFile, file.http.Document);
    return Outcome(TEQSLResult::Done, file.http.ResultCode);
}

// Only a whole image becomes a card: a card file that exists is never fetched again, so an error
// page or a cut image stored there would stay for good.
TEQSLResult TEQSLSession::FetchImage(std::string_view URL, const std::string& TargetFile) const {
    const TExchange image = Get(URL, true, MaxCardSize);
    if (const std::optional<TEQSLResult> fault = image.Fault()) {
        return *fault;
    }
    if (!IsWholeImage(image.http.Document)) {
        // The start of an image that stops short was damaged on the way.
        return Outcome(LooksLikeImage(image.http.Document) ? TEQSLResult::Damaged
                                                           : TEQSLResult::NotAnImage,
                       image.http.ResultCode);
    }
    StoreFileWhole(TargetFile, image.http.Document);
    return Outcome(TEQSLResult::Done, image.http.ResultCode);
}

TEQSLResult TEQSLSession::eQSLGetQSL(std::string_view URL, const std::string& TargetFile) {
    const TExchange page = Get(URL, true, MaxPageSize);
    const std::vector<std::string> links =
        page.completed ? ImageLinksFromPage(page.http.DocumentLines()) : std::vector<std::string>();
    if (links.empty()) {
        // A page without image is no card, unless the exchange failed, the service asked to slow
        // down or it had a fault of its own: those may pass.
        const std::optional<TEQSLResult> fault = page.Fault();
        const bool noSuchCard =
            fault && fault->Outcome == TEQSLResult::HttpStatus && fault->Status < 500;
        return fault && !noSuchCard ? *fault : Outcome(TEQSLResult::NoLink, page.http.ResultCode);
    }
    TEQSLResult best = Outcome(TEQSLResult::NoLink, page.http.ResultCode);
    for (const std::string& P : links) {
        const TEQSLResult image = FetchImage(ServiceRoot + P, TargetFile);
        if (Hope(image) > Hope(best)) {
            best = image;
        }
    }
    return best;
}

std::string TEQSLSession::CardURL(const std::string& User, const TQSLFields& fields) const {
    return ServiceRoot + "/qslcard/DisplayeQSL.cfm?Callsign=" + PercentEncode(fields.Callsign) +
           "&VisitorCallsign=" + PercentEncode(User) + "&QSODate=" + PercentEncode(fields.Year) +
           "-" + PercentEncode(fields.Month) + "-" + PercentEncode(fields.Day) + "%20" +
           PercentEncode(fields.Hour) + ":" + PercentEncode(fields.Min) +
           ":00.0&Band=" + PercentEncode(fields.Band) + "&Mode=" + PercentEncode(fields.Mode);
}

std::string ExportLinkFromPage(const std::string& ServiceRoot,
                               const std::vector<std::string>& Page) {
    std::string result;
    for (const std::string& line : Page) {
        if (line.find(".TXT file") != std::string::npos) {
            result =
                ServiceRoot + "/qslcard/" + CutLink(line, "<LI><A HREF=\"", "\">.TXT file</A>");
        }
    }
    return result;
}

std::vector<std::string> ImageLinksFromPage(const std::vector<std::string>& Page) {
    std::vector<std::string> links;
    for (const std::string& line : Page) {
        if (line.find("<img src=\"") == std::string::npos) {
            continue;
        }
        std::string P = CutLink(line, "\" alt=\"\" />", "<img src=\"");
        // Links are paths on the service's own host; anything else gets a "/" so that no
        // request ever leaves that host.
        if (!P.starts_with('/')) {
            P.insert(0, "/");
        }
        links.push_back(std::move(P));
    }
    return links;
}

} // namespace tarvelin
