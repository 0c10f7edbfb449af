// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "run/card_pace.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

class THTTPSend;
class TStopSignal;

// How fetching one card ended, with the wait the service asked for when it refused.
struct TCardResult {
    TCardAnswer Answer = TCardAnswer::NoCard;
    std::optional<TDuration> RetryAfter;
};

// The session with the eQSL service: where it is, the cookies of the last successful login and
// the card format that login announced. One per program; tests make their own.
struct TEQSLSession {
    std::string ServiceRoot;
    std::string MyCookie; // every entry followed by CR LF; only a successful login changes it
    bool UseJPG = false;
    int Timeout = 90000; // per wait for incoming data, milliseconds
    std::string CAFile;  // empty: the system's CA store
    // Raised: every exchange in progress ends at once, and fails.
    const TStopSignal* Stop = nullptr;

    // Empty on success; otherwise the status as decimal text ("500" unreachable, "0" no status
    // line, "200" an answer that does not name the user).
    std::string eQSLLogin(std::string_view FUser, std::string_view FPassword);
    bool eQSLUseJPG() const { return UseJPG; }

    // The export file's full address, or empty when the export page failed or had no link.
    std::string eQSLGenerateInbox();

    // Stores the body of URL as TargetFile. Empty on success, "NoOK" when the exchange did not
    // complete, the status as decimal text when the service answered with anything but 2xx; in
    // both failure cases TargetFile is untouched. Throws EFOpenError / EWriteError.
    std::string eQSLDownload(std::string_view URL, const std::string& TargetFile);

    // Fetches a card's display page and stores its image as TargetFile. True only when an image
    // was stored; an error page or a failed download leaves TargetFile as it was.
    bool eQSLGetQSL(std::string_view URL, const std::string& TargetFile);
    // The same, telling a refusal ("slow down"), a passing fault and a card without image apart.
    TCardResult eQSLFetchQSL(std::string_view URL, const std::string& TargetFile);

  private:
    THTTPSend NewClient() const;
    THTTPSend SessionClient() const;
    TCardResult FetchImage(std::string_view URL, const std::string& TargetFile);
};

// Number of card record lines in the inbox export at InboxFile. Throws EInOutError when the
// file cannot be opened.
int eQSLCountInbox(const std::string& InboxFile);

// The export file's address on an export page: from the last line with the ".TXT file" marker.
std::string ExportLinkFromPage(const std::string& ServiceRoot,
                               const std::vector<std::string>& Page);

// The image paths on a card display page, one per line with the image tag, each beginning "/".
std::vector<std::string> ImageLinksFromPage(const std::vector<std::string>& Page);

} // namespace tarvelin
