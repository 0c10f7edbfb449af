// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/card_list.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <tuple>

namespace tarvelin {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

bool Later(const TCard& a, const TCard& b) {
    return std::tie(a.Arrival, a.Name.Date, a.Name.Time, b.Name.Call) >
           std::tie(b.Arrival, b.Name.Date, b.Name.Time, a.Name.Call);
}

// The same folder however it is written; the letters' case counts only where the system's does.
QString FolderKey(const QString& folder) {
    const QFileInfo info(folder);
    const QString path = info.canonicalFilePath();
    return path.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : path;
}

} // namespace

TCardList::TCardList(QObject* parent) : QAbstractListModel(parent) {}

void TCardList::Load(const QStringList& folders) {
    beginResetModel();
    folders_ = folders;
    cards_.clear();
    QStringList read;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) {
            continue;
        }
        // One folder written two ways is read once.
        const QString key = FolderKey(folder);
        if (read.contains(key)) {
            continue;
        }
        read << key;
        const QDir dir(folder);
        // The listing already knows each entry's type; only a link is looked at, and a link
        // counts only when it leads to a regular file, never to a FIFO or a device that a read
        // would wait on for ever. A look at each of thousands of files would cost more than all
        // the rest.
        for (const QFileInfo& entry :
             dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted)) {
            const auto card = ReadCardName(entry.fileName().toStdString());
            if (card && entry.isFile()) {
                cards_.push_back({dir.filePath(entry.fileName()), *card});
            }
        }
    }
    std::sort(cards_.begin(), cards_.end(), Later);
    Refilter();
    endResetModel();
}

std::optional<QString> TCardList::AddStored(const QString& path) {
    const QFileInfo info(path);
    const auto name = ReadCardName(info.fileName().toStdString());
    const QString key = FolderKey(info.absolutePath());
    const auto folder = std::find_if(folders_.begin(), folders_.end(), [&](const QString& f) {
        return !f.isEmpty() && FolderKey(f) == key;
    });
    if (!name || folder == folders_.end()) {
        return std::nullopt;
    }
    const QString cardPath = QDir(*folder).filePath(info.fileName());
    // A card stored again under its name is the same card, now on top. Rows are moved rather
    // than the list reset, so that the view keeps its place and selection.
    const auto old = std::find_if(cards_.begin(), cards_.end(),
                                  [&](const TCard& card) { return card.Path == cardPath; });
    if (old != cards_.end()) {
        const auto shownAt = std::find(shown_.begin(), shown_.end(), old - cards_.begin());
        const bool shown = shownAt != shown_.end();
        const auto row = static_cast<int>(shownAt - shown_.begin());
        if (shown) {
            beginRemoveRows({}, row, row);
        }
        cards_.erase(old);
        Refilter();
        if (shown) {
            endRemoveRows();
        }
    }
    cards_.insert(cards_.begin(), {cardPath, *name, ++arrivals_});
    if (Matches(cards_.front())) {
        beginInsertRows({}, 0, 0);
        Refilter();
        endInsertRows();
    } else {
        Refilter();
    }
    return cardPath;
}

void TCardList::SetFilter(const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words == words_) {
        return;
    }
    beginResetModel();
    words_ = words;
    Refilter();
    endResetModel();
}

bool TCardList::Matches(const TCard& card) const {
    const QString call = FromUtf8(card.Name.Call);
    const QString band = FromUtf8(card.Name.Band);
    const QString mode = FromUtf8(card.Name.Mode);
    const QString year = FromUtf8(card.Name.Date.substr(0, 4));
    return std::all_of(words_.begin(), words_.end(), [&](const QString& word) {
        return call.contains(word, Qt::CaseInsensitive) ||
               band.startsWith(word, Qt::CaseInsensitive) ||
               mode.startsWith(word, Qt::CaseInsensitive) || year.startsWith(word);
    });
}

void TCardList::Refilter() {
    shown_.clear();
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        if (Matches(cards_[i])) {
            shown_.push_back(static_cast<int>(i));
        }
    }
}

QString TCardList::Label(const TCardName& name) {
    const QString date = FromUtf8(name.Date.substr(0, 4) + "-" + name.Date.substr(4, 2) + "-" +
                                  name.Date.substr(6, 2));
    return FromUtf8(name.Call) + QLatin1Char('\n') + date + QStringLiteral("  ") +
           FromUtf8(name.Band) + QStringLiteral("  ") + FromUtf8(name.Mode);
}

int TCardList::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(shown_.size());
}

QVariant TCardList::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) {
        return {};
    }
    const TCard& card = At(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::AccessibleTextRole:
        return Label(card.Name);
    case Qt::ToolTipRole:
        return QDir::toNativeSeparators(card.Path);
    case PathRole:
        return card.Path;
    default:
        return {};
    }
}

} // namespace tarvelin
