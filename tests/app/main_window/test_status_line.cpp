// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window/status_line.h"

#include <QEvent>
#include <QFontMetrics>
#include <gtest/gtest.h>

using namespace tarvelin;

namespace {

// The label is as wide as its one line of text, however long, and measures it again when its
// font changes.
TEST(StatusLine, IsAsWideAsItsTextInItsFont) {
    TStatusLine line;
    line.ShowText(QStringLiteral("Login to eQSL site..."));
    EXPECT_EQ(line.text(), QStringLiteral("Login to eQSL site..."));
    const int shortWidth = line.sizeHint().width();
    EXPECT_GE(shortWidth, QFontMetrics(line.font()).horizontalAdvance(line.text()));
    line.ShowText(QString(300, 'W'));
    EXPECT_GT(line.sizeHint().width(), shortWidth * 5);
    EXPECT_EQ(line.sizeHint().height(), line.minimumSizeHint().height());
    line.ShowText(QStringLiteral("Login to eQSL site..."));
    EXPECT_EQ(line.sizeHint().width(), shortWidth);

    QFont bigger = line.font();
    bigger.setPointSizeF(bigger.pointSizeF() * 2);
    line.setFont(bigger);
    EXPECT_GT(line.sizeHint().width(), shortWidth * 3 / 2);
}

} // namespace
