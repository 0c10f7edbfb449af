// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/card_list.h"

#include "app/cards/country_data.h"
#include "app/i18n/window_texts.h"
#include "core/platform/files.h"
#include "core/run/inbox_collection.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>
#include <tuple>

namespace tarvelin {

namespace {

QString FromUtf8(const std::string& text) {
    return QString::fromStdString(text);
}

QString FromUtf8(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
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

// The name a card's record is kept under: the file's name without its extension.
std::string CardKeyOf(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    return name.left(name.lastIndexOf(QLatin1Char('.'))).toStdString();
}

} // namespace

// What the thread that reads the records shares with the list, and outlives it with: a list
// that goes leaves the read behind, and what it reads goes nowhere.
struct TCardList::TReads {
    explicit TReads(TCardList* owner) : Owner(owner) {}
    std::mutex Lock;
    TCardList* Owner;
};

TCardList::TCardList(std::shared_ptr<const TCountryFile> countries, QObject* parent)
    : QAbstractListModel(parent), countries_(std::move(countries)),
      reads_(std::make_shared<TReads>(this)) {}

TCardList::~TCardList() {
    const std::lock_guard<std::mutex> guard(reads_->Lock);
    reads_->Owner = nullptr;
}

void TCardList::Load(const QStringList& folders) {
    beginResetModel();
    folders_ = folders;
    cards_.clear();
    read_.clear();
    records_.reset();
    QStringList keys;
    for (const QString& folder : folders) {
        if (folder.isEmpty()) {
            continue;
        }
        // One folder written two ways is read once.
        const QString key = FolderKey(folder);
        if (keys.contains(key)) {
            continue;
        }
        keys << key;
        read_ << folder;
        const QDir dir(folder);
        // The listing already knows each entry's type; only a link is looked at, and a link
        // counts only when it leads to a regular file, never to a FIFO or a device that a read
        // would wait on for ever. A look at each of thousands of files would cost more than all
        // the rest.
        const QFileInfoList entries = dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::Unsorted);
        // Room for them at once: grown by doubling, a large folder's list would stand twice.
        cards_.reserve(cards_.size() + static_cast<std::size_t>(entries.size()));
        for (const QFileInfo& entry : entries) {
            const auto card = ReadCardName(entry.fileName().toStdString());
            if (card && entry.isFile()) {
                TCard& added = cards_.emplace_back();
                added.Path = dir.filePath(entry.fileName());
                added.Name = *card;
                added.Folder = static_cast<std::size_t>(read_.size() - 1);
            }
        }
    }
    std::sort(cards_.begin(), cards_.end(), Later);
    Refilter();
    endResetModel();
    ReadRecords();
}

void TCardList::ReadRecords() {
    joined_ = false;
    readAgain_ = false;
    const long generation = ++generation_;
    std::vector<std::string> folders;
    for (const QString& folder : read_) {
        folders.push_back(QDir::toNativeSeparators(folder).toStdString());
    }
    auto work = [reads = reads_, countries = countries_, folders, generation] {
        std::shared_ptr<TFolderRecords> records;
        try {
            records = std::make_shared<TFolderRecords>(countries.get());
            for (const std::string& folder : folders) {
                records->ReadFolder(folder);
            }
        } catch (const std::exception&) {
            records.reset(); // no memory for them: the cards stay as their names tell
        }
        // Queued under the lock: the list cannot go between the look and the queueing.
        const std::lock_guard<std::mutex> guard(reads->Lock);
        if (TCardList* owner = reads->Owner) {
            QMetaObject::invokeMethod(
                owner,
                [owner, generation, records, countries] { owner->Join(generation, records); },
                Qt::QueuedConnection);
        }
    };
    try {
        std::thread(std::move(work)).detach();
    } catch (const std::system_error&) {
        Join(generation, nullptr); // no thread to be had: the cards as their names tell
    }
}

void TCardList::Join(long generation, const std::shared_ptr<const TFolderRecords>& records) {
    if (generation != generation_) {
        return; // the folders changed meanwhile
    }
    records_ = records;
    for (TCard& card : cards_) {
        JoinCard(card);
    }
    joined_ = true;
    // The rows the records let through or keep out come and go as rows, so that the view keeps
    // its place and the card in hand through a night's joins.
    Renarrow(true);
    if (rowCount() > 0) {
        emit dataChanged(index(0), index(rowCount() - 1));
    }
    emit Joined();
    if (readAgain_) {
        ReadRecords();
    }
}

void TCardList::JoinCard(TCard& card) const {
    card.Record = records_ ? records_->Find(card.Folder, CardKeyOf(card.Path)) : nullptr;
    card.Proof = card.Record ? card.Record->Proof
                             : ConfirmationOfName(card.Name.Call, card.Name.Band, card.Name.Mode,
                                                  countries_.get());
    card.LastNight.reset();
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
    const auto readAt = std::find_if(read_.begin(), read_.end(),
                                     [&](const QString& f) { return FolderKey(f) == key; });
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
    TCard card;
    card.Path = cardPath;
    card.Name = *name;
    card.Arrival = ++arrivals_;
    card.Folder = static_cast<std::size_t>(readAt - read_.begin());
    JoinCard(card);
    card.LastNight = true; // stored tonight
    // The night wrote its collection before its first card: records read before that lack the
    // card, and are read again, once at a time.
    if (!card.Record && joined_) {
        ReadRecords();
    } else if (!card.Record) {
        readAgain_ = true;
    }
    cards_.insert(cards_.begin(), std::move(card));
    if (Matches(cards_.front())) {
        beginInsertRows({}, 0, 0);
        Refilter();
        endInsertRows();
    } else {
        Refilter();
    }
    emit Stored(); // shown or not, the card counts
    return cardPath;
}

void TCardList::SetFilter(const QString& text) {
    const QStringList words = text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words == words_) {
        return;
    }
    words_ = words;
    Renarrow();
}

