// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>

namespace tarvelin {

// The translation templates: every text the program offers for translation, from the message
// catalogue, the windows' table of texts (window_texts.h), and what the window resources and the
// toolkit's dialogs ask to translate while they are built. tarvelin.pot holds the program's texts,
// lclstrconsts.pot the toolkit's.
QString ProgramPot();
QString ToolkitPot();

} // namespace tarvelin
