// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/slideshow.h"

#include "app/cards/card_image_reads.h"
#include "app/cards/card_list.h"
#include "app/i18n/window_texts.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

namespace tarvelin {

namespace {

// Light on dark whatever the card: the band never lies over the picture, and a card that is
// white at its foot still ends where the band begins.
const QColor Backdrop(0, 0, 0);
const QColor BandColour(28, 28, 28);
const QColor TextColour(238, 238, 238);
const QColor NoteColour(176, 176, 176);

// Read across a room: a thirtieth of the screen's height, as a television's subtitles are.
int CaptionPixels(QSize screen) {
    return std::max(14, screen.height() / 30);
}

// Cards are mostly smaller than a screen: a photo frame fills it. Enlarged on the reading thread,
// so that the window's thread only copies the picture.
TCardImageReader Enlarging(TCardImageReader reader) {
    return [reader = std::move(reader)](const QString& path, QSize fitInto) {
        TCardImage card = reader(path, fitInto);
        if (!card.Image.isNull() && fitInto.isValid()) {
            const QSize filled = card.Image.size().scaled(fitInto, Qt::KeepAspectRatio);
            if (filled.width() > card.Image.width()) {
                card.Image =
                    card.Image.scaled(filled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            }
        }
        return card;
    };
}

} // namespace

// The card on screen, centred, or why there is none in its place. Its picture comes sized for
// the screen; only a window smaller than that (before it is full screen) has it shrunk here.
class TSlidePicture : public QWidget {
  public:
    explicit TSlidePicture(QWidget* parent) : QWidget(parent) {
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    }

    void Show(const QImage& image, const QString& textWhenNone) {
        image_ = image;
        scaled_ = QImage();
        text_ = textWhenNone;
        update();
    }
    const QString& Text() const { return text_; }

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        if (image_.isNull()) {
            painter.setPen(TextColour);
            const int margin = width() / 10;
            painter.drawText(rect().adjusted(margin, 0, -margin, 0),
                             Qt::AlignCenter | Qt::TextWordWrap, text_);
            return;
        }
        const QSize size = image_.deviceIndependentSize().toSize();
        if (size.width() <= width() && size.height() <= height()) {
            QRect target(QPoint(), size);
            target.moveCenter(rect().center());
            painter.drawImage(target.topLeft(), image_);
            return;
        }
        const QSize fitted = size.scaled(this->size(), Qt::KeepAspectRatio);
        if (scaled_.deviceIndependentSize().toSize() != fitted) {
            const qreal ratio = image_.devicePixelRatio();
            scaled_ = image_.scaled(fitted * ratio, Qt::KeepAspectRatio, Qt::SmoothTransformation);
            scaled_.setDevicePixelRatio(ratio);
        }
        QRect target(QPoint(), fitted);
        target.moveCenter(rect().center());
        painter.drawImage(target.topLeft(), scaled_);
    }

  private:
    QImage image_;
    QImage scaled_;
    QString text_;
};

TSlideshow::TSlideshow(TCardList& cards, TCardImageReader reader, TOrder order, QWidget* parent)
    : QWidget(parent, Qt::Window), cards_(&cards), reader_(std::move(reader)), order_(order),
      random_(std::random_device{}()), timer_(new QTimer(this)), picture_(new TSlidePicture(this)),
      band_(new QWidget(this)), agMark_(new QLabel(band_)), caption_(new QLabel(band_)),
      note_(new QLabel(band_)) {
    setObjectName(QStringLiteral("Slideshow"));
    picture_->setObjectName(QStringLiteral("SlidePicture"));
    band_->setObjectName(QStringLiteral("SlideBand"));
    agMark_->setObjectName(QStringLiteral("SlideAGMark"));
    caption_->setObjectName(QStringLiteral("SlideCaption"));
    note_->setObjectName(QStringLiteral("SlideNote"));

    // Keys only: no control takes the focus from the window, and the pointer stays out of sight.
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::BlankCursor);
    QPalette dark = palette();
    dark.setColor(QPalette::Window, Backdrop);
    dark.setColor(QPalette::WindowText, TextColour);
    setPalette(dark);
    setAutoFillBackground(true);
    dark.setColor(QPalette::Window, BandColour);
    band_->setPalette(dark);
    band_->setAutoFillBackground(true);
    QPalette note = dark;
    note.setColor(QPalette::WindowText, NoteColour);
    note_->setPalette(note);

