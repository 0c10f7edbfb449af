// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/card_window.h"

#include "app/cards/album.h"
#include "app/cards/awards_view.h"
#include "app/cards/card_image_reads.h"
#include "app/cards/card_list.h"
#include "app/cards/slideshow.h"
#include "app/cards/thumbnails.h"
#include "app/desktop/dialogs.h"
#include "app/desktop/mnemonics.h"
#include "app/i18n/window_texts.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDate>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <set>

namespace tarvelin {

namespace {

// About a sixth of a card's width: four or five to a row in a window of a thousand pixels.
constexpr QSize ThumbnailSize(176, 113);
constexpr int CellMargin = 6;
constexpr int CellSpacing = 8;
// About 600 thumbnails: many screens back and forth, and little memory for that.
constexpr qsizetype ThumbnailCacheBytes = 48 * 1024 * 1024;

// A thumbnail with its two lines of label, before the grid's spacing.
QSize CellSize(const QFontMetrics& font) {
    return {ThumbnailSize.width() + 2 * CellMargin,
            ThumbnailSize.height() + 3 * CellMargin + 2 * font.height()};
}

QRect Fitted(QSize picture, const QRect& box) {
    const QSize size = picture.width() > box.width() || picture.height() > box.height()
                           ? picture.scaled(box.size(), Qt::KeepAspectRatio)
                           : picture;
    QRect rect(QPoint(), size);
    rect.moveCenter(box.center());
    return rect;
}

// Qt's raster engine hands an image of 96 rows or more, drawn under a clip of several rectangles
// (as a scroll leaves it), to its thread pool and waits. With the decoder on one core and the
// pool painting the scroll bar too, those waits added up to more than a frame per scroll step.
// Bands of fewer rows are drawn on this thread.
void DrawInBands(QPainter& painter, QPoint at, const QImage& image) {
    constexpr int bandRows = 48;
    for (int top = 0; top < image.height(); top += bandRows) {
        painter.drawImage(at + QPoint(0, top), image,
                          QRect(0, top, image.width(), std::min(bandRows, image.height() - top)));
    }
}

// eQSL's Authenticity Guaranteed, as a small badge in the picture's corner: the one mark a ham
// looks for when an award asks for AG cards.
void DrawAGMark(QPainter& painter, const QStyleOptionViewItem& option, const QRect& picture) {
    const QString mark = Tr(TText::CardsAGMark);
    QFont font = option.font;
    font.setBold(true);
    const QFontMetrics metrics(font);
    const QSize size(metrics.horizontalAdvance(mark) + 8, metrics.height() + 2);
    const QRect badge(picture.topRight() - QPoint(size.width() + 2, -3), size);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x1b, 0x6e, 0x20)); // a green that stays readable on any card
    painter.drawRoundedRect(badge, 4, 4);
    painter.setPen(Qt::white);
    painter.setFont(font);
    painter.drawText(badge, Qt::AlignCenter, mark);
    painter.restore();
}

// A thumbnail over its two lines of label; a grey frame while it is being made, a crossed one
// when the file is no picture.
class TCardDelegate : public QStyledItemDelegate {
  public:
    TCardDelegate(TThumbnails& thumbnails, QObject* parent)
        : QStyledItemDelegate(parent), thumbnails_(thumbnails) {}

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        return CellSize(option.fontMetrics);
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        painter->save();
        const QPalette& palette = option.palette;
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        if (selected) {
            painter->fillRect(option.rect, palette.highlight());
        }
        const QRect box(option.rect.topLeft() + QPoint(CellMargin, CellMargin), ThumbnailSize);
        const QString path = index.data(TCardList::PathRole).toString();
        if (const QImage* image = thumbnails_.Find(path)) {
            const QRect target = Fitted(image->size(), box);
            if (target.size() == image->size()) {
                DrawInBands(*painter, target.topLeft(), *image);
            } else {
                painter->drawImage(target, *image);
            }
        } else {
            const QRect frame = Fitted(ThumbnailSize, box).adjusted(0, 0, -1, -1);
            painter->fillRect(frame, palette.midlight());
            painter->setPen(palette.mid().color());
            painter->drawRect(frame);
            if (thumbnails_.IsBroken(path)) {
                painter->drawLine(frame.topLeft(), frame.bottomRight());
                painter->drawLine(frame.topRight(), frame.bottomLeft());
            }
        }
        if (index.data(TCardList::AGRole).toBool()) {
            const QImage* image = thumbnails_.Find(path);
            DrawAGMark(*painter, option,
                       Fitted(image != nullptr ? image->size() : ThumbnailSize, box));
        }
        painter->setPen(selected ? palette.highlightedText().color() : palette.text().color());
        const QStringList lines = index.data(Qt::DisplayRole).toString().split('\n');
        const int lineHeight = option.fontMetrics.height();
        QRect line(option.rect.left() + CellMargin, box.bottom() + CellMargin,
                   option.rect.width() - 2 * CellMargin, lineHeight);
        for (const QString& text : lines) {
            painter->drawText(line, Qt::AlignHCenter | Qt::AlignVCenter,
                              option.fontMetrics.elidedText(text, Qt::ElideRight, line.width()));
            line.translate(0, lineHeight);
        }
        painter->restore();
    }

  private:
    TThumbnails& thumbnails_;
};

} // namespace

