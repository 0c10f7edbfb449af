// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/http/http_answer.h"

#include "core/base/text_lines.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>

namespace tarvelin {
namespace {

constexpr std::size_t ReceiveSize = 65536;
constexpr std::size_t MaxReserve = 64 * 1024 * 1024;
// A chunk's size line and the line end after its data: far more than a size and its extensions.
constexpr std::size_t ChunkLineLimit = 4096;

// Buffered reading of lines and byte runs from a source.
class TAnswerStream {
  public:
    TAnswerStream(TByteSource& source, const TAnswerLimits& limits)
        : source_(source), limits_(limits) {
        buffer_.resize(ReceiveSize);
    }

    // What the header part may still use; every line read counts against it.
    std::size_t HeaderBudget = 0;
    bool OverLimit = false;
    bool AnyByte = false;
    bool CloseUnconfirmed = false;
    TReceiveStatus LastReceive = TReceiveStatus::Data;

    // A line ends at CR LF, LF CR, lone LF or lone CR. False when the data ended or went silent
    // before a line end, or the line outgrew the header budget; the bytes read so far are then
    // dropped.
    bool ReadLine(std::string& line) {
        line.clear();
        for (;;) {
            if (pos_ == end_ && Fill(limits_.TimeoutMs) != TReceiveStatus::Data) {
                return false;
            }
            const char* begin = buffer_.data() + pos_;
            const char* stop = buffer_.data() + end_;
            const char* brk =
                std::find_if(begin, stop, [](char c) { return c == '\r' || c == '\n'; });
            const auto length = static_cast<std::size_t>(brk - begin);
            if (length >= HeaderBudget) {
                OverLimit = true;
                return false;
            }
            HeaderBudget -= length + 1;
            line.append(begin, brk);
            pos_ = static_cast<std::size_t>(brk - buffer_.data());
            if (brk != stop) {
                ++pos_;
                SkipPartner(*brk);
                return true;
            }
        }
    }

    // Appends exactly count bytes to out; false when they did not all arrive or out would outgrow
    // the body limit.
    bool ReadBytes(std::uint64_t count, std::string& out) {
        if (count > limits_.MaxBody - std::min<std::uint64_t>(out.size(), limits_.MaxBody)) {
            OverLimit = true;
            return false;
        }
        out.reserve(out.size() +
                    static_cast<std::size_t>(std::min<std::uint64_t>(count, MaxReserve)));
        while (count > 0) {
            if (pos_ == end_ && Fill(limits_.TimeoutMs) != TReceiveStatus::Data) {
                return false;
            }
            const std::size_t take =
                static_cast<std::size_t>(std::min<std::uint64_t>(count, end_ - pos_));
            out.append(buffer_.data() + pos_, take);
            pos_ += take;
            count -= take;
        }
        return true;
    }

    // Appends everything up to a clean end of the connection; false when it went silent, broke
    // off or outgrew the body limit instead. A TLS stream that ended without its closing message
    // counts as an end here, as many servers end so, but is noted: only the content can tell
    // whether it was cut.
    bool ReadToEnd(std::string& out) {
        for (;;) {
            if (end_ - pos_ >
                limits_.MaxBody - std::min<std::uint64_t>(out.size(), limits_.MaxBody)) {
                OverLimit = true;
                return false;
            }
            out.append(buffer_.data() + pos_, end_ - pos_);
            pos_ = end_;
            const TReceiveStatus status = Fill(limits_.TimeoutMs);
            if (status != TReceiveStatus::Data) {
                CloseUnconfirmed = status == TReceiveStatus::ClosedUnconfirmed;
                return status == TReceiveStatus::Closed || CloseUnconfirmed;
            }
        }
    }

  private:
    // Every wait ends by the exchange's deadline at the latest, so a server that trickles bytes
    // cannot hold the exchange for ever.
    TReceiveStatus Fill(int timeoutMs) {
        const TSteadyTime now = limits_.Now ? limits_.Now() : std::chrono::steady_clock::now();
        if (now >= limits_.Deadline) {
            pos_ = end_ = 0;
            LastReceive = TReceiveStatus::TimedOut;
            return LastReceive;
        }
        if (limits_.Deadline != TSteadyTime::max()) {
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(limits_.Deadline - now);
            timeoutMs = static_cast<int>(std::min<std::int64_t>(timeoutMs, left.count()));
        }
        std::size_t received = 0;
        const TReceiveStatus status =
            source_.Receive(buffer_.data(), buffer_.size(), timeoutMs, received);
        pos_ = 0;
        end_ = status == TReceiveStatus::Data ? received : 0;
        AnyByte = AnyByte || end_ > 0;
        LastReceive = status;
        return status;
    }

