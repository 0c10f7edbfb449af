// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/run/card_name.h"

#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

namespace tarvelin {

// One card file of the folder and what its name tells.
struct TCard {
    QString Path;
    TCardName Name;
    // Stored while the list was shown: such cards stand first, the latest on top.
    long Arrival = 0;
};

// The cards of a folder (or of several) as the card window shows them: cards stored while it is
// open first, the latest on top, then the others by contact, the newest first; narrowed by a
// filter.
class TCardList : public QAbstractListModel {
    Q_OBJECT

  public:
    enum TRole { PathRole = Qt::UserRole };

    explicit TCardList(QObject* parent = nullptr);

    // Reads the folder's names; files that are not cards by their name are left out.
    void Load(const QString& folder) { Load(QStringList{folder}); }
    // The cards of several folders in one list, as if they were one.
    void Load(const QStringList& folders);
    // The first of the folders shown.
    QString Folder() const { return folders_.value(0); }
    // A card a run has just stored in one of these folders goes on top; gives its path as the
    // list holds it, nothing for a file that is not theirs or no card by its name.
    std::optional<QString> AddStored(const QString& path);
    // Keeps the cards whose call holds every word, or whose band, mode or year begins with it.
    void SetFilter(const QString& text);

    int Total() const { return static_cast<int>(cards_.size()); }
    const TCard& At(int row) const { return cards_[static_cast<std::size_t>(shown_[row])]; }
    // The two lines under a thumbnail: the call, then date, band and mode.
    static QString Label(const TCardName& name);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

  private:
    bool Matches(const TCard& card) const;
    void Refilter();

    QStringList folders_;
    std::vector<TCard> cards_; // in the order shown
    std::vector<int> shown_;   // indices into cards_ that pass the filter
    QStringList words_;
    long arrivals_ = 0;
};

} // namespace tarvelin