// The large card, fitted to its place and never enlarged beyond its own size; the text in its
// place when the file is no picture.
class TCardPicture : public QWidget {
  public:
    explicit TCardPicture(QWidget* parent) : QWidget(parent) {
        setFocusPolicy(Qt::StrongFocus);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void Show(const QImage& image, const QString& textWhenNone) {
        image_ = image;
        scaled_ = QImage();
        text_ = textWhenNone;
        update();
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (image_.isNull()) {
            painter.drawText(rect(), Qt::AlignCenter | Qt::TextWordWrap, text_);
            return;
        }
        const QRect target = Fitted(image_.size(), rect());
        // Scaled once per size: a repaint of the same size only copies.
        if (scaled_.size() != target.size()) {
            scaled_ =
                target.size() == image_.size()
                    ? image_
                    : image_.scaled(target.size(), Qt::KeepAspectRatio, Qt::SmoothTransformation);
        }
        painter.drawImage(target.topLeft(), scaled_);
    }

  private:
    QImage image_;
    QImage scaled_;
    QString text_;
};

TCardWindow::TCardWindow(const QString& folder, QWidget* parent)
    : TCardWindow(folder, ReadCardImage, parent) {}

TCardWindow::TCardWindow(const QString& folder, TCardImageReader reader, QWidget* parent)
    : TCardWindow(folder, std::move(reader), CountryData(), parent) {}

TCardWindow::TCardWindow(const QString& folder, TCardImageReader reader, TCountryData countries,
                         QWidget* parent)
    : QWidget(parent, Qt::Window), countries_(std::move(countries)),
      cards_(new TCardList(countries_.File, this)),
      thumbnails_(new TThumbnails(ThumbnailSize, ThumbnailCacheBytes, reader, this)),
      tabs_(new QTabWidget(this)), pages_(new QStackedWidget(this)),
      awards_(new TAwardsView(countries_.File, this)), search_(new QLineEdit(this)),
      allAccounts_(new QCheckBox(this)), agOnly_(new QCheckBox(this)),
      lastNight_(new QCheckBox(this)), cellRow_(new QWidget(this)), cellLabel_(new QLabel(this)),
      showAll_(new QPushButton(this)), count_(new QLabel(this)), grid_(new QListView(this)),
      back_(new QPushButton(this)), previous_(new QPushButton(this)), next_(new QPushButton(this)),
      open_(new QPushButton(this)), caption_(new QLabel(this)), picture_(new TCardPicture(this)),
      details_(new QWidget(this)), detailsForm_(new QFormLayout(details_)),
      recount_(new QTimer(this)),
      // One card is shown large at a time: a thread of its own, away from the thumbnails.
      large_(new TCardImageReads(1, QSize(), reader, this)), reader_(std::move(reader)),
      albumButton_(new QPushButton(this)), printButton_(new QPushButton(this)),
      slideshowButton_(new QPushButton(this)), albumProgress_(new QProgressBar(this)),
      stopAlbum_(new QPushButton(this)) {
    setObjectName(QStringLiteral("CardWindow"));
    search_->setObjectName(QStringLiteral("CardSearch"));
    search_->setClearButtonEnabled(true);
    allAccounts_->setObjectName(QStringLiteral("AllAccounts"));
    allAccounts_->setText(Tr(TText::CardsAllAccounts));
    allAccounts_->hide();
    agOnly_->setObjectName(QStringLiteral("AGOnly"));
    lastNight_->setObjectName(QStringLiteral("LastNight"));
    cellRow_->setObjectName(QStringLiteral("CellRow"));
    cellLabel_->setObjectName(QStringLiteral("CellShown"));
    cellLabel_->setTextFormat(Qt::PlainText);
    showAll_->setObjectName(QStringLiteral("ShowAllCards"));
    tabs_->setObjectName(QStringLiteral("CardTabs"));
    pages_->setObjectName(QStringLiteral("CardPages"));
    details_->setObjectName(QStringLiteral("CardDetails"));
    albumButton_->setObjectName(QStringLiteral("AlbumButton"));
    printButton_->setObjectName(QStringLiteral("PrintButton"));
    slideshowButton_->setObjectName(QStringLiteral("SlideshowButton"));
    albumProgress_->setObjectName(QStringLiteral("AlbumProgress"));
    stopAlbum_->setObjectName(QStringLiteral("StopAlbumButton"));
    count_->setObjectName(QStringLiteral("CardCount"));
    grid_->setObjectName(QStringLiteral("CardGrid"));
    back_->setObjectName(QStringLiteral("BackToCardsButton"));
    previous_->setObjectName(QStringLiteral("PreviousCardButton"));
    next_->setObjectName(QStringLiteral("NextCardButton"));
    open_->setObjectName(QStringLiteral("OpenCardButton"));
    caption_->setObjectName(QStringLiteral("CardCaption"));
    picture_->setObjectName(QStringLiteral("CardPicture"));

    grid_->setModel(cards_);
    grid_->setItemDelegate(new TCardDelegate(*thumbnails_, grid_));
    grid_->setViewMode(QListView::IconMode);
    grid_->setMovement(QListView::Static);
    grid_->setResizeMode(QListView::Adjust);
    grid_->setUniformItemSizes(true);
    grid_->viewport()->installEventFilter(this);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    grid_->verticalScrollBar()->setSingleStep(24);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);