    // CR LF and LF CR are single line ends. After a CR the LF is waited for, since servers send
    // the pair; after a lone LF only bytes already here are looked at, so that an answer ended by
    // LF on a connection the server keeps open is not held up by the wait.
    void SkipPartner(char ended) {
        const char partner = ended == '\r' ? '\n' : '\r';
        if (pos_ == end_ && Fill(ended == '\r' ? limits_.TimeoutMs : 0) != TReceiveStatus::Data) {
            return;
        }
        if (buffer_[pos_] == partner) {
            ++pos_;
        }
    }

    TByteSource& source_;
    const TAnswerLimits& limits_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
};

// The word after the status line's first space, as a decimal number; 0 when it is none.
int StatusCode(std::string_view statusLine) {
    const std::size_t space = statusLine.find(' ');
    if (space == std::string_view::npos) {
        return 0;
    }
    std::string_view word = statusLine.substr(space + 1);
    word = word.substr(0, word.find(' '));
    int code = 0;
    const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), code);
    return error == std::errc() && end == word.data() + word.size() ? code : 0;
}

bool IsContinuation(std::string_view line) {
    return !line.empty() &&
           std::string_view(" \t\":=").find(line.front()) != std::string_view::npos;
}

// Header lines up to the empty line, continuation lines joined to the line they continue.
bool ReadHeaderLines(TAnswerStream& stream, std::size_t maxHeaders,
                     std::vector<std::string>& headers) {
    const std::size_t first = headers.size();
    std::string line;
    for (;;) {
        if (!stream.ReadLine(line)) {
            return false;
        }
        if (line.empty()) {
            return true;
        }
        if (headers.size() >= maxHeaders) {
            stream.OverLimit = true;
            return false;
        }
        if (IsContinuation(line) && headers.size() > first) {
            headers.back().append(" ").append(Trim(line));
        } else {
            headers.push_back(line);
        }
    }
}

// The chunk size before any blank or ";", or nothing when the line holds no hexadecimal number.
std::optional<std::uint64_t> ChunkSize(std::string_view line) {
    const std::string_view digits = line.substr(0, line.find_first_of(" ;"));
    std::uint64_t size = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), size, 16);
    if (digits.empty() || error != std::errc() || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return size;
}

// Only the last chunk, of size 0, ends the body: a size line that is no number means the body
// was damaged on the way, and what came so far is not the whole body.
TAnswerOutcome ReadChunkedBody(TAnswerStream& stream, std::string& body) {
    std::string line;
    for (;;) {
        stream.HeaderBudget = ChunkLineLimit;
        if (!stream.ReadLine(line)) {
            return TAnswerOutcome::BodyIncomplete;
        }
        const std::optional<std::uint64_t> size = ChunkSize(line);
        if (!size) {
            return TAnswerOutcome::BodyIncomplete;
        }
        if (*size == 0) {
            return TAnswerOutcome::Complete;
        }
        stream.HeaderBudget = ChunkLineLimit;
        if (!stream.ReadBytes(*size, body) || !stream.ReadLine(line)) {
            return TAnswerOutcome::BodyIncomplete;
        }
    }
}

std::optional<std::uint64_t> ContentLength(const std::vector<std::string>& headers) {
    std::optional<std::uint64_t> length;
    for (const std::string& header : headers) {
        if (!StartsWithIgnoreCase(header, "Content-Length:")) {
            continue;
        }
        const std::size_t space = header.find(' ');
        const std::string_view text = space == std::string::npos
                                          ? std::string_view()
                                          : Trim(std::string_view(header).substr(space + 1));
        std::uint64_t value = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
        if (!text.empty() && error == std::errc() && end == text.data() + text.size()) {
            length = value;
        }
    }
    return length;
}

TAnswerOutcome ReadBody(TAnswerStream& stream, THTTPAnswer& answer) {
    if (answer.ResultCode == 204 || answer.ResultCode == 304) {
        return TAnswerOutcome::Complete;
    }
    if (ContainsIgnoreCase(HeaderValue(answer.Headers, "Transfer-Encoding"), "chunked")) {
        answer.LengthDeclared = true;
        return ReadChunkedBody(stream, answer.Body);
    }
    if (const std::optional<std::uint64_t> length = ContentLength(answer.Headers)) {
        answer.LengthDeclared = true;
        return stream.ReadBytes(*length, answer.Body) ? TAnswerOutcome::Complete
                                                      : TAnswerOutcome::BodyIncomplete;
    }
    return stream.ReadToEnd(answer.Body) ? TAnswerOutcome::Complete
                                         : TAnswerOutcome::BodyIncomplete;
}

