// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/card_window.h"

#include "app/cards/card_image_reads.h"
#include "app/cards/card_list.h"
#include "app/cards/thumbnails.h"
#include "app/desktop/dialogs.h"
#include "app/desktop/mnemonics.h"
#include "app/i18n/window_texts.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDir>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>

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
    : QWidget(parent, Qt::Window), cards_(new TCardList(this)),
      thumbnails_(new TThumbnails(ThumbnailSize, ThumbnailCacheBytes, reader, this)),
      pages_(new QStackedWidget(this)), search_(new QLineEdit(this)),
      allAccounts_(new QCheckBox(this)), count_(new QLabel(this)), grid_(new QListView(this)),
      back_(new QPushButton(this)), previous_(new QPushButton(this)), next_(new QPushButton(this)),
      open_(new QPushButton(this)), caption_(new QLabel(this)), picture_(new TCardPicture(this)),
      // One card is shown large at a time: a thread of its own, away from the thumbnails.
      large_(new TCardImageReads(1, QSize(), std::move(reader), this)) {
    setObjectName(QStringLiteral("CardWindow"));
    search_->setObjectName(QStringLiteral("CardSearch"));
    search_->setClearButtonEnabled(true);
    allAccounts_->setObjectName(QStringLiteral("AllAccounts"));
    allAccounts_->setText(Tr(TText::CardsAllAccounts));
    allAccounts_->hide();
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
    searchRow->addWidget(allAccounts_);
    searchRow->addWidget(count_);
    auto* gridLayout = new QVBoxLayout(gridPage);
    gridLayout->setContentsMargins(0, 0, 0, 0);
    gridLayout->addLayout(searchRow);
    gridLayout->addWidget(grid_, 1);

    auto* largePage = new QWidget(pages_);
    auto* commands = new QHBoxLayout;
    for (QPushButton* button : {back_, previous_, next_, open_}) {
        commands->addWidget(button);
    }
    commands->addSpacing(12);
    commands->addWidget(caption_, 1);
    caption_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* largeLayout = new QVBoxLayout(largePage);
    largeLayout->setContentsMargins(0, 0, 0, 0);
    largeLayout->addLayout(commands);
    largeLayout->addWidget(picture_, 1);

    pages_->addWidget(gridPage);
    pages_->addWidget(largePage);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pages_);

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
    cards_->Load(folders);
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
    caption_->setText(TCardList::Label(card.Name).replace('\n', QStringLiteral("  ")));
    picture_->setAccessibleDescription(caption_->text());
    grid_->setCurrentIndex(cards_->index(row));
    UpdateSteps();
    pages_->setCurrentIndex(1);
    picture_->setFocus(Qt::OtherFocusReason);
    return true;
}

void TCardWindow::LargeRead(const QString& path, const TCardImage& image) {
    if (path != largePath_ || !ShowsLarge()) {
        return; // a card stepped past, or the grid is back
    }
    if (image.Image.isNull()) {
        const QString text = Tr(TText::CardsUnreadable).arg(Unreadable(image));
        picture_->Show(QImage(), text);
        picture_->setAccessibleDescription(text); // what a screen reader tells in its place
    } else {
        picture_->Show(image.Image, QString());
    }
}

QString TCardWindow::Unreadable(const TCardImage& image) {
    switch (image.Problem) {
    case TCardImage::NotAFile:
        return Tr(TText::CardsNotAFile);
    case TCardImage::NotOpened:
        return Tr(TText::CardsNotOpened);
    case TCardImage::NotAPicture:
        return Tr(TText::CardsNotAPicture);
    case TCardImage::NoSize:
        return Tr(TText::CardsNoSize);
    case TCardImage::TooLarge:
        return Tr(TText::CardsTooLarge).arg(image.Declared.width()).arg(image.Declared.height());
    case TCardImage::Undecodable:
    case TCardImage::None:
        break;
    }
    return image.DecoderError;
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
    SetMnemonics({back_, previous_, next_, open_, allAccounts_});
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