    caption_->setTextFormat(Qt::PlainText); // a call of a file's name is never markup
    note_->setTextFormat(Qt::PlainText);
    note_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The grid's badge, larger: the one mark a ham looks for when an award asks for AG cards.
    // Style sheets are not built into the Windows program: the palette paints it.
    QPalette badge = agMark_->palette();
    badge.setColor(QPalette::Window, QColor(0x1b, 0x6e, 0x20));
    badge.setColor(QPalette::WindowText, Qt::white);
    agMark_->setPalette(badge);
    agMark_->setAutoFillBackground(true);
    QFont bold = agMark_->font();
    bold.setBold(true);
    agMark_->setFont(bold);
    agMark_->setContentsMargins(10, 2, 10, 2);
    agMark_->setAlignment(Qt::AlignCenter);
    agMark_->hide();

    auto* bandLayout = new QHBoxLayout(band_);
    bandLayout->setContentsMargins(24, 10, 24, 10);
    bandLayout->setSpacing(18);
    bandLayout->addWidget(agMark_, 0, Qt::AlignVCenter);
    bandLayout->addWidget(caption_, 1);
    bandLayout->addWidget(note_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(picture_, 1);
    layout->addWidget(band_);

    setWindowTitle(Tr(TText::SlideshowName));
    setAccessibleName(Tr(TText::SlideshowName));
    setAccessibleDescription(Tr(TText::SlideshowKeys));
    picture_->setAccessibleName(Tr(TText::CardsLargeName));
    agMark_->setText(Tr(TText::CardsAGMark));
    agMark_->setAccessibleName(Tr(TText::CardsAG));

    timer_->setSingleShot(true);
    // Tests step on a few milliseconds: a coarse timer may come a twentieth early.
    timer_->setTimerType(Qt::PreciseTimer);
    connect(timer_, &QTimer::timeout, this, [this] { Step(1); });
    connect(&cards, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) { TakeRows(first, last); });
    connect(&cards, &TCardList::Joined, this, &TSlideshow::RefreshCaptions);
}

TSlideshow::~TSlideshow() = default;

void TSlideshow::SetInterval(std::chrono::milliseconds interval) {
    interval_ = std::max(interval, std::chrono::milliseconds(1));
    if (timer_->isActive()) {
        timer_->start(interval_);
    }
}

bool TSlideshow::Start() {
    slides_.clear();
    listed_.clear();
    round_.clear();
    nextRound_.clear();
    arrived_.clear();
    ready_.clear();
    asked_.clear();
    at_ = -1;
    paused_ = false;
    begun_ = false;
    if (!cards_) {
        return false;
    }
    for (int row = 0; row < cards_->rowCount(); ++row) {
        const TCard& card = cards_->At(row);
        slides_.insert(card.Path, {cards_->Label(card), card.Proof.AG});
        listed_ << card.Path;
    }
    if (listed_.isEmpty()) {
        return false;
    }

    // On the screen of the card window it was started from.
    QScreen* screen =
        parentWidget() != nullptr ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (screen != nullptr) {
        setScreen(screen);
    }
    const QSize area = screen != nullptr ? screen->geometry().size() : size();
    QFont large = font();
    large.setPixelSize(CaptionPixels(area));
    setFont(large);
    QFont small = large;
    small.setPixelSize(std::max(11, large.pixelSize() * 2 / 3));
    note_->setFont(small);
    // The band's place is known before the window is full screen, and with it the picture's:
    // measured with a caption's two lines in it.
    caption_->setText(slides_[listed_.front()].Caption);
    UpdateNote();
    const int bandHeight = band_->sizeHint().height();
    const qreal ratio = screen != nullptr ? screen->devicePixelRatio() : devicePixelRatioF();
    const QSize fitInto =
        (QSizeF(area.width(), std::max(1, area.height() - bandHeight)) * ratio).toSize();
    delete reads_;
    // Two threads: the card stepped to is read while the next is read ahead.
    reads_ = new TCardImageReads(2, fitInto, Enlarging(reader_), this);
    connect(reads_, &TCardImageReads::Read, this, &TSlideshow::Read);

    NewRound();
    at_ = 0;
    showFullScreen();
    activateWindow();
    setFocus(Qt::OtherFocusReason);
    ShowCurrent();
    return true;
}

