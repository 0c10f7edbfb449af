/*
 * Reads a text file line by line in large blocks, taking LF, CR and CR LF as line ends and Ctrl-Z
 * as the end of the text. A line that lies within one block is handed out as a view into the
 * buffer; one that crosses blocks is put together in carry_. Either view holds only until the next
 * ReadLine, which may refill the buffer and clears carry_.
 */
#include "text_line_reader.h"

#include "errors.h"


namespace tarvelin {
namespace {

constexpr std::size_t MaxPathLength = 255;
constexpr std::size_t BufferSize = 256 * 1024;
constexpr char CtrlZ = 26;

// The first CR, LF or Ctrl-Z in [p, end). All three sit below 27, so one unsigned compare finds
// the candidates; tabs and other controls are rare and simply checked again.
const char* FindLineBreak(const char* p, const char* end) {
    for (; p != end; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c <= 26 && (c == '\n' || c == '\r' || c == CtrlZ)) {
            return p;
        }
    }
    return end;
}

} // namespace

TTextLineReader::TTextLineReader(const std::string& path)
    : file_(std::fopen(path.substr(0, MaxPathLength).c_str(), "rb")) {
    if (file_ == nullptr) {
        throw EInOutError();
    }
    buffer_.resize(BufferSize);
}

TTextLineReader::~TTextLineReader() { std::fclose(file_); }

bool TTextLineReader::Fill() {
    // Once the end was met, by an empty read or a Ctrl-Z, the file is not read again.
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

// A last line without a line end still counts, but "a\n" gives one line, with no empty one after
// it.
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
        // The flag outlives the block and the call, so a CR LF split between two blocks is still
        // one line end.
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
            // Drops the rest of the block, so the next call goes to Fill, which refuses.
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