    auto* gridPage = new QWidget(pages_);
    auto* searchRow = new QHBoxLayout;
    searchRow->addWidget(search_, 1);
    searchRow->addWidget(agOnly_);
    searchRow->addWidget(lastNight_);
    searchRow->addWidget(count_);
    auto* cellLayout = new QHBoxLayout(cellRow_);
    cellLayout->setContentsMargins(0, 0, 0, 0);
    cellLayout->addWidget(cellLabel_, 1);
    cellLayout->addWidget(showAll_);
    cellRow_->hide();
    // What is done with the cards shown: kept as an album, printed, or shown one by one.
    auto* keepRow = new QHBoxLayout;
    keepRow->addWidget(cellRow_, 1);
    keepRow->addWidget(albumProgress_);
    keepRow->addWidget(stopAlbum_);
    keepRow->addWidget(albumButton_);
    keepRow->addWidget(printButton_);
    keepRow->addWidget(slideshowButton_);
    albumProgress_->hide();
    stopAlbum_->hide();
    auto* slideshowOrder = new QMenu(slideshowButton_);
    slideshowOrder->setObjectName(QStringLiteral("SlideshowOrder"));
    QAction* inOrder = slideshowOrder->addAction(QString());
    inOrder->setObjectName(QStringLiteral("SlideshowInOrder"));
    QAction* shuffled = slideshowOrder->addAction(QString());
    shuffled->setObjectName(QStringLiteral("SlideshowShuffled"));
    slideshowButton_->setMenu(slideshowOrder);
    connect(inOrder, &QAction::triggered, this, [this] { StartSlideshow(false); });
    connect(shuffled, &QAction::triggered, this, [this] { StartSlideshow(true); });
    connect(albumButton_, &QPushButton::clicked, this, [this] { MakeAlbum(false); });
    connect(printButton_, &QPushButton::clicked, this, [this] { MakeAlbum(true); });
    connect(stopAlbum_, &QPushButton::clicked, this, [this] {
        if (album_ != nullptr) {
            album_->Stop();
        }
    });
    // From the search and its choices to what is done with the cards, then the cards.
    QWidget* before = lastNight_;
    for (QWidget* next : std::initializer_list<QWidget*>{showAll_, stopAlbum_, albumButton_,
                                                         printButton_, slideshowButton_, grid_}) {
        setTabOrder(before, next);
        before = next;
    }
    auto* gridLayout = new QVBoxLayout(gridPage);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addLayout(searchRow);
    gridLayout->addLayout(keepRow);
    gridLayout->addWidget(grid_, 1);

    auto* largePage = new QWidget(pages_);
    auto* commands = new QHBoxLayout;
    for (QPushButton* button : {back_, previous_, next_, open_}) {
        commands->addWidget(button);
    }
    commands->addSpacing(12);
    commands->addWidget(caption_, 1);
    caption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    caption_->setTextFormat(Qt::PlainText); // a call of a file's name is never markup
    // What the record says, beside the picture: a card is wider than high, and a window too.
    details_->setMinimumWidth(220);
    details_->setMaximumWidth(320);
    detailsForm_->setRowWrapPolicy(QFormLayout::WrapLongRows);
    detailsForm_->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto* shown = new QHBoxLayout;
    shown->addWidget(picture_, 1);
    shown->addWidget(details_);
    auto* largeLayout = new QVBoxLayout(largePage);
    largeLayout->setContentsMargins(0, 0, 0, 0);
    largeLayout->addLayout(commands);
    largeLayout->addLayout(shown, 1);

