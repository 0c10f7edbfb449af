// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/tarvelin_application.h"

#include <gtest/gtest.h>

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TTarvelinApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
