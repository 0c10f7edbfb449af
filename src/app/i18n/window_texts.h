// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QString>
#include <span>
#include <string>

namespace tarvelin {

// Every text the windows' own code shows, by its role. The window resources carry their texts
// themselves, and the run's texts come from the message catalogue.
enum class TText {
    // The main window.
    KeyringError,
    UnsavedValue,
    UnsavedEdge,
    KeyringLocked,
    AboutDescription,
    AboutLicence,
    AboutLibraries,
    AboutFiles,
    AboutFilesInOneFolder,
    AboutFilesInTwoFolders,
    AboutCaption,
    OpenFolderError,
    // The error report.
    ErrorReportOk,
    ErrorReportCancel,
    // The card window.
    CardsSearch,
    CardsSearchName,
    CardsGridName,
    CardsLargeName,
    CardsBack,
    CardsBackHint,
    CardsPrevious,
    CardsPreviousHint,
    CardsNext,
    CardsNextHint,
    CardsOpen,
    CardsOpenHint,
    CardsCount,
    CardsCaption,
    CardsUnreadable,
    CardsNotAFile,
    CardsNotOpened,
    CardsNotAPicture,
    CardsNoSize,
    CardsTooLarge,
    CardsOpenError,
    CardsCountFiltered,
    // The daily run's dialog.
    ScheduleCaption,
    ScheduleOn,
    ScheduleNext,
    ScheduleNoNext,
    ScheduleApply,
    ScheduleClose,
    ScheduleCopy,
    ScheduleNeedsSavedData,
    ScheduleUnreachable,
    ScheduleNotChanged,
    ScheduleNotOurs,
    ScheduleBadPath,
    ScheduleAsking,
    ScheduleHalfMade,
    ScheduleProgramMissing,
    ScheduleRepair,
    ScheduleRemove,
    // Several accounts.
    AccountFolderTaken,
    ForgetAccountQuestion,
    ForgetAccountYes,
    ForgetAccountNo,
    CardsAllAccounts,
    SameCallQuestion,
    SameCallNicknameQuestion,
    SecondAccountButton,
    SameAccountButton,
    // What the cards prove.
    CardsTab,
    AwardsTab,
    CardsAGOnly,
    CardsAGOnlyHint,
    CardsLastNight,
    CardsLastNightHint,
    CardsAGMark,
    CardsUnknownEntity,
    CardsNoRecord,
    CardsCountry,
    CardsZones,
    CardsGridSquare,
    CardsReport,
    CardsReceived,
    CardsAG,
    CardsAGYes,
    CardsAGNo,
    CardsMessage,
    CardsCellShown,
    CardsShowAll,
    CardsCountryFileUnread,
    CardsNoCountryFile,
    AwardsTotals,
    AwardsCards,
    AwardsRowsEntities,
    AwardsRowsZones,
    AwardsRowsContinents,
    AwardsRowsGrids,
    AwardsByBand,
    AwardsByMode,
    AwardsAGOnly,
    AwardsSave,
    AwardsSaveCaption,
    AwardsSaveFilter,
    AwardsSaveError,
    AwardsTotal,
    AwardsTableName,
    AwardsCellHint,
    AwardsRowsName,
    AwardsAxisName,
    ContinentAfrica,
    ContinentAntarctica,
    ContinentAsia,
    ContinentEurope,
    ContinentNorthAmerica,
    ContinentOceania,
    ContinentSouthAmerica,
    // The slideshow of the cards shown.
    SlideshowName,
    SlideshowKeys,
    SlideshowPaused,
    // The album of the cards shown.
    AlbumTitle,
    AlbumSpan,
    AlbumCounts,
    AlbumPage,
    AlbumWriteError,
    AlbumPrintError,
    // Keeping and showing the cards shown, from the card window.
    AlbumButton,
    AlbumButtonHint,
    PrintButton,
    PrintButtonHint,
    SlideshowButton,
    SlideshowButtonHint,
    SlideshowInOrder,
    SlideshowShuffled,
    AlbumDialogCaption,
    AlbumOrder,
    AlbumAsShown,
    AlbumByCountry,
    AlbumPerPage,
    AlbumMessages,
    AlbumGo,
    AlbumCancel,
    AlbumSaveCaption,
    AlbumSaveFilter,
    AlbumProgress,
    AlbumProgressName,
    AlbumStop,
    AlbumSaved,
    AlbumPrinted, // the last: window_texts.cpp counts the rows up to it
};

struct TWindowText {
    // What Qt's translators are asked with: the class that shows the text, the English text and
    // the entry's name. Users' translation files know the entry by the key made of them
    // (TCARDWINDOW.CARDS.SEARCH), so none of the three changes once shipped.
    const char* Owner;
    const char* English;
    const char* Name;
    // For the translator, when the text alone does not tell enough.
    const char* Note = nullptr;

    // The key a translation file holds the text under.
    std::string Key() const;
};

// Every row, in the order of the roles: the translation template lists them so.
std::span<const TWindowText> WindowTexts();

// The text in the user's language, as the translation set up at start offers it; English without.
QString Tr(TText text);

} // namespace tarvelin