    pages_->addWidget(gridPage);
    pages_->addWidget(largePage);
    tabs_->addTab(pages_, QString());
    tabs_->addTab(awards_, QString());
    // Both tabs show the same cards: the choice of accounts stands above them.
    tabs_->setCornerWidget(allAccounts_);
    tabs_->setUsesScrollButtons(false); // two tabs always fit
    tabs_->tabBar()->setObjectName(QStringLiteral("CardTabBar"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_);

    recount_->setSingleShot(true);
    recount_->setInterval(400); // a night's cards come one by one: one count for a few
    connect(recount_, &QTimer::timeout, this, &TCardWindow::Recount);
    connect(tabs_, &QTabWidget::currentChanged, this, [this] {
        if (!counted_) {
            Recount();
        }
    });
    connect(cards_, &TCardList::Joined, this, [this] {
        counted_ = false;
        Recount();
        // The view was reset under the card shown large: its row is found again.
        if (ShowsLarge()) {
            const int row = cards_->RowOf(largePath_);
            if (row >= 0) {
                grid_->setCurrentIndex(cards_->index(row));
                ShowDetails(cards_->At(row));
            }
            UpdateSteps();
        }
        UpdateCount();
        emit RecordsJoined();
    });
    // What is done with the cards shown needs a card shown.
    const auto keepable = [this] {
        const bool any = cards_->rowCount() > 0;
        albumButton_->setEnabled(any && album_ == nullptr);
        printButton_->setEnabled(any && album_ == nullptr);
        slideshowButton_->setEnabled(any);
    };
    for (const auto signal :
         {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved}) {
        connect(cards_, signal, this, keepable);
    }
    connect(cards_, &QAbstractItemModel::modelReset, this, keepable);
    connect(cards_, &TCardList::Stored, this, [this] {
        counted_ = false;
        if (!recount_->isActive()) {
            recount_->start(); // not pushed back by every card: a count at least this often
        }
    });
    connect(agOnly_, &QCheckBox::toggled, this, [this](bool on) {
        cards_->SetAGOnly(on);
        UpdateCount();
    });
    connect(lastNight_, &QCheckBox::toggled, this, [this](bool on) {
        cards_->SetLastNight(on);
        UpdateCount();
    });
    connect(showAll_, &QPushButton::clicked, this, &TCardWindow::ClearCell);
    connect(awards_, &TAwardsView::CellChosen, this, &TCardWindow::ShowCell);

    connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
        cards_->SetFilter(text);
        UpdateCount();
        if (!grid_->currentIndex().isValid() && cards_->rowCount() > 0) {
            grid_->setCurrentIndex(cards_->index(0));
        }
    });
    connect(allAccounts_, &QCheckBox::toggled, this, &TCardWindow::Reload);
    // From the search box, Return or Down goes on to the cards it left.
    connect(search_, &QLineEdit::returnPressed, grid_, [this] { grid_->setFocus(); });
    connect(grid_, &QListView::clicked, this,
            [this](const QModelIndex& index) { ShowLarge(index.row()); });
    connect(grid_, &QListView::activated, this,
            [this](const QModelIndex& index) { ShowLarge(index.row()); });
    // What scrolled out of view is not made; what comes into view asks as it is painted.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, thumbnails_,
            &TThumbnails::DropWaiting);
    connect(thumbnails_, &TThumbnails::Ready, grid_->viewport(), qOverload<>(&QWidget::update));
    connect(thumbnails_, &TThumbnails::AllReady, this, &TCardWindow::ThumbnailsSettled);
    connect(back_, &QPushButton::clicked, this, &TCardWindow::ShowGrid);
    connect(previous_, &QPushButton::clicked, this, [this] { Step(-1); });
    connect(next_, &QPushButton::clicked, this, [this] { Step(1); });
    connect(open_, &QPushButton::clicked, this, &TCardWindow::OpenShown);
    connect(large_, &TCardImageReads::Read, this, &TCardWindow::LargeRead);
    // A card stored while one is shown large may give it a card before it.
    connect(cards_, &QAbstractItemModel::rowsInserted, this, &TCardWindow::UpdateSteps);
    connect(cards_, &QAbstractItemModel::rowsRemoved, this, &TCardWindow::UpdateSteps);

    SetTexts();
    ShowFolder(folder);
}

TCardWindow::~TCardWindow() = default;

QString TCardWindow::Folder() const {
    return folder_;
}

void TCardWindow::ShowFolder(const QString& folder) {
    folder_ = folder;
    Reload();
}

void TCardWindow::SetAccountFolders(const QStringList& folders) {
    accountFolders_ = folders;
    allAccounts_->setVisible(folders.size() > 1);
    if (allAccounts_->isChecked()) {
        Reload();
    }
}

