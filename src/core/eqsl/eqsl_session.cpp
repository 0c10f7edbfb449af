// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/eqsl/eqsl_session.h"

#include "core/base/text_lines.h"
#include "core/eqsl/image_check.h"
#include "core/http/http_answer.h"
#include "core/http/http_send.h"
#include "core/http/percent_encoding.h"
#include "core/inbox/export_check.h"

#include <algorithm>
#include <cctype>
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

// Whether an answer is a page to read rather than an image: its type says so, or, without a type,
// it does not begin like an image.
bool IsPage(const THTTPSend& http) {
    const std::string_view type = HeaderValue(http.Headers, "Content-Type");
    if (type.empty()) {
        return !LooksLikeImage(http.Document);
    }
    return StartsWithIgnoreCase(type, "text/") || ContainsIgnoreCase(type, "html");
}

// The wait the service asks for: a promise the run keeps. Beyond a year it only needs to stay
// far beyond any run's patience, and within what clocks can add.
std::optional<std::chrono::seconds> RetryAfter(const THTTPSend& http) {
    const std::optional<std::chrono::seconds> delay =
        RetryAfterDelay(HeaderValue(http.Headers, "Retry-After"), std::chrono::system_clock::now());
    if (!delay) {
        return std::nullopt;
    }
    return std::min(*delay, std::chrono::seconds(std::chrono::days(366)));
}

TEQSLResult Outcome(TEQSLResult::TOutcome outcome, int status) {
    TEQSLResult result;
    result.Outcome = outcome;
    result.Status = status;
    return result;
}

} // namespace

// Image bytes are never searched: a card may well say "Slow down" in its comment.
bool IsSlowDownPage(const THTTPSend& http) {
    return IsSuccess(http.ResultCode) && IsPage(http) &&
           (ContainsIgnoreCase(http.Document, "Too many queries") ||
            ContainsIgnoreCase(http.Document, "Slow down"));
}

struct TEQSLSession::TExchange {
    THTTPSend Http;
    THTTPResult Result;

    bool Completed() const { return Result.Whole(); }
    bool Refusal() const {
        return Completed() &&
               (Result.Status == 429 || Result.Status == 503 || IsSlowDownPage(Http));
    }

    // What the exchange says on its own: otherwise is what a whole answer that is neither a
    // refusal nor a server fault means for the operation.
    TEQSLResult Judged(TEQSLResult::TOutcome otherwise) const {
        if (Result.End == TExchangeEnd::Untrusted) {
            return Outcome(TEQSLResult::Untrusted, Http.ResultCode);
        }
        if (!Completed()) {
            return Outcome(Result.Answered() ? TEQSLResult::Cut : TEQSLResult::NoAnswer,
                           Http.ResultCode);
        }
        if (Refusal()) {
            TEQSLResult refused = Outcome(TEQSLResult::Refused, Result.Status);
            refused.RetryAfter = RetryAfter(Http);
            return refused;
        }
        return Outcome(Result.Status >= 500 ? TEQSLResult::ServerError : otherwise, Result.Status);
    }
};

// Every request of the session: a client of its own, the session's cookies when logged in.
TEQSLSession::TExchange TEQSLSession::Get(std::string_view URL, bool withCookies,
                                          std::uint64_t maxBody, TBody body) const {
    TExchange exchange;
    exchange.Http.Timeout = Timeout;
    exchange.Http.CAFile = CAFile;
    exchange.Http.Stop = Stop;
    exchange.Http.MaxBody = maxBody;
    if (withCookies) {
        exchange.Http.Cookies = MyCookie;
    }
    exchange.Result = exchange.Http.Exchange("GET", URL);
    // Nothing in a page shows where it ends: one that a TLS stream may have cut is no page.
    if (body == TBody::Page && exchange.Result.Whole() && exchange.Result.CloseUnconfirmed) {
        exchange.Result.End = TExchangeEnd::Cut;
    }
    return exchange;
}

