/*
 * Logs in to eQSL, fetches the inbox export and card pictures over HTTP, and counts the records of
 * a stored export. The login comes first: it keeps the session's cookies in MyCookie, which the
 * later requests send. The inbox goes from the link on the export page through eQSLDownload to a
 * file that eQSLCountInbox reads; a card goes from its page through its image links to the target
 * file. The login and the downloads return empty text for success, while an empty export link
 * means there is none.
 */
#include "unit_eqslutils.h"

#include "file_store.h"
#include "http_send.h"
#include "image_check.h"
#include "inbox_reader.h"
#include "percent_encoding.h"
#include "text_line_reader.h"
#include "text_lines.h"

namespace tarvelin {
namespace {

// Removes every occurrence of piece, ASCII case ignored, from left to right.
std::string RemoveIgnoringCase(std::string_view text, std::string_view piece) {
    // One pass only: text that joins up around a removed piece is not searched again, so taking
    // "ab" out of "aabb" leaves "ab".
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

} // namespace

THTTPSend TEQSLSession::NewClient() const {
    THTTPSend http;
    http.Timeout = Timeout;
    http.CAFile = CAFile;
    return http;
}

std::string TEQSLSession::eQSLLogin(std::string_view FUser, std::string_view FPassword) {
    const std::string URLLogin = ServiceRoot +
                                 "/qslcard/LoginFinish.cfm?Callsign=" + PercentEncode(FUser) +
                                 "&EnteredPassword=" + PercentEncode(FPassword) + "&Login=Go";
    // Reset first, so that a failed login does not keep the choice of an earlier one.
    UseJPG = false;
    bool LoginOk = false;
    THTTPSend HTTP = NewClient();
    if (!HTTP.HTTPMethod("GET", URLLogin) || HTTP.ResultCode != 200 || HTTP.Cookies.empty()) {
        return std::to_string(HTTP.ResultCode);
    }
    // The cookie must match exactly, with the call sign in capitals: the user "dl1abc" needs
    // "LOGINCALLSIGN=DL1ABC".
    const std::string userEntry = "LOGINCALLSIGN=" + UpperAscii(FUser);
    for (const std::string& entry : HTTP.Cookies) {
        LoginOk = LoginOk || entry == userEntry;
        UseJPG = UseJPG || entry == "USEJPG=1";
    }
    // Status 200 alone does not prove a login. Without the user's cookie the caller gets "200",
    // which is a failure like any other non-empty text, and MyCookie stays as it was.
    if (!LoginOk) {
        return std::to_string(HTTP.ResultCode);
    }
    MyCookie = HTTP.CookiesText();
    return "";
}

std::string TEQSLSession::eQSLGenerateInbox() {
    THTTPSend HTTP = NewClient();
    HTTP.Clear();
    HTTP.SetCookiesText(MyCookie);
    if (!HTTP.HTTPMethod("GET", ServiceRoot + "/qslcard/DownloadInBox.cfm")) {
        return "";
    }
    return ExportLinkFromPage(ServiceRoot, HTTP.DocumentLines());
}

// Returns "NoOK" when the request itself failed, the status as text when it is not a 2xx, and
// "NoImage" when a picture was wanted and the answer is not a whole one. In these cases the target
// file is not touched.
std::string TEQSLSession::Download(std::string_view URL, const std::string& TargetFile,
                                   bool imageOnly) {
    THTTPSend HTTP = NewClient();
    HTTP.Clear();
    HTTP.SetCookiesText(MyCookie);
    if (!HTTP.HTTPMethod("GET", URL)) {
        return "NoOK";
    }
    // An error page is no inbox and no card: storing it would report a failure as success, and
    // a card file that exists is never fetched again.
    if (!IsSuccess(HTTP.ResultCode)) {
        return std::to_string(HTTP.ResultCode);
    }
    if (imageOnly && !IsWholeImage(HTTP.Document)) {
        return "NoImage";
    }
    StoreFileWhole(TargetFile, HTTP.Document);
    return "";
}

std::string TEQSLSession::eQSLDownload(std::string_view URL, const std::string& TargetFile) {
    return Download(URL, TargetFile, false);
}

bool TEQSLSession::eQSLGetQSL(std::string_view URL, const std::string& TargetFile) {
    THTTPSend page = NewClient();
    page.Clear();
    page.SetCookiesText(MyCookie);
    bool stored = false;
    if (!page.HTTPMethod("GET", URL)) {
        return stored;
    }
    for (const std::string& P : ImageLinksFromPage(page.DocumentLines())) {
        // Download stands left of the "||" so that it runs for each link, even after one was
        // stored. All links share one target file, so the last picture that passes is the one that
        // stays.
        stored = Download(ServiceRoot + P, TargetFile, true).empty() || stored;
    }
    return stored;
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
        // If several lines match, the last one wins. A line <LI><A HREF="x.adi">.TXT file</A>
        // gives the service root followed by "/qslcard/x.adi".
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
        // The line <img src="/a/b.jpg" alt="" /> becomes "/a/b.jpg". Other text on the line would
        // stay in the link, as only these two pieces are cut.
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
