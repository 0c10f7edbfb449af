// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/asked_wait.h"

#include "platform/file_store.h"
#include "platform/files.h"
#include "platform/process.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <memory>

namespace tarvelin {
namespace {

struct TFileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// Seconds since the epoch, the first word of the file; a file that says nothing readable is
// taken as no wait, so that a damaged one never blocks every later run.
std::optional<TWallTime> Read(const std::string& file) {
    const std::unique_ptr<std::FILE, TFileClose> in(platform::OpenByPath(file, "rb"));
    if (!in) {
        return std::nullopt;
    }
    char text[64] = {};
    const std::size_t size = std::fread(text, 1, sizeof text - 1, in.get());
    long long seconds = 0;
    const auto [end, error] = std::from_chars(text, text + size, seconds);
    if (error != std::errc() || end == text || seconds <= 0) {
        return std::nullopt;
    }
    return TWallTime(std::chrono::seconds(seconds));
}

} // namespace

std::optional<TWallTime> TAskedWait::Until(TWallTime now) const {
    const std::optional<TWallTime> until = Read(file_);
    if (until && *until > now) {
        return until;
    }
    return std::nullopt;
}

void TAskedWait::Keep(TWallTime until) const {
    const std::optional<TWallTime> kept = Read(file_);
    if (kept && *kept >= until) {
        return;
    }
    const auto seconds = std::chrono::ceil<std::chrono::seconds>(until.time_since_epoch());
    StoreFileWhole(file_, std::to_string(seconds.count()) + "\n");
}

void TAskedWait::Forget() const {
    std::error_code ignored;
    std::filesystem::remove(platform::Utf8Path(file_), ignored);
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

} // namespace tarvelin
