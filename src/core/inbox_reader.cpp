/*
 * Turns one inbox line into the fields of a QSL record. ReadQSLFields copies the line into a
 * per-thread buffer and blanks out the angle brackets, TokeniseLine cuts the result into views,
 * and a token holding a known tag takes the token after it as its value. The views point into that
 * buffer, so it must keep its size and place until the values have been read. For example,
 * "<BAND:3>40m" becomes the tokens "BAND:3" and "40m".
 */
#include "inbox_reader.h"

#include "errors.h"
#include "unit_utils.h"

#include <algorithm>

namespace tarvelin {
namespace {

// The cast matters: where char is signed, bytes from 128 up would be negative and count as
// separators, splitting UTF-8 text.
bool IsSeparator(char c) { return static_cast<unsigned char>(c) <= 32; }

// Piece of a token from a 0-based start, clipped to the token.
std::string_view Piece(std::string_view token, std::size_t start, std::size_t length) {
    // The test comes first because substr throws when start is past the end; a "20240" date gives
    // month "0" and an empty day.
    return start < token.size() ? token.substr(start, length) : std::string_view();
}

// Unescapes in place: out never overtakes i, so no unread character is overwritten, and text keeps
// its length, so earlier views stay good. The input "a""b" gives the three characters a"b; without
// a closing quote the token runs to the end.
std::size_t TakeQuotedToken(std::string& text, std::size_t i, std::vector<std::string_view>& tokens) {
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
    // A value that is not numeric leaves the date fields as they were.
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

} // namespace

bool IsRecordLine(std::string_view line) { return line.starts_with("<CALL:"); }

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
    // Reused across lines: the card loop calls this for every record of large inboxes.
    thread_local std::string text;
    thread_local std::vector<std::string_view> tokens;
    text.assign(MyLine);
    std::replace(text.begin(), text.end(), '<', ' ');
    std::replace(text.begin(), text.end(), '>', ' ');
    TokeniseLine(text, tokens);

    const auto valueAfter = [&](std::size_t i) {
        // A tag that is the last token has no value: this throws with the missing index instead of
        // reading past the end.
        if (i + 1 >= tokens.size()) {
            throw EListError(static_cast<long>(i + 1));
        }
        return tokens[i + 1];
    };
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        const std::string_view token = tokens[i];
        if (token.find("CALL:") != std::string_view::npos) {
            fields.Callsign = valueAfter(i);
            std::replace(fields.Callsign.begin(), fields.Callsign.end(), '/', '-');
        }
        if (token.find("QSO_DATE:") != std::string_view::npos) {
            SetDate(valueAfter(i), fields);
        }
        if (token.find("TIME_ON:") != std::string_view::npos) {
            SetTime(valueAfter(i), fields);
        }
        if (token.find("MODE:") != std::string_view::npos) {
            fields.Mode = valueAfter(i);
        }
        if (token.find("BAND:") != std::string_view::npos) {
            fields.Band = valueAfter(i);
        }
    }
}

} // namespace tarvelin
