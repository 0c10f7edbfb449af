// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLocale>
#include <QObject>
#include <QPageSize>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

class QPagedPaintDevice;
class QPainter;
class QPrinter;

namespace tarvelin {

// One card as an album shows it: its picture and the words of its caption. Plain values, so that
// the album owes nothing to the list the cards came from and may be made on any thread.
struct TAlbumCard {
    QString Path;
    QString Call;
    QString Date; // YYYYMMDD
    QString Time; // HHMM or HHMMSS
    QString Band;
    QString Mode;
    QString Country; // empty for a call the country file places nowhere
    bool AG = false;
    QString Message; // their words on the card; empty without the card's record
};

// The paper a user's printer most likely holds: Letter where that is the custom, else A4.
QPageSize AlbumPaper(const QLocale& locale);

struct TAlbumOptions {
    enum TOrder {
        AsGiven,   // the card window's order: the newest contact first
        ByCountry, // by country, the cards of no country last; within one, the oldest first
    };
    TOrder Order = AsGiven;
    int PerPage = 4; // 1, 2, 4 or 6; another count is taken as the next of them up, at most 6
    bool Messages = true;
    QString Accounts; // whose cards these are, for the title page: "DL1ABC, DL1ABC/P"
    // A file's paper; a printer keeps the one its dialog chose.
    QPageSize Paper = AlbumPaper(QLocale());
};

// A printable album of cards: a title page with the accounts, the span of the contacts and
// their counts, then the cards a few to a page with their captions, every page numbered. A card
// keeps its proportions and is never drawn larger than its own pixels at 300 dpi, so that a print
// shows no more than the card holds.
// The pages are made on a thread of their own, the pictures decoded one at a time, so that an
// album of thousands of cards holds neither the window nor more memory than a few pictures; what
// the thread reports comes as signals on this object's thread. One album is made at a time.
class TAlbum : public QObject {
    Q_OBJECT

  public:
    TAlbum(std::vector<TAlbumCard> cards, TAlbumOptions options, QObject* parent = nullptr);
    // An album still being made is stopped, and the card in hand waited for.
    ~TAlbum() override;

    // Writes the album as a PDF under that name, which holds nothing of it until it is whole: a
    // stop, an error or a crash leaves what was there before. False when an album is being made.
    bool Write(const QString& fileName);
    // Prints the same pages, on the paper the printer was set up for (its print dialog's choice).
    // False when an album is being made.
    bool Print(std::unique_ptr<QPrinter> printer);
    // Stopped follows once the card in hand is done.
    void Stop();
    bool IsRunning() const { return worker_.joinable(); }

    // The title page and the pages of the cards.
    int PageCount() const;

  signals:
    // After each card, done of total.
    void Progress(int done, int total);
    // One of these three ends each album begun.
    void Finished();
    void Stopped();
    // Why the album was not made, for the user to read.
    void Failed(const QString& reason);

  private:
    enum TEnd { Whole, WasStopped, Broken };
    struct TOutcome {
        TEnd End = Whole;
        QString Reason; // when broken
    };
    // Paints the pages onto a device begun for them; failing tells of a write that failed.
    using TDraw = std::function<TOutcome(QPainter& painter, QPagedPaintDevice& device,
                                         const std::function<bool()>& failing)>;
    // Opens a device, has the pages drawn onto it and keeps or drops them; on the worker.
    using TJob = std::function<TOutcome(const TDraw& draw)>;
    bool Begin(TJob job);
    TOutcome Draw(QPainter& painter, QPagedPaintDevice& device,
                  const std::function<bool()>& failing);
    void Ended(const TOutcome& outcome);

    std::vector<TAlbumCard> cards_; // in the album's order; never changed while one is made
    TAlbumOptions options_;
    std::atomic<bool> stop_{false};
    std::thread worker_;
};

} // namespace tarvelin
