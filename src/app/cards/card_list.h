// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/awards/confirmations.h"
#include "core/run/card_name.h"
#include "core/run/folder_records.h"

#include <QAbstractListModel>
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>
#include <set>
#include <vector>

namespace tarvelin {

// One card file of the folder, what its name tells, and what its record says.
struct TCard {
    QString Path;
    TCardName Name;
    // Stored while the list was shown: such cards stand first, the latest on top.
    long Arrival = 0;
    std::size_t Folder = 0; // of the folders read, in their order
    // What the card confirms: by its record, else by its name alone until the record comes.
    TConfirmation Proof;
    const TCardRecord* Record = nullptr; // none for a picture without its record
    // Stored by the last night of its account: set once asked for.
    mutable std::optional<bool> LastNight;
};

// The cards of a folder (or of several) as the card window shows them: cards stored while it is
// open first, the latest on top, then the others by contact, the newest first; narrowed by a
// search, to AG cards, to the last night's, or to the cards of one cell of the awards' tables.
// The names are read at once; the records of the folders' collections on a thread of their own,
// and joined when they come, so that a large collection keeps nobody from the first screen.
class TCardList : public QAbstractListModel {
    Q_OBJECT

  public:
    enum TRole { PathRole = Qt::UserRole, AGRole };

    // The country file places the cards' calls; without one, none is placed.
    explicit TCardList(std::shared_ptr<const TCountryFile> countries = nullptr,
                       QObject* parent = nullptr);
    ~TCardList() override;

    // Reads the folder's names; files that are not cards by their name are left out.
    void Load(const QString& folder) { Load(QStringList{folder}); }
    // The cards of several folders in one list, as if they were one.
    void Load(const QStringList& folders);
    // The first of the folders shown.
    QString Folder() const { return folders_.value(0); }
    // A card a run has just stored in one of these folders goes on top; gives its path as the
    // list holds it, nothing for a file that is not theirs or no card by its name.
    std::optional<QString> AddStored(const QString& path);

    // Keeps the cards whose call holds every word, or whose country, continent, grid square, band,
    // mode or year begins with it.
    void SetFilter(const QString& text);
    void SetAGOnly(bool agOnly);
    void SetLastNight(bool lastNight);
    // The cards of one cell of a table; none: every card.
    void SetCell(const std::optional<TAwardsTally::TCell>& cell);

    // The accounts of these collections (TCardRecord::Collection), as their headers name them:
    // "DL1ABC", "DL1ABC/P"; none before the records are joined.
    QStringList Accounts(const std::set<std::size_t>& collections) const;
    // Whether the folders' records are joined with the cards.
    bool RecordsJoined() const { return joined_; }
    const TCountryFile* Countries() const { return countries_.get(); }
    int Total() const { return static_cast<int>(cards_.size()); }
    const TCard& At(int row) const { return cards_[static_cast<std::size_t>(shown_[row])]; }
    // Every card, shown or not.
    const std::vector<TCard>& Cards() const { return cards_; }
    // The row that shows the card of this path; -1 when none does.
    int RowOf(const QString& path) const;
    // The two lines under a thumbnail: the call with its country, then date, band and mode.
    QString Label(const TCard& card) const;
    // The country a card's call is in, as the country file names it; empty when it places none.
    QString Country(const TCard& card) const;
    static QString Label(const TCardName& name);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  signals:
    // The records came and are joined: the labels, the search and the tables know them now.
    void Joined();
    // A card a run stored is in the list, whether the choices show it or not.
    void Stored();

  private:
    struct TReads;
    bool Matches(const TCard& card) const;
    void Refilter();
    // Refilters, and tells the view: a reset when the rows changed, or with asRows the rows that
    // went and came, unless they are too many to tell one by one.
    void Renarrow(bool asRows = false);
    void ReadRecords();
    void Join(long generation, const std::shared_ptr<const TFolderRecords>& records);
    void JoinCard(TCard& card) const;
    bool IsLastNight(const TCard& card) const;

    std::shared_ptr<const TCountryFile> countries_;
    std::shared_ptr<TReads> reads_;
    std::shared_ptr<const TFolderRecords> records_;
    QStringList folders_;
    QStringList read_;         // the folders whose names were read, each once
    std::vector<TCard> cards_; // in the order shown
    std::vector<int> shown_;   // indices into cards_ that pass the filter
    QStringList words_;
    bool agOnly_ = false;
    bool lastNight_ = false;
    std::optional<TAwardsTally::TCell> cell_;
    long arrivals_ = 0;
    long generation_ = 0;    // of the records asked for last
    bool joined_ = false;    // the records of this generation are in
    bool readAgain_ = false; // a stored card had no record: read them again once these came
};

} // namespace tarvelin
