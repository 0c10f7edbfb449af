// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/awards/country_file.h"
#include "core/inbox/adif_records.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace tarvelin {

// One card as the awards count it: what its record says, and where its call is. The mode is the
// record's MODE, as ADIF's award lists count modes (FT4 and FT8 under MFSK where a station writes
// them so); the entity points into the country file, which must outlive it.
struct TConfirmation {
    std::string Call;
    std::string Band; // as ADIF writes it, in upper case: "20M", "70CM"
    std::string Mode;
    std::string Grid; // the grid field and square, four characters ("FN31"); empty without one
    bool AG = false;  // eQSL's Authenticity Guaranteed, the only cards its awards accept
    std::optional<TCallEntity> Entity; // nothing for a call the country file does not place
};
TConfirmation ConfirmationOf(const TRecordFields& record, const TCountryFile& countries);
// The same without a country file, which places no call.
TConfirmation ConfirmationOf(const TRecordFields& record, const TCountryFile* countries);

// What the cards prove: the DXCC entities confirmed (by their ADIF numbers, so that CQ's extra
// areas count under their entity, as DXCC counts), the CQ zones, the continents and the grid
// squares, in all and by band or mode, of all cards or of the AG cards alone.
class TAwardsTally {
  public:
    // The country file the cards were placed by; it must outlive the tally.
    explicit TAwardsTally(const TCountryFile& countries) : countries_(countries) {}

    void Add(const TConfirmation& card);

    struct TTotals {
        long Cards = 0;
        long AGCards = 0;
        long Unknown = 0; // cards whose call no rule of the country file places
        long Entities = 0;
        long EntitiesAG = 0; // entities confirmed by at least one AG card
        long CQZones = 0;
        long Continents = 0;
        long Grids = 0;
    };
    TTotals Totals() const;

    // What a table has a row for.
    enum class TRows { Entities, CQZones, Continents, Grids };
    // And a column for.
    enum class TAxis { Band, Mode };
    // A row of a table: the cards of each band or mode, none where it has none.
    struct TRow {
        // What the row stands for, as RowKey gives it: the entity's ADIF number, the zone's
        // number, the continent's two letters, the grid square.
        std::string Key;
        std::string Name; // as a ham reads it: DXCC's name of the entity, "Europe", "14", "JN61"
        std::map<std::string, long> Cards;
        long Total = 0;
        bool operator==(const TRow&) const = default;
    };
    // Entities by their names, zones by number, continents and squares by their letters.
    std::vector<TRow> Rows(TRows rows, TAxis axis, bool agOnly) const;
    std::vector<TRow> Entities(TAxis axis, bool agOnly) const {
        return Rows(TRows::Entities, axis, agOnly);
    }
    // A table's columns, those of its rows' cards: the bands from the longest wave to the
    // shortest, or the modes by name.
    std::vector<std::string> Columns(TRows rows, TAxis axis, bool agOnly) const;
    std::vector<std::string> Columns(TAxis axis, bool agOnly) const {
        return Columns(TRows::Entities, axis, agOnly);
    }
    // A table for a spreadsheet: a header, a line a row, CR LF line ends.
    std::string Csv(TRows rows, TAxis axis, bool agOnly) const;
    std::string Csv(TAxis axis, bool agOnly) const { return Csv(TRows::Entities, axis, agOnly); }

    // The row of a table a card counts in; nothing when it counts in none (a call no rule places,
    // a record without a grid square).
    static std::optional<std::string> RowKey(TRows rows, const TConfirmation& card);
    // The column it counts in.
    static const std::string& ColumnOf(TAxis axis, const TConfirmation& card) {
        return axis == TAxis::Band ? card.Band : card.Mode;
    }

    // One cell of a table, or a row's total: the cards that count there.
    struct TCell {
        TRows Rows = TRows::Entities;
        std::string Key; // the row's
        TAxis Axis = TAxis::Band;
        std::optional<std::string> Column; // none for the row's total
        bool AGOnly = false;
        bool Holds(const TConfirmation& card) const {
            return (!AGOnly || card.AG) && (!Column || ColumnOf(Axis, card) == *Column) &&
                   RowKey(Rows, card) == Key;
        }
    };

  private:
    const TCountryFile& countries_;
    std::vector<TConfirmation> cards_;
};

} // namespace tarvelin
