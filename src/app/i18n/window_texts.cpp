// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/i18n/window_texts.h"

#include "app/i18n/translation_setup.h"

#include <QCoreApplication>
#include <algorithm>
#include <array>
#include <cstddef>

namespace tarvelin {

namespace {

constexpr TWindowText Row(TText text) {
    constexpr const char* main = "TFormMain";
    constexpr const char* application = "TTarvelinApplication";
    constexpr const char* cards = "TCardWindow";
    constexpr const char* schedule = "TScheduleDialog";
    switch (text) {
    case TText::KeyringError:
        return {main, "The password could not be saved to the system keyring: %1", "KEYRINGERROR"};
    case TText::UnsavedValue:
        return {main, "\"%1\" was not saved: it holds a line break or another control character.",
                "UNSAVEDVALUE"};
    case TText::UnsavedEdge:
        return {main,
                "\"%1\" was not saved: it begins or ends with a blank or a quote, which would not "
                "come back.",
                "UNSAVEDEDGE"};
    case TText::KeyringLocked:
        return {main, "keyring locked", "KEYRINGLOCKED"};
    case TText::AboutDescription:
        return {main, "Collects your eQSL cards in one folder, one image file per contact.",
                "ABOUT.DESCRIPTION"};
    case TText::AboutLicence:
        return {main, "Free software under the GNU General Public License, version 3 or later.",
                "ABOUT.LICENCE"};
    case TText::AboutLibraries:
        return {main, "Built with Qt %1 and %2.", "ABOUT.LIBRARIES"};
    case TText::AboutFiles:
        return {main,
                "Your settings (config.ini) and the last inbox export (inbox.tmp) are kept beside "
                "the program, in %1. The password is kept in the system keyring.",
                "ABOUT.FILES"};
    case TText::AboutFilesInOneFolder:
        return {main,
                "Your settings (config.ini) and the last inbox export (inbox.tmp) are kept in %1. "
                "The password is kept in the system keyring.",
                "ABOUT.FILESINONEFOLDER"};
    case TText::AboutFilesInTwoFolders:
        return {main,
                "Your settings (config.ini) are kept in %1, the last inbox export (inbox.tmp) in "
                "%2. The password is kept in the system keyring.",
                "ABOUT.FILESINTWOFOLDERS"};
    case TText::AboutCaption:
        return {main, "About Tarvelin", "ABOUT.CAPTION"};
    case TText::OpenFolderError:
        return {main, "The folder could not be shown: %1", "OPENFOLDERERROR"};
    case TText::ErrorReportOk:
        return {application, "Press OK to ignore and risk data corruption.", "ERRORREPORT.OK"};
    case TText::ErrorReportCancel:
        return {application, "Press Cancel to kill the program.", "ERRORREPORT.CANCEL"};
    case TText::CardsSearch:
        return {cards, "Call, country, grid, band, mode or year", "CARDS.SEARCHALL"};
    case TText::CardsSearchName:
        return {cards, "Search the cards", "CARDS.SEARCHNAME"};
    case TText::CardsGridName:
        return {cards, "Cards", "CARDS.GRIDNAME"};
    case TText::CardsLargeName:
        return {cards, "Card, large", "CARDS.LARGENAME"};
    case TText::CardsBack:
        return {cards, "All cards", "CARDS.BACK"};
    case TText::CardsBackHint:
        return {cards, "Back to the grid of cards (Esc)", "CARDS.BACKHINT"};
    case TText::CardsPrevious:
        return {cards, "Previous", "CARDS.PREVIOUS"};
    case TText::CardsPreviousHint:
        return {cards, "The card before this one (Left arrow)", "CARDS.PREVIOUSHINT"};
    case TText::CardsNext:
        return {cards, "Next", "CARDS.NEXT"};
    case TText::CardsNextHint:
        return {cards, "The card after this one (Right arrow)", "CARDS.NEXTHINT"};
    case TText::CardsOpen:
        return {cards, "Open", "CARDS.OPEN"};
    case TText::CardsOpenHint:
        return {cards, "Open the card in the system's image viewer", "CARDS.OPENHINT"};
    case TText::CardsCount:
        return {cards, "Cards: %1", "CARDS.COUNT"};
    case TText::CardsCaption:
        return {cards, "Cards in %1", "CARDS.CAPTION"};
    case TText::CardsUnreadable:
        return {cards, "This card could not be read: %1", "CARDS.UNREADABLE"};
    case TText::CardsNotAFile:
        return {cards, "it is not a regular file", "CARDS.NOTAFILE"};
    case TText::CardsNotOpened:
        return {cards, "the file could not be opened", "CARDS.NOTOPENED"};
    case TText::CardsNotAPicture:
        return {cards, "it holds no JPEG, PNG or GIF picture", "CARDS.NOTAPICTURE"};
    case TText::CardsNoSize:
        return {cards, "the size of its picture could not be found", "CARDS.NOSIZE"};
    case TText::CardsTooLarge:
        return {cards, "its picture is %1 x %2 pixels, far more than any card", "CARDS.TOOLARGE"};
    case TText::CardsOpenError:
        return {cards, "The card could not be opened: %1", "CARDS.OPENERROR"};
    case TText::CardsCountFiltered:
        return {cards, "Cards: %1 of %2", "CARDS.COUNTFILTERED"};
    case TText::ScheduleCaption:
        return {schedule, "Fetch new cards every day", "SCHEDULE.CAPTION"};
    case TText::ScheduleOn:
        return {schedule, "Fetch new cards every day at", "SCHEDULE.ON",
                "followed by a box with the time of day"};
    case TText::ScheduleNext:
        return {schedule, "Next run: %1", "SCHEDULE.NEXT", "%1 is a date and time"};
    case TText::ScheduleNoNext:
        return {schedule, "No run planned", "SCHEDULE.NONEXT"};
    case TText::ScheduleApply:
        return {schedule, "Apply", "SCHEDULE.APPLY"};
    case TText::ScheduleClose:
        return {schedule, "Close", "SCHEDULE.CLOSE"};
    case TText::ScheduleCopy:
        return {schedule, "Copy", "SCHEDULE.COPY"};
    case TText::ScheduleNeedsSavedData:
        return {schedule,
                "The daily run uses the call sign, folder and password that Tarvelin saved: tick "
                "Save my data, close Tarvelin once and come back here.",
                "SCHEDULE.NEEDSSAVEDDATA"};
    case TText::ScheduleUnreachable:
        return {schedule,
                "No scheduler answers here. To fetch new cards every day, save the two files "
                "below where their first lines say and run the command at their end.",
                "SCHEDULE.UNREACHABLE"};
    case TText::ScheduleNotChanged:
        return {schedule, "The schedule could not be changed: %1", "SCHEDULE.NOTCHANGED",
                "%1 is the system's reason"};
    case TText::ScheduleNotOurs:
        return {schedule, "%1 was not written by Tarvelin: it stays as it is.", "SCHEDULE.NOTOURS",
                "%1 is a file name"};
    case TText::ScheduleBadPath:
        return {schedule,
                "The system cannot start Tarvelin from %1 (a quote, a backslash or a control "
                "character in the path): move Tarvelin to another folder.",
                "SCHEDULE.BADPATH", "%1 is the program's path"};
    case TText::ScheduleAsking:
        return {schedule, "Asking the system…", "SCHEDULE.ASKING"};
    case TText::ScheduleHalfMade:
        return {schedule,
                "The daily run is set up only in part, and the system would not start it: "
                "Repair sets it up again, Remove takes it away.",
                "SCHEDULE.HALFMADE"};
    case TText::ScheduleProgramMissing:
        return {schedule,
                "The daily run starts %1, which is no longer there: Repair makes it start this "
                "Tarvelin, Remove takes it away.",
                "SCHEDULE.PROGRAMMISSING", "%1 is the program's path"};
    case TText::ScheduleRepair:
        return {schedule, "Repair", "SCHEDULE.REPAIR"};
    case TText::ScheduleRemove:
        return {schedule, "Remove", "SCHEDULE.REMOVE"};
    case TText::AccountFolderTaken:
        return {main,
                "The folder %1 holds the cards of %2 already. Each account keeps its cards in a "
                "folder of its own: choose another folder for %3.",
                "ACCOUNT.FOLDERTAKEN", "%1 is a folder, %2 and %3 are call signs"};
    case TText::ForgetAccountQuestion:
        return {main,
                "Forget the account %1? Its call sign and folder leave the saved data and its "
                "password leaves the keyring; the cards stay in %2.",
                "ACCOUNT.FORGETQUESTION", "%1 is a call sign, %2 a folder"};
    case TText::ForgetAccountYes:
        return {main, "Forget", "ACCOUNT.FORGETYES"};
    case TText::ForgetAccountNo:
        return {main, "Keep", "ACCOUNT.FORGETNO"};
    case TText::CardsAllAccounts:
        return {cards, "All accounts", "CARDS.ALLACCOUNTS"};
    case TText::SameCallQuestion:
        return {main,
                "%1 is saved with its cards in %2. Are the password and folder you typed those of "
                "a second eQSL account with the call sign %1, or the new ones of the account "
                "saved?",
                "ACCOUNT.SAMECALL", "%1 is a call sign, %2 a folder"};
    case TText::SameCallNicknameQuestion:
        return {main,
                "%1 is saved with its cards in %2. Are the QTH nickname and folder you typed those "
                "of a second eQSL account with the call sign %1, or the new ones of the account "
                "saved?",
                "ACCOUNT.SAMECALLNICKNAME", "%1 is a call sign, %2 a folder"};
    case TText::SecondAccountButton:
        return {main, "A second account", "ACCOUNT.SECOND"};
    case TText::SameAccountButton:
        return {main, "The account saved", "ACCOUNT.SAME"};
    case TText::CardsTab:
        return {cards, "Cards", "CARDS.TAB"};
    case TText::AwardsTab:
        return {cards, "Awards", "AWARDS.TAB"};
    case TText::CardsAGOnly:
        return {cards, "AG only", "CARDS.AGONLY"};
    case TText::CardsAGOnlyHint:
        return {cards, "Only eQSL's Authenticity Guaranteed cards, which its awards accept",
                "CARDS.AGONLYHINT"};
    case TText::CardsLastNight:
        return {cards, "Last night", "CARDS.LASTNIGHT"};
    case TText::CardsLastNightHint:
        return {cards, "Only the cards the last run brought", "CARDS.LASTNIGHTHINT"};
    case TText::CardsAGMark:
        return {cards, "AG", "CARDS.AGMARK",
                "the mark on an Authenticity Guaranteed card: two or three letters"};
    case TText::CardsUnknownEntity:
        return {cards, "unknown", "CARDS.UNKNOWNENTITY",
                "a call sign the country file places in no country"};
    case TText::CardsNoRecord:
        return {cards, "eQSL's record of this card is not in the folder.", "CARDS.NORECORD"};
    case TText::CardsCountry:
        return {cards, "Country", "CARDS.COUNTRY", "the DXCC entity"};
    case TText::CardsZones:
        return {cards, "CQ zone %1, ITU zone %2, %3", "CARDS.ZONES", "%3 is a continent"};
    case TText::CardsGridSquare:
        return {cards, "Grid square", "CARDS.GRIDSQUARE"};
    case TText::CardsReport:
        return {cards, "Report", "CARDS.REPORT", "the signal report (RST) they gave"};
    case TText::CardsReceived:
        return {cards, "Received by eQSL", "CARDS.RECEIVED"};
    case TText::CardsAG:
        return {cards, "Authenticity Guaranteed", "CARDS.AG"};
    case TText::CardsAGYes:
        return {cards, "yes", "CARDS.AGYES"};
    case TText::CardsAGNo:
        return {cards, "no", "CARDS.AGNO"};
    case TText::CardsMessage:
        return {cards, "Message", "CARDS.MESSAGE", "the words they wrote on the card"};
    case TText::CardsCellShown:
        return {cards, "Shown: %1", "CARDS.CELLSHOWN",
                "%1 names the cards: a country, a zone or a square, and a band or mode"};
    case TText::CardsShowAll:
        return {cards, "Show every card", "CARDS.SHOWALL",
                "shows every card again after the cards of one number of the awards"};
    case TText::CardsCountryFileUnread:
        return {cards, "The country file %1 could not be read: the one in %2 is used.",
                "CARDS.COUNTRYFILEUNREAD", "%1 is a file, %2 a folder"};
    case TText::CardsNoCountryFile:
        return {cards,
                "No country file (cty.csv) was found, so no card is placed in a country. Put one "
                "in %1.",
                "CARDS.NOCOUNTRYFILE", "%1 is a folder"};
    case TText::AwardsTotals:
        return {cards,
                "DXCC entities confirmed: %1, with AG cards: %2. CQ zones: %3. Continents: %4. "
                "Grid squares: %5.",
                "AWARDS.TOTALS"};
    case TText::AwardsCards:
        return {cards, "Cards: %1, AG cards: %2, calls in no country: %3", "AWARDS.CARDS"};
    case TText::AwardsRowsEntities:
        return {cards, "DXCC entities", "AWARDS.ROWSENTITIES"};
    case TText::AwardsRowsZones:
        return {cards, "CQ zones", "AWARDS.ROWSZONES"};
    case TText::AwardsRowsContinents:
        return {cards, "Continents", "AWARDS.ROWSCONTINENTS"};
    case TText::AwardsRowsGrids:
        return {cards, "Grid squares", "AWARDS.ROWSGRIDS"};
    case TText::AwardsByBand:
        return {cards, "by band", "AWARDS.BYBAND"};
    case TText::AwardsByMode:
        return {cards, "by mode", "AWARDS.BYMODE"};
    case TText::AwardsAGOnly:
        return {cards, "AG cards only", "AWARDS.AGONLY"};
    case TText::AwardsSave:
        return {cards, "Save as CSV…", "AWARDS.SAVE"};
    case TText::AwardsSaveCaption:
        return {cards, "Save the table", "AWARDS.SAVECAPTION"};
    case TText::AwardsSaveFilter:
        return {cards, "CSV files (*.csv)", "AWARDS.SAVEFILTER", "keep (*.csv) as it stands"};
    case TText::AwardsSaveError:
        return {cards, "The table could not be saved: %1", "AWARDS.SAVEERROR",
                "%1 is the system's reason"};
    case TText::AwardsTotal:
        return {cards, "Total", "AWARDS.TOTAL"};
    case TText::AwardsTableName:
        return {cards, "What the cards confirm", "AWARDS.TABLENAME"};
    case TText::AwardsCellHint:
        return {cards, "Click a number to see its cards", "AWARDS.CELLHINT"};
    case TText::AwardsRowsName:
        return {cards, "What to count", "AWARDS.ROWSNAME",
                "names the choice of entities, zones, continents or grid squares"};
    case TText::AwardsAxisName:
        return {cards, "Columns", "AWARDS.AXISNAME", "names the choice of bands or modes"};
    case TText::ContinentAfrica:
        return {cards, "Africa", "CONTINENT.AF"};
    case TText::ContinentAntarctica:
        return {cards, "Antarctica", "CONTINENT.AN"};
    case TText::ContinentAsia:
        return {cards, "Asia", "CONTINENT.AS"};
    case TText::ContinentEurope:
        return {cards, "Europe", "CONTINENT.EU"};
    case TText::ContinentNorthAmerica:
        return {cards, "North America", "CONTINENT.NA"};
    case TText::ContinentOceania:
        return {cards, "Oceania", "CONTINENT.OC"};
    case TText::ContinentSouthAmerica:
        return {cards, "South America", "CONTINENT.SA"};
    case TText::SlideshowName:
        return {cards, "Slideshow of the cards", "SLIDESHOW.NAME"};
    case TText::SlideshowKeys:
        return {cards, "Left and Right arrows: another card. Space: pause. Esc: end.",
                "SLIDESHOW.KEYS", "the keys of a full-screen slideshow, shown as it begins"};
    case TText::SlideshowPaused:
        return {cards, "Paused: Space goes on", "SLIDESHOW.PAUSED",
                "shown while the slideshow waits on the same card"};
    case TText::AlbumTitle:
        return {cards, "eQSL cards", "ALBUM.TITLE", "the heading of an album's title page"};
    case TText::AlbumSpan:
        return {cards, "Contacts from %1 to %2", "ALBUM.SPAN", "%1 and %2 are dates"};
    case TText::AlbumCounts:
        return {cards, "Cards: %1, AG cards: %2, countries: %3", "ALBUM.COUNTS",
                "countries are DXCC entities"};
    case TText::AlbumPage:
        return {cards, "Page %1 of %2", "ALBUM.PAGE", "at the foot of each page of an album"};
    case TText::AlbumWriteError:
        return {cards, "The album %1 could not be written: %2", "ALBUM.WRITEERROR",
                "%1 is a file, %2 the system's reason"};
    case TText::AlbumPrintError:
        return {cards, "The album could not be printed.", "ALBUM.PRINTERROR"};
    case TText::AlbumButton:
        return {cards, "Make an album…", "ALBUM.BUTTON"};
    case TText::AlbumButtonHint:
        return {cards, "A PDF of the cards shown, to print or to keep", "ALBUM.BUTTONHINT"};
    case TText::PrintButton:
        return {cards, "Print…", "ALBUM.PRINTBUTTON"};
    case TText::PrintButtonHint:
        return {cards, "Print the cards shown as an album", "ALBUM.PRINTBUTTONHINT"};
    case TText::SlideshowButton:
        return {cards, "Slideshow", "SLIDESHOW.BUTTON"};
    case TText::SlideshowButtonHint:
        return {cards, "The cards shown, full screen, one after another (Esc ends)",
                "SLIDESHOW.BUTTONHINT"};
    case TText::SlideshowInOrder:
        return {cards, "In order", "SLIDESHOW.INORDER",
                "the cards of a slideshow in the grid's order"};
    case TText::SlideshowShuffled:
        return {cards, "Shuffled", "SLIDESHOW.SHUFFLED",
                "the cards of a slideshow in a random order"};
    case TText::AlbumDialogCaption:
        return {cards, "Album of the cards shown", "ALBUM.DIALOGCAPTION"};
    case TText::AlbumOrder:
        return {cards, "Order", "ALBUM.ORDER"};
    case TText::AlbumAsShown:
        return {cards, "As the grid shows them", "ALBUM.ASSHOWN",
                "the cards stored tonight first, then the newest contact first"};
    case TText::AlbumByCountry:
        return {cards, "By country", "ALBUM.BYCOUNTRY"};
    case TText::AlbumPerPage:
        return {cards, "Cards a page", "ALBUM.PERPAGE"};
    case TText::AlbumMessages:
        return {cards, "With their messages", "ALBUM.MESSAGES",
                "the words the stations wrote on their cards"};
    case TText::AlbumGo:
        return {cards, "Continue", "ALBUM.GO"};
    case TText::AlbumCancel:
        return {cards, "Cancel", "ALBUM.CANCEL"};
    case TText::AlbumSaveCaption:
        return {cards, "Save the album", "ALBUM.SAVECAPTION"};
    case TText::AlbumSaveFilter:
        return {cards, "PDF files (*.pdf)", "ALBUM.SAVEFILTER", "keep (*.pdf) as it stands"};
    case TText::AlbumProgress:
        return {cards, "Album: %1 of %2", "ALBUM.PROGRESS"};
    case TText::AlbumProgressName:
        return {cards, "The album being made", "ALBUM.PROGRESSNAME"};
    case TText::AlbumStop:
        return {cards, "Stop", "ALBUM.STOP"};
    case TText::AlbumSaved:
        return {cards, "The album is saved: %1", "ALBUM.SAVED", "%1 is a file"};
    case TText::AlbumPrinted:
        return {cards, "The album went to the printer.", "ALBUM.PRINTED"};
    }
    return {};
}

constexpr std::size_t Count = static_cast<std::size_t>(TText::AlbumPrinted) + 1;

// Built from the switch, which the compiler checks for a role without its row.
constexpr std::array<TWindowText, Count> Rows = [] {
    std::array<TWindowText, Count> rows{};
    for (std::size_t i = 0; i < Count; ++i) {
        rows[i] = Row(static_cast<TText>(i));
    }
    return rows;
}();
static_assert(std::ranges::all_of(Rows, [](const TWindowText& row) {
    return row.Owner != nullptr && row.English != nullptr && row.Name != nullptr;
}));

} // namespace

std::string TWindowText::Key() const {
    return TranslationKeyOf(Owner, English, Name);
}

std::span<const TWindowText> WindowTexts() {
    return Rows;
}

QString Tr(TText text) {
    const TWindowText& row = Rows[static_cast<std::size_t>(text)];
    return QCoreApplication::translate(row.Owner, row.English, row.Name);
}

} // namespace tarvelin
