// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace tarvelin::testing {

// The translation templates and translations the program ships, in the source tree
// (TARVELIN_SOURCE_DIR, which the program that includes this defines).
inline const std::filesystem::path Languages =
    std::filesystem::path(TARVELIN_SOURCE_DIR) / "languages";

inline QString Read(const std::filesystem::path& file) {
    QFile in(QString::fromStdString(file.string()));
    return in.open(QIODevice::ReadOnly) ? QString::fromUtf8(in.readAll()) : QString();
}

// Key and untranslated text of every entry of a template.
inline std::vector<std::pair<std::string, std::string>> TemplateEntries(const QString& pot) {
    std::vector<std::pair<std::string, std::string>> entries;
    static const QRegularExpression entry(
        QStringLiteral("#: (.*)\\n(?:msgctxt .*\\n)?msgid \"(.*)\"\\n"));
    for (auto match = entry.globalMatch(pot); match.hasNext();) {
        const auto m = match.next();
        entries.emplace_back(m.captured(1).toStdString(),
                             m.captured(2).replace("\\\"", "\"").toStdString());
    }
    return entries;
}

} // namespace tarvelin::testing
