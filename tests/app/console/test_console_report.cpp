// SPDX-License-Identifier: GPL-3.0-or-later
// What a run without a window prints, into real files standing for standard output and error: a
// log's lines, a terminal's updating line, and what stays out of each.
#include "app/console/console_report.h"
#include "temp_dir.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

using namespace tarvelin;

namespace {

struct TFileClose {
    void operator()(std::FILE* file) const { std::fclose(file); }
};
using TFile = std::unique_ptr<std::FILE, TFileClose>;

// Standard output and error as two files, read back whole.
struct TStreams {
    tarvelin::testing::TTempDir folder;
    TFile out{std::fopen((folder.Path() / "out.txt").string().c_str(), "w+b")};
    TFile err{std::fopen((folder.Path() / "err.txt").string().c_str(), "w+b")};

    static std::string Read(std::FILE* file) {
        std::fflush(file);
        std::rewind(file);
        std::string text;
        char piece[256];
        for (std::size_t read; (read = std::fread(piece, 1, sizeof piece, file)) > 0;) {
            text.append(piece, read);
        }
        return text;
    }
    std::string Out() const { return Read(out.get()); }
    std::string Err() const { return Read(err.get()); }
};

// The events of a short run: the stages, a card already there, a wait that counts down, a failed
// card and the end.
void Report(TConsoleReport& report) {
    report.ProgressSetMin(0);
    report.ProgressSetMax(2);
    report.Messages("Logging in...", tarvelin::TStatusKind::Stage);
    report.Messages("DL1ABC already exists", tarvelin::TStatusKind::CardThere);
    report.ProgressStepBy(1);
    report.Messages("Next card in 30 s", tarvelin::TStatusKind::WaitBegins);
    report.Messages("Next card in 29 s", tarvelin::TStatusKind::WaitCounts);
    report.CardFailed("EA1XYZ could not be fetched");
    report.CardStored("/qsl/K1ABC.jpg", "K1ABC");
    report.ProgressStepBy(1);
    report.Finish();
    report.Line("1 card stored, 1 failed");
}

} // namespace

// A log holds one line per step: no line for a card already there, a wait's first count only,
// each failed card on standard error, the heading before the first line wherever that goes.
TEST(ConsoleReport, ALogGetsOneLinePerStep) {
    TStreams streams;
    TConsoleReport report(streams.out.get(), streams.err.get(), false, false);
    report.SetHeading("AG5R:");
    Report(report);
    EXPECT_EQ(streams.Out(), "AG5R:\nLogging in...\nNext card in 30 s\n1 card stored, 1 failed\n");
    EXPECT_EQ(streams.Err(), "EA1XYZ could not be fetched\n");
    EXPECT_EQ(report.StoredCalls(), std::vector<std::string>{"K1ABC"});
    // A failed card is an aside: only a message says why a run ended.
    EXPECT_EQ(report.LastMessage(), "");
    report.ShowMessage("eQSL could not be reached");
    EXPECT_EQ(report.LastMessage(), "eQSL could not be reached");
}

// On a terminal the status is one line redrawn in place, ended before anything else is printed,
// so that a failed card and the summary each stand on a line of their own.
TEST(ConsoleReport, OnATerminalTheUpdatingLineIsEndedBeforeAnythingElse) {
    TStreams streams;
    TConsoleReport report(streams.out.get(), streams.err.get(), true, false);
    Report(report);
    const std::string out = streams.Out();
    EXPECT_TRUE(out.starts_with("\r\033[K[....................] 0/2  Logging in...")) << out;
    EXPECT_TRUE(out.ends_with("\r\033[K[##########..........] 1/2  Next card in 29 s\n"
                              "1 card stored, 1 failed\n"))
        << out;
    EXPECT_EQ(streams.Err(), "EA1XYZ could not be fetched\n");
}

// Quiet: only failed cards and errors, with the heading that names their account.
TEST(ConsoleReport, QuietPrintsOnlyWhatFailed) {
    TStreams streams;
    TConsoleReport report(streams.out.get(), streams.err.get(), true, true);
    report.SetHeading("AG5R:");
    Report(report);
    EXPECT_EQ(streams.Out(), "");
    EXPECT_EQ(streams.Err(), "AG5R:\nEA1XYZ could not be fetched\n");
}
