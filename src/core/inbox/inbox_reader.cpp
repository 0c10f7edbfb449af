// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/inbox/inbox_reader.h"

#include "core/base/errors.h"
#include "core/inbox/is_numeric.h"
#include "core/inbox/text_line_reader.h"

#include <algorithm>

namespace tarvelin {
namespace {

bool IsSeparator(char c) {
    return static_cast<unsigned char>(c) <= 32;
}

// Piece of a token from a 0-based start, clipped to the token.
std::string_view Piece(std::string_view token, std::size_t start, std::size_t length) {
    return start < token.size() ? token.substr(start, length) : std::string_view();
}

std::size_t TakeQuotedToken(std::string& text, std::size_t i,
                            std::vector<std::string_view>& tokens) {
    const std::size_t start = ++i;
    std::size_t out = start;
    while (i < text.size()) {
        if (text[i] == '"') {
            if (i + 1 < text.size() && text[i + 1] == '"') {
                text[out++] = '"';
                i += 2;
                continue;
            }
            ++i;
            break;
        }
        text[out++] = text[i++];
    }
    tokens.emplace_back(text.data() + start, out - start);
    return i;
}

std::size_t TakePlainToken(const std::string& text, std::size_t i,
                           std::vector<std::string_view>& tokens) {
    const std::size_t start = i;
    while (i < text.size() && !IsSeparator(text[i])) {
        ++i;
    }
    tokens.emplace_back(text.data() + start, i - start);
    return i;
}

void SetDate(std::string_view value, TQSLFields& fields) {
    if (!IsNumeric(value)) {
        return;
    }
    fields.Date = value;
    fields.Year = Piece(value, 0, 4);
    fields.Month = Piece(value, 4, 2);
    fields.Day = Piece(value, 6, 2);
}

void SetTime(std::string_view value, TQSLFields& fields) {
    if (!IsNumeric(value)) {
        return;
    }
    fields.Time = value;
    fields.Hour = Piece(value, 0, 2);
    fields.Min = Piece(value, 2, 2);
}

struct TKeys {
    bool Call = false;
    bool Date = false;
    bool Time = false;
    bool Mode = false;
    bool Band = false;
};

// Which keys the token contains. Each key ends in a colon, so a token contains one exactly when
// one of its colons follows the key's name; looking back from the colons is much cheaper than
// five substring searches on every token of every record.
TKeys KeysIn(std::string_view token) {
    TKeys keys;
    for (std::size_t colon = token.find(':'); colon != std::string_view::npos;
         colon = token.find(':', colon + 1)) {
        const std::string_view before = token.substr(0, colon);
        keys.Call = keys.Call || before.ends_with("CALL");
        keys.Date = keys.Date || before.ends_with("QSO_DATE");
        keys.Time = keys.Time || before.ends_with("TIME_ON");
        keys.Mode = keys.Mode || before.ends_with("MODE");
        keys.Band = keys.Band || before.ends_with("BAND");
    }
    return keys;
}

int CountRecordLines(TTextLineReader& reader) {
    int count = 0;
    std::string_view line;
    while (reader.ReadLine(line)) {
        count += IsRecordLine(line) ? 1 : 0;
    }
    return count;
}

} // namespace

bool IsRecordLine(std::string_view line) {
    return line.starts_with("<CALL:");
}

void TokeniseLine(std::string& text, std::vector<std::string_view>& tokens) {
    tokens.clear();
    std::size_t i = 0;
    for (;;) {
        while (i < text.size() && IsSeparator(text[i])) {
            ++i;
        }
        if (i == text.size()) {
            return;
        }
        i = text[i] == '"' ? TakeQuotedToken(text, i, tokens) : TakePlainToken(text, i, tokens);
    }
}

void ReadQSLFields(std::string_view MyLine, TQSLFields& fields) {
    // Made for each line, not kept per thread: the MinGW runtime of the Windows build frees a
    // thread's thread_local storage before it runs the destructors of what lies there, so a run's
    // thread that ended freed these buffers' blocks a second time, blocks the window's thread may
    // already have been given again, and corrupted the heap.
    std::string text(MyLine.size(), '\0');
    std::vector<std::string_view> tokens;
    std::transform(MyLine.begin(), MyLine.end(), text.begin(),
                   [](char c) { return c == '<' || c == '>' ? ' ' : c; });
    TokeniseLine(text, tokens);

    const auto valueAfter = [&](std::size_t i) {
        if (i + 1 >= tokens.size()) {
            throw EListError(static_cast<long>(i + 1));
        }
        return tokens[i + 1];
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const TKeys keys = KeysIn(tokens[i]);
        if (keys.Call) {
            fields.Callsign = valueAfter(i);
            std::replace(fields.Callsign.begin(), fields.Callsign.end(), '/', '-');
        }
        if (keys.Date) {
            SetDate(valueAfter(i), fields);
        }
        if (keys.Time) {
            SetTime(valueAfter(i), fields);
        }
        if (keys.Mode) {
            fields.Mode = valueAfter(i);
        }
        if (keys.Band) {
            fields.Band = valueAfter(i);
        }
    }
}

int eQSLCountInbox(const std::string& InboxFile) {
    TTextLineReader reader(InboxFile);
    return CountRecordLines(reader);
}

int eQSLCountInbox(TByteSource& inbox) {
    TTextLineReader reader(inbox);
    return CountRecordLines(reader);
}

} // namespace tarvelin
