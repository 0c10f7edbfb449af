// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/awards/country_file.h"

#include "core/base/file_byte_source.h"
#include "core/base/text_lines.h"
#include "core/platform/files.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace tarvelin {

namespace {

constexpr std::array<std::string_view, 7> ContinentCodes = {"AF", "AN", "AS", "EU",
                                                            "NA", "OC", "SA"};
// Parts of a call that say how the station works, not where it is.
constexpr std::array<std::string_view, 8> WorkingParts = {"P",   "M",    "A",  "B",
                                                          "QRP", "QRPP", "LH", "LGT"};
constexpr std::size_t FieldCount = 10;
constexpr int LastCQZone = 40;
constexpr int LastITUZone = 90;

bool IsLetter(char c) {
    return c >= 'A' && c <= 'Z';
}
bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}
bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::optional<TContinent> ContinentOf(std::string_view code) {
    const auto found = std::find(ContinentCodes.begin(), ContinentCodes.end(), code);
    if (found == ContinentCodes.end()) {
        return std::nullopt;
    }
    return static_cast<TContinent>(found - ContinentCodes.begin());
}

// A whole field as a number from first to last; nothing when it is anything else.
std::optional<int> NumberIn(std::string_view field, int first, int last) {
    int value = 0;
    const char* end = field.data() + field.size();
    const auto [stop, error] = std::from_chars(field.data(), end, value);
    if (error != std::errc() || stop != end || value < first || value > last) {
        return std::nullopt;
    }
    return value;
}

// The line cut at its commas; nothing when it has another number of fields.
std::optional<std::array<std::string_view, FieldCount>> Fields(std::string_view line) {
    std::array<std::string_view, FieldCount> fields;
    for (std::size_t count = 0; count < FieldCount; ++count) {
        const std::size_t comma = line.find(',');
        const bool last = count + 1 == FieldCount;
        if (last != (comma == std::string_view::npos)) {
            return std::nullopt;
        }
        fields[count] = line.substr(0, comma);
        line.remove_prefix(last ? line.size() : comma + 1);
    }
    return fields;
}

// The text between open and close at the front of rest, taken from it; nothing when rest does
// not begin so.
std::optional<std::string_view> Enclosed(std::string_view& rest, char open, char close) {
    if (rest.empty() || rest.front() != open) {
        return std::nullopt;
    }
    const std::size_t end = rest.find(close, 1);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view inside = rest.substr(1, end - 1);
    rest.remove_prefix(end + 1);
    return inside;
}

bool IsWorkingPart(std::string_view part) {
    return std::find(WorkingParts.begin(), WorkingParts.end(), part) != WorkingParts.end();
}

bool IsUnitedStatesCall(std::string_view call) {
    const char first = call.front();
    return first == 'K' || first == 'N' || first == 'W' ||
           (first == 'A' && call.size() > 1 && call[1] >= 'A' && call[1] <= 'L');
}

// Where the call area's digit stands: the last digit, followed by letters to the end; npos when
// the text has no such digit (a prefix, or no call at all).
std::size_t AreaDigitAt(std::string_view call) {
    std::size_t letters = call.size();
    while (letters > 0 && IsLetter(call[letters - 1])) {
        --letters;
    }
    if (letters == call.size() || letters == 0 || !IsDigit(call[letters - 1])) {
        return std::string_view::npos;
    }
    return letters - 1;
}

// The call in capitals in buffer, blanks around it gone; nothing when it is empty, too long or
// holds another character than a letter, a digit or "/".
std::optional<std::string_view> NormalCall(std::string_view call,
                                           std::array<char, TCountryFile::LongestCall>& buffer) {
    call = Trim(call);
    if (call.empty() || call.size() > buffer.size()) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < call.size(); ++i) {
        char c = call[i];
        if (c >= 'a' && c <= 'z') {
            c = static_cast<char>(c - 'a' + 'A');
        }
        if (!IsLetter(c) && !IsDigit(c) && c != '/') {
            return std::nullopt;
        }
        buffer[i] = c;
    }
    return std::string_view(buffer.data(), call.size());
}

} // namespace

