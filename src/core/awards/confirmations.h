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

    enum class TAxis { Band, Mode };
    // A row of the entities' table: the cards of each band or mode, none where it has none.
    struct TEntityRow {
        int AdifNumber = 0;
        std::string Name; // DXCC's name of the entity
        std::map<std::string, long> Cards;
        long Total = 0;
        bool operator==(const TEntityRow&) const = default;
    };
    // By the entities' names.
    std::vector<TEntityRow> Entities(TAxis axis, bool agOnly) const;
    // The table's columns: the bands from the longest wave to the shortest, or the modes by name.
    std::vector<std::string> Columns(TAxis axis, bool agOnly) const;
    // The entities' table for a spreadsheet: a header, a row an entity, CR LF line ends.
    std::string Csv(TAxis axis, bool agOnly) const;

  private:
    const TCountryFile& countries_;
    std::vector<TConfirmation> cards_;
};

} // namespace tarvelin
