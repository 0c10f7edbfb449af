// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/inbox_nights.h"

#include "core/base/errors.h"
#include "core/inbox/text_line_reader.h"
#include "core/platform/file_store.h"

#include <algorithm>
#include <charconv>
#include <ctime>

namespace tarvelin {
namespace {

constexpr std::string_view Heading =
    "# What Tarvelin's nights left for the next ones, beside the account's eqsl-inbox file.";

std::string Seconds(TWallTime time) {
    return std::to_string(
        std::chrono::duration_cast<std::chrono::seconds>(time.time_since_epoch()).count());
}

// The next word of rest, taken off it.
std::string_view Word(std::string_view& rest) {
    const std::size_t space = rest.find(' ');
    const std::string_view word = rest.substr(0, space);
    rest = space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    return word;
}

std::optional<long long> Number(std::string_view text) {
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

std::optional<TWallTime> Time(std::string_view text) {
    const std::optional<long long> seconds = Number(text);
    // Within what the clock's type holds, and after 2000: anything else is damage.
    if (!seconds || *seconds < 946684800LL || *seconds > 253402300799LL) {
        return std::nullopt;
    }
    return TWallTime(std::chrono::seconds(*seconds));
}

} // namespace

std::string UtcText(TWallTime time, const char* format) {
    const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &seconds);
#else
    gmtime_r(&seconds, &utc);
#endif
    char text[64];
    return std::strftime(text, sizeof text, format, &utc) > 0 ? text : "";
}

std::string RcvdSinceText(TWallTime time) {
    return UtcText(time, "%Y%m%d%H%M");
}

void TInboxNights::Read() {
    wholeNight_.reset();
    wholeExport_.reset();
    failing_.clear();
    const auto damaged = [this] {
        wholeNight_.reset();
        wholeExport_.reset();
        failing_.clear();
    };
    try {
        TTextLineReader reader(file_);
        std::string_view line;
        while (reader.ReadLine(line)) {
            if (line.empty() || line.starts_with('#')) {
                continue;
            }
            std::string_view rest = line;
            const std::string_view kind = Word(rest);
            if (kind == "whole-night" || kind == "whole-export") {
                const std::optional<TWallTime> time = Time(rest);
                if (!time) {
                    return damaged();
                }
                (kind == "whole-night" ? wholeNight_ : wholeExport_) = time;
            } else if (kind == "failing") {
                const std::optional<long long> nights = Number(Word(rest));
                const std::string_view lastNight = Word(rest);
                const std::optional<TWallTime> askAgain = Time(Word(rest));
                if (!nights || *nights < 1 || *nights > 1000 || lastNight.size() != 8 ||
                    !askAgain || rest.empty()) {
                    return damaged();
                }
                failing_[std::string(rest)] = {static_cast<int>(*nights), std::string(lastNight),
                                               *askAgain};
            } else {
                return damaged();
            }
        }
    } catch (const ETarvelinError&) {
        damaged(); // no file: nothing remembered
    }
}

void TInboxNights::Write() const {
    std::string text(Heading);
    text += "\n";
    if (wholeNight_) {
        text += "whole-night " + Seconds(*wholeNight_) + "\n";
    }
    if (wholeExport_) {
        text += "whole-export " + Seconds(*wholeExport_) + "\n";
    }
    for (const auto& [card, failing] : failing_) {
        text += "failing " + std::to_string(failing.Nights) + " " + failing.LastNight + " " +
                Seconds(failing.AskAgain) + " " + card + "\n";
    }
    StoreFileWhole(file_, text);
}

std::optional<std::string> TInboxNights::Since(TWallTime now, bool wholeAsked) const {
    if (wholeAsked || !wholeNight_ || !wholeExport_ || now - *wholeExport_ >= WholeExportEvery ||
        *wholeNight_ > now) {
        return std::nullopt;
    }
    return RcvdSinceText(*wholeNight_ - Overlap);
}

bool TInboxNights::SetAside(const std::string& card, TWallTime now, bool wholeAsked) const {
    const auto found = failing_.find(card);
    return !wholeAsked && found != failing_.end() && found->second.Nights >= NightsToSetAside &&
           now < found->second.AskAgain;
}

bool TInboxNights::GivenUp(const std::string& card, TWallTime now) {
    TFailing& failing = failing_[card];
    const std::string night = UtcText(now, "%Y%m%d");
    // Tries on one night count once: a night is one chance for eQSL to deliver it.
    if (failing.LastNight != night) {
        ++failing.Nights;
        failing.LastNight = night;
    }
    if (failing.Nights >= NightsToSetAside) {
        failing.AskAgain = now + AskSetAsideEvery;
        return true;
    }
    failing.AskAgain = now;
    return false;
}

void TInboxNights::WholeNight(TWallTime start, bool wholeExport) {
    wholeNight_ = start;
    if (wholeExport) {
        wholeExport_ = start;
    }
}

long TInboxNights::SetAsideCount(TWallTime now) const {
    return static_cast<long>(std::count_if(failing_.begin(), failing_.end(), [&](const auto& f) {
        return f.second.Nights >= NightsToSetAside && now < f.second.AskAgain;
    }));
}

std::optional<TWallTime> TInboxNights::NextAsk(TWallTime now) const {
    std::optional<TWallTime> next;
    for (const auto& [card, failing] : failing_) {
        if (failing.Nights >= NightsToSetAside && now < failing.AskAgain &&
            (!next || failing.AskAgain < *next)) {
            next = failing.AskAgain;
        }
    }
    return next;
}

} // namespace tarvelin
