// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/text_lines.h"
#include "core/i18n/message_catalogue.h"

#include <gtest/gtest.h>
#include <set>
#include <vector>

using namespace tarvelin;

// Pins the wording of the program's messages and checks how they are filled in and translated. The
// tests go from single entries, with their identifiers, keys and default texts, to the status
// lines composed from them, and end with a translation laid over the catalogue. The texts are
// shared state: TranslateCatalogue changes what Msg and the composing functions return from then
// on. The fixture therefore restores the defaults after each test, and the expected English texts
// depend on that.
class MessageCatalogue : public ::testing::Test {
  protected:
    // Runs after a failed test too. Without it the Spanish texts of the last test would stay, and
    // the tests on default texts would fail when run after it in the same process, as in a
    // shuffled order.
    void TearDown() override { RestoreCatalogueDefaults(); }
};

// Translation files know the entries by these identifiers; they never change with the code.
TEST_F(MessageCatalogue, EveryEntryKeepsItsIdentifierAndKey) {
    // Collected in catalogue order and compared as one list, so a missing, added, renamed or moved
    // entry shows up.
    std::vector<std::string_view> identifiers;
    for (const auto& entry : CatalogueEntries()) {
        identifiers.push_back(entry.Identifier);
        EXPECT_EQ(Msg(entry.Id), entry.DefaultText);
        // The identifier in lower case follows the unit name and a dot: "Msg15a" gives
        // "unit_formmain.msg15a".
        EXPECT_EQ(entry.TranslationKey(), "unit_formmain." + LowerAscii(entry.Identifier));
    }
    // The order counts as much as the names. The numbers have a gap at 5 and pairs such as
    // "Msg15a" and "Msg15b", so a position can't be worked out from a number. A new entry needs
    // its identifier added here at the place it takes in the catalogue.
    EXPECT_EQ(identifiers, (std::vector<std::string_view>{"Label1Msg",
                                                          "Label2Msg",
                                                          "Label3Msg",
                                                          "CheckBox1Msg",
                                                          "Button1Msg",
                                                          "Button2Msg",
                                                          "HintButton1",
                                                          "HintButton2",
                                                          "HintButton3",
                                                          "Msg1",
                                                          "Msg2",
                                                          "Msg3",
                                                          "Msg4",
                                                          "Msg6",
                                                          "Msg7",
                                                          "Msg8",
                                                          "Msg9",
                                                          "Msg10",
                                                          "Msg11",
                                                          "Msg12",
                                                          "Msg13",
                                                          "Msg14",
                                                          "Msg15a",
                                                          "Msg15b",
                                                          "Msg16",
                                                          "Msg17",
                                                          "Msg18a",
                                                          "Msg18b",
                                                          "StopButtonMsg",
                                                          "HintStopButton",
                                                          "RunStoppedMsg",
                                                          "RunStoppedEarlyMsg",
                                                          "ServiceUnreachableMsg",
                                                          "SlowDownMsg",
                                                          "RetryMsg",
                                                          "TimeLeftMsg",
                                                          "AnotherRunMsg",
                                                          "NoSavedUserMsg",
                                                          "NoSavedFolderMsg",
                                                          "NoSavedPasswordMsg",
                                                          "KeyringUnreachableMsg",
                                                          "KeptRefusingMsg",
                                                          "LockNotCreatedMsg",
                                                          "KeyringLockedMsg",
                                                          "PasswordNotSavedMsg",
                                                          "PasswordNotReadableMsg",
                                                          "RunSummaryMsg",
                                                          "AskedToWaitMsg",
                                                          "KeepsFailingMsg",
                                                          "UntrustedCertificateMsg",
                                                          "NewCardMsg",
                                                          "NewCardsTwoMsg",
                                                          "NewCardsMsg",
                                                          "FailedCardMsg",
                                                          "FailedCardsMsg",
                                                          "NewAndFailedCardsMsg",
                                                          "KeptWaitDroppedMsg",
                                                          "AskAnywayMsg",
                                                          "AskNowButtonMsg",
                                                          "WaitButtonMsg",
                                                          "AnotherRunOfAccountMsg",
                                                          "AccountLockNotCreatedMsg",
                                                          "SetAsideCardsMsg",
                                                          "AccountHeadingMsg",
                                                          "NoSuchAccountMsg",
                                                          "FolderOfAnotherAccountMsg",
                                                          "LockNotKeptMsg",
                                                          "LockFailedMsg",
                                                          "LoginAnsweredMsg",
                                                          "CollectionNotUpdatedMsg",
                                                          "CollectionTakenMsg",
                                                          "EQSLSaysMsg",
                                                          "QTHNicknameNeededMsg"}));
    // Counted from zero, entry 24 is "Msg16". The key is written out, so this check doesn't lean
    // on LowerAscii as the loop does.
    EXPECT_EQ(CatalogueEntries()[24].TranslationKey(), "unit_formmain.msg16");
    EXPECT_EQ(Msg(TMsg::DownloadingCard), "Download QSL from ");
    EXPECT_EQ(Msg(TMsg::FolderHint), "Select the path where you whish save QSLs");
    EXPECT_EQ(Msg(TMsg::PathMissing), "The path does not exist. Please, check it");
    // Two entries share one default text but have keys of their own: a translation can tell them
    // apart by key, while a match on the English text fits both.
    EXPECT_EQ(Msg(TMsg::StartingDownload), Msg(TMsg::InboxDownloaded));
}

