// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start/command_line.h"

#include <QString>
#include <QStringList>
#include <gtest/gtest.h>
#include <utility>

using namespace tarvelin;

namespace {

// What the line asks for, in one text: the options read, the account, the first unknown option.
QString Asked(const TCommandLine& line) {
    QStringList asked;
    const std::pair<bool, const char*> options[] = {
        {line.Download, "download"}, {line.Quiet, "quiet"},     {line.WholeInbox, "full"},
        {line.Help, "help"},         {line.Version, "version"}, {line.Uninstall, "uninstall"}};
    for (const auto& [set, name] : options) {
        if (set) {
            asked << name;
        }
    }
    if (!line.Account.isEmpty()) {
        asked << "account " + line.Account;
    }
    if (!line.Unknown.isEmpty()) {
        asked << "unknown " + line.Unknown;
    }
    return asked.join(", ");
}

} // namespace

// The program's own name is no option; the language and its code are the translation's to read;
// of the options nobody reads, the first is named.
TEST(CommandLine, EachOptionAsTheHelpNamesIt) {
    const struct {
        QStringList arguments;
        QString asked;
    } cases[] = {
        {{"tarvelin"}, ""},
        {{"--download"}, ""},
        {{"tarvelin", "--download", "--quiet", "--full"}, "download, quiet, full"},
        {{"tarvelin", "-d", "-q"}, "download, quiet"},
        {{"tarvelin", "-h"}, "help"},
        {{"tarvelin", "--help", "--version"}, "help, version"},
        {{"tarvelin", "--uninstall"}, "uninstall"},
        {{"tarvelin", "-d", "--account", "EA1XYZ:QTH2"}, "download, account EA1XYZ:QTH2"},
        {{"tarvelin", "--lang", "es", "-d"}, "download"},
        {{"tarvelin", "--LANG", "--download"}, ""},
        {{"tarvelin", "-l", "de", "--quiet"}, "quiet"},
        {{"tarvelin", "-d", "--account"}, "download, unknown --account"},
        {{"tarvelin", "-d", "--fast", "-x", "--full"}, "download, full, unknown --fast"},
        {{"tarvelin", "es"}, "unknown es"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Asked(TCommandLine::Parse(c.arguments)), c.asked)
            << c.arguments.join(' ').toStdString();
    }
}

// Every option the line reads is in the help, so that a user who asks learns of it.
TEST(CommandLine, TheHelpNamesEveryOption) {
    for (const char* option : {"--download", "-d,", "--quiet", "-q,", "--full", "--account",
                               "--lang", "-l,", "--help", "-h,", "--version", "--uninstall"}) {
        EXPECT_TRUE(HelpText().contains(option)) << option;
    }
}
