// SPDX-License-Identifier: GPL-3.0-or-later
// The user's own folders for an installed program, as the XDG variables name them.
#include "app/desktop/desktop.h"
#include "temp_dir.h"
#include "user_folders_for_tests.h"

#include <gtest/gtest.h>

using namespace tarvelin::testing;

#ifndef _WIN32

using namespace tarvelin;

// Unset, empty or relative XDG variables stand for the defaults under the home folder.
TEST(FileFolders, WithoutUsableXdgVariablesTheDefaultsUnderHomeServe) {
    TTempDir root;
    const TUserFolders user(root.Path());
    for (const char* value : {"", "relative/config"}) {
        qputenv("XDG_CONFIG_HOME", value);
        qputenv("XDG_STATE_HOME", value);
        const TFileFolders folders = UserFileFolders();
        EXPECT_EQ(folders.Settings, FolderText(root.Path() / ".config" / "tarvelin")) << value;
        EXPECT_EQ(folders.State, FolderText(root.Path() / ".local" / "state" / "tarvelin"))
            << value;
    }
    qunsetenv("XDG_CONFIG_HOME");
    qunsetenv("XDG_STATE_HOME");
    EXPECT_EQ(UserFileFolders().Settings, FolderText(root.Path() / ".config" / "tarvelin"));
}
#endif
