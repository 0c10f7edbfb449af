// SPDX-License-Identifier: GPL-3.0-or-later
// A simulated night of the Download command: thousands of new cards at the default pause of 11 s
// against the fake eQSL service on loopback, on a clock many times faster than the machine's that
// the run and the service share, so that the service's sliding minute counts in the run's time.
// Prints the run's time in that clock against the least time the service allows, measured in the
// same run, what the service refused and how the time per card moved. One scenario per process,
// so that the peak memory printed is that scenario's own.
//   random         2,000 cards; 6 card pages a minute; 2% refused at random (429 or 503)
//   strict         1,000 cards; 3 card pages a minute, 429 until a place is free
//   night          5,000 cards; 6 a minute; 1% 503 at random; connections refused for 90 s in
//                  the middle; 3 cards whose image always breaks off half-way
//   night-stalled  the same, but for the 90 s the service holds every request without a byte
//   outage-phases  30 cards, connections refused for 90 s from each second of one pause
//   load           500 cards; for the first hour one card page in 3 refused whatever the pace
//                  (503, Retry-After 30 s), then none
//   consecutive    200 cards; cards 20 to 34 each refused once (503, Retry-After 30 s)
//   strict-load    1,000 cards; 3 card pages a minute (429) and one page in 10 refused on top
//   retry-hour     100 cards; card 10's page answered Retry-After: 3600 once
//   failing        300 cards; every card page answered 502 for 30 minutes from card 50
// Usage: bench_night SCENARIO [CLOCK-FACTOR [CARDS]]
#include "core/i18n/message_catalogue.h"
#include "core/run/download_run.h"
#include "fake_eqsl.h"
#include "figures.h"
#include "recording_report.h"
#include "scaled_clock.h"
#include "served_inbox.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace tarvelin;
namespace fs = std::filesystem;
using TOutage = testing::TFakeEQSL::TOutage;
using bench::PeakKiB;
using bench::Seconds;

namespace {

constexpr std::chrono::seconds Pause(11);
constexpr std::chrono::seconds RefusalRetryAfter(30);
constexpr std::chrono::seconds OutageLength(90);
constexpr std::uint32_t Seed = 20240611;
const std::string CardPagePath = "/qslcard/DisplayeQSL.cfm";

// Hands the time on from the scaled clock and keeps account of how the run spent it: the time
// in waits, and how late the waits ended past the time they were asked for (a fast clock turns
// the machine's wake-up delays into seconds).
class TMeteredClock : public TClock {
  public:
    explicit TMeteredClock(TClock& inner) : inner_(inner) {}

    TTime Now() const override { return inner_.Now(); }
    bool WaitUntil(TTime time, const TStopSignal& stop) override {
        const TTime before = Now();
        if (!FirstWait) {
            FirstWait = before;
        }
        const bool go = inner_.WaitUntil(time, stop);
        const TTime after = Now();
        Waiting += after - before;
        Late += after - std::max(time, before);
        return go;
    }

    std::optional<TTime> FirstWait;
    std::chrono::steady_clock::duration Waiting{0};
    std::chrono::steady_clock::duration Late{0};

  private:
    TClock& inner_;
};

// The recording window, with the clock's time at which each record was reached, and the waits
// that began after an answer (a refusal's or a retry's).
class TTimedWindow : public testing::TRecordingReport {
  public:
    explicit TTimedWindow(const TClock& clock) : clock_(clock) {}

    std::vector<TTime> Records;
    std::vector<std::pair<TTime, std::string>> WaitsAfterAnswers;

    void ProgressStepBy(int delta) override {
        TRecordingReport::ProgressStepBy(delta);
        Records.push_back(clock_.Now());
    }
    void Messages(const std::string& text, TStatusKind kind) override {
        if (kind == TStatusKind::WaitBegins) {
            WaitsAfterAnswers.emplace_back(clock_.Now(), text);
        }
        TRecordingReport::Messages(text, kind);
    }
    long Boxes(const std::string& text) const {
        return std::count(Events.begin(), Events.end(), "box:" + text);
    }
    long Boxes() const {
        return std::count_if(Events.begin(), Events.end(),
                             [](const std::string& e) { return e.rfind("box:", 0) == 0; });
    }