TEQSLResult TEQSLSession::eQSLLogin(std::string_view FUser, std::string_view FPassword,
                                    std::string_view qthNickname) {
    std::string URLLogin = ServiceRoot +
                           "/qslcard/LoginFinish.cfm?Callsign=" + PercentEncode(FUser) +
                           "&EnteredPassword=" + PercentEncode(FPassword) + "&Login=Go";
    if (!qthNickname.empty()) {
        URLLogin += "&QTHNickname=" + PercentEncode(qthNickname);
    }
    UseJPG = false;
    const TExchange login = Get(URLLogin, false, MaxPageSize, TBody::Page);
    // Only a page that came whole, and is neither a refusal nor an error, can say whether the
    // call sign and password were right.
    if (!login.Completed() || login.Refusal() || login.Http.ResultCode != 200) {
        return login.Judged(TEQSLResult::HttpStatus);
    }
    // The service names the user in a cookie only when the password was right.
    const std::string userEntry = "LOGINCALLSIGN=" + UpperAscii(FUser);
    bool named = false;
    for (const std::string& entry : login.Http.Cookies) {
        named = named || entry == userEntry;
        UseJPG = UseJPG || entry == "USEJPG=1";
    }
    if (!named) {
        TEQSLResult failed = Outcome(TEQSLResult::LoginFailed, login.Http.ResultCode);
        failed.Said = ErrorOnPage(login.Http.DocumentLines());
        return failed;
    }
    MyCookie = login.Http.Cookies;
    return Outcome(TEQSLResult::Done, login.Http.ResultCode);
}

TEQSLResult TEQSLSession::eQSLGenerateInbox(const std::optional<std::string>& rcvdSince,
                                            const std::optional<TExportAccount>& account) {
    std::string query;
    const auto add = [&](std::string_view key, std::string_view value) {
        query += (query.empty() ? "?" : "&") + std::string(key) + "=" + PercentEncode(value);
    };
    if (account) {
        add("UserName", account->User);
        add("Password", account->Password);
        add("QTHNickname", account->QTHNickname);
    }
    if (rcvdSince) {
        add("RcvdSince", *rcvdSince);
    }
    const TExchange page =
        Get(ServiceRoot + "/qslcard/DownloadInBox.cfm" + query, !account, MaxPageSize, TBody::Page);
    if (!page.Completed() || page.Refusal() || !IsSuccess(page.Result.Status)) {
        return page.Judged(TEQSLResult::HttpStatus);
    }
    TEQSLResult result = Outcome(TEQSLResult::Done, page.Http.ResultCode);
    result.Link = ExportLinkFromPage(ServiceRoot, page.Http.DocumentLines());
    if (result.Link.empty()) {
        const std::vector<std::string> lines = page.Http.DocumentLines();
        // A page for a visitor says nothing of the inbox, whatever else it holds.
        if (std::string gone = NotLoggedInOnPage(lines); !gone.empty()) {
            result.Outcome = TEQSLResult::LoggedOut;
            result.Said = std::move(gone);
        } else if (rcvdSince && SaysNothingCame(lines)) {
            result.Outcome = TEQSLResult::NothingNew;
        } else {
            result.Outcome = TEQSLResult::NoLink;
            result.Said = ErrorOnPage(lines);
        }
    }
    return result;
}

TEQSLResult TEQSLSession::eQSLDownload(std::string_view URL) const {
    TExchange file = Get(URL, true, MaxExportSize, TBody::ShowsItsEnd);
    if (!file.Completed()) {
        return file.Judged(TEQSLResult::Done);
    }
    if (!IsSuccess(file.Result.Status)) {
        return file.Judged(TEQSLResult::HttpStatus);
    }
    // Only a whole export may replace the inbox the run last read.
    if (!IsWholeExport(file.Http.Document, file.Result.LengthDeclared)) {
        return Outcome(TEQSLResult::NoInbox, file.Result.Status);
    }
    TEQSLResult result = Outcome(TEQSLResult::Done, file.Result.Status);
    result.Body = std::move(file.Http.Document);
    return result;
}

