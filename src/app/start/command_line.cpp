// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start/command_line.h"

namespace tarvelin {

TCommandLine TCommandLine::Parse(const QStringList& arguments) {
    TCommandLine line;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (argument == "--download" || argument == "-d") {
            line.Download = true;
        } else if (argument == "--full") {
            line.WholeInbox = true;
        } else if (argument == "--quiet" || argument == "-q") {
            line.Quiet = true;
        } else if (argument == "--help" || argument == "-h") {
            line.Help = true;
        } else if (argument == "--uninstall") {
            line.Uninstall = true;
        } else if (argument == "--version") {
            line.Version = true;
        } else if (argument == "--account" && i + 1 < arguments.size()) {
            line.Account = arguments[++i];
        } else if (argument == "--lang" || argument == "--LANG" || argument == "-l") {
            ++i; // the language's code: the translation set-up reads it
        } else if (line.Unknown.isEmpty()) {
            line.Unknown = argument;
        }
    }
    return line;
}

QString HelpText() {
    return QStringLiteral(
        "Usage: tarvelin [--lang CODE]\n"
        "       tarvelin --download [--account CALL[:NICKNAME]] [--full] [--quiet]\n"
        "                [--lang CODE]\n"
        "\n"
        "Collects your eQSL cards in one folder. Without options it opens its window.\n"
        "\n"
        "  -d, --download   fetch the new cards without a window, with the call signs, folders\n"
        "                   and passwords that the window saved (\"Save my data\"): every\n"
        "                   saved account in turn\n"
        "      --account CALL  only the saved account with this call sign (or the accounts,\n"
        "                   when two share it); CALL:NICKNAME only the one with this QTH\n"
        "                   nickname\n"
        "      --full       ask eQSL for the whole inbox, not only what is new, and ask again\n"
        "                   for the cards set aside\n"
        "  -q, --quiet      print only cards that could not be fetched, and errors\n"
        "  -l, --lang CODE  speak this language: es, de, fr, it, ...\n"
        "  -h, --help       show this text\n"
        "      --version    show the version\n"
        "      --uninstall  remove the daily run when it starts this copy, and the saved\n"
        "                   accounts' passwords and kept waits (the uninstaller does this)\n"
        "\n"
        "Exit status of --download, the worst of the accounts': 0 every card is in the folder,\n"
        "1 some cards could not be fetched, 2 a run could not start or was cut short.\n");
}

} // namespace tarvelin
