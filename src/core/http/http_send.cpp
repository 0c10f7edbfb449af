// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/http/http_send.h"

#include "core/base/text_lines.h"
#include "core/http/connection.h"
#include "core/http/http_answer.h"
#include "core/platform/stop_signal.h"

#include <algorithm>
#include <chrono>
#include <unordered_map>

namespace tarvelin {
namespace {

// Runs one HTTP exchange from an address to its result and keeps a cookie list that outlives it.
// Exchange splits the address with ParseAddress, opens a connection, sends the text from
// BuildRequest and lets ReadAnswer read the reply; EndOf then reduces what happened to a single
// reason for the caller. Set-Cookie lines pass through ApplySetCookieHeaders into Cookies, which
// the next BuildRequest sends back. Exchange clears Headers and Document at its start, so what a
// caller still needs must be taken out before the next one.
std::string_view CookieName(std::string_view entry) {
    return entry.substr(0, entry.find('='));
}

// The entry a Set-Cookie line carries: cut at ";", name and value trimmed.
std::string CookieEntry(std::string_view header) {
    // The caller has already matched the "set-cookie:" prefix, so a colon is there. "Set-Cookie: a
    // = b=c ; Path=/" becomes "a=b=c": only the first "=" separates name from value.
    std::string_view text = header.substr(header.find(':') + 1);
    text = Trim(text.substr(0, text.find(';')));
    const std::size_t equals = text.find('=');
    const std::string_view name = Trim(text.substr(0, equals));
    // A line without "=" is kept as a name with an empty value: "token" becomes "token=".
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : Trim(text.substr(equals + 1));
    return std::string(name) + "=" + std::string(value);
}

} // namespace

// Consumes the text from left to right. "host:8080/a?x=1" names no scheme, so it gives plain HTTP,
// "host", "8080" and "/a?x=1"; "host" alone gives port "80" and target "/".
std::optional<TParsedAddress> ParseAddress(std::string_view URL) {
    TParsedAddress address;
    std::string_view rest = URL;
    if (const std::size_t schemeEnd = rest.find("://"); schemeEnd != std::string_view::npos) {
        const std::string_view scheme = rest.substr(0, schemeEnd);
        if (EqualsIgnoreCase(scheme, "https")) {
            address.Tls = true;
        } else if (!EqualsIgnoreCase(scheme, "http")) {
            return std::nullopt;
        }
        rest.remove_prefix(schemeEnd + 3);
    }
    const std::size_t slash = rest.find('/');
    const std::string_view hostPort = rest.substr(0, slash);
    address.Target = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    const std::size_t colon = hostPort.find(':');
    address.Host = hostPort.substr(0, colon);
    // The default port depends on Tls, so the scheme has to be parsed first.
    address.Port = colon == std::string_view::npos ? (address.Tls ? "443" : "80")
                                                   : std::string(hostPort.substr(colon + 1));
    return address;
}

// Cookies and ResultCode stay as they are, so the session survives.
void THTTPSend::Clear() {
    Headers.clear();
    Document.clear();
    MimeType = "text/html";
}

std::string THTTPSend::BuildRequest(std::string_view method, const std::string& target,
                                    const TEndpoint& endpoint) const {
    const std::string defaultPort = endpoint.Tls ? "443" : "80";
    std::string request = UpperAscii(method) + " " + target + " HTTP/" + Protocol + "\r\n";
    request += "Host: " + endpoint.Host;
    // Port is text and is compared as text; the scheme's usual port is left out of the Host line.
    if (AddPortNumberToHost && endpoint.Port != defaultPort) {
        request += ":" + endpoint.Port;
    }
    request += "\r\n";
    if (KeepAlive) {
        request += "Keep-Alive: " + std::to_string(KeepAliveTimeout) + "\r\n";
        request += "Connection: keep-alive\r\n";
    }
    // Entries go out in list order on one line: "a=1" and "b=2" give "Cookie: a=1; b=2". An empty
    // list writes no line.
    if (!Cookies.empty()) {
        request += "Cookie: ";
        for (std::size_t i = 0; i < Cookies.size(); ++i) {
            request += (i == 0 ? "" : "; ") + Cookies[i];
        }
        request += "\r\n";
    }
    // The second CR LF is the empty line that ends the header part; no body follows.
    request += "User-Agent: " + UserAgent + "\r\n\r\n";
    return request;
}

namespace {

// The order of the tests decides which cause wins. An answer that came whole stays Whole even if
// the stop signal was raised meanwhile, and a stop outranks a limit, silence or a cut.
TExchangeEnd EndOf(const THTTPAnswer& answer, TAnswerOutcome outcome, bool stopped) {
    if (outcome == TAnswerOutcome::Complete) {
        return TExchangeEnd::Whole;
    }
    if (stopped) {
        return TExchangeEnd::Stopped;
    }
    if (answer.OverLimit) {
        return TExchangeEnd::TooLarge;
    }
    if (!answer.AnyByte) {
        return TExchangeEnd::NoAnswer;
    }
    return answer.LastReceive == TReceiveStatus::TimedOut ? TExchangeEnd::TimedOut
                                                          : TExchangeEnd::Cut;
}

} // namespace

THTTPResult THTTPSend::Exchange(std::string_view Method, std::string_view URL) {
    // Holds for the early returns below: a refused address, a failed connection or an unsent
    // request leaves 500 and empty Headers and Document.
    ResultCode = 500;
    Headers.clear();
    Document.clear();
    THTTPResult result;
    const std::optional<TParsedAddress> address = ParseAddress(URL);
    if (!address) {
        return result;
    }
    const TEndpoint endpoint{address->Tls, address->Host, address->Port, NameServers};
    TAnswerLimits limits;
    limits.TimeoutMs = Timeout;
    limits.MaxBody = MaxBody;
    // Fixed before connecting, so that the time spent on opening the connection counts against
    // ExchangeLimit too.
    limits.Deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ExchangeLimit);
    const platform::TWakeHandle wake = Stop ? Stop->WaitHandle() : platform::NoWake;
    const TOpenResult opened = TConnection::Open(endpoint, std::min(Timeout, ExchangeLimit), CAFile,
                                                 wake, limits.Deadline);
    if (!opened.Opened()) {
        result.End = opened.End;
        return result;
    }
    if (!opened.Connection->Send(BuildRequest(Method, address->Target, endpoint), Timeout)) {
        // A failed send looks the same whether the connection broke or the user stopped it; the
        // signal tells them apart.
        result.End = Stop != nullptr && Stop->IsRaised() ? TExchangeEnd::Stopped
                                                         : TExchangeEnd::NoConnection;
        return result;
    }
    THTTPAnswer answer = ReadAnswer(*opened.Connection, limits);
    const TAnswerOutcome outcome = answer.Outcome;
    ResultCode = answer.ResultCode;
    result.Status = answer.ResultCode;
    result.LengthDeclared = answer.LengthDeclared;
    result.CloseUnconfirmed = answer.CloseUnconfirmed;
    result.End = EndOf(answer, outcome, Stop != nullptr && Stop->IsRaised());
    Headers = std::move(answer.Headers);
    // Must follow the move: the lookup reads the member list, which holds this answer's lines only
    // from here on.
    MimeType = HeaderValue(Headers, "Content-Type");
    // Without a whole header part no cookie is applied, so Cookies keeps the state from before the
    // exchange.
    if (outcome == TAnswerOutcome::NoLine || outcome == TAnswerOutcome::HeadersBroken) {
        return result;
    }
    if (!ApplySetCookieHeaders(Headers, Cookies, MaxCookies)) {
        result.End = TExchangeEnd::TooLarge;
        return result;
    }
    Document = std::move(answer.Body);
    return result;
}

