// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/settings/password_store.h"
#include "temp_dir.h"

#include <gtest/gtest.h>

using namespace tarvelin;

namespace {

// The system keyring, as the user's is: each settings file has an entry of its own, written,
// found and removed, and a removed or never written one is missing.
TEST(PasswordStore, EachSettingsFileKeepsItsOwnPassword) {
    tarvelin::testing::TTempDir folder;
    const TPasswordStore first(QString::fromStdString((folder.Path() / "a.ini").string()));
    const TPasswordStore second(QString::fromStdString((folder.Path() / "b.ini").string()));
    ASSERT_EQ(first.Lookup().State, TPasswordStore::TResult::Missing)
        << first.Lookup().Error.toStdString();
    ASSERT_TRUE(first.Write(QStringLiteral("s3cret ünï")).Succeeded());
    ASSERT_TRUE(second.Write(QStringLiteral("other")).Succeeded());
    EXPECT_EQ(first.Lookup().Password, QStringLiteral("s3cret ünï"));
    EXPECT_EQ(second.Lookup().Password, QStringLiteral("other"));
    ASSERT_TRUE(first.Write(QStringLiteral("changed")).Succeeded());
    EXPECT_EQ(first.Lookup().Password, QStringLiteral("changed"));

    ASSERT_TRUE(first.Remove().Succeeded());
    const TPasswordStore::TResult gone = first.Lookup();
    EXPECT_EQ(gone.State, TPasswordStore::TResult::Missing);
    EXPECT_FALSE(gone.Password);
    EXPECT_EQ(second.Lookup().Password, QStringLiteral("other"));
    // Nothing to remove is no failure.
    EXPECT_TRUE(first.Remove().Succeeded());
    ASSERT_TRUE(second.Remove().Succeeded());
}

} // namespace
