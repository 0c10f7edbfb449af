// SPDX-License-Identifier: GPL-3.0-or-later
#include "inbox/text_line_reader.h"

#include "base/errors.h"
#include "platform/files.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvelin {
namespace {

constexpr std::size_t BufferSize = 128 * 1024;
constexpr char CtrlZ = 26;

bool IsBreak(char c) {
    return c == '\n' || c == '\r' || c == CtrlZ;
}

// The first CR, LF or Ctrl-Z in [p, end). Inboxes run to tens of megabytes and are read twice per
// run, so the search looks at sixteen bytes at a time where the processor allows it.
const char* FindLineBreak(const char* p, const char* end) {
#if defined(__SSE2__)
    const __m128i lineFeed = _mm_set1_epi8('\n');
    const __m128i carriageReturn = _mm_set1_epi8('\r');
    const __m128i ctrlZ = _mm_set1_epi8(CtrlZ);
    for (; end - p >= 16; p += 16) {
        const __m128i chunk = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i hits = _mm_or_si128(
            _mm_or_si128(_mm_cmpeq_epi8(chunk, lineFeed), _mm_cmpeq_epi8(chunk, carriageReturn)),
            _mm_cmpeq_epi8(chunk, ctrlZ));
        if (const int mask = _mm_movemask_epi8(hits); mask != 0) {
            return p + __builtin_ctz(static_cast<unsigned>(mask));
        }
    }
#endif
    for (; p != end; ++p) {
        if (IsBreak(*p)) {
            return p;
        }
    }
    return end;
}

} // namespace

TTextLineReader::TTextLineReader(const std::string& path)
    : file_(platform::OpenByPath(path, "rb")) {
    if (file_ == nullptr) {
        throw EInOutError();
    }
    buffer_.resize(BufferSize);
}

TTextLineReader::~TTextLineReader() {
    std::fclose(file_);
}

bool TTextLineReader::Fill() {
    if (stopped_) {
        return false;
    }
    end_ = std::fread(buffer_.data(), 1, buffer_.size(), file_);
    pos_ = 0;
    if (end_ == 0) {
        stopped_ = true;
    }
    return end_ != 0;
}

bool TTextLineReader::EndOfData(std::string_view& line) {
    line = carry_;
    return !carry_.empty();
}

bool TTextLineReader::ReadLine(std::string_view& line) {
    carry_.clear();
    for (;;) {
        if (pos_ == end_ && !Fill()) {
            return EndOfData(line);
        }
        const char* begin = buffer_.data() + pos_;
        if (skipLineFeed_) {
            skipLineFeed_ = false;
            if (*begin == '\n') {
                ++pos_;
                continue;
            }
        }
        const char* stop = buffer_.data() + end_;
        const char* brk = FindLineBreak(begin, stop);
        if (brk == stop) {
            carry_.append(begin, stop);
            pos_ = end_;
            continue;
        }
        pos_ = static_cast<std::size_t>(brk - buffer_.data()) + 1;
        if (*brk == CtrlZ) {
            stopped_ = true;
            pos_ = end_;
            carry_.append(begin, brk);
            return EndOfData(line);
        }
        skipLineFeed_ = *brk == '\r';
        if (carry_.empty()) {
            line = std::string_view(begin, static_cast<std::size_t>(brk - begin));
        } else {
            carry_.append(begin, brk);
            line = carry_;
        }
        return true;
    }
}

} // namespace tarvelin
