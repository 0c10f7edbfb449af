// SPDX-License-Identifier: GPL-3.0-or-later
// Figures for the nights that ask eQSL only for what is new:
//  (i) thirty simulated nights over an inbox of N cards with five new cards a night, against the
//      fake eQSL service on loopback: requests a night, export bytes a night and the run's own
//      time a night, asking for what came since the last whole night, against asking for the
//      whole inbox every night as before, in the same process;
//  (j) a collection of M records: a night's read, merge with an export of five new records and
//      search for the missing cards (in a folder holding every other card), in time and in the
//      process's peak memory.
// Usage: see main.
#include "core/inbox/inbox_reader.h"
#include "core/platform/file_store.h"
#include "core/platform/files.h"
#include "core/run/card_name.h"
#include "core/run/download_run.h"
#include "core/run/inbox_collection.h"
#include "fake_eqsl.h"
#include "figures.h"
#include "inbox_builder.h"
#include "silent_report.h"
#include "virtual_clock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>

using namespace tarvelin;
using namespace tarvelin::testing;
using Clock = std::chrono::steady_clock;
using bench::PeakKiB;
using bench::Seconds;
namespace fs = std::filesystem;

namespace {

struct TNights {
    double Requests = 0;
    double ExportBytes = 0;
    double RunSeconds = 0;
};

// Night 0 fetches the whole inbox; nights 1 to 30 each bring five new cards. The figures are the
// averages of nights 1 to 30.
TNights ThirtyNights(std::size_t cards, bool wholeEveryNight, const fs::path& work) {
    TFakeEQSL service;
    std::vector<TContact> contacts = GeneratedContacts(cards + 30 * 5);
    std::vector<TContact> served(contacts.begin(), contacts.begin() + static_cast<long>(cards));
    std::vector<std::string> entered(cards, "202601010000");
    Serve(service, served);
    service.SetEntered(entered);
    const fs::path folder = work / (wholeEveryNight ? "whole" : "since");
    fs::create_directories(folder / "cards");
    TSilentReport report;
    TEQSLSession session;
    session.ServiceRoot = service.Root();
    TVirtualClock clock;
    TStopSignal stop;
    TDownloadRun run(report, session, (folder / "").string(), clock, stop);
    run.Pace.Pause = TDuration(0);
    TWallTime wall = TWallTime(std::chrono::seconds(1797561000)); // 2026-12-18 02:30 UTC
    clock.Calendar = &wall;
    run.WholeInbox = wholeEveryNight;
    const TRunInputs inputs{"AG5R", "secret", (folder / "cards").string()};
    if (run.Run(inputs) != TRunEnd::Done) {
        std::cerr << "night 0 did not end well\n";
        std::exit(1);
    }
    TNights total;
    for (int night = 1; night <= 30; ++night) {
        wall += std::chrono::hours(24);
        for (int i = 0; i < 5; ++i) {
            served.push_back(contacts[served.size()]);
            entered.push_back(RcvdSinceText(wall - std::chrono::hours(3)));
        }
        Serve(service, served);
        service.SetEntered(entered);
        const std::size_t before = service.Requests().size();
        const auto start = Clock::now();
        if (run.Run(inputs) != TRunEnd::Done) {
            std::cerr << "night " << night << " did not end well\n";
            std::exit(1);
        }
        total.RunSeconds += Seconds(Clock::now() - start);
        total.Requests += static_cast<double>(service.Requests().size() - before);
        total.ExportBytes += static_cast<double>(fs::file_size(folder / "inbox.tmp"));
    }
    return {total.Requests / 30, total.ExportBytes / 30, total.RunSeconds / 30};
}

std::string Record(std::size_t i) {
    const TContact c = GeneratedContact(i);
    return RecordLine(c);
}

// The collection of a user of many years, in a folder that holds its cards, and a night's export
// of five new records. Made in a process of its own, so that the night's peak memory is its own.
void PrepareCollection(std::size_t records, const fs::path& work) {
    const fs::path cards = work / "collection";
    fs::create_directories(cards);
    std::string exportText = "eQSL\r\n<EOH>\r\n";
    {
        std::string first = exportText;
        for (std::size_t i = 0; i < records; ++i) {
            first += Record(i) + "\r\n";
        }
        StoreFileWhole((work / "first.txt").string(), first);
        TInboxCollection collection;
        collection.Merge((work / "first.txt").string());
        StoreFileWhole(AccountFiles(cards.string(), "AG5R").Collection,
                       collection.Text("AG5R", std::chrono::system_clock::now()));
    }
    // Every card there but the five new ones and ten the user took away.
    TQSLFields fields;
    for (std::size_t i = 10; i < records; ++i) {
        ReadQSLFields(Record(i), fields);
        std::ofstream(CardFileName(cards.string(), fields, "jpg"));
    }
    for (std::size_t i = records; i < records + 5; ++i) {
        exportText += Record(i) + "\r\n";
    }
    StoreFileWhole((work / "night.txt").string(), exportText);
}

void LargeCollection(std::size_t records, const fs::path& work) {
    const fs::path cards = work / "collection";
    TQSLFields fields;
    const long peakBefore = PeakKiB();
    const auto start = Clock::now();
    TInboxCollection collection;
    const std::string file = AccountFiles(cards.string(), "AG5R").Collection;
    const auto read = collection.Read(file);
    collection.Merge((work / "night.txt").string());
    // As the night's card loop finds its cards: each record's name, looked for in the folder.
    long missing = 0;
    for (const std::string& record : collection.Records()) {
        ReadQSLFields(record, fields);
        missing += platform::IsFile(CardFileName(cards.string(), fields, "jpg")) ? 0 : 1;
    }
    const double seconds = Seconds(Clock::now() - start);
    const auto writing = Clock::now();
    StoreFileWhole(file, collection.Text("AG5R", std::chrono::system_clock::now()));
    const double written = Seconds(Clock::now() - writing);
    const long peakAfter = PeakKiB();
    std::printf("(j) collection of %zu records (%s): read, merged with a night of 5 and its "
                "missing cards found: %.3f s (%ld missing); written whole, flushed to disk: "
                "%.3f s; peak memory %+.1f MiB (%.1f MiB in all)\n",
                records, read == TInboxCollection::TRead::Read ? "read whole" : "NOT READ", seconds,
                missing, written, static_cast<double>(peakAfter - peakBefore) / 1024.0,
                static_cast<double>(peakAfter) / 1024.0);
}

} // namespace

