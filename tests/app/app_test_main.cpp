// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/tarvelin_application.h"

#include <gtest/gtest.h>
#ifdef _WIN32
#include <cstdio>
#include <windows.h>
#endif

using namespace tarvelin;

int main(int argc, char** argv) {
#ifdef _WIN32
    // Wine names the process of each of its lines: a check of this program's heap goes by it.
    std::printf("heap check pid %04lx\n", GetCurrentProcessId());
    std::fflush(stdout);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TTarvelinApplication app(argc, argv);
    return RUN_ALL_TESTS();
}
