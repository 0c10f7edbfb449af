// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QObject;

namespace tarvelin {

// Alt+letter for every command of a window, in whatever language its texts came in: the
// translations carry no "&", so that the files users wrote for earlier versions keep working and
// no translator has to keep a window's letters apart.

// The texts with "&" before a letter that no text before them and no text that names its own
// holds, the first letter of a word where one is free. A text that already names its letter ("&"
// before a letter or digit) keeps it and holds it for itself; any other lone "&" is one to show and
// comes out as "&&". A text without a free letter gets none. Letters are told apart as Qt matches
// Alt+letter: by their capitals.
QStringList WithMnemonics(const QStringList& texts);

// The text as a user reads it: "&&" as "&", the marker gone.
QString WithoutMnemonic(const QString& text);

// Gives the texts of one window's buttons, check boxes, labels with a buddy, menus and actions
// their letters, most important first; run again when one of the texts changes, the others keep
// theirs. The entries of a menu are a window of their own. Anything else is left alone.
void SetMnemonics(const QList<QObject*>& items);

} // namespace tarvelin
