// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/byte_source.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

enum class TAnswerOutcome {
    NoLine,         // nothing but silence or the end of the connection
    HeadersBroken,  // the connection failed, or the header part outgrew its limits, before it ended
    BodyIncomplete, // silence, a cut or the body's limit before the body was whole
    Complete,
};

// One answer as it was read, and how the reading ended.
struct THTTPAnswer {
    TAnswerOutcome Outcome = TAnswerOutcome::NoLine;
    int ResultCode = 0;
    std::vector<std::string> Headers; // the status line, then the header lines
    std::string Body;
    // How the reading went, for telling a silent server from one that broke off or sent too much.
    bool AnyByte = false;        // at least one byte came
    bool OverLimit = false;      // the answer outgrew a limit
    bool LengthDeclared = false; // the body's end was announced, by a length or the last chunk
    // The body ran to the connection's end, and a TLS stream ended without its closing message.
    bool CloseUnconfirmed = false;
    TReceiveStatus LastReceive = TReceiveStatus::Data; // the source's word when reading stopped
};

using TSteadyTime = std::chrono::steady_clock::time_point;

// Everything an answer may cost. The limits lie far above what the service sends, so that only a
// broken or hostile server meets them.
struct TAnswerLimits {
    int TimeoutMs = 90000; // each wait for data; starts again with every piece that arrives
    std::size_t MaxHeaderBytes = 64 * 1024; // the whole header part, status lines included
    std::size_t MaxHeaders = 256;
    std::uint64_t MaxBody = 64ull * 1024 * 1024;
    TSteadyTime Deadline = TSteadyTime::max(); // the end of the whole exchange
    std::function<TSteadyTime()> Now;          // the steady clock when empty
};

// Reads one answer within the limits.
THTTPAnswer ReadAnswer(TByteSource& source, const TAnswerLimits& limits);
THTTPAnswer ReadAnswer(TByteSource& source, int timeoutMs);

// The value of the last header line with that name (ASCII case ignored), trimmed; empty when none.
std::string_view HeaderValue(const std::vector<std::string>& headers, std::string_view name);

// How long a Retry-After value asks to wait: delay seconds, or an HTTP date seen from now (none
// for a date gone by). Nothing for a value of neither form.
std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value,
                                                    std::chrono::system_clock::time_point now);

} // namespace tarvelin
