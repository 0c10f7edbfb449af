// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/thumbnails.h"
#include "card_files.h"

#include <QSize>
#include <gtest/gtest.h>

using namespace tarvelin::testing;

using namespace tarvelin;

// A card is read at about the thumbnail's size, keeping its shape, and never enlarged.
TEST(Thumbnails, AreMadeAtTheirSizeKeepingTheCardsShape) {
    TTempDir folder;
    const struct {
        const char* name;
        QSize card;
        QSize thumbnail;
    } cases[] = {
        {"wide.jpg", {1000, 640}, {176, 113}},
        {"tall.png", {400, 800}, {56, 113}},
        {"small.png", {50, 32}, {50, 32}},
    };
    // The expected widths follow from the height of 113 with the fraction dropped: 113 * 1000 /
    // 640 = 176.6 gives 176, and 113 * 400 / 800 = 56.5 gives 56. The 50 by 32 card already fits
    // the box, so its size stays.
    for (const auto& c : cases) {
        WriteCard(Path(folder, c.name), Qt::darkCyan, c.card);
        EXPECT_EQ(TThumbnails::Make(Path(folder, c.name), {176, 113}).size(), c.thumbnail)
            << c.name;
    }
    folder.Write("empty.jpg", "");
    folder.Write("text.png", "not a picture at all");
    // The first two exist but hold no picture, while missing.jpg is never written, so a file that
    // cannot be opened must also give a null image rather than an exception.
    for (const char* name : {"empty.jpg", "text.png", "missing.jpg"}) {
        EXPECT_TRUE(TThumbnails::Make(Path(folder, name), {176, 113}).isNull()) << name;
    }
}
