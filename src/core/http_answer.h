#pragma once

#include "byte_source.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

struct THTTPAnswer {
    int ResultCode = 0;
    std::vector<std::string> Headers; // the status line, then the header lines
    std::string Body;
};

enum class TAnswerOutcome {
    NoLine,         // nothing but silence or the end of the connection
    HeadersBroken,  // the connection failed before the header part ended
    BodyIncomplete, // silence or the end before the announced body was whole
    Complete,
};

// Reads one answer. Every wait for data lasts at most timeoutMs and starts again with each piece
// that arrives.
TAnswerOutcome ReadAnswer(TByteSource& source, int timeoutMs, THTTPAnswer& answer);

// The value of the last header line with that name (ASCII case ignored), trimmed; empty when none.
std::string_view HeaderValue(const std::vector<std::string>& headers, std::string_view name);

} // namespace tarvelin