  private:
    const TClock& clock_;
};

struct TScenario {
    std::string Name;
    std::size_t Cards = 0;
    int PerMinute = 0;
    double RandomShare = 0;
    std::vector<int> RandomStatuses;
    bool RefusalWaitsInReference = false;
    std::optional<TOutage> Outage;
    std::size_t CutCards = 0;
    double Goal = 1.1;
    std::optional<double> RefusalGoal; // refusals as a share of cards, at most
};

std::vector<TScenario> Scenarios() {
    return {
        {"random", 2000, 6, 0.02, {429, 503}, true, std::nullopt, 0, 1.1, std::nullopt},
        {"strict", 1000, 3, 0, {}, false, std::nullopt, 0, 1.15, 0.05},
        {"night", 5000, 6, 0.01, {503}, false, TOutage::NoConnection, 3, 1.1, std::nullopt},
        {"night-stalled", 5000, 6, 0.01, {503}, false, TOutage::Stalled, 3, 1.1, std::nullopt},
    };
}

// The least time from the first card page to the last: each page at least the pause after the
// one before, and a page at least a minute after the one perMinute places before it.
double LeastSeconds(std::size_t cards, int perMinute, double pause) {
    std::vector<double> start(cards, 0.0);
    const auto window = static_cast<std::size_t>(perMinute);
    for (std::size_t k = 1; k < cards; ++k) {
        start[k] = start[k - 1] + pause;
        if (window > 0 && k >= window) {
            start[k] = std::max(start[k], start[k - window] + 60);
        }
    }
    return cards > 0 ? start.back() : 0;
}

// A session with the service whose exchange's patience is the program's, in the clock's time.
TEQSLSession SessionWith(const testing::TFakeEQSL& service, double factor) {
    TEQSLSession session;
    session.ServiceRoot = service.Root();
    session.Timeout = std::max(1, static_cast<int>(TEQSLSession{}.Timeout / factor));
    return session;
}

const char* EndName(TRunEnd end) {
    switch (end) {
    case TRunEnd::Done:
        return "done";
    case TRunEnd::CardsFailed:
        return "done, some cards failed";
    case TRunEnd::InputsNotAccepted:
        return "inputs refused";
    case TRunEnd::Busy:
        return "busy";
    case TRunEnd::NoInbox:
        return "login refused";
    case TRunEnd::Unreachable:
        return "service unreachable";
    case TRunEnd::KeptRefusing:
        return "service kept refusing";
    case TRunEnd::KeepsFailing:
        return "cards kept failing";
    case TRunEnd::AskedToWait:
        return "asked to wait beyond the run's patience";
    case TRunEnd::Stopped:
        return "stopped";
    case TRunEnd::Untrusted:
        return "certificate not trusted";
    case TRunEnd::NoLock:
        break;
    }
    return "no lock";
}

std::string Describe(const TScenario& s) {
    std::ostringstream text;
    text << s.Cards << " new cards at " << Pause.count() << " s, a service allowing " << s.PerMinute
         << " card pages a sliding minute (429 with Retry-After until a place "
         << "is free)";
    if (s.RandomShare > 0) {
        text << ", refusing " << s.RandomShare * 100 << "% at random (";
        for (std::size_t i = 0; i < s.RandomStatuses.size(); ++i) {
            text << (i > 0 ? " or " : "") << s.RandomStatuses[i];
        }
        text << ", Retry-After " << RefusalRetryAfter.count() << " s, seed " << Seed << ")";
    }
    if (s.Outage) {
        text << ", away for " << OutageLength.count() << " s in the middle ("
             << (*s.Outage == TOutage::NoConnection ? "connections refused"
                                                    : "requests held without a byte")
             << ")";
    }
    if (s.CutCards > 0) {
        text << ", " << s.CutCards << " cards whose image always breaks off half-way";
    }
    return text.str();
}

// Mean seconds per card in each tenth of the run's records.
std::string TimePerCardByTenths(const std::vector<TTime>& records, TTime end) {
    std::vector<TTime> marks = records;
    marks.push_back(end);
    std::ostringstream text;
    text << std::fixed << std::setprecision(1);
    const std::size_t cards = records.size();
    for (int tenth = 0; tenth < 10 && cards >= 10; ++tenth) {
        const std::size_t from = cards * static_cast<std::size_t>(tenth) / 10;
        const std::size_t to = cards * static_cast<std::size_t>(tenth + 1) / 10;
        text << (tenth > 0 ? " " : "")
             << Seconds(marks[to] - marks[from]) / static_cast<double>(to - from);
    }
    return text.str();
}

// How many cards took how long, from reaching one record to reaching the next.
std::string TimePerCardSpread(const std::vector<TTime>& records, TTime end) {
    const std::vector<double> limits = {11.5, 12.5, 15, 20, 25, 45, 100};
    std::vector<long> counts(limits.size() + 1, 0);
    for (std::size_t i = 0; i < records.size(); ++i) {
        const double s = Seconds((i + 1 < records.size() ? records[i + 1] : end) - records[i]);
        ++counts[static_cast<std::size_t>(std::upper_bound(limits.begin(), limits.end(), s) -
                                          limits.begin())];
    }
    std::ostringstream text;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        text << (i > 0 ? ", " : "");
        if (i == 0) {
            text << "< " << limits[0] << " s: ";
        } else if (i == limits.size()) {
            text << ">= " << limits.back() << " s: ";
        } else {
            text << limits[i - 1] << "-" << limits[i] << " s: ";
        }
        text << counts[i];
    }
    return text.str();
}