// The chosen account's folder first, so that a card stored by its run is found there.
void TCardWindow::Reload() {
    QStringList folders{folder_};
    const bool all = allAccounts_->isChecked() && accountFolders_.size() > 1;
    if (all) {
        for (const QString& other : accountFolders_) {
            if (!folders.contains(other)) {
                folders << other;
            }
        }
    }
    cellRow_->hide();
    cards_->SetCell(std::nullopt);
    cards_->Load(folders);
    counted_ = false;
    Recount();
    ShowGrid();
    UpdateCount();
    setWindowTitle(all ? Tr(TText::CardsCaption)
                             .arg(QDir::toNativeSeparators(folders.join(QStringLiteral(", "))))
                       : Tr(TText::CardsCaption).arg(QDir::toNativeSeparators(folder_)));
}

void TCardWindow::CardStored(const QString& path) {
    // A card stored again under its name gets its thumbnail made again.
    if (const std::optional<QString> card = cards_->AddStored(path)) {
        thumbnails_->Forget(*card);
        UpdateCount();
    }
}

bool TCardWindow::ShowLarge(int row) {
    if (row < 0 || row >= cards_->rowCount()) {
        return false;
    }
    const TCard& card = cards_->At(row);
    // Only the card stepped to last is read; those stepped past are not.
    large_->DropWaiting();
    largePath_ = card.Path;
    large_->Ask(largePath_);
    picture_->Show(QImage(), QString());
    caption_->setText(cards_->Label(card).replace('\n', QStringLiteral("  ")));
    picture_->setAccessibleDescription(caption_->text());
    ShowDetails(card);
    grid_->setCurrentIndex(cards_->index(row));
    UpdateSteps();
    pages_->setCurrentIndex(1);
    picture_->setFocus(Qt::OtherFocusReason);
    return true;
}

void TCardWindow::ShowDetails(const TCard& card) {
    while (detailsForm_->rowCount() > 0) {
        detailsForm_->removeRow(0);
    }
    const auto add = [this](TText label, const QString& value) {
        auto* text = new QLabel(value, details_);
        text->setTextFormat(Qt::PlainText); // the station's words are shown as words, never run
        text->setWordWrap(true);
        text->setTextInteractionFlags(Qt::TextSelectableByMouse);
        detailsForm_->addRow(Tr(label), text);
    };
    const QString country = cards_->Country(card);
    add(TText::CardsCountry, country.isEmpty() ? Tr(TText::CardsUnknownEntity) : country);
    if (const auto& entity = card.Proof.Entity) {
        auto* zones = new QLabel(Tr(TText::CardsZones)
                                     .arg(entity->CQZone)
                                     .arg(entity->ITUZone)
                                     .arg(ContinentText(entity->Continent)),
                                 details_);
        zones->setWordWrap(true);
        zones->setTextFormat(Qt::PlainText);
        detailsForm_->addRow(QString(), zones); // under the country it is in
    }
    const TCardRecord* record = card.Record;
    if (record == nullptr) {
        auto* none = new QLabel(Tr(TText::CardsNoRecord), details_);
        none->setWordWrap(true);
        detailsForm_->addRow(none);
        return;
    }
    const auto nonEmpty = [&](TText label, const std::string& value) {
        if (!value.empty()) {
            add(label, QString::fromStdString(value));
        }
    };
    nonEmpty(TText::CardsGridSquare, record->GridSquare);
    nonEmpty(TText::CardsReport, record->Report);
    if (record->Received.size() == 8) {
        const QDate date =
            QDate::fromString(QString::fromStdString(record->Received), QStringLiteral("yyyyMMdd"));
        add(TText::CardsReceived, date.isValid() ? QLocale().toString(date, QLocale::ShortFormat)
                                                 : QString::fromStdString(record->Received));
    } else {
        nonEmpty(TText::CardsReceived, record->Received);
    }
    add(TText::CardsAG, Tr(record->Proof.AG ? TText::CardsAGYes : TText::CardsAGNo));
    nonEmpty(TText::CardsMessage, record->Message);
}

void TCardWindow::ShowCell(const TAwardsTally::TCell& cell, const QString& name) {
    // Exactly the cards the number counts: no other narrowing stays.
    search_->clear();
    lastNight_->setChecked(false);
    agOnly_->setChecked(cell.AGOnly);
    cards_->SetCell(cell);
    cellLabel_->setText(Tr(TText::CardsCellShown).arg(name));
    cellRow_->show();
    tabs_->setCurrentIndex(0);
    ShowGrid();
    if (cards_->rowCount() > 0) {
        grid_->setCurrentIndex(cards_->index(0));
    }
    UpdateCount();
}

