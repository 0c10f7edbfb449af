// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>

namespace tarvelin {

// Chooses the language, and when a translation file lies in one of the folders (the first that
// has one wins), translates the message catalogue and installs the translation of window and
// toolkit texts. Runs once, before the first window exists; silent when nothing is found.
void SetUpTranslation(const QStringList& arguments, const QStringList& folders,
                      const QString& programName);

// The key under which a text shown through Qt is looked up: CLASS.COMPONENT.PROPERTY for texts
// that carry their component and property (window resources and our own), else context + "." +
// the text.
std::string TranslationKeyOf(const char* context, const char* sourceText,
                             const char* disambiguation);

} // namespace tarvelin