// What the service and the run saw from shortly before an outage until well after it: card
// pages that reached the service, answers after which the run waited, records reached.
std::string AroundOutage(const TTimedWindow& window,
                         const std::vector<testing::TFakeEQSL::TRequest>& requests, TTime start) {
    const TTime from = start - std::chrono::seconds(25);
    const TTime to = start + OutageLength + std::chrono::seconds(60);
    std::vector<std::pair<TTime, std::string>> seen;
    for (const auto& request : requests) {
        if (request.Path == CardPagePath && request.Time >= from && request.Time <= to) {
            seen.emplace_back(request.Time, "card page reached the service");
        }
    }
    for (const auto& [time, text] : window.WaitsAfterAnswers) {
        if (time >= from && time <= to) {
            seen.emplace_back(time, "the run waits: " + text);
        }
    }
    for (std::size_t i = 0; i < window.Records.size(); ++i) {
        if (window.Records[i] >= from && window.Records[i] <= to) {
            seen.emplace_back(window.Records[i], "record " + std::to_string(i + 1) + " reached");
        }
    }
    std::stable_sort(seen.begin(), seen.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::ostringstream text;
    text << std::fixed << std::setprecision(1) << std::showpos;
    for (const auto& [time, what] : seen) {
        text << "    " << Seconds(time - start) << "  " << what << "\n";
    }
    return text.str();
}

void Night(const TScenario& s, double factor, const fs::path& work) {
    testing::TScaledClock scaled(factor);
    TMeteredClock clock(scaled);
    testing::TFakeEQSL service;
    const bench::TServedCards served = bench::Serve(
        service, s.Cards, [](std::size_t i) { return testing::FakeJpeg(std::to_string(i)); });
    service.SetCardPageLimit(s.PerMinute, testing::TFakeEQSL::TRefusal::TooManyRequests, scaled);
    if (s.RandomShare > 0) {
        service.SetRandomRefusals(s.RandomShare, s.RandomStatuses, RefusalRetryAfter, Seed);
    }
    // Spread over the run, away from its middle where the outage is.
    std::vector<std::string> cutPages;
    for (std::size_t c = 1; c <= s.CutCards; ++c) {
        const std::size_t i = s.Cards * c / (s.CutCards + 2);
        testing::TFakeEQSL::TFault cut;
        cut.Body = testing::FakeJpeg(std::to_string(i));
        cut.CutBody = true;
        service.SetFault(served.Images[i], cut);
        cutPages.push_back(served.Pages[i]);
    }
    const fs::path folder = work / s.Name;
    fs::create_directories(folder);
    TTimedWindow window(clock);
    TEQSLSession session = SessionWith(service, factor);
    TStopSignal stop;
    TDownloadRun run(window, session, work.string() + "/", clock, stop);
    run.Pace.Pause = Pause;
    const double pause = Seconds(Pause);
    const double least = LeastSeconds(s.Cards, s.PerMinute, pause);
    const long memoryBefore = PeakKiB();

    const TTime start = clock.Now();
    const TTime outageStart = start + std::chrono::milliseconds(static_cast<long>(least * 500));
    if (s.Outage) {
        service.SetOutage(*s.Outage, scaled, outageStart, OutageLength);
    }
    const TRunEnd end = run.Run({"AG5R", "secret", folder.string()});
    const TTime finish = clock.Now();
    const long memoryPeak = PeakKiB();

    const double seconds = Seconds(finish - start);
    const std::map<int, int> random = service.RandomRefusals();
    int randomTotal = 0;
    std::ostringstream byStatus;
    for (const auto& [status, count] : random) {
        randomTotal += count;
        byStatus << (byStatus.tellp() > 0 ? ", " : "") << count << " x " << status;
    }
    const int limitRefusals = service.Refusals();
    const std::vector<testing::TFakeEQSL::TRequest> requests = service.Requests();
    const auto cardPages = std::count_if(requests.begin(), requests.end(),
                                         [](const auto& r) { return r.Path == CardPagePath; });
    double reference = least;
    std::ostringstream referenceText;
    referenceText << "least time " << least << " s";
    if (s.RefusalWaitsInReference) {
        reference += randomTotal * Seconds(RefusalRetryAfter);
        referenceText << " + " << randomTotal << " x " << RefusalRetryAfter.count()
                      << " s asked by the random refusals";
    }
    if (s.Outage) {
        reference += Seconds(OutageLength);
        referenceText << " + " << OutageLength.count() << " s outage";
    }
    std::size_t stored = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) {
        ++stored;
    }
    long cutBoxes = 0;
    for (const std::string& page : cutPages) {
        cutBoxes += window.Boxes(CardFailedMessage(page));
    }
    const TRunTally tally = run.Tally();

    // Exchanges take real milliseconds, which the clock stretches by its factor. Only those that
    // no pause covers add to the run's time: the ones before the first card, and each try after
    // which the run waited from the answer; late wake-ups add in full.
    const double setup = clock.FirstWait ? Seconds(*clock.FirstWait - start) : seconds;
    const double outside = seconds - Seconds(clock.Waiting) - setup;
    const double perPage = cardPages > 0 ? outside / static_cast<double>(cardPages) : 0;
    const double uncovered =
        setup + static_cast<double>(window.WaitsAfterAnswers.size() + 1) * perPage;
    const double late = Seconds(clock.Late);

    std::cout << std::fixed << std::setprecision(1);
    std::cout << Describe(s) << "; clock " << factor << "x:\n"
              << "  end: " << EndName(end) << "; stored " << tally.Stored << " (" << stored
              << " files), failed " << tally.Failed << ", still to fetch " << tally.StillToFetch
              << "; boxes " << window.Boxes();
    if (s.CutCards > 0) {
        std::cout << ", of them \"" << Msg(TMsg::CardFailed) << "…\" for the cut cards "
                  << cutBoxes;
    }
    std::cout << "\n"
              << "  refusals: " << limitRefusals << " by the limit, " << randomTotal << " at random"
              << (randomTotal > 0 ? " (" + byStatus.str() + ")" : "") << "; " << cardPages
              << " card pages asked for\n"
              << "  run:        " << seconds << " s\n"
              << "  reference:  " << reference << " s (" << referenceText.str() << ")\n"
              << std::setprecision(3) << "  ratio:      " << seconds / reference
              << " (goal at most " << s.Goal << ")\n";
    if (s.RefusalGoal) {
        std::cout << "  refusals per card: "
                  << static_cast<double>(limitRefusals + randomTotal) / static_cast<double>(s.Cards)
                  << " (goal at most " << *s.RefusalGoal << ")\n";
    }
    std::cout << std::setprecision(1) << "  seconds per card by tenths of the run: "
              << TimePerCardByTenths(window.Records, finish) << "\n"
              << "  cards by their time: " << TimePerCardSpread(window.Records, finish) << "\n"
              << "  the clock's share: login and export " << setup << " s; card exchanges "
              << std::setprecision(2) << perPage * 1000 / factor << " ms real each ("
              << std::setprecision(1) << perPage << " s of clock), "
              << window.WaitsAfterAnswers.size()
              << " of them before a wait from the answer; uncovered exchange time about "
              << uncovered << " s = " << std::setprecision(4) << uncovered / reference
              << " of the ratio; late wake-ups " << std::setprecision(1) << late
              << " s = " << std::setprecision(4) << late / reference << "\n"
              << std::setprecision(1);
    if (s.Outage) {
        std::cout << "  around the outage, seconds from its start (" << Seconds(outageStart - start)
                  << " s into the run):\n"
                  << AroundOutage(window, requests, outageStart);
    }
    std::cout << "  peak memory (ru_maxrss): " << static_cast<double>(memoryPeak) / 1024 << " MiB ("
              << static_cast<double>(memoryBefore) / 1024 << " MiB before the run)\n";
}

