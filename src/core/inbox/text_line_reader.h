// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/byte_source.h"

#include <memory>
#include <string>
#include <string_view>

namespace tarvelin {

class TFileByteSource;

// Streams text line by line, as bytes, from a file or from bytes in memory. A line ends at LF, at
// CR, or at CR LF; a last line without an end still counts; a Ctrl-Z ends the data, and so does
// the source's end or failure. Memory stays bounded by the buffer plus the longest line, whatever
// the size of the data.
class TTextLineReader {
  public:
    // The source's data is at hand (a file, bytes in memory): the reader never waits for it.
    explicit TTextLineReader(TByteSource& source);
    // Throws EInOutError when the file cannot be opened.
    explicit TTextLineReader(const std::string& path);
    ~TTextLineReader();
    TTextLineReader(const TTextLineReader&) = delete;
    TTextLineReader& operator=(const TTextLineReader&) = delete;

    // False at the end of the data. The view stays valid until the next call.
    bool ReadLine(std::string_view& line);
    // The bytes that ended the last line read: "\r\n", "\n" or "\r"; empty for a last line that
    // the data's end ended.
    std::string_view LineEnd() const { return lineEnd_; }

  private:
    void Grow();
    bool Fill();
    bool EndOfData(std::string_view& line);

    std::unique_ptr<TFileByteSource> file_; // when the reader opened the file itself
    TByteSource& source_;
    std::unique_ptr<char[]> buffer_;
    std::size_t size_ = 0;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool stopped_ = false;
    std::string_view lineEnd_;
    std::string carry_;
};

} // namespace tarvelin
