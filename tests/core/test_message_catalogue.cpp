/*
 * Checks the program's message texts: their number, keys and default wording, the status lines
 * composed from them, and what a translation changes. TranslateCatalogue alters texts that outlive
 * a test, so the fixture puts the defaults back after each one; otherwise the result would depend
 * on the order of the tests.
 */
#include "message_catalogue.h"

#include <gtest/gtest.h>
#include <set>

using namespace tarvelin;

class MessageCatalogue : public ::testing::Test {
  protected:
    void TearDown() override { RestoreCatalogueDefaults(); }
};

TEST_F(MessageCatalogue, HasTheTwentyEightEntriesWithKeysAndNoMsg5) {
    const auto entries = CatalogueEntries();
    ASSERT_EQ(entries.size(), 28u);
    // A set drops duplicates, so 28 identifiers left in it prove that no two entries share one.
    std::set<std::string> identifiers;
    for (const auto& entry : entries) {
        identifiers.emplace(entry.Identifier);
        EXPECT_EQ(Msg(entry.Id), entry.DefaultText);
    }
    EXPECT_EQ(identifiers.size(), 28u);
    EXPECT_EQ(identifiers.count("Msg5"), 0u);
    EXPECT_EQ(entries.front().TranslationKey(), "unit_formmain.label1msg");
    // The identifier keeps its capitals while the translation key is in lower case.
    EXPECT_EQ(entries[22].Identifier, "Msg15a");
    EXPECT_EQ(entries[22].TranslationKey(), "unit_formmain.msg15a");
    EXPECT_EQ(entries.back().TranslationKey(), "unit_formmain.msg18b");
    EXPECT_EQ(Msg(TMsg::HintButton3), "Select the path where you whish save QSLs");
    EXPECT_EQ(Msg(TMsg::Msg4), "The path does not exist. Please, check it");
    // Two entries with one default text; the translation test relies on this to show that changing
    // Msg14 leaves Msg12 alone.
    EXPECT_EQ(Msg(TMsg::Msg12), Msg(TMsg::Msg14));
}

TEST_F(MessageCatalogue, ComposedMessagesWithDefaultTexts) {
    EXPECT_EQ(CardCountStatus(12), "Starting download 12 QSLs...");
    EXPECT_EQ(CardCountStatus(1), "Starting download 1 QSLs...");
    EXPECT_EQ(CardProgressStatus("Q1XYZ-P", 3, 12), "Download QSL from Q1XYZ-P  (3/12)...");
    EXPECT_EQ(CardFailedMessage("http://h/x?a=1"), "I cant download http://h/x?a=1");
    EXPECT_EQ(CardExistsStatus("AG5R"), "QSL from AG5R already exists. No download.");
}

TEST_F(MessageCatalogue, TranslationReplacesOnlyWhatItKnowsAndAddsNoBlanks) {
    TranslateCatalogue([](const TCatalogueEntry& entry) -> std::optional<std::string> {
        if (entry.Id == TMsg::Msg15a) {
            return "Descargando";
        }
        if (entry.Id == TMsg::Msg15b) {
            return "QSL...";
        }
        if (entry.TranslationKey() == "unit_formmain.msg14") {
            return "Empezando...";
        }
        if (entry.Id == TMsg::Msg16) {
            return "Bajando ";
        }
        // No value means that the entry keeps its default text.
        return std::nullopt;
    });
    // The blanks around the number belong to the texts: "Descargando", 7 and "QSL..." are joined
    // as they are, whereas the defaults bring their own blanks.
    EXPECT_EQ(CardCountStatus(7), "Descargando7QSL...");
    EXPECT_EQ(CardProgressStatus("EA1AA", 1, 7), "Bajando EA1AA  (1/7)...");
    EXPECT_EQ(Msg(TMsg::Msg14), "Empezando...");
    EXPECT_EQ(Msg(TMsg::Msg12), "Starting download QSLs...");
    EXPECT_EQ(Msg(TMsg::Msg1), "Please, enter your eQSL user.");
}