// A service that is busy or failing in one of the ways a real one is on a busy evening, each
// against its least time: the pause between card pages and the waits the service asked for, or
// the limit's least time.
void Busy(const std::string& name, double factor, const fs::path& work) {
    testing::TScaledClock scaled(factor);
    TMeteredClock clock(scaled);
    testing::TFakeEQSL service;
    const std::size_t cards = name == "load"          ? 500
                              : name == "consecutive" ? 200
                              : name == "strict-load" ? 1000
                              : name == "retry-hour"  ? 100
                                                      : 300;
    const bench::TServedCards served = bench::Serve(
        service, cards, [](std::size_t i) { return testing::FakeJpeg(std::to_string(i)); });
    const int perMinute = name == "strict-load" ? 3 : 0;
    service.SetCardPageLimit(perMinute, testing::TFakeEQSL::TRefusal::TooManyRequests, scaled);
    // Which record each call belongs to, for loads that pick cards.
    std::map<std::string, std::size_t> record;
    for (std::size_t i = 0; i < cards; ++i) {
        record[served.Calls[i]] = i;
    }
    std::optional<TTime> firstPage;
    std::optional<TTime> hourAsked;
    std::set<std::size_t> refusedOnce;
    std::optional<TTime> failingFrom;
    using TAnswer = testing::TFakeEQSL::TLoadAnswer;
    const TAnswer busy{503, std::to_string(RefusalRetryAfter.count())};
    service.SetLoad(
        [&](const std::string& call, int page, TTime now) -> std::optional<TAnswer> {
            if (!firstPage) {
                firstPage = now;
            }
            const std::size_t card = record[call];
            if (name == "load") {
                return now - *firstPage < std::chrono::hours(1) && page % 3 == 0
                           ? std::optional(busy)
                           : std::nullopt;
            }
            if (name == "consecutive") {
                return card >= 20 && card < 35 && refusedOnce.insert(card).second
                           ? std::optional(busy)
                           : std::nullopt;
            }
            if (name == "strict-load") {
                return page % 10 == 0 ? std::optional(busy) : std::nullopt;
            }
            if (name == "retry-hour") {
                if (card == 9 && !hourAsked) {
                    hourAsked = now;
                    return TAnswer{503, "3600"};
                }
                return std::nullopt;
            }
            if (card == 49 && !failingFrom) {
                failingFrom = now;
            }
            return failingFrom && now - *failingFrom < std::chrono::minutes(30)
                       ? std::optional(TAnswer{502, ""})
                       : std::nullopt;
        },
        scaled);
    const fs::path folder = work / name;
    fs::create_directories(folder);
    TTimedWindow window(clock);
    TEQSLSession session = SessionWith(service, factor);
    TStopSignal stop;
    TDownloadRun run(window, session, work.string() + "/", clock, stop);
    run.Pace.Pause = Pause;
    const TTime start = clock.Now();
    const TRunEnd end = run.Run({"AG5R", "secret", folder.string()});
    const TTime finish = clock.Now();
    const std::vector<testing::TFakeEQSL::TRequest> requests = service.Requests();
    std::vector<TTime> pages;
    for (const auto& request : requests) {
        if (request.Path == CardPagePath) {
            pages.push_back(request.Time);
        }
    }
    int asked = 0;
    std::ostringstream answers;
    for (const auto& [status, count] : service.LoadAnswers()) {
        answers << (answers.tellp() > 0 ? ", " : "") << count << " x " << status;
        if (status == 503) {
            asked += count;
        }
    }
    const double pause = Seconds(Pause);
    const double waits = asked * Seconds(RefusalRetryAfter) + (hourAsked ? 3600 : 0);
    const double least = LeastSeconds(cards, perMinute, pause);
    const double reference = least + waits;
    const double seconds = pages.empty() ? 0 : Seconds(pages.back() - pages.front());
    const TRunTally tally = run.Tally();
    std::cout << std::fixed << std::setprecision(1) << name << ": " << cards << " new cards at "
              << Pause.count() << " s";
    if (perMinute > 0) {
        std::cout << ", a service allowing " << perMinute << " card pages a sliding minute (429)";
    }
    std::cout << "; clock " << factor << "x:\n"
              << "  end: " << EndName(end) << "; stored " << tally.Stored << ", failed "
              << tally.Failed << ", still to fetch " << tally.StillToFetch << ", already there "
              << tally.AlreadyThere << "; boxes " << window.Boxes() << "\n"
              << "  service: " << pages.size() << " card pages, " << requests.size()
              << " requests in all; answered by the load: "
              << (answers.tellp() > 0 ? answers.str() : "none") << "; refused by the limit "
              << service.Refusals() << "\n"
              << "  run (first to last card page): " << seconds << " s, whole run "
              << Seconds(finish - start) << " s\n"
              << std::setprecision(1);
    if (name != "failing") {
        std::cout << "  reference:  " << reference << " s (least time " << least << " s + " << waits
                  << " s of waits the service asked for)\n"
                  << std::setprecision(3) << "  ratio:      " << seconds / reference << "\n"
                  << std::setprecision(1);
    }
    if (perMinute > 0) {
        std::cout << "  refused by the limit per card: " << std::setprecision(3)
                  << static_cast<double>(service.Refusals()) / static_cast<double>(cards)
                  << " (goal at most 0.05)\n"
                  << std::setprecision(1);
    }
    if (name == "consecutive" && pages.size() > 60) {
        // The card pages from 20 cards after the last refused one on: the pace they kept, and
        // the longest gap, which a late wake-up of the fast clock stretches too.
        std::vector<double> gaps;
        const std::size_t from = pages.size() - (cards - 55);
        for (std::size_t i = from + 1; i < pages.size(); ++i) {
            gaps.push_back(Seconds(pages[i] - pages[i - 1]));
        }
        std::sort(gaps.begin(), gaps.end());
        std::cout << "  from 20 cards after the last refusal, time between card pages: median "
                  << gaps[gaps.size() / 2] << " s, 95th percentile " << gaps[gaps.size() * 95 / 100]
                  << " s, longest " << gaps.back() << " s (pause " << pause << " s, goal at most "
                  << 1.2 * pause << " s)\n";
    }
    if (hourAsked) {
        const TTime until = *hourAsked + std::chrono::hours(1);
        const auto inHour = std::count_if(requests.begin(), requests.end(), [&](const auto& r) {
            return r.Time > *hourAsked && r.Time < until;
        });
        std::cout << "  requests in the hour eQSL asked for: " << inHour << " (goal 0); next "
                  << "request " << std::setprecision(1)
                  << (requests.back().Time > until ? "after" : "within") << " it\n";
    }
    if (name == "failing") {
        std::cout << "  the run ended " << Seconds(finish - start)
                  << " s after it started; failed-card texts " << window.Boxes() - 1
                  << " (each in the window's box as it comes, those that wait behind an open "
                     "box together in one), and the end's message\n";
    }
    std::cout << "  late wake-ups " << Seconds(clock.Late) << " s\n";
}