TEST_F(MessageCatalogue, ComposedMessagesWithDefaultTexts) {
    // The number goes between two entries, CardCountBefore and CardCountAfter, and the blanks
    // around it come from their texts. There is no singular form, so 1 also gives "QSLs".
    EXPECT_EQ(CardCountStatus(12), "Starting download 12 QSLs...");
    EXPECT_EQ(CardCountStatus(1), "Starting download 1 QSLs...");
    EXPECT_EQ(CardProgressStatus("Q1XYZ-P", 3, 12), "Download QSL from Q1XYZ-P  (3/12)...");
    EXPECT_EQ(CardFailedMessage("http://h/x?a=1"), "I cant download http://h/x?a=1");
    EXPECT_EQ(CardExistsStatus("AG5R"), "QSL from AG5R already exists. No download.");
}

// One and two cards read as a sentence would; beyond two the rest is a count.
TEST_F(MessageCatalogue, NewCardsNameTheFirstTwoCallsAndCountTheRest) {
    struct Case {
        std::vector<std::string> calls;
        const char* text;
    };
    // With 3 calls, 3 - 2 = 1 is left as "1 more"; with 12 it is 10. The twelve equal calls show
    // that repeats are neither merged nor left out of the count. No calls give an empty text.
    for (const Case& c :
         {Case{{}, ""}, Case{{"EA1XYZ"}, "1 new QSL card from EA1XYZ"},
          Case{{"EA1XYZ", "DL2ABC"}, "2 new QSL cards from EA1XYZ and DL2ABC"},
          Case{{"EA1XYZ", "DL2ABC", "F5AAA"}, "3 new QSL cards from EA1XYZ, DL2ABC and 1 more"},
          Case{std::vector<std::string>(12, "K1A"),
               "12 new QSL cards from K1A, K1A and 10 more"}}) {
        EXPECT_EQ(NewCardsText(c.calls), c.text);
    }
}

// A night's notice: the new cards, and those that could not be fetched, in one line.
TEST_F(MessageCatalogue, ANightSaysItsNewCardsAndItsFailedOnes) {
    struct Case {
        std::vector<std::string> calls;
        long failed;
        const char* text;
    };
    // Nothing new and nothing failed gives an empty text. Failures alone name the cards, with a
    // singular for 1; after new cards they follow a semicolon as a bare number, because the first
    // half has already said what is counted.
    for (const Case& c :
         {Case{{}, 0, ""}, Case{{"EA1XYZ"}, 0, "1 new QSL card from EA1XYZ"},
          Case{{}, 1, "1 QSL card could not be fetched"},
          Case{{}, 2, "2 QSL cards could not be fetched"},
          Case{std::vector<std::string>(12, "K1A"), 2,
               "12 new QSL cards from K1A, K1A and 10 more; 2 could not be fetched"}}) {
        EXPECT_EQ(NightText(c.calls, c.failed), c.text) << c.text;
    }
}

TEST_F(MessageCatalogue, LongRunTextsAndTheirFilledIn) {
    EXPECT_EQ(RunStoppedStatus(12, 30), "Stopped: 12 QSLs stored, 30 still to fetch.");
    // 65 seconds are 1 minute and 5 seconds. The seconds take two digits even below ten, as in
    // 0:09 below.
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
    // Below a minute the seconds are shown as they are. Then minutes are rounded: 89 s gives 1 and
    // 90 s gives 2. In the form with hours the odd seconds are dropped instead: 7530 s is 2 h, 5
    // min and 30 s, and gives 05, not 06.
    for (const Case& c :
         {Case{.seconds = 0, .text = "0 s left"}, Case{.seconds = 59, .text = "59 s left"},
          Case{.seconds = 89, .text = "1 min left"}, Case{.seconds = 90, .text = "2 min left"},
          Case{.seconds = 3600, .text = "1 h 00 min left"},
          Case{.seconds = 7530, .text = "2 h 05 min left"}}) {
        EXPECT_EQ(TimeLeftText(std::chrono::seconds(c.seconds)), c.text);
    }
    // The number picks the value, counted from 1, so a translation may change the order. A mark
    // without a value, here %3, and a bare percent sign stay as they are.
    EXPECT_EQ(Fill("%2 before %1, %3 stays, 100%", {"a", "b"}), "b before a, %3 stays, 100%");
}

TEST_F(MessageCatalogue, TranslationReplacesOnlyWhatItKnowsAndAddsNoBlanks) {
    TranslateCatalogue([](const TCatalogueEntry& entry) -> std::optional<std::string> {
        // This text and the next carry no blanks beside the number, unlike the defaults, so the
        // result shows whether any are added.
        if (entry.Id == TMsg::CardCountBefore) {
            return "Descargando";
        }
        if (entry.Id == TMsg::CardCountAfter) {
            return "QSL...";
        }
        if (entry.TranslationKey() == "unit_formmain.msg14") {
            return "Empezando...";
        }
        if (entry.Id == TMsg::DownloadingCard) {
            return "Bajando ";
        }
        return std::nullopt;
    });
    EXPECT_EQ(CardCountStatus(7), "Descargando7QSL...");
    EXPECT_EQ(CardProgressStatus("EA1AA", 1, 7), "Bajando EA1AA  (1/7)...");
    EXPECT_EQ(Msg(TMsg::InboxDownloaded), "Empezando...");
    // Unchanged although its default text equals the one replaced by key above: an answer for one
    // entry doesn't spread to another with the same wording.
    EXPECT_EQ(Msg(TMsg::StartingDownload), "Starting download QSLs...");
    EXPECT_EQ(Msg(TMsg::EnterUser), "Please, enter your eQSL user.");
}