void TCardList::SetAGOnly(bool agOnly) {
    // A cell of the AG cards' table and the AG box say one thing: the box is what the user sees.
    if (cell_) {
        cell_->AGOnly = agOnly;
    }
    if (agOnly != agOnly_) {
        agOnly_ = agOnly;
        Renarrow();
    }
}

void TCardList::SetLastNight(bool lastNight) {
    if (lastNight != lastNight_) {
        lastNight_ = lastNight;
        Renarrow();
    }
}

void TCardList::SetCell(const std::optional<TAwardsTally::TCell>& cell) {
    cell_ = cell;
    Renarrow();
}

// A card of an account's collection is the last night's when it was written since the night
// wrote the collection; a picture without its record is no night's.
bool TCardList::IsLastNight(const TCard& card) const {
    if (!card.LastNight) {
        bool last = false;
        if (card.Record && records_) {
            const auto& written = records_->Collections()[card.Record->Collection].Written;
            const auto stored =
                platform::LastWritten(QDir::toNativeSeparators(card.Path).toStdString());
            last = written && stored && *stored >= *written;
        }
        card.LastNight = last;
    }
    return *card.LastNight;
}

bool TCardList::Matches(const TCard& card) const {
    if ((agOnly_ && !card.Proof.AG) || (cell_ && !cell_->Holds(card.Proof)) ||
        (lastNight_ && !IsLastNight(card))) {
        return false;
    }
    if (words_.isEmpty()) {
        return true;
    }
    const QString call = FromUtf8(card.Name.Call);
    const QString band = FromUtf8(card.Name.Band);
    const QString mode = FromUtf8(card.Name.Mode);
    const QString year = FromUtf8(card.Name.Date.substr(0, 4));
    QStringList places;
    if (const auto& entity = card.Proof.Entity) {
        // Sicily is Italy's: either name finds its cards, and so do its continent's.
        places << FromUtf8(entity->Name) << Country(card)
               << FromUtf8(ContinentCode(entity->Continent))
               << FromUtf8(ContinentName(entity->Continent)) << ContinentText(entity->Continent);
    }
    const QString grid = card.Record ? FromUtf8(card.Record->GridSquare) : QString();
    return std::all_of(words_.begin(), words_.end(), [&](const QString& word) {
        return call.contains(word, Qt::CaseInsensitive) ||
               band.startsWith(word, Qt::CaseInsensitive) ||
               mode.startsWith(word, Qt::CaseInsensitive) || year.startsWith(word) ||
               (!grid.isEmpty() && grid.startsWith(word, Qt::CaseInsensitive)) ||
               std::any_of(places.begin(), places.end(), [&](const QString& place) {
                   return place.startsWith(word, Qt::CaseInsensitive);
               });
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

void TCardList::Renarrow(bool asRows) {
    std::vector<int> target;
    for (std::size_t i = 0; i < cards_.size(); ++i) {
        if (Matches(cards_[i])) {
            target.push_back(static_cast<int>(i));
        }
    }
    if (target == shown_) {
        return;
    }
    // A new search changes rows all over: one reset costs the view less than their runs.
    constexpr int mostRuns = 64;
    const auto runs = [](const std::vector<int>& from, const std::vector<int>& within) {
        int count = 0;
        bool inRun = false;
        for (const int card : from) {
            const bool kept = std::binary_search(within.begin(), within.end(), card);
            count += !kept && !inRun ? 1 : 0;
            inRun = !kept;
        }
        return count;
    };
    if (!asRows || runs(shown_, target) + runs(target, shown_) > mostRuns) {
        beginResetModel();
        shown_ = std::move(target);
        endResetModel();
        return;
    }
    // Both lists keep the cards' order: the rows that go, from the last up, then those that come.
    for (int row = static_cast<int>(shown_.size()) - 1; row >= 0; --row) {
        const auto kept = [&](int at) {
            return std::binary_search(target.begin(), target.end(),
                                      shown_[static_cast<std::size_t>(at)]);
        };
        if (kept(row)) {
            continue;
        }
        const int last = row;
        while (row > 0 && !kept(row - 1)) {
            --row;
        }
        beginRemoveRows({}, row, last);
        shown_.erase(shown_.begin() + row, shown_.begin() + last + 1);
        endRemoveRows();
    }
    std::size_t row = 0;
    for (std::size_t next = 0; next < target.size();) {
        if (row < shown_.size() && shown_[row] == target[next]) {
            ++row;
            ++next;
            continue;
        }
        std::size_t end = next;
        while (end < target.size() && (row >= shown_.size() || shown_[row] != target[end])) {
            ++end;
        }
        const auto first = static_cast<int>(row);
        beginInsertRows({}, first, first + static_cast<int>(end - next) - 1);
        shown_.insert(shown_.begin() + first, target.begin() + static_cast<std::ptrdiff_t>(next),
                      target.begin() + static_cast<std::ptrdiff_t>(end));
        endInsertRows();
        row += end - next;
        next = end;
    }
}

QStringList TCardList::Accounts(const std::set<std::size_t>& collections) const {
    QStringList accounts;
    if (records_) {
        for (const std::size_t collection : collections) {
            if (collection >= records_->Collections().size()) {
                continue;
            }
            const std::optional<std::string> account =
                TInboxCollection::Account(records_->Collections()[collection].Path);
            const QString name = account ? QString::fromStdString(*account).trimmed() : QString();
            if (!name.isEmpty() && !accounts.contains(name, Qt::CaseInsensitive)) {
                accounts << name;
            }
        }
    }
    return accounts;
}

int TCardList::RowOf(const QString& path) const {
    for (int row = 0; row < rowCount(); ++row) {
        if (At(row).Path == path) {
            return row;
        }
    }
    return -1;
}

QString TCardList::Country(const TCard& card) const {
    if (!card.Proof.Entity || !countries_) {
        return {};
    }
    const std::string_view name = countries_->EntityName(card.Proof.Entity->AdifNumber);
    return FromUtf8(name.empty() ? card.Proof.Entity->Name : name);
}

QString TCardList::Label(const TCardName& name) {
    const QString date = FromUtf8(name.Date.substr(0, 4) + "-" + name.Date.substr(4, 2) + "-" +
                                  name.Date.substr(6, 2));
    return FromUtf8(name.Call) + QLatin1Char('\n') + date + QStringLiteral("  ") +
           FromUtf8(name.Band) + QStringLiteral("  ") + FromUtf8(name.Mode);
}

QString TCardList::Label(const TCard& card) const {
    QString label = Label(card.Name);
    const QString country = Country(card);
    if (!country.isEmpty()) {
        label.insert(label.indexOf(QLatin1Char('\n')), QStringLiteral(" · ") + country);
    }
    return label;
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
        return Label(card);
    case Qt::AccessibleTextRole:
        return card.Proof.AG ? Label(card) + QLatin1Char('\n') + Tr(TText::CardsAG) : Label(card);
    case Qt::ToolTipRole:
        return QDir::toNativeSeparators(card.Path);
    case PathRole:
        return card.Path;
    case AGRole:
        return card.Proof.AG;
    default:
        return {};
    }
}

} // namespace tarvelin