TEQSLResult TEQSLSession::eQSLGetQSL(std::string_view URL,
                                     const std::function<bool()>& beforeNextImage) const {
    const TExchange page = Get(URL, true, MaxPageSize, TBody::Page);
    // A slow-down page may carry the site's logo: that is no card.
    if (!page.Completed() || page.Refusal()) {
        return page.Judged(TEQSLResult::NoCard);
    }
    std::vector<std::string> links = ImageLinksFromPage(page.Http.DocumentLines());
    if (links.empty() && IsSuccess(page.Result.Status)) {
        return page.Judged(TEQSLResult::NoImage);
    }
    // A card page shows one card; a page with hundreds of image lines is broken, and each line
    // would be a request.
    links.resize(std::min(links.size(), MaxImageLines));
    std::optional<TEQSLResult> card;
    std::optional<TEQSLResult> failed; // the last image answer that gave no whole image
    for (std::size_t i = 0; i < links.size(); ++i) {
        if (i > 0 && beforeNextImage && !beforeNextImage()) {
            break;
        }
        TExchange image = Get(ServiceRoot + links[i], true, MaxCardSize, TBody::ShowsItsEnd);
        if (image.Completed() && IsSuccess(image.Result.Status) &&
            IsWholeImage(image.Http.Document)) {
            card = Outcome(TEQSLResult::Done, image.Result.Status);
            card->Body = std::move(image.Http.Document);
        } else {
            // The start of an image that stops short in a whole answer was damaged on the way;
            // any other answer (an error page, something that is no image) is no card.
            const bool damaged =
                IsSuccess(image.Result.Status) && LooksLikeImage(image.Http.Document);
            failed = image.Judged(damaged ? TEQSLResult::Cut : TEQSLResult::NoCard);
        }
    }
    if (card) {
        return *std::move(card);
    }
    return failed ? *failed : page.Judged(TEQSLResult::NoCard);
}

std::string TEQSLSession::CardURL(const std::string& user, const TQSLFields& fields) const {
    return ServiceRoot + "/qslcard/DisplayeQSL.cfm?Callsign=" + PercentEncode(fields.Callsign) +
           "&VisitorCallsign=" + PercentEncode(user) + "&QSODate=" + PercentEncode(fields.Year) +
           "-" + PercentEncode(fields.Month) + "-" + PercentEncode(fields.Day) + "%20" +
           PercentEncode(fields.Hour) + ":" + PercentEncode(fields.Min) +
           ":00.0&Band=" + PercentEncode(fields.Band) + "&Mode=" + PercentEncode(fields.Mode);
}