namespace {

// How the album is made: its order, its cards a page, the messages or not.
class TAlbumDialog : public QDialog {
  public:
    explicit TAlbumDialog(QWidget* parent)
        : QDialog(parent), order_(new QComboBox(this)), perPage_(new QComboBox(this)),
          messages_(new QCheckBox(this)), go_(new QPushButton(this)),
          cancel_(new QPushButton(this)) {
        setObjectName(QStringLiteral("AlbumDialog"));
        order_->setObjectName(QStringLiteral("AlbumOrder"));
        perPage_->setObjectName(QStringLiteral("AlbumPerPage"));
        messages_->setObjectName(QStringLiteral("AlbumMessages"));
        go_->setObjectName(QStringLiteral("AlbumGo"));
        cancel_->setObjectName(QStringLiteral("AlbumCancel"));
        setWindowTitle(Tr(TText::AlbumDialogCaption));
        order_->addItem(Tr(TText::AlbumAsShown));
        order_->addItem(Tr(TText::AlbumByCountry));
        for (const int count : {1, 2, 4, 6}) {
            perPage_->addItem(QLocale().toString(count), count);
        }
        perPage_->setCurrentIndex(2);
        messages_->setText(Tr(TText::AlbumMessages));
        messages_->setChecked(true);
        go_->setText(Tr(TText::AlbumGo));
        go_->setDefault(true);
        cancel_->setText(Tr(TText::AlbumCancel));
        auto* form = new QFormLayout;
        form->addRow(Tr(TText::AlbumOrder), order_);
        form->addRow(Tr(TText::AlbumPerPage), perPage_);
        form->addRow(messages_);
        auto* buttons = new QHBoxLayout;
        buttons->addStretch(1);
        buttons->addWidget(go_);
        buttons->addWidget(cancel_);
        auto* layout = new QVBoxLayout(this);
        layout->addLayout(form);
        layout->addLayout(buttons);
        SetMnemonics({messages_, go_, cancel_});
        connect(go_, &QPushButton::clicked, this, &QDialog::accept);
        connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    }

    TAlbumOptions Options() const {
        TAlbumOptions options;
        options.Order =
            order_->currentIndex() == 1 ? TAlbumOptions::ByCountry : TAlbumOptions::AsGiven;
        options.PerPage = perPage_->currentData().toInt();
        options.Messages = messages_->isChecked();
        return options;
    }

  private:
    QComboBox* order_;
    QComboBox* perPage_;
    QCheckBox* messages_;
    QPushButton* go_;
    QPushButton* cancel_;
};

} // namespace

bool TCardWindow::MakeAlbum(bool print) {
    if (album_ != nullptr || cards_->rowCount() == 0) {
        return false;
    }
    // Not modal to the program: a night's run goes on showing in the main window meanwhile.
    auto* dialog = new TAlbumDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &QDialog::accepted, this,
            [this, dialog, print] { AlbumChosen(print, dialog->Options()); });
    dialog->open();
    return true;
}

