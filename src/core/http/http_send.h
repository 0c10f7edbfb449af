// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/http/exchange_end.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

struct TEndpoint;
class TStopSignal;

struct THTTPResult {
    TExchangeEnd End = TExchangeEnd::NoConnection;
    int Status = 0;              // the answer's status; 0 when no status line came
    bool LengthDeclared = false; // the body's end was announced, not only a closed connection
    // The body ran to the connection's end, and a TLS stream ended without its closing message:
    // the answer may have been cut, which only its content can tell.
    bool CloseUnconfirmed = false;

    bool Whole() const { return End == TExchangeEnd::Whole; }
    // Whether the service said anything at all: a byte, however little. A server whose
    // certificate was refused was never asked.
    bool Answered() const {
        return End == TExchangeEnd::Whole || End == TExchangeEnd::Cut ||
               End == TExchangeEnd::TimedOut || End == TExchangeEnd::TooLarge;
    }
};

// The HTTP client object: one GET per operation, over a connection of its own that is closed
// after the answer. Carries the session cookies in and out.
class THTTPSend {
  public:
    static constexpr int DefaultTimeout = 90000;

    std::vector<std::string> Headers; // after an exchange: the status line and header lines
    std::string Document;             // after an exchange: the answer body
    std::vector<std::string> Cookies; // "name=value" entries
    int ResultCode = 0;
    std::string MimeType = "text/html";
    int Timeout = DefaultTimeout; // milliseconds, for each wait for incoming data
    std::string Protocol = "1.0";
    bool KeepAlive = true;
    int KeepAliveTimeout = 300;
    std::string UserAgent = "Mozilla/4.0 (compatible; Synapse)";
    std::string ProxyHost;
    bool AddPortNumberToHost = true;
    std::string CAFile; // certificates trusted for https; the system's store when empty
    // Name servers asked instead of the system's ("address:port", comma-separated); for tests.
    std::string NameServers;
    // Bounds on what one exchange may cost, far above what the service sends.
    int ExchangeLimit = 10 * 60 * 1000; // milliseconds for the whole exchange, connect included
    std::uint64_t MaxBody = 64ull * 1024 * 1024;
    std::size_t MaxCookies = 300;
    // When raised, every wait of the exchange ends at once and the exchange fails.
    const TStopSignal* Stop = nullptr;

    void Clear();

    // One exchange, and how it ended. ResultCode: 500 when no connection could be made or the
    // request not sent; 0 when no line came; else the answer's status. Cookies are taken from a
    // header part that came whole; the body only from an answer that came whole.
    THTTPResult Exchange(std::string_view Method, std::string_view URL);

    // The cookie list as text, every entry followed by CR LF, and its loading from that form.
    std::string CookiesText() const;
    void SetCookiesText(std::string_view text);

    // The body split into lines at CR LF, lone CR or lone LF.
    std::vector<std::string> DocumentLines() const;

  private:
    std::string BuildRequest(std::string_view method, const std::string& target,
                             const TEndpoint& endpoint) const;
};

// Applies the answer's Set-Cookie lines to a cookie list, in the order received: cut at ";",
// trimmed, an entry of the same name (ASCII case ignored) replaced in place, else appended.
// False, with the list untouched, when the list would grow past maxCookies entries.
bool ApplySetCookieHeaders(const std::vector<std::string>& headers,
                           std::vector<std::string>& cookies, std::size_t maxCookies = 300);

struct TParsedAddress {
    bool Tls = false;
    std::string Host;
    std::string Port;
    std::string Target;
};

// Splits an address into scheme, host, port and the request target, sent byte for byte.
// Nothing for a scheme other than http and https.
std::optional<TParsedAddress> ParseAddress(std::string_view URL);

} // namespace tarvelin
