// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/asked_wait.h"

#include "core/i18n/message_catalogue.h"
#include "core/platform/file_store.h"
#include "core/platform/files.h"
#include "core/platform/process.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace tarvelin {
namespace {

struct TFileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// The file's words: seconds since the epoch and a line end, as Keep writes them.
enum class TFileSays { Nothing, Time, Damaged };
TFileSays ReadFile(const std::string& file, TWallTime& time) {
    const std::unique_ptr<std::FILE, TFileClose> in(platform::OpenByPath(file, "rb"));
    if (!in) {
        return TFileSays::Nothing;
    }
    char text[64] = {};
    const std::size_t size = std::fread(text, 1, sizeof text - 1, in.get());
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text, text + size, seconds);
    const std::string_view rest(end, static_cast<std::size_t>(text + size - end));
    // Beyond the clock's range a time would wrap round into the past or the far future.
    constexpr long long latest =
        std::chrono::duration_cast<std::chrono::seconds>(TWallTime::max().time_since_epoch())
            .count();
    if (error != std::errc() || end == text || seconds <= 0 || seconds > latest ||
        rest.find_first_not_of("\r\n") != std::string_view::npos) {
        return TFileSays::Damaged;
    }
    time = TWallTime(std::chrono::seconds(seconds));
    return TFileSays::Time;
}

void ForgetFile(const std::string& file) {
    std::error_code ignored;
    std::filesystem::remove(platform::Utf8Path(file), ignored);
}

// One file's wait; a file that holds none that can be goes.
TAskedWait::TKept ReadKept(const std::string& file, TWallTime now) {
    TWallTime until{};
    switch (ReadFile(file, until)) {
    case TFileSays::Nothing:
        return {};
    case TFileSays::Time:
        if (until <= now) {
            return {};
        }
        if (until - now <= TAskedWait::Longest) {
            return {TAskedWait::TKept::Waiting, until};
        }
        break;
    case TFileSays::Damaged:
        break;
    }
    ForgetFile(file);
    return {TAskedWait::TKept::Dropped, {}};
}

void KeepIn(const std::string& file, TWallTime until) {
    TWallTime kept{};
    if (ReadFile(file, kept) == TFileSays::Time && kept >= until) {
        return;
    }
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(until.time_since_epoch());
    StoreFileWhole(file, std::to_string(seconds.count()) + "\n");
}

} // namespace

TAskedWait::TKept TAskedWait::Read(TWallTime now) const {
    const TKept account = ReadKept(file_, now);
    if (computerFile_.empty()) {
        return account;
    }
    const TKept computer = ReadKept(computerFile_, now);
    if (account.State == TKept::Waiting || computer.State == TKept::Waiting) {
        return {TKept::Waiting,
                std::max(account.State == TKept::Waiting ? account.Until : TWallTime{},
                         computer.State == TKept::Waiting ? computer.Until : TWallTime{})};
    }
    return account.State == TKept::Dropped ? account : computer;
}

void TAskedWait::Keep(TWallTime until) const {
    KeepIn(file_, until);
    if (!computerFile_.empty()) {
        KeepIn(computerFile_, until);
    }
}

void TAskedWait::Forget() const {
    ForgetFile(file_);
    if (!computerFile_.empty()) {
        ForgetFile(computerFile_);
    }
}

std::string ClockText(TWallTime time, TWallTime now) {
    // Up to the minute, so that the time shown is never before the time asked.
    const std::tm at = platform::LocalTime(
        std::chrono::system_clock::to_time_t(std::chrono::ceil<std::chrono::minutes>(time)));
    const std::tm today = platform::LocalTime(std::chrono::system_clock::to_time_t(now));
    char text[80];
    if (at.tm_year == today.tm_year && at.tm_yday == today.tm_yday) {
        std::snprintf(text, sizeof text, "%02d:%02d", at.tm_hour, at.tm_min);
    } else {
        std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", at.tm_year + 1900,
                      at.tm_mon + 1, at.tm_mday, at.tm_hour, at.tm_min);
    }
    return text;
}

std::string AskedToWaitEnd(const TClock& clock, TTime until, long missing) {
    return AskedToWaitMessage(ClockText(clock.WallTime(until), clock.WallNow()), missing);
}

} // namespace tarvelin
