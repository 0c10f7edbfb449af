// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// Streams a text file line by line, as bytes. A line ends at LF, at CR, or at CR LF; a last line
// without an end still counts; a Ctrl-Z ends the data. Memory stays bounded by the buffer plus
// the longest line, whatever the file size.
class TTextLineReader {
  public:
    // Throws EInOutError when the file cannot be opened.
    explicit TTextLineReader(const std::string& path);
    ~TTextLineReader();
    TTextLineReader(const TTextLineReader&) = delete;
    TTextLineReader& operator=(const TTextLineReader&) = delete;

    // False at the end of the data. The view stays valid until the next call.
    bool ReadLine(std::string_view& line);

  private:
    bool Fill();
    bool EndOfData(std::string_view& line);

    std::FILE* file_;
    std::vector<char> buffer_;
    std::size_t pos_ = 0;
    std::size_t end_ = 0;
    bool stopped_ = false;
    bool skipLineFeed_ = false;
    std::string carry_;
};

} // namespace tarvelin
