// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/byte_source.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// Which DXCC entity, zones and continent a call sign belongs to, from the country file cty.csv
// that country-files.com makes and Debian's hamradio-files ships.
//
// The file: one entity a line, "PREFIX,Name,ADIF number,Continent,CQ zone,ITU zone,latitude,
// longitude,UTC offset,aliases;". A "*" before the prefix marks one of CQ's extra areas (the WAE
// list: Sicily, Shetland, European Turkey...), which is no DXCC entity and counts under the ADIF
// number it carries. The aliases, separated by blanks, are prefixes, or with "=" first whole
// calls; each may carry its own CQ zone "(n)", ITU zone "[n]", continent "{XX}", place
// "<lat/lon>" and UTC offset "~h~", which stand for that alias instead of the line's.
//
// cty.dat is not read: it carries no ADIF numbers, and DXCC counts by them.
//
// A file is read whole or not at all: a line that cannot be read (cut short, a field missing or
// not a number, an unknown continent, an alias it cannot make out, no ";" at its end) makes the
// whole file unread, since a table without that line would answer its calls with whatever shorter
// prefix another line has: a wrong entity given as a right one.
//
// A call is found so, letter case and blanks around it aside:
//  1. A whole call the file lists ("=4U1ITU", "=R8CT/4/P", "=II0PN/MM") is that entry, before any
//     rule below.
//  2. Parts after the first that only say how the station works are dropped: /P, /M, /A, /B,
//     /QRP, /QRPP, /LH, /LGT. If that leaves a call the file lists, it is that entry. /MM and /AM
//     (at sea, in the air) are in no entity: the call is unknown.
//  3. One part left: the entity of the longest prefix the file lists that the call begins with
//     (KH6ABC is Hawaii, not the United States).
//  4. A call and one digit ("W1AW/4", "UA1ABC/9") move the station to that call area. A call of
//     the United States' blocks (K, N, W, AA to AL) stays in the United States, with the zones of
//     that area (W1AW/6 is in CQ zone 3); any other call has the digit of its prefix replaced
//     (UA1ABC/9 is looked up as UA9ABC, Asiatic Russia).
//  5. Two parts otherwise: one of them is where the station is, and its longest listed prefix
//     gives the entity. That is the part that is a prefix the file lists ("DL/F4ABC",
//     "F4ABC/DL", "W1AW/KH6"), or of two listed the shorter ("KH7K/W7"). When neither is listed
//     as it is written, the first part when it is the shorter ("IK/DL1ABC", "C6A/ND3F"), else the
//     part that ends in a digit, the shape of a prefix and never of a call ("F4ABC/OH2"). When
//     the parts do not tell which is the place, the call is unknown: two listed of one length
//     ("KH6/VE8"), or a part after the call that is neither listed nor a prefix's shape
//     ("F4ABC/YOTA", "KR4AE/GA", "VE3LBQ/BY4AOH").
//  6. More parts than two, an empty part, a character other than letters, digits and "/", or a
//     call longer than LongestCall: unknown. Nothing is guessed.
// An alias listed by an extra area and by its DXCC entity both belongs to the extra area; of two
// other lines the first one keeps it.
namespace tarvelin {

enum class TContinent : std::uint8_t {
    Africa,
    Antarctica,
    Asia,
    Europe,
    NorthAmerica,
    Oceania,
    SouthAmerica
};

// ADIF's two letters for it, as the country file writes them: "AF", "AN", "AS", "EU", "NA", "OC",
// "SA".
std::string_view ContinentCode(TContinent continent);
// Its name in English: "Europe", "North America".
std::string_view ContinentName(TContinent continent);

// The entity a call belongs to, with the zones and continent of the entry that matched it. The
// texts are the country file's own, valid as long as it lives.
struct TCallEntity {
    std::string_view Name;   // "Sicily", "United States"
    std::string_view Prefix; // the line's prefix without its "*": "IT9", "K", "3D2/c"
    int AdifNumber = 0;      // the DXCC entity it counts for
    TContinent Continent = TContinent::Europe;
    int CQZone = 0;
    int ITUZone = 0;
    bool IsWAEArea = false; // one of CQ's extra areas ("*"), within the DXCC entity AdifNumber

    bool operator==(const TCallEntity&) const = default;
};

class TCountryFile {
  public:
    // Far above the 300 KB of the big file, so that only something else is refused.
    static constexpr std::size_t LargestFile = 16 * 1024 * 1024;
    // No call is that long; longer texts are never found.
    static constexpr std::size_t LongestCall = 32;

    // The table of a whole country file; nothing when the source fails, gives more than
    // LargestFile bytes, holds a line that cannot be read, or holds no entity.
    static std::optional<TCountryFile> Read(TByteSource& source);
    // The same from a file named by its UTF-8 path; nothing also when it is no regular file.
    static std::optional<TCountryFile> ReadFile(const std::string& path);

    std::optional<TCallEntity> Lookup(std::string_view call) const;
    // The DXCC entity's own name for its ADIF number, not that of one of CQ's extra areas within
    // it ("Italy" for 248, whose Sicily is an extra area); empty for a number the file lacks.
    std::string_view EntityName(int adifNumber) const;

    // The name of every line, DXCC entities and CQ's extra areas alike, in the file's order.
    std::vector<std::string_view> Names() const;

    // The date of the file's data (its "=VER20230502" entry gives "20230502"); empty when the
    // file names none.
    std::string_view Version() const { return version_; }

  private:
    struct TEntityLine {
        std::string_view Name;
        std::string_view Prefix;
        int AdifNumber = 0;
        bool IsWAEArea = false;
    };
    // What an alias stands for: its line, and that line's zones and continent with the alias's
    // own in their place.
    struct TAlias {
        std::uint32_t Line = 0;
        TContinent Continent = TContinent::Europe;
        std::uint8_t CQZone = 0;
        std::uint8_t ITUZone = 0;
    };
    using TAliases = std::unordered_map<std::string_view, TAlias>;
    // A call cut at its "/": at most two parts count, a third only says it has more.
    using TParts = std::array<std::string_view, 3>;

    explicit TCountryFile(std::string text);
    bool ReadLine(std::string_view line);
    bool ReadAliases(std::string_view aliases, const TAlias& line);
    void Add(TAliases& aliases, std::string_view name, const TAlias& alias);

    std::optional<TCallEntity> Entity(const TAlias* alias) const;
    const TAlias* ListedCall(std::string_view call) const;
    const TAlias* LongestPrefix(std::string_view call) const;
    bool IsPrefix(std::string_view part) const;
    std::optional<TCallEntity> FromParts(const TParts& parts, std::size_t count,
                                         bool dropped) const;
    std::optional<TCallEntity> InCallArea(std::string_view call, char digit) const;
    std::optional<TCallEntity> Located(std::string_view first, std::string_view second) const;
    std::optional<std::string_view> Place(std::string_view first, std::string_view second) const;

    // Every view below points into this text, which never moves while the table lives.
    std::unique_ptr<std::string> text_;
    std::vector<TEntityLine> lines_;
    TAliases calls_;
    TAliases prefixes_;
    std::unordered_map<int, std::string_view> entityNames_; // by ADIF number
    std::size_t longestPrefix_ = 0;
    std::string_view version_;
};

// Where Debian's hamradio-files keeps the country files.
constexpr const char* DebianCountryFolder = "/usr/share/hamradio-files";

} // namespace tarvelin
