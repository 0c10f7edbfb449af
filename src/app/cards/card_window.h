// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/cards/card_image.h"
#include "app/cards/country_data.h"
#include "core/awards/confirmations.h"

#include <QPointer>
#include <QWidget>

class QCheckBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QTabWidget;
class QTimer;

namespace tarvelin {
class TAlbum;
struct TAlbumOptions;
class TAwardsView;
class TSlideshow;
class TCardImageReads;
class TCardList;
struct TCard;
class TCardPicture;
class TThumbnails;

// The cards of a folder as thumbnails in a grid, with a search box, and one card large with what
// its record says; beside them, what the cards confirm. It reads only the files' names until a
// card comes into view, and the records on a thread of their own; a run's stored cards come in one
// by one.
class TCardWindow : public QWidget {
    Q_OBJECT

  public:
    explicit TCardWindow(const QString& folder, QWidget* parent = nullptr);
    // Reads the card files with this reader, thumbnails and the large card alike.
    TCardWindow(const QString& folder, TCardImageReader reader, QWidget* parent = nullptr);
    // Places the cards' calls by this country file.
    TCardWindow(const QString& folder, TCardImageReader reader, TCountryData countries,
                QWidget* parent = nullptr);
    ~TCardWindow() override;

    // The chosen account's folder.
    QString Folder() const;
    // Reads the folder again, or another one; the search stays.
    void ShowFolder(const QString& folder);
    // The folders of every saved account: with two or more, "All accounts" shows their cards
    // together.
    void SetAccountFolders(const QStringList& folders);
    // A card a run has just stored: on top of the grid when it is this folder's.
    void CardStored(const QString& path);
    // The card at this row of the grid, large; false when there is none. The picture follows
    // when it is read, or why there is none.
    bool ShowLarge(int row);
    void ShowGrid();
    // The cards of one cell of the awards' tables, in the grid.
    void ShowCell(const TAwardsTally::TCell& cell, const QString& name);
    // The cards shown as an album: saved as a PDF, or sent to a printer, after the user chose
    // how. False when an album is being made, or no card is shown.
    bool MakeAlbum(bool print);
    // The cards shown, full screen, one after another.
    bool StartSlideshow(bool shuffled);

  signals:
    // Every card in view has its thumbnail, or shows that it has none, and none is being made.
    void ThumbnailsSettled();
    // The cards have their records, and the awards view counts by them.
    void RecordsJoined();
    // The window is closing: where it stood and how large it was, for the next time.
    void Closing(const QByteArray& geometry);

  protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void SetTexts();
    void Reload();
    void UpdateCount();
    void SpreadColumns();
    bool ShowsLarge() const;
    void Step(int by);
    // Previous and Next as the shown card's place allows.
    void UpdateSteps();
    void OpenShown();
    void LargeRead(const QString& path, const TCardImage& image);
    void ShowDetails(const TCard& card);
    void AlbumChosen(bool print, const TAlbumOptions& options);
    void AlbumEnded();
    void ClearCell();
    // The awards counted again, at once when they are in view, else when they come into view.
    void Recount();

    TCountryData countries_;
    TCardList* cards_;
    TThumbnails* thumbnails_;
    QTabWidget* tabs_;
    QStackedWidget* pages_;
    TAwardsView* awards_;
    QLineEdit* search_;
    QCheckBox* allAccounts_;
    QCheckBox* agOnly_;
    QCheckBox* lastNight_;
    QWidget* cellRow_;
    QLabel* cellLabel_;
    QPushButton* showAll_;
    QString folder_;
    QStringList accountFolders_;
    QLabel* count_;
    QListView* grid_;
    QPushButton* back_;
    QPushButton* previous_;
    QPushButton* next_;
    QPushButton* open_;
    QLabel* caption_;
    TCardPicture* picture_;
    QWidget* details_;
    QFormLayout* detailsForm_;
    QTimer* recount_;
    bool counted_ = false; // the awards view counts the cards as they are
    TCardImageReads* large_;
    TCardImageReader reader_;
    QPushButton* albumButton_;
    QPushButton* printButton_;
    QPushButton* slideshowButton_;
    QProgressBar* albumProgress_;
    QPushButton* stopAlbum_;
    TAlbum* album_ = nullptr; // the album being made
    QPointer<TSlideshow> slideshow_;
    QString largePath_; // the card shown large, until its picture comes
};

} // namespace tarvelin
