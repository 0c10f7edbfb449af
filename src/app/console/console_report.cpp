// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console/console_report.h"

#include "core/i18n/message_catalogue.h"

#include <algorithm>

namespace tarvelin {

// A log keeps one line per step: nothing for cards already in the folder, and only a wait's
// first count.
void TConsoleReport::Messages(const std::string& MyText, TStatusKind kind) {
    if (quiet_) {
        return;
    }
    if (!terminal_) {
        if (kind == TStatusKind::CardThere || kind == TStatusKind::WaitCounts) {
            return;
        }
        PrintHeading(out_);
        std::fprintf(out_, "%s\n", MyText.c_str());
        std::fflush(out_);
        return;
    }
    PrintHeading(out_);
    status_ = MyText;
    Draw(false);
}

void TConsoleReport::PrintHeading(std::FILE* stream) {
    if (heading_.empty()) {
        return;
    }
    std::fprintf(stream, "%s\n", heading_.c_str());
    std::fflush(stream);
    heading_.clear();
}

// A failed card is an aside of a run that goes on; only a message can be why a run ended.
void TConsoleReport::ShowMessage(const std::string& text) {
    lastMessage_ = text;
    CardFailed(text);
}

// On a terminal both streams share the screen: the updating line is ended first, and the next
// update draws it again below the message.
void TConsoleReport::CardFailed(const std::string& text) {
    Finish();
    PrintHeading(quiet_ ? err_ : out_);
    std::fprintf(err_, "%s\n", text.c_str());
    std::fflush(err_);
}

void TConsoleReport::Line(const std::string& text) {
    if (quiet_) {
        return;
    }
    Finish();
    PrintHeading(out_);
    std::fprintf(out_, "%s\n", text.c_str());
    std::fflush(out_);
}

void TConsoleReport::TimeLeft(std::optional<std::chrono::seconds> left) {
    timeLeft_ = left;
    if (terminal_ && !quiet_) {
        Draw(true);
    }
}

// The bar, the count, the time left and the status on one line, redrawn in place. Statuses come
// far faster than a reader follows them when cards are already there, so the line is redrawn at
// most every tenth of a second unless asked to.
void TConsoleReport::Draw(bool now) {
    const auto time = std::chrono::steady_clock::now();
    if (!now && lineOpen_ && time - drawn_ < std::chrono::milliseconds(100)) {
        return;
    }
    drawn_ = time;
    const int span = std::max(1, progress_.Max() - progress_.Min());
    const int done = progress_.Position() - progress_.Min();
    constexpr int width = 20;
    std::string bar(static_cast<std::size_t>(width * done / span), '#');
    bar.resize(width, '.');
    std::string line = "[" + bar + "] " + std::to_string(done) + "/" + std::to_string(span);
    if (timeLeft_) {
        line += "  " + TimeLeftText(*timeLeft_);
    }
    line += "  " + status_;
    std::fprintf(out_, "\r\033[K%s", line.c_str());
    std::fflush(out_);
    lineOpen_ = true;
}

void TConsoleReport::Finish() {
    if (lineOpen_) {
        Draw(true);
        std::fputc('\n', out_);
        std::fflush(out_);
        lineOpen_ = false;
    }
}

} // namespace tarvelin
