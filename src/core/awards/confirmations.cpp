// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/awards/confirmations.h"

#include "core/base/text_lines.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <string_view>
#include <tuple>

namespace tarvelin {
namespace {

std::string Upper(std::string_view text) {
    return UpperAscii(Trim(text));
}

// A band's wave length in metres from its ADIF name ("160M", "70CM", "2.5MM"); nothing for a name
// of another shape, which sorts after every band.
std::optional<double> WaveLength(std::string_view band) {
    double factor = 1;
    if (band.ends_with("MM")) {
        factor = 0.001;
        band.remove_suffix(2);
    } else if (band.ends_with("CM")) {
        factor = 0.01;
        band.remove_suffix(2);
    } else if (band.ends_with("M")) {
        band.remove_suffix(1);
    } else {
        return std::nullopt;
    }
    // Digits with one point at most: a number's other spellings ("1E2", "NAN", "INF") name no
    // band, and would make no order.
    if (band.empty() || std::count(band.begin(), band.end(), '.') > 1 ||
        !std::all_of(band.begin(), band.end(),
                     [](char c) { return (c >= '0' && c <= '9') || c == '.'; })) {
        return std::nullopt;
    }
    double number = 0;
    const auto [end, error] = std::from_chars(band.data(), band.data() + band.size(), number);
    if (error != std::errc() || end != band.data() + band.size() || !(number > 0)) {
        return std::nullopt;
    }
    return number * factor;
}

bool LongerWaveFirst(const std::string& one, const std::string& other) {
    const std::optional<double> a = WaveLength(one);
    const std::optional<double> b = WaveLength(other);
    if (a && b && *a != *b) {
        return *a > *b;
    }
    return std::make_tuple(!a, one) < std::make_tuple(!b, other);
}

// A text from a record is the station's writing: one a spreadsheet would take for a formula
// gets a quote mark before it, so that it stays text.
std::string CsvField(const std::string& text) {
    const bool formula =
        !text.empty() && std::string_view("=+-@\t\r").find(text.front()) != std::string_view::npos;
    if (!formula && text.find_first_of(",\"\r\n") == std::string::npos) {
        return text;
    }
    std::string quoted = formula ? "\"'" : "\"";
    for (const char c : text) {
        quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
    }
    return quoted + "\"";
}

} // namespace

TConfirmation ConfirmationOf(const TRecordFields& record, const TCountryFile& countries) {
    return ConfirmationOf(record, &countries);
}

TConfirmation ConfirmationOf(const TRecordFields& record, const TCountryFile* countries) {
    TConfirmation card;
    card.Call = Upper(FieldOf(record, "CALL"));
    card.Band = Upper(FieldOf(record, "BAND"));
    card.Mode = Upper(FieldOf(record, "MODE"));
    const std::string grid = Upper(FieldOf(record, "GRIDSQUARE"));
    // A locator's first four characters are its field (two letters A to R) and square (two
    // digits); anything else names no square.
    if (grid.size() >= 4 && grid[0] >= 'A' && grid[0] <= 'R' && grid[1] >= 'A' && grid[1] <= 'R' &&
        std::isdigit(static_cast<unsigned char>(grid[2])) &&
        std::isdigit(static_cast<unsigned char>(grid[3]))) {
        card.Grid = grid.substr(0, 4);
    }
    card.AG = Upper(FieldOf(record, "APP_EQSL_AG")) == "Y";
    if (countries != nullptr) {
        card.Entity = countries->Lookup(card.Call);
    }
    return card;
}

void TAwardsTally::Add(const TConfirmation& card) {
    cards_.push_back(card);
}

TAwardsTally::TTotals TAwardsTally::Totals() const {
    TTotals totals;
    std::set<int> entities;
    std::set<int> entitiesAG;
    std::set<int> zones;
    std::set<TContinent> continents;
    std::set<std::string> grids;
    for (const TConfirmation& card : cards_) {
        ++totals.Cards;
        totals.AGCards += card.AG ? 1 : 0;
        if (!card.Grid.empty()) {
            grids.insert(card.Grid);
        }
        if (!card.Entity) {
            ++totals.Unknown;
            continue;
        }
        entities.insert(card.Entity->AdifNumber);
        if (card.AG) {
            entitiesAG.insert(card.Entity->AdifNumber);
        }
        zones.insert(card.Entity->CQZone);
        continents.insert(card.Entity->Continent);
    }
    totals.Entities = static_cast<long>(entities.size());
    totals.EntitiesAG = static_cast<long>(entitiesAG.size());
    totals.CQZones = static_cast<long>(zones.size());
    totals.Continents = static_cast<long>(continents.size());
    totals.Grids = static_cast<long>(grids.size());
    return totals;
}

std::optional<std::string> TAwardsTally::RowKey(TRows rows, const TConfirmation& card) {
    if (rows == TRows::Grids) {
        return card.Grid.empty() ? std::nullopt : std::optional<std::string>(card.Grid);
    }
    if (!card.Entity) {
        return std::nullopt;
    }
    switch (rows) {
    case TRows::Entities:
        return std::to_string(card.Entity->AdifNumber);
    case TRows::CQZones:
        return std::to_string(card.Entity->CQZone);
    case TRows::Continents:
        return std::string(ContinentCode(card.Entity->Continent));
    case TRows::Grids:
        break;
    }
    return std::nullopt;
}

std::vector<TAwardsTally::TRow> TAwardsTally::Rows(TRows rows, TAxis axis, bool agOnly) const {
    std::map<std::string, TRow> byKey;
    for (const TConfirmation& card : cards_) {
        if (agOnly && !card.AG) {
            continue;
        }
        const std::optional<std::string> key = RowKey(rows, card);
        if (!key) {
            continue;
        }
        TRow& row = byKey[*key];
        if (row.Total == 0) {
            row.Key = *key;
            switch (rows) {
            case TRows::Entities:
                row.Name = std::string(countries_.EntityName(card.Entity->AdifNumber));
                break;
            case TRows::Continents:
                row.Name = std::string(ContinentName(card.Entity->Continent));
                break;
            case TRows::CQZones:
            case TRows::Grids:
                row.Name = *key;
                break;
            }
        }
        ++row.Cards[ColumnOf(axis, card)];
        ++row.Total;
    }
    std::vector<TRow> sorted;
    for (auto& [key, row] : byKey) {
        sorted.push_back(std::move(row));
    }
    const auto order = [rows](const TRow& row) {
        // Zones by their numbers; the names of the others.
        return std::make_tuple(rows == TRows::CQZones ? std::stoi(row.Key) : 0, row.Name, row.Key);
    };
    std::sort(sorted.begin(), sorted.end(),
              [&](const TRow& a, const TRow& b) { return order(a) < order(b); });
    return sorted;
}

std::vector<std::string> TAwardsTally::Columns(TRows rows, TAxis axis, bool agOnly) const {
    std::set<std::string> named;
    for (const TConfirmation& card : cards_) {
        if ((!agOnly || card.AG) && RowKey(rows, card)) {
            named.insert(ColumnOf(axis, card));
        }
    }
    std::vector<std::string> columns(named.begin(), named.end());
    if (axis == TAxis::Band) {
        std::sort(columns.begin(), columns.end(), LongerWaveFirst);
    }
    return columns;
}

std::string TAwardsTally::Csv(TRows rows, TAxis axis, bool agOnly) const {
    const std::vector<std::string> columns = Columns(rows, axis, agOnly);
    static constexpr std::array<const char*, 4> heads = {"Entity,ADIF", "CQ zone", "Continent",
                                                         "Grid square"};
    std::string csv = heads[static_cast<std::size_t>(rows)];
    for (const std::string& column : columns) {
        csv += "," + CsvField(column);
    }
    csv += ",Total\r\n";
    for (const TRow& row : Rows(rows, axis, agOnly)) {
        csv += CsvField(row.Name);
        if (rows == TRows::Entities) {
            csv += "," + row.Key;
        }
        for (const std::string& column : columns) {
            const auto cell = row.Cards.find(column);
            csv += "," + (cell != row.Cards.end() ? std::to_string(cell->second) : std::string());
        }
        csv += "," + std::to_string(row.Total) + "\r\n";
    }
    return csv;
}

} // namespace tarvelin