void TCardWindow::AlbumChosen(bool print, const TAlbumOptions& chosen) {
    if (album_ != nullptr || cards_->rowCount() == 0) {
        return;
    }
    TAlbumOptions options = chosen;
    std::set<std::size_t> collections;
    for (int row = 0; row < cards_->rowCount(); ++row) {
        if (const TCardRecord* record = cards_->At(row).Record) {
            collections.insert(record->Collection);
        }
    }
    options.Accounts = cards_->Accounts(collections).join(QStringLiteral(", "));
    std::vector<TAlbumCard> cards;
    cards.reserve(static_cast<std::size_t>(cards_->rowCount()));
    for (int row = 0; row < cards_->rowCount(); ++row) {
        const TCard& card = cards_->At(row);
        TAlbumCard& page = cards.emplace_back();
        page.Path = card.Path;
        page.Call = QString::fromStdString(card.Proof.Call);
        page.Date = QString::fromStdString(card.Name.Date);
        page.Time = QString::fromStdString(card.Name.Time);
        page.Band = QString::fromStdString(card.Name.Band);
        page.Mode = QString::fromStdString(card.Name.Mode);
        page.Country = cards_->Country(card);
        page.AG = card.Proof.AG;
        page.Message =
            card.Record != nullptr ? QString::fromStdString(card.Record->Message) : QString();
    }
    // The dialogs below wait in loops of their own, in which the window may be closed and go.
    const QPointer<TCardWindow> self(this);
    std::unique_ptr<QPrinter> printer;
    QString path;
    if (print) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setDocName(Tr(TText::AlbumDialogCaption));
        if (!Dialogs().ChoosePrinter(this, *printer) || !self) {
            return;
        }
    } else {
        const QString start =
            QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
                .filePath(QStringLiteral("tarvelin-album.pdf"));
        const std::optional<QString> chosenPath = Dialogs().SaveFileName(
            this, Tr(TText::AlbumSaveCaption), start, Tr(TText::AlbumSaveFilter));
        if (!chosenPath || !self) {
            return;
        }
        path = QFileInfo(*chosenPath).suffix().isEmpty() ? *chosenPath + QStringLiteral(".pdf")
                                                         : *chosenPath;
    }
    const auto total = static_cast<int>(cards.size());
    album_ = new TAlbum(std::move(cards), options, this);
    albumProgress_->setRange(0, total);
    albumProgress_->setValue(0);
    connect(album_, &TAlbum::Progress, albumProgress_, [this](int done, int of) {
        albumProgress_->setRange(0, of);
        albumProgress_->setValue(done);
    });
    connect(album_, &TAlbum::Finished, this, [this, path] {
        AlbumEnded();
        Dialogs().ShowNotice(this, ApplicationTitle(),
                             path.isEmpty()
                                 ? Tr(TText::AlbumPrinted)
                                 : Tr(TText::AlbumSaved).arg(QDir::toNativeSeparators(path)),
                             {});
    });
    connect(album_, &TAlbum::Stopped, this, &TCardWindow::AlbumEnded);
    connect(album_, &TAlbum::Failed, this, [this](const QString& reason) {
        AlbumEnded();
        Dialogs().ShowMessage(this, ApplicationTitle(), reason); // the album's own words
    });
    const bool begun = print ? album_->Print(std::move(printer)) : album_->Write(path);
    if (!begun) {
        AlbumEnded();
        return;
    }
    for (QPushButton* button : {albumButton_, printButton_}) {
        button->setEnabled(false);
    }
    albumProgress_->show();
    // A print goes to the system's queue page by page: it is stopped there, not here.
    stopAlbum_->setVisible(!print);
}

void TCardWindow::AlbumEnded() {
    if (album_ != nullptr) {
        album_->deleteLater(); // after the signal that ended it
        album_ = nullptr;
    }
    albumProgress_->hide();
    stopAlbum_->hide();
    for (QPushButton* button : {albumButton_, printButton_}) {
        button->setEnabled(cards_->rowCount() > 0);
    }
}

bool TCardWindow::StartSlideshow(bool shuffled) {
    if (slideshow_) {
        slideshow_->activateWindow(); // one show at a time
        return false;
    }
    auto* show =
        new TSlideshow(*cards_, reader_,
                       shuffled ? TSlideshow::TOrder::Shuffled : TSlideshow::TOrder::Listed, this);
    show->setAttribute(Qt::WA_DeleteOnClose);
    connect(show, &TSlideshow::Ended, this, [this] {
        activateWindow();
        grid_->setFocus(Qt::OtherFocusReason);
    });
    if (!show->Start()) {
        delete show;
        return false;
    }
    slideshow_ = show;
    return true;
}

void TCardWindow::ClearCell() {
    cards_->SetCell(std::nullopt);
    cellRow_->hide();
    UpdateCount();
    search_->setFocus(Qt::OtherFocusReason);
}

void TCardWindow::Recount() {
    // Before the records come, every card would count by its name alone: the count waits.
    if (tabs_->currentWidget() == awards_ && cards_->RecordsJoined()) {
        awards_->Count(*cards_, countries_.Problem);
        counted_ = true;
    }
}

void TCardWindow::LargeRead(const QString& path, const TCardImage& image) {
    if (path != largePath_ || !ShowsLarge()) {
        return; // a card stepped past, or the grid is back
    }
    if (image.Image.isNull()) {
        const QString text = Tr(TText::CardsUnreadable).arg(UnreadableReason(image));
        picture_->Show(QImage(), text);
        picture_->setAccessibleDescription(text); // what a screen reader tells in its place
    } else {
        picture_->Show(image.Image, QString());
    }
}

void TCardWindow::ShowGrid() {
    if (!grid_->currentIndex().isValid() && cards_->rowCount() > 0) {
        grid_->setCurrentIndex(cards_->index(0)); // Return opens the newest card
    }
    largePath_.clear();
    large_->DropWaiting();
    picture_->Show(QImage(), QString()); // the large picture's memory goes
    pages_->setCurrentIndex(0);
    grid_->setFocus(Qt::OtherFocusReason);
}

bool TCardWindow::ShowsLarge() const {
    return pages_->currentIndex() == 1;
}

// Cards that arrived meanwhile moved the rows down; the current index moved with them.
void TCardWindow::Step(int by) {
    if (ShowsLarge()) {
        ShowLarge(grid_->currentIndex().row() + by);
    }
}

void TCardWindow::UpdateSteps() {
    const int row = grid_->currentIndex().row();
    previous_->setEnabled(row > 0);
    next_->setEnabled(row >= 0 && row + 1 < cards_->rowCount());
}

