// SPDX-License-Identifier: GPL-3.0-or-later
#include "eqsl/eqsl_session.h"

#include "platform/file_store.h"
#include "http/http_answer.h"
#include "http/http_send.h"
#include "eqsl/image_check.h"
#include "inbox/inbox_reader.h"
#include "http/percent_encoding.h"
#include "inbox/text_line_reader.h"
#include "base/text_lines.h"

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

constexpr std::uint64_t MaxExportSize = 1024ull * 1024 * 1024;

// The service's answer when it is asked too often, as a status or as its own error page.
bool IsRefusal(const THTTPSend& http) {
    return http.ResultCode == 429 || http.ResultCode == 503 ||
           (IsSuccess(http.ResultCode) && (ContainsIgnoreCase(http.Document, "Too many queries") ||
                                           ContainsIgnoreCase(http.Document, "Slow down")));
}

// Retry-After in seconds; the date form is left to the run's own waits.
std::optional<TDuration> RetryAfter(const THTTPSend& http) {
    const std::string_view text = HeaderValue(http.Headers, "Retry-After");
    long seconds = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || seconds < 0) {
        return std::nullopt;
    }
    return std::chrono::seconds(std::min(seconds, 24L * 3600));
}

// An exchange that did not complete, or a server error, is maybe a passing fault.
std::optional<TCardAnswer> FaultOf(bool completed, const THTTPSend& http) {
    if (!completed) {
        return TCardAnswer::NoAnswer;
    }
    if (IsRefusal(http)) {
        return TCardAnswer::Refused;
    }
    if (http.ResultCode >= 500) {
        return TCardAnswer::ServerError;
    }
    return std::nullopt;
}

// Of several images on one page the most hopeful outcome counts: a stored card, then a refusal
// (worth waiting for), a silent service, a server error, and last no card at all.
int Hope(TCardAnswer answer) {
    switch (answer) {
    case TCardAnswer::Stored:
        return 4;
    case TCardAnswer::Refused:
        return 3;
    case TCardAnswer::NoAnswer:
        return 2;
    case TCardAnswer::ServerError:
        return 1;
    case TCardAnswer::NoCard:
        break;
    }
    return 0;
}

} // namespace

THTTPSend TEQSLSession::NewClient() const {
    THTTPSend http;
    http.Timeout = Timeout;
    http.CAFile = CAFile;
    http.Stop = Stop;
    return http;
}

THTTPSend TEQSLSession::SessionClient() const {
    THTTPSend http = NewClient();
    http.Clear();
    http.SetCookiesText(MyCookie);
    return http;
}

std::string TEQSLSession::eQSLLogin(std::string_view FUser, std::string_view FPassword) {
    const std::string URLLogin = ServiceRoot +
                                 "/qslcard/LoginFinish.cfm?Callsign=" + PercentEncode(FUser) +
                                 "&EnteredPassword=" + PercentEncode(FPassword) + "&Login=Go";
    UseJPG = false;
    bool LoginOk = false;
    THTTPSend HTTP = NewClient();
    if (!HTTP.HTTPMethod("GET", URLLogin) || HTTP.ResultCode != 200 || HTTP.Cookies.empty()) {
        return std::to_string(HTTP.ResultCode);
    }
    const std::string userEntry = "LOGINCALLSIGN=" + UpperAscii(FUser);
    for (const std::string& entry : HTTP.Cookies) {
        LoginOk = LoginOk || entry == userEntry;
        UseJPG = UseJPG || entry == "USEJPG=1";
    }
    if (!LoginOk) {
        return std::to_string(HTTP.ResultCode);
    }
    MyCookie = HTTP.CookiesText();
    return "";
}

std::string TEQSLSession::eQSLGenerateInbox() {
    THTTPSend HTTP = SessionClient();
    if (!HTTP.HTTPMethod("GET", ServiceRoot + "/qslcard/DownloadInBox.cfm")) {
        return "";
    }
    return ExportLinkFromPage(ServiceRoot, HTTP.DocumentLines());
}

std::string TEQSLSession::eQSLDownload(std::string_view URL, const std::string& TargetFile) {
    THTTPSend HTTP = SessionClient();
    HTTP.MaxBody = MaxExportSize;
    if (!HTTP.HTTPMethod("GET", URL)) {
        return "NoOK";
    }
    // An error page is no inbox: storing it would report a failure as success.
    if (!IsSuccess(HTTP.ResultCode)) {
        return std::to_string(HTTP.ResultCode);
    }
    StoreFileWhole(TargetFile, HTTP.Document);
    return "";
}

// Only a whole image becomes a card: a card file that exists is never fetched again, so an error
// page or a cut image stored there would stay for good.
TCardResult TEQSLSession::FetchImage(std::string_view URL, const std::string& TargetFile) {
    THTTPSend HTTP = SessionClient();
    const bool completed = HTTP.HTTPMethod("GET", URL);
    if (const std::optional<TCardAnswer> fault = FaultOf(completed, HTTP)) {
        return {*fault, RetryAfter(HTTP)};
    }
    if (!IsSuccess(HTTP.ResultCode)) {
        return {TCardAnswer::NoCard, std::nullopt};
    }
    if (!IsWholeImage(HTTP.Document)) {
        // The start of an image that stops short was damaged on the way; anything else is no card.
        return {LooksLikeImage(HTTP.Document) ? TCardAnswer::ServerError : TCardAnswer::NoCard,
                std::nullopt};
    }
    StoreFileWhole(TargetFile, HTTP.Document);
    return {TCardAnswer::Stored, std::nullopt};
}

TCardResult TEQSLSession::eQSLFetchQSL(std::string_view URL, const std::string& TargetFile) {
    THTTPSend page = SessionClient();
    const bool completed = page.HTTPMethod("GET", URL);
    const std::vector<std::string> links =
        completed ? ImageLinksFromPage(page.DocumentLines()) : std::vector<std::string>();
    if (links.empty()) {
        if (const std::optional<TCardAnswer> fault = FaultOf(completed, page)) {
            return {*fault, RetryAfter(page)};
        }
    }
    TCardResult best;
    for (const std::string& P : links) {
        const TCardResult image = FetchImage(ServiceRoot + P, TargetFile);
        if (Hope(image.Answer) > Hope(best.Answer)) {
            best = image;
        }
    }
    return best;
}

bool TEQSLSession::eQSLGetQSL(std::string_view URL, const std::string& TargetFile) {
    return eQSLFetchQSL(URL, TargetFile).Answer == TCardAnswer::Stored;
}

int eQSLCountInbox(const std::string& InboxFile) {
    TTextLineReader reader(InboxFile);
    int count = 0;
    std::string_view line;
    while (reader.ReadLine(line)) {
        if (IsRecordLine(line)) {
            ++count;
        }
    }
    return count;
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
