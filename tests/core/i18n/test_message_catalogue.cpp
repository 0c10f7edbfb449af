// SPDX-License-Identifier: GPL-3.0-or-later
#include "i18n/message_catalogue.h"

#include <gtest/gtest.h>
#include <set>

using namespace tarvelin;

class MessageCatalogue : public ::testing::Test {
  protected:
    void TearDown() override { RestoreCatalogueDefaults(); }
};

TEST_F(MessageCatalogue, HasTheTwentyEightEntriesWithKeysAndNoMsg5) {
    const auto entries = CatalogueEntries().first(28);
    std::set<std::string> identifiers;
    for (const auto& entry : entries) {
        identifiers.emplace(entry.Identifier);
        EXPECT_EQ(Msg(entry.Id), entry.DefaultText);
    }
    EXPECT_EQ(identifiers.size(), 28u);
    EXPECT_EQ(CatalogueEntries().size(), 41u);
    EXPECT_EQ(identifiers.count("Msg5"), 0u);
    EXPECT_EQ(entries.front().TranslationKey(), "unit_formmain.label1msg");
    EXPECT_EQ(entries[22].Identifier, "Msg15a");
    EXPECT_EQ(entries[22].TranslationKey(), "unit_formmain.msg15a");
    EXPECT_EQ(entries.back().TranslationKey(), "unit_formmain.msg18b");
    EXPECT_EQ(Msg(TMsg::HintButton3), "Select the path where you whish save QSLs");
    EXPECT_EQ(Msg(TMsg::Msg4), "The path does not exist. Please, check it");
    EXPECT_EQ(Msg(TMsg::Msg12), Msg(TMsg::Msg14));
}

TEST_F(MessageCatalogue, ComposedMessagesWithDefaultTexts) {
    EXPECT_EQ(CardCountStatus(12), "Starting download 12 QSLs...");
    EXPECT_EQ(CardCountStatus(1), "Starting download 1 QSLs...");
    EXPECT_EQ(CardProgressStatus("Q1XYZ-P", 3, 12), "Download QSL from Q1XYZ-P  (3/12)...");
    EXPECT_EQ(CardFailedMessage("http://h/x?a=1"), "I cant download http://h/x?a=1");
    EXPECT_EQ(CardExistsStatus("AG5R"), "QSL from AG5R already exists. No download.");
}

TEST_F(MessageCatalogue, LongRunTextsAndTheirFilledIn) {
    EXPECT_EQ(RunStoppedStatus(12, 30), "Stopped: 12 QSLs stored, 30 still to fetch.");
    EXPECT_EQ(SlowDownStatus(std::chrono::seconds(65)),
              "eQSL asked to slow down. Next QSL in 1:05...");
    EXPECT_EQ(RetryStatus(std::chrono::seconds(9)), "No answer from eQSL. Trying again in 0:09...");
    EXPECT_EQ(ServiceUnreachableMessage(7),
              "eQSL cannot be reached. 7 QSLs are still to fetch: check your connection and press "
              "Download again later.");
    struct Case {
        long seconds;
        const char* text;
    };
    for (const Case& c : {Case{0, "0 s left"}, Case{59, "59 s left"}, Case{89, "1 min left"},
                          Case{90, "2 min left"}, Case{3600, "1 h 00 min left"},
                          Case{7530, "2 h 05 min left"}}) {
        EXPECT_EQ(TimeLeftText(std::chrono::seconds(c.seconds)), c.text);
    }
    EXPECT_EQ(Fill("%2 before %1, %3 stays, 100%", {"a", "b"}), "b before a, %3 stays, 100%");
    EXPECT_EQ(CatalogueEntries()[35].TranslationKey(), "unit_formmain.timeleftmsg");
    EXPECT_EQ(CatalogueEntries().back().TranslationKey(), "unit_formmain.keyringunreachablemsg");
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
        return std::nullopt;
    });
    EXPECT_EQ(CardCountStatus(7), "Descargando7QSL...");
    EXPECT_EQ(CardProgressStatus("EA1AA", 1, 7), "Bajando EA1AA  (1/7)...");
    EXPECT_EQ(Msg(TMsg::Msg14), "Empezando...");
    EXPECT_EQ(Msg(TMsg::Msg12), "Starting download QSLs...");
    EXPECT_EQ(Msg(TMsg::Msg1), "Please, enter your eQSL user.");
}
