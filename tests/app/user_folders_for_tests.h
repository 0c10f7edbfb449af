// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QByteArray>
#include <QDir>
#include <QString>
#include <QtGlobal>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

namespace tarvelin::testing {

// A folder as the program names the folders it keeps its files in: native separators, with the
// trailing one.
inline QString FolderText(const std::filesystem::path& folder) {
    return QDir::toNativeSeparators(QString::fromStdString(folder.string()) + '/');
}

#ifndef _WIN32
// The XDG folders pointed into a temporary folder for this process, and back when done.
class TUserFolders {
  public:
    explicit TUserFolders(const std::filesystem::path& home) : home_(home) {
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_STATE_HOME"}) {
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name))
                                                                      : std::nullopt);
        }
        Set("HOME", home);
        Set("XDG_CONFIG_HOME", home / "config");
        Set("XDG_STATE_HOME", home / "state");
    }
    ~TUserFolders() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                qputenv(name, *value);
            } else {
                qunsetenv(name);
            }
        }
    }
    TUserFolders(const TUserFolders&) = delete;
    TUserFolders& operator=(const TUserFolders&) = delete;

    static void Set(const char* name, const std::filesystem::path& value) {
        qputenv(name, QByteArray::fromStdString(value.string()));
    }
    std::filesystem::path Settings() const { return home_ / "config" / "tarvelin"; }
    std::filesystem::path State() const { return home_ / "state" / "tarvelin"; }

  private:
    std::filesystem::path home_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};
#endif

} // namespace tarvelin::testing
