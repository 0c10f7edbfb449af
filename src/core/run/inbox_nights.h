// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/run/asked_wait.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>

namespace tarvelin {

// What the nights of one account and card folder leave for the next, beside its collection:
// when the last whole night began (its export came whole and every card was stored or set
// aside), when the whole inbox was last exported, and the cards eQSL keeps failing to deliver.
class TInboxNights {
  public:
    // The nights of a card folder before each account kept its own, beside SharedFileName.
    static constexpr const char* SharedFileName = "eqsl-inbox-nights.txt";
    // A card given up on this many different nights is set aside, and asked again once a week.
    static constexpr int NightsToSetAside = 3;
    static constexpr std::chrono::hours AskSetAsideEvery{24 * 7};
    // The whole inbox is asked again this often, so that what a short export missed comes back.
    static constexpr std::chrono::hours WholeExportEvery{24 * 30};
    // eQSL's clock and time zone are not ours: a day of overlap costs a few records.
    static constexpr std::chrono::hours Overlap{24};

    struct TFailing {
        int Nights = 0;
        std::string LastNight; // YYYYMMDD (UTC) of the last night it was given up
        TWallTime AskAgain{};  // when set aside: not asked before then
    };

    explicit TInboxNights(std::string file) : file_(std::move(file)) {}

    // Reads the file; one that is missing or damaged leaves nothing remembered.
    void Read();
    // Rewrites the file whole.
    void Write() const;

    // The RcvdSince value for tonight's export, YYYYMMDDHHMM in UTC; nothing when the whole inbox
    // is to be exported: asked for, nothing remembered, or the last whole export a month ago.
    std::optional<std::string> Since(TWallTime now, bool wholeAsked) const;

    // Whether the card is set aside tonight; wholeAsked asks every set-aside card at once.
    bool SetAside(const std::string& card, TWallTime now, bool wholeAsked) const;
    // A card given up tonight; true when it is now set aside.
    bool GivenUp(const std::string& card, TWallTime now);
    void Stored(const std::string& card) { failing_.erase(card); }

    // A night whose export came whole and whose every card was stored or set aside.
    void WholeNight(TWallTime start, bool wholeExport);
    // Until the next whole night, the whole inbox is asked for.
    void ForgetWholeNights() {
        wholeNight_.reset();
        wholeExport_.reset();
    }

    // The set-aside cards, and the soonest they are asked again.
    long SetAsideCount(TWallTime now) const;
    std::optional<TWallTime> NextAsk(TWallTime now) const;

    const std::map<std::string, TFailing>& Failing() const { return failing_; }

  private:
    std::string file_;
    std::optional<TWallTime> wholeNight_;
    std::optional<TWallTime> wholeExport_;
    std::map<std::string, TFailing> failing_;
};

// YYYYMMDDHHMM in UTC, as eQSL takes RcvdSince.
std::string RcvdSinceText(TWallTime time);
// The time in UTC, in strftime's format.
std::string UtcText(TWallTime time, const char* format);

} // namespace tarvelin