TAnswerOutcome ReadWithin(TAnswerStream& stream, const TAnswerLimits& limits, THTTPAnswer& answer) {
    stream.HeaderBudget = limits.MaxHeaderBytes;
    std::string line;
    bool anyLine = false;
    for (;;) {
        do {
            if (!stream.ReadLine(line)) {
                return anyLine ? TAnswerOutcome::HeadersBroken : TAnswerOutcome::NoLine;
            }
        } while (line.empty());
        anyLine = true;
        if (!StartsWithIgnoreCase(line, "HTTP/")) {
            // No status line: what came is already the body.
            answer.Body = line + "\r\n";
            return stream.ReadToEnd(answer.Body) ? TAnswerOutcome::Complete
                                                 : TAnswerOutcome::BodyIncomplete;
        }
        answer.ResultCode = StatusCode(line);
        answer.Headers.assign(1, line);
        if (!ReadHeaderLines(stream, limits.MaxHeaders, answer.Headers)) {
            return TAnswerOutcome::HeadersBroken;
        }
        if (answer.ResultCode != 100) {
            return ReadBody(stream, answer);
        }
    }
}

} // namespace

std::string_view HeaderValue(const std::vector<std::string>& headers, std::string_view name) {
    std::string_view value;
    for (const std::string& header : headers) {
        if (header.size() > name.size() && header[name.size()] == ':' &&
            StartsWithIgnoreCase(header, name)) {
            value = Trim(std::string_view(header).substr(name.size() + 1));
        }
    }
    return value;
}

namespace {

// "Sun, 06 Nov 1994 08:49:37 GMT", the one date form servers are to send.
std::optional<std::chrono::sys_seconds> HttpDate(std::string_view text) {
    static constexpr std::string_view months = "JanFebMarAprMayJunJulAugSepOctNovDec";
    int day = 0, year = 0, hour = 0, minute = 0, second = 0;
    char month[4] = {};
    char zone[4] = {};
    const std::string value(text);
    if (std::sscanf(value.c_str(), "%*3s, %2d %3s %4d %2d:%2d:%2d %3s", &day, month, &year, &hour,
                    &minute, &second, zone) != 7 ||
        std::string_view(zone) != "GMT") {
        return std::nullopt;
    }
    const std::size_t monthAt = months.find(month);
    if (monthAt == std::string_view::npos || monthAt % 3 != 0) {
        return std::nullopt;
    }
    const std::chrono::year_month_day date{
        std::chrono::year(year), std::chrono::month(static_cast<unsigned>(monthAt / 3 + 1)),
        std::chrono::day(static_cast<unsigned>(day))};
    // %d reads a sign too, so every field is bounded on both sides.
    if (!date.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 ||
        second > 60) {
        return std::nullopt;
    }
    return std::chrono::sys_days(date) + std::chrono::hours(hour) + std::chrono::minutes(minute) +
           std::chrono::seconds(second);
}

} // namespace

std::optional<std::chrono::seconds> RetryAfterDelay(std::string_view value,
                                                    std::chrono::system_clock::time_point now) {
    long seconds = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), seconds);
    if (!value.empty() && error == std::errc() && end == value.data() + value.size()) {
        return seconds >= 0 ? std::optional(std::chrono::seconds(seconds)) : std::nullopt;
    }
    const std::optional<std::chrono::sys_seconds> date = HttpDate(value);
    if (!date) {
        return std::nullopt;
    }
    // In whole seconds: the clock's own unit cannot hold dates past the year 2262.
    return std::max(std::chrono::seconds(0), *date - std::chrono::floor<std::chrono::seconds>(now));
}

THTTPAnswer ReadAnswer(TByteSource& source, int timeoutMs) {
    TAnswerLimits limits;
    limits.TimeoutMs = timeoutMs;
    return ReadAnswer(source, limits);
}

THTTPAnswer ReadAnswer(TByteSource& source, const TAnswerLimits& limits) {
    THTTPAnswer answer;
    TAnswerStream stream(source, limits);
    answer.Outcome = ReadWithin(stream, limits, answer);
    answer.AnyByte = stream.AnyByte;
    answer.OverLimit = stream.OverLimit;
    answer.CloseUnconfirmed = answer.Outcome == TAnswerOutcome::Complete && stream.CloseUnconfirmed;
    answer.LastReceive = stream.LastReceive;
    return answer;
}

} // namespace tarvelin