bool SaysNothingCame(const std::vector<std::string>& page) {
    for (std::string line : page) {
        std::transform(line.begin(), line.end(), line.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (line.find("no log entries") != std::string::npos ||
            line.find("no records") != std::string::npos) {
            return true;
        }
    }
    return false;
}

namespace {

// A page's lines as a reader sees them: markup, scripts, styles and comments out (their state
// carried from line to line), blanks where tags stood, a few entities read, control characters
// blank.
class TPageText {
  public:
    std::string Line(std::string_view line) {
        std::string text;
        for (std::size_t i = 0; i < line.size(); ++i) {
            const char c = line[i];
            const std::string_view rest = line.substr(i);
            if (inTag_) {
                inTag_ = c != '>';
                continue;
            }
            if (hidden_ == "-->") {
                if (rest.starts_with("-->")) {
                    hidden_ = {};
                    i += 2;
                }
                continue;
            }
            if (!hidden_.empty()) {
                if (StartsWithIgnoreCase(rest, hidden_)) {
                    hidden_ = {};
                    inTag_ = true;
                }
                continue;
            }
            if (c == '<') {
                text += ' ';
                if (rest.starts_with("<!--")) {
                    hidden_ = "-->";
                    i += 3;
                    continue;
                }
                if (StartsWithIgnoreCase(rest, "<script")) {
                    hidden_ = "</script";
                } else if (StartsWithIgnoreCase(rest, "<style")) {
                    hidden_ = "</style";
                }
                inTag_ = true;
                continue;
            }
            if (c == '&') {
                if (const std::size_t taken = Entity(line.substr(i), text); taken > 0) {
                    i += taken - 1;
                    continue;
                }
            }
            const auto byte = static_cast<unsigned char>(c);
            // C1 controls, which a terminal may take as commands, come as C2 80 to C2 9F.
            if (byte == 0xC2 && i + 1 < line.size() &&
                (static_cast<unsigned char>(line[i + 1]) & 0xE0) == 0x80) {
                text += ' ';
                ++i;
                continue;
            }
            text += byte < 32 || byte == 127 ? ' ' : c;
        }
        return text;
    }

  private:
    // The bytes of the entity at the text's start that were read into text; 0 for none. "&", "<"
    // and ">" stay written as entities: a desktop that reads markup in a notice's text would
    // take them as its own.
    static std::size_t Entity(std::string_view text, std::string& out) {
        static constexpr std::pair<std::string_view, char> named[] = {
            {"&nbsp;", ' '}, {"&quot;", '"'}, {"&apos;", '\''}};
        for (const auto& [name, value] : named) {
            if (StartsWithIgnoreCase(text, name)) {
                out += value;
                return name.size();
            }
        }
        if (text.starts_with("&#")) {
            const std::size_t end = text.find(';');
            unsigned number = 0;
            const auto [last, error] =
                std::from_chars(text.data() + 2, text.data() + std::min(end, text.size()), number);
            if (end != std::string_view::npos && error == std::errc() &&
                last == text.data() + end && number >= 32 && number < 127 && number != '&' &&
                number != '<' && number != '>') {
                out += static_cast<char>(number);
                return end + 1;
            }
        }
        return 0;
    }

    bool inTag_ = false;
    std::string_view hidden_; // the end of the script, style or comment the text is in
};

// "Error:" as a word, not the end of another ("TypeError:") or a style's selector (".error:").
std::size_t FindErrorWord(std::string_view text) {
    for (std::size_t from = 0;;) {
        const std::size_t found = FindIgnoreCase(text.substr(from), "Error:");
        if (found == std::string_view::npos) {
            return found;
        }
        const std::size_t at = from + found;
        const char before = at > 0 ? text[at - 1] : ' ';
        if (!std::isalnum(static_cast<unsigned char>(before)) && before != '.' && before != '_' &&
            before != '-') {
            return at;
        }
        from = at + 1;
    }
}

// More than any reason a page gives: a page made of one endless line says no more by it.
constexpr std::size_t LongestReason = 500;

// The text from at to the line's end, blanks run together, no longer than LongestReason and not
// cut inside a letter's bytes.
std::string Reason(std::string_view text) {
    std::string said;
    for (const char c : text) {
        const bool blank = static_cast<unsigned char>(c) <= 32;
        if (!blank || (!said.empty() && said.back() != ' ')) {
            said += blank ? ' ' : c;
        }
    }
    said = std::string(Trim(said));
    if (said.size() > LongestReason) {
        std::size_t end = LongestReason;
        while (end > 0 && (static_cast<unsigned char>(said[end]) & 0xC0) == 0x80) {
            --end;
        }
        said.resize(end);
    }
    return said;
}

// The first line of the page whose text holds what find finds, from there on; empty for none.
template <typename TFind>
std::string FirstReason(const std::vector<std::string>& page, TFind find, bool fromStart) {
    TPageText reader;
    for (const std::string& line : page) {
        const std::string text = reader.Line(line);
        if (const std::size_t at = find(text); at != std::string::npos) {
            return Reason(std::string_view(text).substr(fromStart ? 0 : at));
        }
    }
    return {};
}

} // namespace

std::string ErrorOnPage(const std::vector<std::string>& page) {
    return FirstReason(page, FindErrorWord, false);
}

bool AsksForQTHNickname(std::string_view said) {
    return ContainsIgnoreCase(said, "Multiple users") || ContainsIgnoreCase(said, "QTHNickname") ||
           ContainsIgnoreCase(said, "QTH Nickname");
}

std::string NotLoggedInOnPage(const std::vector<std::string>& page) {
    // The wording of eQSL's page for a visitor is not documented: either of the usual ones.
    return FirstReason(
        page,
        [](std::string_view text) {
            const std::size_t yet = FindIgnoreCase(text, "not yet logged in");
            return yet != std::string_view::npos ? yet : FindIgnoreCase(text, "not logged in");
        },
        true);
}

std::string ExportLinkFromPage(const std::string& serviceRoot,
                               const std::vector<std::string>& page) {
    std::string result;
    for (const std::string& line : page) {
        if (line.find(".TXT file") != std::string::npos) {
            result =
                serviceRoot + "/qslcard/" + CutLink(line, "<LI><A HREF=\"", "\">.TXT file</A>");
        }
    }
    return result;
}

std::vector<std::string> ImageLinksFromPage(const std::vector<std::string>& page) {
    std::vector<std::string> links;
    for (const std::string& line : page) {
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