bool ApplySetCookieHeaders(const std::vector<std::string>& headers,
                           std::vector<std::string>& cookies, std::size_t maxCookies) {
    // Names are found through an index, so that an answer with many cookies costs no scan of the
    // list for each of them.
    std::unordered_map<std::string, std::size_t> index;
    // Changes are made on a copy, so that returning false halfway leaves the caller's list
    // untouched.
    std::vector<std::string> result = cookies;
    for (std::size_t i = 0; i < result.size(); ++i) {
        const std::string_view name = CookieName(result[i]);
        if (!name.empty()) {
            // emplace keeps the first position when the list already holds a name twice, so a
            // replacement lands on the earlier entry.
            index.emplace(LowerAscii(name), i);
        }
    }
    for (const std::string& header : headers) {
        if (!StartsWithIgnoreCase(header, "set-cookie:")) {
            continue;
        }
        std::string entry = CookieEntry(header);
        const std::string name = LowerAscii(CookieName(entry));
        const auto existing = name.empty() ? index.end() : index.find(name);
        if (existing != index.end()) {
            result[existing->second] = std::move(entry);
            continue;
        }
        // Only growth is limited: with 300 entries and a limit of 300, a known name is still
        // replaced, while a new one fails.
        if (result.size() >= maxCookies) {
            return false;
        }
        if (!name.empty()) {
            // The size before the push is the position the entry is about to take. Nameless
            // entries are not indexed, so they are appended each time.
            index.emplace(name, result.size());
        }
        result.push_back(std::move(entry));
    }
    cookies = std::move(result);
    return true;
}

std::string THTTPSend::CookiesText() const {
    std::string text;
    for (const std::string& entry : Cookies) {
        text += entry + "\r\n";
    }
    return text;
}

// Replaces the whole list; nothing is merged with the cookies held before.
void THTTPSend::SetCookiesText(std::string_view text) {
    Cookies = SplitTextLines(text);
}

std::vector<std::string> THTTPSend::DocumentLines() const {
    return SplitTextLines(Document);
}

} // namespace tarvelin
