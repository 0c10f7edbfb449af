// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/cards/card_image.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QListView;
class QPushButton;
class QStackedWidget;

namespace tarvelin {
class TCardImageReads;
class TCardList;
class TCardPicture;
class TThumbnails;

// The cards of a folder as thumbnails in a grid, with a search box, and one card large. It reads
// only the files' names until a card comes into view; a run's stored cards come in one by one.
class TCardWindow : public QWidget {
    Q_OBJECT

  public:
    explicit TCardWindow(const QString& folder, QWidget* parent = nullptr);
    // Reads the card files with this reader, thumbnails and the large card alike.
    TCardWindow(const QString& folder, TCardImageReader reader, QWidget* parent = nullptr);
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

  signals:
    // Every card in view has its thumbnail, or shows that it has none, and none is being made.
    void ThumbnailsSettled();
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
    static QString Unreadable(const TCardImage& image);

    TCardList* cards_;
    TThumbnails* thumbnails_;
    QStackedWidget* pages_;
    QLineEdit* search_;
    QCheckBox* allAccounts_;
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
    TCardImageReads* large_;
    QString largePath_; // the card shown large, until its picture comes
};

} // namespace tarvelin
