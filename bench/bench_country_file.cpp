// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the country file: how long reading the real file takes, and how many calls a second
// find their entity, against a plain hash map's look-up of the same texts in the same run. The
// calls are the real ones of the Super Check Partial list Debian ships beside the country files,
// with portable forms made of every tenth one, as cards bring them.
// Usage: bench_country_file [CTY.CSV [CALLS]]
#include "core/awards/confirmations.h"
#include "core/awards/country_file.h"
#include "figures.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using namespace tarvelin;
using Clock = std::chrono::steady_clock;
using bench::PeakKiB;
using bench::Seconds;

namespace {

std::vector<std::string> RealCalls(const std::string& path) {
    std::vector<std::string> calls;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.front() != '#') {
            calls.push_back(line);
        }
    }
    // The forms a call takes on the air: portable, mobile, in another call area, abroad.
    const std::vector<std::string> after = {"/P", "/M", "/QRP", "/4", "/MM"};
    const std::size_t plain = calls.size();
    for (std::size_t i = 0; i < plain; i += 10) {
        const std::size_t form = (i / 10) % (after.size() + 1);
        calls.push_back(form < after.size() ? calls[i] + after[form] : "DL/" + calls[i]);
    }
    return calls;
}

// Calls a second over enough rounds of the list to last about a second.
template <class Find> double CallsPerSecond(const std::vector<std::string>& calls, Find find) {
    std::size_t rounds = 1;
    for (;;) {
        std::size_t found = 0;
        const auto start = Clock::now();
        for (std::size_t round = 0; round < rounds; ++round) {
            for (const std::string& call : calls) {
                found += find(call) ? 1 : 0;
            }
        }
        const double seconds = Seconds(Clock::now() - start);
        if (seconds > 1.0 || found == 0) {
            return static_cast<double>(rounds * calls.size()) / seconds;
        }
        rounds *= 2;
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string defaultFile = std::string(DebianCountryFolder) + "/cty.csv";
    const std::string path = argc > 1 ? argv[1] : defaultFile;
    const std::string callsPath =
        argc > 2 ? argv[2] : std::string(DebianCountryFolder) + "/MASTER.SCP";

    const long peakBefore = PeakKiB();
    auto file = TCountryFile::ReadFile(path);
    const long peakAfter = PeakKiB();
    if (!file) {
        std::fprintf(stderr, "no country file read from \"%s\"\n", path.c_str());
        return 1;
    }
    std::vector<double> reads;
    for (int i = 0; i < 20; ++i) {
        const auto start = Clock::now();
        const auto again = TCountryFile::ReadFile(path);
        reads.push_back(Seconds(Clock::now() - start));
    }
    std::sort(reads.begin(), reads.end());
    std::printf("country file %s (data of %s): read in %.2f ms (median of 20, fastest %.2f ms), "
                "peak memory %+.1f MiB\n",
                path.c_str(), std::string(file->Version()).c_str(), reads[10] * 1000,
                reads[0] * 1000, static_cast<double>(peakAfter - peakBefore) / 1024);

    const std::vector<std::string> calls = RealCalls(callsPath);
    if (calls.empty()) {
        std::fprintf(stderr, "no calls read from \"%s\"\n", callsPath.c_str());
        return 1;
    }
    std::size_t known = 0;
    for (const std::string& call : calls) {
        known += file->Lookup(call) ? 1 : 0;
    }
    // The reference: the same texts in a hash map of their own, each found by a plain look-up.
    std::unordered_map<std::string_view, std::size_t> plain;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        plain.emplace(calls[i], i);
    }
    const double lookups =
        CallsPerSecond(calls, [&](const std::string& call) { return file->Lookup(call); });
    const double reference = CallsPerSecond(
        calls, [&](const std::string& call) { return plain.find(call) != plain.end(); });
    std::printf("%zu calls from %s, %zu with an entity:\n", calls.size(), callsPath.c_str(), known);
    std::printf("  Lookup:                        %.2f million calls/s\n", lookups / 1e6);
    std::printf("  unordered_map find, reference: %.2f million calls/s (%.1f times as fast)\n",
                reference / 1e6, reference / lookups);

    // The awards of a long life on the air: 50,000 card records, each read, placed and counted,
    // then the totals, the table and its CSV; against the same records read alone.
    const std::vector<std::string> bands = {"160M", "80M", "40M", "30M", "20M", "17M",
                                            "15M",  "12M", "10M", "6M",  "2M"};
    const std::vector<std::string> modes = {"CW", "SSB", "FT8", "RTTY", "PSK31"};
    std::vector<std::string> records;
    for (std::size_t i = 0; i < 50000; ++i) {
        const std::string& call = calls[(i * 7919) % calls.size()];
        const std::string& band = bands[i % bands.size()];
        const std::string& mode = modes[(i / 3) % modes.size()];
        records.push_back("<CALL:" + std::to_string(call.size()) + ">" + call +
                          "<BAND:" + std::to_string(band.size()) + ">" + band +
                          "<MODE:" + std::to_string(mode.size()) + ">" + mode + "<APP_EQSL_AG:1>" +
                          (i % 3 == 0 ? "N" : "Y") + "<GRIDSQUARE:4>JN" +
                          std::to_string(10 + i % 90) + "<QSLMSG:19>Tnx for the QSO, 73<EOR>\r\n");
    }
    auto start = Clock::now();
    std::size_t fields = 0;
    for (const std::string& record : records) {
        fields += RecordFields(record).size();
    }
    const double readAlone = Seconds(Clock::now() - start);
    const long peakBeforeTally = PeakKiB();
    start = Clock::now();
    TAwardsTally tally(*file);
    for (const std::string& record : records) {
        tally.Add(ConfirmationOf(RecordFields(record), *file));
    }
    const TAwardsTally::TTotals totals = tally.Totals();
    const std::size_t rows = tally.Entities(TAwardsTally::TAxis::Band, false).size();
    const std::size_t csv = tally.Csv(TAwardsTally::TAxis::Band, true).size();
    const double counted = Seconds(Clock::now() - start);
    std::printf("%zu card records (%zu fields): %ld entities (%ld with AG cards), %ld CQ zones, "
                "%ld continents, %ld squares; %zu rows, CSV %zu bytes\n",
                records.size(), fields, totals.Entities, totals.EntitiesAG, totals.CQZones,
                totals.Continents, totals.Grids, rows, csv);
    std::printf("  read, placed, counted, tabled: %.3f s, peak memory %+.1f MiB\n", counted,
                static_cast<double>(PeakKiB() - peakBeforeTally) / 1024);
    std::printf("  the records read alone, reference: %.3f s\n", readAlone);
    return 0;
}
