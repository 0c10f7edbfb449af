// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <QStringList>

namespace tarvelin {

// What the command line asks for. Options the window reads (the language) pass unnoticed.
struct TCommandLine {
    bool Download = false;
    bool Quiet = false;
    bool WholeInbox = false; // --full: the whole inbox, and the cards set aside, at once
    bool Help = false;
    bool Version = false;
    bool Uninstall = false;
    QString Account; // --account CALL[:NICKNAME]: only the saved accounts so named
    QString Unknown; // an option nobody reads, when download was asked for

    static TCommandLine Parse(const QStringList& arguments);
};

QString HelpText();

} // namespace tarvelin