// Where in a card's pause the outage begins decides what it costs; 30 cards with connections
// refused for 90 s from the same point of the run, moved a second at a time within one pause.
void OutagePhases(double factor, const fs::path& work) {
    constexpr std::size_t cards = 30;
    constexpr long cardsBefore = 15;
    std::cout << std::fixed << std::setprecision(1) << cards << " new cards at " << Pause.count()
              << " s, 6 card pages a sliding minute, connections refused for "
              << OutageLength.count() << " s from " << cardsBefore << " pauses after the first "
              << "card page plus an offset; clock " << factor << "x:\n";
    for (int offset = 0; offset <= static_cast<int>(Pause.count()); ++offset) {
        testing::TScaledClock scaled(factor);
        testing::TFakeEQSL service;
        bench::Serve(service, cards,
                     [](std::size_t i) { return testing::FakeJpeg(std::to_string(i)); });
        service.SetCardPageLimit(6, testing::TFakeEQSL::TRefusal::TooManyRequests, scaled);
        const fs::path folder = work / ("phase-" + std::to_string(offset));
        fs::create_directories(folder);
        TTimedWindow window(scaled);
        TEQSLSession session = SessionWith(service, factor);
        TStopSignal stop;
        TDownloadRun run(window, session, work.string() + "/", scaled, stop);
        run.Pace.Pause = Pause;
        TRunEnd end = TRunEnd::Done;
        const TTime start = scaled.Now();
        std::thread runner([&] { end = run.Run({"AG5R", "secret", folder.string()}); });
        std::optional<TTime> outageStart;
        if (service.WaitForRequests(CardPagePath, 1, 60000)) {
            for (const auto& request : service.Requests()) {
                if (request.Path == CardPagePath) {
                    outageStart = request.Time + cardsBefore * Pause + std::chrono::seconds(offset);
                    service.SetOutage(TOutage::NoConnection, scaled, *outageStart, OutageLength);
                    break;
                }
            }
        }
        runner.join();
        const TTime finish = scaled.Now();
        // The first try that met the outage: the first answer after its start that the run
        // waited from.
        std::string firstFailure = "none";
        for (const auto& [time, text] : window.WaitsAfterAnswers) {
            if (outageStart && time >= *outageStart) {
                std::ostringstream after;
                after << std::fixed << std::setprecision(1) << Seconds(time - *outageStart) << " s";
                firstFailure = after.str();
                break;
            }
        }
        const TRunTally tally = run.Tally();
        std::cout << "  offset " << std::setw(2) << offset << " s: first failed try "
                  << firstFailure << " after the outage began; " << EndName(end) << ", stored "
                  << tally.Stored << ", failed " << tally.Failed << ", boxes " << window.Boxes()
                  << ", run " << Seconds(finish - start) << " s\n";
    }
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string name = argc > 1 ? argv[1] : "";
    const double factor = argc > 2 ? std::strtod(argv[2], nullptr) : 250;
    std::vector<TScenario> scenarios = Scenarios();
    const auto scenario = std::find_if(scenarios.begin(), scenarios.end(),
                                       [&](const TScenario& s) { return s.Name == name; });
    const std::set<std::string> busy = {"load", "consecutive", "strict-load", "retry-hour",
                                        "failing"};
    if ((scenario == scenarios.end() && name != "outage-phases" && !busy.contains(name)) ||
        factor < 1) {
        std::cerr << "usage: bench_night random|strict|night|night-stalled|outage-phases|load|"
                     "consecutive|strict-load|retry-hour|failing [CLOCK-FACTOR [CARDS]]\n";
        return 2;
    }
    if (argc > 3 && scenario != scenarios.end()) {
        scenario->Cards = std::strtoul(argv[3], nullptr, 10);
    }
    const fs::path work =
        fs::temp_directory_path() / ("tarvelin-night-" + std::to_string(::getpid()));
    if (name == "outage-phases") {
        OutagePhases(factor, work);
    } else if (busy.contains(name)) {
        Busy(name, factor, work);
    } else {
        Night(*scenario, factor, work);
    }
    fs::remove_all(work);
    return 0;
}
