// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/cards/card_image.h"

#include <QHash>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <chrono>
#include <deque>
#include <random>

class QLabel;
class QTimer;

namespace tarvelin {

class TCardImageReads;
class TCardList;
class TSlidePicture;

// The cards a card window shows, one at a time over the whole screen with their call, country,
// contact and AG mark under them: a photo frame in the shack or at a club evening. It goes round
// them until Esc, and the cards a night stores meanwhile come next, if the window's choices show
// them. Only the keyboard steers it.
class TSlideshow : public QWidget {
    Q_OBJECT

  public:
    enum class TOrder { Listed, Shuffled };

    // The cards are those the list shows when Start is called; the reader reads their files on
    // threads of their own, at the screen's size.
    TSlideshow(TCardList& cards, TCardImageReader reader, TOrder order = TOrder::Listed,
               QWidget* parent = nullptr);
    ~TSlideshow() override;

    // How long each card stays; 5 s unless set.
    void SetInterval(std::chrono::milliseconds interval);
    // Shows the first of the cards the list shows now, full screen, on the screen of the window
    // it was given; false, and nothing shown, when the list shows none.
    bool Start();
    // The path of the card on screen; empty before Start.
    QString Current() const;
    bool IsPaused() const { return paused_; }

  signals:
    // Another card is on screen; its picture follows when it is read.
    void Stepped(const QString& path);
    // The window closed, by Esc or by the desktop.
    void Ended();

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  private:
    struct TSlide {
        QString Caption;
        bool AG = false;
    };

    void TakeRows(int first, int last);
    void RefreshCaptions();
    void Step(int by);
    QStringList MakeRound(const QString& after);
    void NewRound();
    // The card a step forward shows.
    QString Upcoming();
    void ShowCurrent();
    void ShowCaption();
    void Ask(const QString& path);
    void Read(const QString& path, const TCardImage& image);
    void Display(const TCardImage& image);
    void SetPaused(bool paused);
    void UpdateNote();

    QPointer<TCardList> cards_;
    TCardImageReader reader_;
    TOrder order_;
    std::chrono::milliseconds interval_{5000};
    std::mt19937 random_;
    TCardImageReads* reads_ = nullptr; // made for the screen the show starts on
    QTimer* timer_;
    TSlidePicture* picture_;
    QWidget* band_;
    QLabel* agMark_;
    QLabel* caption_;
    QLabel* note_;
    // Cards are known by their paths: the list's rows move, go and come under a running show.
    QHash<QString, TSlide> slides_;
    QStringList listed_;    // in the list's order, stored cards on top
    QStringList round_;     // this round's order
    QStringList nextRound_; // made ahead at a round's end, so that its first card is read ahead
    int at_ = -1;           // in round_
    std::deque<QString> arrived_;      // stored while the show runs, not shown yet: next, in turn
    QHash<QString, TCardImage> ready_; // the card on screen and the next one, once read
    QSet<QString> asked_;              // waiting or being read
    bool paused_ = false;
    bool begun_ = false; // a step was taken: the keys' hint has been read
};

} // namespace tarvelin