QString TSlideshow::Current() const {
    return at_ >= 0 && at_ < round_.size() ? round_[at_] : QString();
}

// Rows come in as a night stores cards, and as the records, once joined, let more through the
// window's choices; a card stored again under its name is one the show knows.
void TSlideshow::TakeRows(int first, int last) {
    if (!cards_ || round_.isEmpty()) {
        return;
    }
    QStringList taken;
    for (int row = first; row <= last; ++row) {
        const TCard& card = cards_->At(row);
        const TSlide slide{cards_->Label(card), card.Proof.AG};
        if (const auto known = slides_.find(card.Path); known != slides_.end()) {
            *known = slide;
            ready_.remove(card.Path); // its file may be a new one
            continue;
        }
        slides_.insert(card.Path, slide);
        taken << card.Path;
        arrived_.push_back(card.Path);
    }
    // Where the list shows them, for the rounds to come: before the card that follows them there.
    const qsizetype follower =
        last + 1 < cards_->rowCount() ? listed_.indexOf(cards_->At(last + 1).Path) : -1;
    qsizetype at = follower >= 0 ? follower : listed_.size();
    for (const QString& path : std::as_const(taken)) {
        listed_.insert(at++, path);
    }
    if (!taken.isEmpty()) {
        nextRound_.clear(); // made without them
        Ask(Upcoming());
    }
    ShowCaption();
}

void TSlideshow::RefreshCaptions() {
    if (!cards_) {
        return;
    }
    // The records tell the countries and the AG marks that the names alone did not.
    for (const TCard& card : cards_->Cards()) {
        if (const auto known = slides_.find(card.Path); known != slides_.end()) {
            *known = {cards_->Label(card), card.Proof.AG};
        }
    }
    ShowCaption();
}

void TSlideshow::Step(int by) {
    if (round_.isEmpty()) {
        return;
    }
    begun_ = true;
    if (by < 0) {
        at_ = at_ > 0 ? at_ - 1 : static_cast<int>(round_.size()) - 1;
    } else if (!arrived_.empty()) {
        // Into this round where it is shown, so that the round goes on with the card that was
        // next, and shows it once.
        round_.insert(at_ + 1, arrived_.front());
        arrived_.pop_front();
        ++at_;
    } else if (at_ + 1 < round_.size()) {
        ++at_;
    } else {
        NewRound();
        at_ = 0;
    }
    ShowCurrent();
}

QStringList TSlideshow::MakeRound(const QString& after) {
    QStringList round = listed_;
    if (order_ == TOrder::Shuffled) {
        std::shuffle(round.begin(), round.end(), random_);
        // A new round does not begin with the card the last one ended on.
        if (round.size() > 1 && round.front() == after) {
            std::swap(round.front(), round.back());
        }
    }
    return round;
}

void TSlideshow::NewRound() {
    round_ = nextRound_.isEmpty() ? MakeRound(Current()) : std::move(nextRound_);
    nextRound_.clear();
}

QString TSlideshow::Upcoming() {
    if (round_.isEmpty()) {
        return {};
    }
    if (!arrived_.empty()) {
        return arrived_.front();
    }
    if (at_ + 1 < round_.size()) {
        return round_[at_ + 1];
    }
    if (nextRound_.isEmpty()) {
        nextRound_ = MakeRound(round_[at_]);
    }
    return nextRound_.front();
}

