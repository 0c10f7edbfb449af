// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/card_name.h"

#include "core/base/errors.h"
#include "core/base/text_lines.h"
#include "core/inbox/adif_records.h"
#include "core/platform/files.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace tarvelin {
namespace {

std::string NamePiece(std::string value) {
    for (char& c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 32 || byte == 127 || platform::IsRefusedInFileName(c)) {
            c = '-';
        }
    }
    return value;
}

bool IsDigits(std::string_view text, std::size_t count) {
    if (text.size() != count) {
        return false;
    }
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
    }
    return true;
}

int Number(std::string_view digits) {
    int value = 0;
    for (const char c : digits) {
        value = value * 10 + (c - '0');
    }
    return value;
}

bool IsDate(std::string_view text) {
    if (!IsDigits(text, 8)) {
        return false;
    }
    const int year = Number(text.substr(0, 4));
    const int month = Number(text.substr(4, 2));
    const int day = Number(text.substr(6, 2));
    if (month < 1 || month > 12 || day < 1) {
        return false;
    }
    static constexpr std::array<int, 12> days = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    return day <= days[static_cast<std::size_t>(month - 1)] && (month != 2 || day <= 28 || leap);
}

// HHMM, or HHMMSS when the log has seconds.
bool IsTime(std::string_view text) {
    return (IsDigits(text, 4) || IsDigits(text, 6)) && Number(text.substr(0, 2)) < 24 &&
           Number(text.substr(2, 2)) < 60 && (text.size() == 4 || Number(text.substr(4, 2)) < 60);
}

bool IsImageExtension(std::string_view extension) {
    std::string lower(extension);
    for (char& c : lower) {
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower == "jpg" || lower == "jpeg" || lower == "png";
}

} // namespace

// A mode may hold "_" (the run keeps it in the name), a call or a band holds none: the mode takes
// whatever follows the band.
std::optional<TCardName> ReadCardName(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos || !IsImageExtension(fileName.substr(dot + 1))) {
        return std::nullopt;
    }
    const std::string_view stem = fileName.substr(0, dot);
    std::vector<std::string_view> pieces;
    std::size_t start = 0;
    while (pieces.size() < 4) {
        const std::size_t end = stem.find('_', start);
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        pieces.push_back(stem.substr(start, end - start));
        start = end + 1;
    }
    const std::string_view mode = stem.substr(start);
    if (pieces[0].empty() || !IsDate(pieces[1]) || !IsTime(pieces[2]) || pieces[3].empty() ||
        mode.empty()) {
        return std::nullopt;
    }
    return TCardName{std::string(pieces[0]), std::string(pieces[1]), std::string(pieces[2]),
                     std::string(pieces[3]), std::string(mode)};
}

TAccountFiles AccountFiles(const std::string& path, const std::string& user,
                           const std::string& qthNickname) {
    // eQSL takes the call sign in any case, and a blank typed around it is no part of it: so do
    // the files. The "@" before a nickname stands in no call sign's part, so an account with a
    // nickname never takes the files of one without; a nickname whose ASCII letters are typed in
    // another case is the same files on every system.
    std::string call = UpperAscii(NamePiece(std::string(Trim(user))));
    std::replace(call.begin(), call.end(), '@', '-');
    if (const std::string_view nickname = Trim(qthNickname); !nickname.empty()) {
        call += "@" + UpperAscii(NamePiece(std::string(nickname)));
    }
    const std::string folder = path + platform::PathSeparator;
    return {folder + platform::AcceptableFileName("tarvelin-" + call + ".lock"),
            folder + platform::AcceptableFileName("eqsl-wait-" + call + ".txt"),
            folder + platform::AcceptableFileName("eqsl-inbox-" + call + ".adi"),
            folder + platform::AcceptableFileName("eqsl-inbox-nights-" + call + ".txt")};
}

std::string TAccountFiles::Damaged(const std::string& date) const {
    // The collection's own name with the mark before its extension, so that it stays beside it.
    return Collection.substr(0, Collection.size() - 4) + "-damaged-" + date + ".adi";
}

std::string CardFileName(const std::string& path, const TQSLFields& fields,
                         const std::string& fileFormat) {
    return path + platform::PathSeparator +
           platform::AcceptableFileName(NamePiece(fields.Callsign) + "_" + NamePiece(fields.Date) +
                                        "_" + NamePiece(fields.Time) + "_" +
                                        NamePiece(fields.Band) + "_" + NamePiece(fields.Mode) +
                                        "." + fileFormat);
}

std::map<std::string, std::string> RecordsByCard(const std::vector<std::string>& records) {
    std::map<std::string, std::string> byCard;
    ForEachCardRecord(records, [&byCard](const std::string& card, const std::string& record) {
        byCard.emplace(card, record);
    });
    return byCard;
}

void ForEachCardRecord(
    const std::vector<std::string>& records,
    const std::function<void(const std::string& card, const std::string& record)>& take) {
    TQSLFields fields;
    for (const std::string& record : records) {
        try {
            ReadQSLFields(FirstLine(record), fields);
        } catch (const ETarvelinError&) {
            continue;
        }
        take(CardKey(fields), record);
    }
}

std::string CardKey(const TQSLFields& fields) {
    // With an extension, so that no system's rule for a name's last character (Windows drops a
    // trailing dot) touches the card's own name; then past the separator and short of ".x".
    const std::string name = CardFileName("", fields, "x");
    return name.substr(1, name.size() - 3);
}

} // namespace tarvelin
