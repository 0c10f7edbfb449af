// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/regular_file.h"
#include "card_files.h"

#include <QByteArray>
#include <filesystem>
#include <gtest/gtest.h>
#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace tarvelin::testing;

#ifndef _WIN32

using namespace tarvelin;

// What is no file is looked at and never opened, by name or through a link: a FIFO that nobody
// opened for reading refuses a writer, as a device nobody opened keeps its lines down.
TEST(RegularFile, WhatIsNoFileIsNeverOpened) {
    TTempDir folder;
    const std::filesystem::path fifo = folder.Path() / "FIFO_20250101_0000_20M_FT8.jpg";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const std::filesystem::path link = folder.Path() / "LINK_20250101_0000_20M_FT8.jpg";
    std::filesystem::create_symlink(fifo, link);
    for (const std::filesystem::path& path : {fifo, link}) {
        TRegularFile file;
        EXPECT_EQ(file.Open(QString::fromStdString(path.string())), TRegularFile::NotRegular);
        const int writer = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        EXPECT_EQ(writer, -1) << path << " was opened for reading";
        if (writer >= 0) {
            close(writer);
        }
    }
    TRegularFile device;
    EXPECT_EQ(device.Open("/dev/null"), TRegularFile::NotRegular);
    WriteCard(Path(folder, "DL1ABC_20240315_1200_20M_FT8.png"), Qt::red);
    TRegularFile card;
    ASSERT_EQ(card.Open(Native(folder.Path() / "DL1ABC_20240315_1200_20M_FT8.png")),
              TRegularFile::Opened);
    EXPECT_FALSE(card.File().readAll().isEmpty());
}
#endif