// bench_nights nights [CARDS] | bench_nights prepare RECORDS DIR | bench_nights collection
// RECORDS DIR
int main(int argc, char* argv[]) {
    const std::string mode = argc > 1 ? argv[1] : "nights";
    const std::size_t count = argc > 2 ? std::strtoul(argv[2], nullptr, 10) : 0;
    if (mode == "prepare" && argc > 3) {
        PrepareCollection(count, argv[3]);
        return 0;
    }
    if (mode == "collection" && argc > 3) {
        LargeCollection(count, argv[3]);
        return 0;
    }
    const std::size_t cards = count > 0 ? count : 5000;
    const fs::path work = fs::temp_directory_path() / "tarvelin-bench-nights";
    fs::remove_all(work);
    fs::create_directories(work);
    const TNights since = ThirtyNights(cards, false, work);
    const TNights whole = ThirtyNights(cards, true, work);
    std::printf("(i) 30 nights over %zu cards, 5 new a night, per night:\n", cards);
    std::printf("    what is new:      %5.1f requests, %9.0f export bytes, %.3f s\n",
                since.Requests, since.ExportBytes, since.RunSeconds);
    std::printf("    the whole inbox:  %5.1f requests, %9.0f export bytes, %.3f s\n",
                whole.Requests, whole.ExportBytes, whole.RunSeconds);
    fs::remove_all(work);
    return 0;
}