void TCardWindow::OpenShown() {
    const QModelIndex current = grid_->currentIndex();
    if (!current.isValid()) {
        return;
    }
    const QString path = cards_->At(current.row()).Path;
    if (!Dialogs().OpenOnDesktop(path)) {
        Dialogs().ShowMessage(this, ApplicationTitle(),
                              Tr(TText::CardsOpenError).arg(QDir::toNativeSeparators(path)));
    }
}

void TCardWindow::UpdateCount() {
    const int shown = cards_->rowCount();
    const int total = cards_->Total();
    count_->setText(shown == total ? Tr(TText::CardsCount).arg(total)
                                   : Tr(TText::CardsCountFiltered).arg(shown).arg(total));
}

void TCardWindow::SetTexts() {
    search_->setPlaceholderText(Tr(TText::CardsSearch));
    search_->setAccessibleName(Tr(TText::CardsSearchName));
    grid_->setAccessibleName(Tr(TText::CardsGridName));
    picture_->setAccessibleName(Tr(TText::CardsLargeName));
    back_->setText(Tr(TText::CardsBack));
    back_->setToolTip(Tr(TText::CardsBackHint));
    previous_->setText(Tr(TText::CardsPrevious));
    previous_->setToolTip(Tr(TText::CardsPreviousHint));
    next_->setText(Tr(TText::CardsNext));
    next_->setToolTip(Tr(TText::CardsNextHint));
    open_->setText(Tr(TText::CardsOpen));
    open_->setToolTip(Tr(TText::CardsOpenHint));
    agOnly_->setText(Tr(TText::CardsAGOnly));
    agOnly_->setToolTip(Tr(TText::CardsAGOnlyHint));
    lastNight_->setText(Tr(TText::CardsLastNight));
    lastNight_->setToolTip(Tr(TText::CardsLastNightHint));
    showAll_->setText(Tr(TText::CardsShowAll));
    albumButton_->setText(Tr(TText::AlbumButton));
    albumButton_->setToolTip(Tr(TText::AlbumButtonHint));
    printButton_->setText(Tr(TText::PrintButton));
    printButton_->setToolTip(Tr(TText::PrintButtonHint));
    slideshowButton_->setText(Tr(TText::SlideshowButton));
    slideshowButton_->setToolTip(Tr(TText::SlideshowButtonHint));
    findChild<QAction*>(QStringLiteral("SlideshowInOrder"))->setText(Tr(TText::SlideshowInOrder));
    findChild<QAction*>(QStringLiteral("SlideshowShuffled"))->setText(Tr(TText::SlideshowShuffled));
    stopAlbum_->setText(Tr(TText::AlbumStop));
    albumProgress_->setFormat(
        Tr(TText::AlbumProgress).arg(QStringLiteral("%v"), QStringLiteral("%m")));
    albumProgress_->setAccessibleName(Tr(TText::AlbumProgressName));
    tabs_->setTabText(0, Tr(TText::CardsTab));
    tabs_->setTabText(1, Tr(TText::AwardsTab));
    SetMnemonics({back_, previous_, next_, open_, allAccounts_, agOnly_, lastNight_, showAll_,
                  albumButton_, printButton_, slideshowButton_, stopAlbum_});
}

bool TCardWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == grid_->viewport() && event->type() == QEvent::Resize) {
        SpreadColumns();
    }
    return QWidget::eventFilter(watched, event);
}

// The columns share the grid's whole width, so that no empty strip stays at its right.
void TCardWindow::SpreadColumns() {
    const QSize cell = CellSize(grid_->fontMetrics()) + QSize(CellSpacing, CellSpacing);
    const int columns = std::max(1, grid_->viewport()->width() / cell.width());
    grid_->setGridSize(
        {std::max(cell.width(), grid_->viewport()->width() / columns), cell.height()});
}

// Keys the large card's buttons and picture leave alone come here; the grid and the search box
// keep their arrows.
void TCardWindow::keyPressEvent(QKeyEvent* event) {
    if (ShowsLarge()) {
        switch (event->key()) {
        case Qt::Key_Left:
            Step(-1);
            return;
        case Qt::Key_Right:
            Step(1);
            return;
        case Qt::Key_Escape:
            ShowGrid();
            return;
        default:
            break;
        }
    } else if (event->key() == Qt::Key_Down && search_->hasFocus()) {
        grid_->setFocus(Qt::TabFocusReason);
        return;
    }
    QWidget::keyPressEvent(event);
}

void TCardWindow::closeEvent(QCloseEvent* event) {
    emit Closing(saveGeometry());
    QWidget::closeEvent(event);
}

} // namespace tarvelin
