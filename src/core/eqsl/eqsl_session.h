// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "inbox/inbox_reader.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

class THTTPSend;
class TStopSignal;

// How one operation with the service ended.
struct TEQSLResult {
    enum TOutcome {
        Done,
        NoAnswer,     // no connection, silence, a cut connection, or an answer past its limits
        HttpStatus,   // an answer with a status other than success; Status holds it
        SlowDown,     // the service asks to be asked less often: 429, 503 or its slow-down page
        LoginRefused, // the login's answer does not name the user
        NoLink,       // the page holds no export link, or no card image
        NotAnImage,   // a card image's answer that is no image at all
        Damaged,      // a card image that stops short
    };
    TOutcome Outcome = Done;
    int Status = 0; // the answer's HTTP status, when one came
    std::optional<std::chrono::seconds> RetryAfter;
    std::string Link; // eQSLGenerateInbox: the export file's address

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

    TEQSLResult eQSLLogin(std::string_view FUser, std::string_view FPassword);
    bool eQSLUseJPG() const { return UseJPG; }

    // The export file's full address in Link.
    TEQSLResult eQSLGenerateInbox();

    // Stores the body of URL as TargetFile; on failure TargetFile is untouched. Throws
    // EFOpenError / EWriteError.
    TEQSLResult eQSLDownload(std::string_view URL, const std::string& TargetFile);

    // Fetches a card's display page and stores its image as TargetFile, only when the image is
    // whole; otherwise TargetFile stays as it was.
    TEQSLResult eQSLGetQSL(std::string_view URL, const std::string& TargetFile);

    // The address of a record's card display page.
    std::string CardURL(const std::string& User, const TQSLFields& fields) const;

  private:
    struct TExchange;
    TExchange Get(std::string_view URL, bool withCookies, std::uint64_t maxBody) const;
    TEQSLResult FetchImage(std::string_view URL, const std::string& TargetFile) const;
};

// The export file's address on an export page: from the last line with the ".TXT file" marker.
std::string ExportLinkFromPage(const std::string& ServiceRoot,
                               const std::vector<std::string>& Page);

// The image paths on a card display page, one per line with the image tag, each beginning "/".
std::vector<std::string> ImageLinksFromPage(const std::vector<std::string>& Page);

} // namespace tarvelin