std::string_view ContinentCode(TContinent continent) {
    return ContinentCodes[static_cast<std::size_t>(continent)];
}

std::string_view ContinentName(TContinent continent) {
    static constexpr std::array<std::string_view, 7> names = {
        "Africa", "Antarctica", "Asia", "Europe", "North America", "Oceania", "South America"};
    return names[static_cast<std::size_t>(continent)];
}

TCountryFile::TCountryFile(std::string text)
    : text_(std::make_unique<std::string>(std::move(text))) {}

std::optional<TCountryFile> TCountryFile::Read(TByteSource& source) {
    std::string bytes;
    std::array<char, 64 * 1024> piece;
    for (;;) {
        std::size_t received = 0;
        const TReceiveStatus status = source.Receive(piece.data(), piece.size(), 0, received);
        if (received > LargestFile - bytes.size()) {
            return std::nullopt;
        }
        bytes.append(piece.data(), received);
        if (status == TReceiveStatus::Closed) {
            break;
        }
        if (status != TReceiveStatus::Data) {
            return std::nullopt;
        }
    }
    TCountryFile file(std::move(bytes));
    // The lines are read from the table's own copy, whose aliases become its keys.
    std::string_view rest = *file.text_;
    while (!rest.empty()) {
        const std::size_t end = rest.find_first_of("\r\n");
        if (!file.ReadLine(rest.substr(0, end))) {
            return std::nullopt;
        }
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    if (file.lines_.empty()) {
        return std::nullopt;
    }
    // Each entity's own name, once: the card window asks it for every card it shows. An entity the
    // file knows only by an extra area within it is named by the first such area.
    for (const bool areas : {false, true}) {
        for (const TEntityLine& line : file.lines_) {
            if (line.IsWAEArea == areas) {
                file.entityNames_.emplace(line.AdifNumber, line.Name);
            }
        }
    }
    return file;
}

std::vector<std::string_view> TCountryFile::Names() const {
    std::vector<std::string_view> names;
    names.reserve(lines_.size());
    for (const TEntityLine& line : lines_) {
        names.push_back(line.Name);
    }
    return names;
}

std::optional<TCountryFile> TCountryFile::ReadFile(const std::string& path) {
    if (!platform::IsFile(path)) {
        return std::nullopt;
    }
    TFileByteSource source(platform::Utf8Path(path));
    return Read(source);
}

bool TCountryFile::ReadLine(std::string_view line) {
    if (std::all_of(line.begin(), line.end(), IsBlank)) {
        return true;
    }
    const auto fields = Fields(line);
    if (!fields) {
        return false;
    }
    TEntityLine entity;
    entity.Prefix = (*fields)[0];
    entity.IsWAEArea = !entity.Prefix.empty() && entity.Prefix.front() == '*';
    if (entity.IsWAEArea) {
        entity.Prefix.remove_prefix(1);
    }
    entity.Name = (*fields)[1];
    const auto adifNumber = NumberIn((*fields)[2], 0, 9999);
    const auto continent = ContinentOf((*fields)[3]);
    const auto cqZone = NumberIn((*fields)[4], 1, LastCQZone);
    const auto ituZone = NumberIn((*fields)[5], 1, LastITUZone);
    std::string_view aliases = (*fields)[9];
    while (!aliases.empty() && IsBlank(aliases.back())) {
        aliases.remove_suffix(1);
    }
    if (entity.Prefix.empty() || entity.Name.empty() || !adifNumber || !continent || !cqZone ||
        !ituZone || aliases.empty() || aliases.back() != ';') {
        return false;
    }
    aliases.remove_suffix(1);
    entity.AdifNumber = *adifNumber;
    const TAlias defaults{static_cast<std::uint32_t>(lines_.size()), *continent,
                          static_cast<std::uint8_t>(*cqZone), static_cast<std::uint8_t>(*ituZone)};
    lines_.push_back(entity);
    return ReadAliases(aliases, defaults);
}

bool TCountryFile::ReadAliases(std::string_view aliases, const TAlias& line) {
    // The keys are the file's own bytes in capitals: the copy is the table's.
    char* const text = text_->data();
    while (!aliases.empty()) {
        if (IsBlank(aliases.front())) {
            aliases.remove_prefix(1);
            continue;
        }
        std::size_t end = 0;
        while (end < aliases.size() && !IsBlank(aliases[end])) {
            ++end;
        }
        std::string_view rest = aliases.substr(0, end);
        aliases.remove_prefix(end);
        const bool whole = rest.front() == '=';
        rest.remove_prefix(whole ? 1 : 0);
        std::size_t length = 0;
        char* const own = text + (rest.data() - text);
        for (; length < rest.size(); ++length) {
            char& c = own[length];
            if (c >= 'a' && c <= 'z') {
                c = static_cast<char>(c - 'a' + 'A');
            }
            if (!IsLetter(c) && !IsDigit(c) && c != '/') {
                break;
            }
        }
        const std::string_view name = rest.substr(0, length);
        rest.remove_prefix(length);
        TAlias alias = line;
        while (!rest.empty()) {
            if (const auto cq = Enclosed(rest, '(', ')')) {
                const auto zone = NumberIn(*cq, 1, LastCQZone);
                if (!zone) {
                    return false;
                }
                alias.CQZone = static_cast<std::uint8_t>(*zone);
            } else if (const auto itu = Enclosed(rest, '[', ']')) {
                const auto zone = NumberIn(*itu, 1, LastITUZone);
                if (!zone) {
                    return false;
                }
                alias.ITUZone = static_cast<std::uint8_t>(*zone);
            } else if (const auto code = Enclosed(rest, '{', '}')) {
                const auto continent = ContinentOf(*code);
                if (!continent) {
                    return false;
                }
                alias.Continent = *continent;
            } else if (!Enclosed(rest, '<', '>') && !Enclosed(rest, '~', '~')) {
                return false;
            }
        }
        if (name.empty()) {
            return false;
        }
        if (whole && name.size() == 11 && name.substr(0, 3) == "VER" &&
            std::all_of(name.begin() + 3, name.end(), IsDigit)) {
            version_ = name.substr(3);
        }
        Add(whole ? calls_ : prefixes_, name, alias);
        if (!whole) {
            longestPrefix_ = std::max(longestPrefix_, name.size());
        }
    }
    return true;
}

void TCountryFile::Add(TAliases& aliases, std::string_view name, const TAlias& alias) {
    const auto [found, added] = aliases.emplace(name, alias);
    if (!added && lines_[alias.Line].IsWAEArea && !lines_[found->second.Line].IsWAEArea) {
        found->second = alias;
    }
}

std::optional<TCallEntity> TCountryFile::Lookup(std::string_view call) const {
    std::array<char, LongestCall> buffer;
    const std::optional<std::string_view> normal = NormalCall(call, buffer);
    if (!normal) {
        return std::nullopt;
    }
    if (const TAlias* listed = ListedCall(*normal)) {
        return Entity(listed);
    }
    TParts parts;
    std::size_t count = 0;
    std::string_view rest = *normal;
    bool dropped = false;
    for (bool first = true;; first = false) {
        const std::size_t slash = rest.find('/');
        const std::string_view part = rest.substr(0, slash);
        if (part.empty() || (!first && (part == "MM" || part == "AM"))) {
            return std::nullopt;
        }
        if (!first && IsWorkingPart(part)) {
            dropped = true;
        } else if (count < parts.size()) {
            parts[count++] = part;
        }
        if (slash == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(slash + 1);
    }
    return FromParts(parts, count, dropped);
}

// The call without its working parts: a call the file lists, else by its one or two parts. When
// nothing was dropped, the parts are the whole call, which was looked for already.
std::optional<TCallEntity> TCountryFile::FromParts(const TParts& parts, std::size_t count,
                                                   bool dropped) const {
    if (count > 2) {
        return std::nullopt;
    }
    if (dropped) {
        std::array<char, LongestCall> joined;
        std::size_t length = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (i > 0) {
                joined[length++] = '/';
            }
            std::copy(parts[i].begin(), parts[i].end(), joined.begin() + length);
            length += parts[i].size();
        }
        if (const TAlias* listed = ListedCall(std::string_view(joined.data(), length))) {
            return Entity(listed);
        }
    }
    if (count == 1) {
        return Entity(LongestPrefix(parts[0]));
    }
    if (parts[1].size() == 1 && IsDigit(parts[1].front())) {
        return InCallArea(parts[0], parts[1].front());
    }
    return Located(parts[0], parts[1]);
}

std::optional<TCallEntity> TCountryFile::InCallArea(std::string_view call, char digit) const {
    const std::size_t at = AreaDigitAt(call);
    if (at == std::string_view::npos) {
        return std::nullopt;
    }
    if (IsUnitedStatesCall(call)) {
        const std::array<char, 2> area = {'W', digit};
        return Entity(LongestPrefix(std::string_view(area.data(), area.size())));
    }
    std::array<char, LongestCall> moved;
    std::copy(call.begin(), call.end(), moved.begin());
    moved[at] = digit;
    return Entity(LongestPrefix(std::string_view(moved.data(), call.size())));
}

std::optional<TCallEntity> TCountryFile::Located(std::string_view first,
                                                 std::string_view second) const {
    const auto place = Place(first, second);
    if (!place) {
        return std::nullopt;
    }
    return Entity(LongestPrefix(*place));
}

std::optional<std::string_view> TCountryFile::Place(std::string_view first,
                                                    std::string_view second) const {
    const bool firstListed = IsPrefix(first);
    const bool secondListed = IsPrefix(second);
    if (firstListed && secondListed) {
        if (first.size() == second.size()) {
            return std::nullopt;
        }
        return first.size() < second.size() ? first : second;
    }
    if (firstListed || secondListed) {
        return firstListed ? first : second;
    }
    // A prefix the file does not list as it is written: before the call and shorter than it, or
    // in the shape of a prefix. What follows a call and is neither ("/GA", "/YOTA") need not be a
    // place at all.
    if (first.size() < second.size()) {
        return first;
    }
    const bool firstShaped = IsDigit(first.back());
    const bool secondShaped = IsDigit(second.back());
    if (firstShaped == secondShaped) {
        return std::nullopt;
    }
    return firstShaped ? first : second;
}

const TCountryFile::TAlias* TCountryFile::ListedCall(std::string_view call) const {
    const auto found = calls_.find(call);
    return found == calls_.end() ? nullptr : &found->second;
}

const TCountryFile::TAlias* TCountryFile::LongestPrefix(std::string_view call) const {
    for (std::size_t length = std::min(call.size(), longestPrefix_); length > 0; --length) {
        const auto found = prefixes_.find(call.substr(0, length));
        if (found != prefixes_.end()) {
            return &found->second;
        }
    }
    return nullptr;
}

bool TCountryFile::IsPrefix(std::string_view part) const {
    return prefixes_.contains(part);
}

std::optional<TCallEntity> TCountryFile::Entity(const TAlias* alias) const {
    if (alias == nullptr) {
        return std::nullopt;
    }
    const TEntityLine& line = lines_[alias->Line];
    return TCallEntity{line.Name,     line.Prefix,    line.AdifNumber, alias->Continent,
                       alias->CQZone, alias->ITUZone, line.IsWAEArea};
}

std::string_view TCountryFile::EntityName(int adifNumber) const {
    const auto found = entityNames_.find(adifNumber);
    return found != entityNames_.end() ? found->second : std::string_view();
}

} // namespace tarvelin
