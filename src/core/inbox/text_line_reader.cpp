// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inbox/text_line_reader.h"

#include "core/base/errors.h"
#include "core/base/file_byte_source.h"
#include "core/platform/files.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarvelin {
namespace {

constexpr std::size_t FirstBufferSize = 4 * 1024;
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

std::unique_ptr<TFileByteSource> OpenFile(const std::string& path) {
    auto file = std::make_unique<TFileByteSource>(platform::Utf8Path(path));
    if (!file->IsOpen()) {
        throw EInOutError();
    }
    return file;
}

} // namespace

TTextLineReader::TTextLineReader(TByteSource& source) : source_(source) {}

TTextLineReader::TTextLineReader(const std::string& path)
    : file_(OpenFile(path)), source_(*file_) {}

TTextLineReader::~TTextLineReader() = default;

// The buffer starts small and grows while the source fills it whole, so that a short export costs
// little and a long one is still read in large pieces. Nothing in it is needed by then: a line
// that runs on is in carry_.
void TTextLineReader::Grow() {
    if (!buffer_ || (end_ == size_ && size_ < BufferSize)) {
        size_ = buffer_ ? std::min(size_ * 4, BufferSize) : FirstBufferSize;
        buffer_ = std::make_unique_for_overwrite<char[]>(size_);
    }
}

bool TTextLineReader::Fill() {
    if (stopped_) {
        return false;
    }
    Grow();
    // Whatever stops the source, its end or a failed read, ends the data.
    pos_ = 0;
    end_ = 0;
    if (source_.Receive(buffer_.get(), size_, 0, end_) != TReceiveStatus::Data || end_ == 0) {
        stopped_ = true;
        end_ = 0;
    }
    return end_ != 0;
}

bool TTextLineReader::EndOfData(std::string_view& line) {
    lineEnd_ = {};
    line = carry_;
    return !carry_.empty();
}

bool TTextLineReader::ReadLine(std::string_view& line) {
    carry_.clear();
    for (;;) {
        if (pos_ == end_ && !Fill()) {
            return EndOfData(line);
        }
        const char* begin = buffer_.get() + pos_;
        const char* stop = buffer_.get() + end_;
        const char* brk = FindLineBreak(begin, stop);
        if (brk == stop) {
            carry_.append(begin, stop);
            pos_ = end_;
            continue;
        }
        pos_ = static_cast<std::size_t>(brk - buffer_.get()) + 1;
        if (*brk == CtrlZ) {
            stopped_ = true;
            pos_ = end_;
            carry_.append(begin, brk);
            return EndOfData(line);
        }
        if (*brk == '\n') {
            lineEnd_ = "\n";
        } else if (brk + 1 != stop) {
            lineEnd_ = brk[1] == '\n' ? "\r\n" : "\r";
            pos_ += brk[1] == '\n' ? 1 : 0;
        } else {
            // Whether a line feed follows the carriage return lies beyond the buffer: the line is
            // kept aside while the buffer is filled again.
            carry_.append(begin, brk);
            line = carry_;
            const bool more = Fill();
            lineEnd_ = more && buffer_[0] == '\n' ? "\r\n" : "\r";
            pos_ = lineEnd_.size() == 2 ? 1 : 0;
            return true;
        }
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
