// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "temp_dir.h"

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <filesystem>
#include <gtest/gtest.h>
#include <initializer_list>
#include <string>

namespace tarvelin::testing {

// Card files as the card window's tests make them: real pictures in a temporary folder, and the
// bytes of a picture's header written by hand.

inline QString Path(const tarvelin::testing::TTempDir& folder, const QByteArray& name) {
    return QString::fromStdString((folder.Path() / name.toStdString()).string());
}

inline QString Native(const std::filesystem::path& path) {
    return QString::fromStdString(path.string());
}

inline void WriteCard(const QString& path, QColor colour, QSize size = {300, 192}) {
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    ASSERT_TRUE(image.save(path, nullptr, 95)) << path.toStdString();
}

// A picture's header as bytes, in the order the formats write them.
inline std::string Bytes(std::initializer_list<int> bytes) {
    std::string text;
    for (const int byte : bytes) {
        text += static_cast<char>(byte);
    }
    return text;
}

} // namespace tarvelin::testing