void TSlideshow::ShowCurrent() {
    const QString path = Current();
    const QString next = Upcoming();
    // Only the card on screen and the next one are kept; those stepped past are not read.
    for (auto it = ready_.begin(); it != ready_.end();) {
        it = it.key() == path || it.key() == next ? std::next(it) : ready_.erase(it);
    }
    if (reads_ != nullptr) {
        for (const QString& dropped : reads_->DropWaiting()) {
            asked_.remove(dropped);
        }
    }
    if (const auto read = ready_.constFind(path); read != ready_.constEnd()) {
        Display(*read);
        Ask(next);
    } else {
        picture_->Show(QImage(), QString());
        Ask(next);
        Ask(path); // the newest request is read first
    }
    ShowCaption();
    if (!paused_) {
        timer_->start(interval_);
    }
    UpdateNote();
    emit Stepped(path);
}

void TSlideshow::ShowCaption() {
    const auto slide = slides_.constFind(Current());
    if (slide == slides_.constEnd()) {
        return;
    }
    caption_->setText(slide->Caption);
    agMark_->setVisible(slide->AG);
    // What a screen reader tells of the card: its caption, or why there is no picture.
    QString told = slide->Caption;
    told.replace(QLatin1Char('\n'), QStringLiteral("  "));
    if (slide->AG) {
        told += QStringLiteral("  ") + Tr(TText::CardsAG);
    }
    picture_->setAccessibleDescription(picture_->Text().isEmpty() ? told : picture_->Text());
}

void TSlideshow::Ask(const QString& path) {
    if (reads_ == nullptr || path.isEmpty() || ready_.contains(path) || asked_.contains(path)) {
        return;
    }
    asked_.insert(path);
    reads_->Ask(path);
}

void TSlideshow::Read(const QString& path, const TCardImage& image) {
    asked_.remove(path);
    const QString current = Current();
    if (path != current && path != Upcoming()) {
        return; // stepped past meanwhile
    }
    ready_.insert(path, image);
    if (path == current) {
        Display(image);
        ShowCaption();
        // Each card stays its whole time once it can be seen, also when its file was slow.
        if (!paused_) {
            timer_->start(interval_);
        }
    }
}

void TSlideshow::Display(const TCardImage& image) {
    if (image.Image.isNull()) {
        picture_->Show(QImage(), Tr(TText::CardsUnreadable).arg(UnreadableReason(image)));
        return;
    }
    QImage picture = image.Image;
    picture.setDevicePixelRatio(devicePixelRatioF());
    picture_->Show(picture, QString());
}

void TSlideshow::SetPaused(bool paused) {
    paused_ = paused;
    if (paused_) {
        timer_->stop();
    } else {
        timer_->start(interval_);
    }
    UpdateNote();
}

void TSlideshow::UpdateNote() {
    const QString note = paused_   ? Tr(TText::SlideshowPaused)
                         : !begun_ ? Tr(TText::SlideshowKeys)
                                   : QString();
    note_->setText(note);
    note_->setVisible(!note.isEmpty());
}

void TSlideshow::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Right:
        Step(1);
        return;
    case Qt::Key_Left:
        Step(-1);
        return;
    case Qt::Key_Space:
        // A key held down pauses once, not on and off for as long as it is held.
        if (!event->isAutoRepeat()) {
            SetPaused(!paused_);
        }
        return;
    case Qt::Key_Escape:
        close();
        return;
    default:
        break;
    }
    QWidget::keyPressEvent(event);
}

void TSlideshow::closeEvent(QCloseEvent* event) {
    timer_->stop();
    // Reads still under way go nowhere, and the pictures' memory goes with the window.
    delete reads_;
    reads_ = nullptr;
    round_.clear();
    nextRound_.clear();
    arrived_.clear();
    ready_.clear();
    asked_.clear();
    at_ = -1;
    picture_->Show(QImage(), QString());
    QWidget::closeEvent(event);
    emit Ended();
}

} // namespace tarvelin
