// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/cards/album.h"

#include "app/cards/card_image.h"
#include "app/i18n/window_texts.h"

#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QSaveFile>
#include <QSet>
#include <QTextLayout>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <iterator>
#include <mutex>
#include <optional>

namespace tarvelin {

namespace {

// A card's pixel is never drawn larger than this: more would only enlarge what the card holds.
constexpr double CardDpi = 300;
constexpr double MarginMm = 12;
constexpr double GapMm = 6;
constexpr double FooterMm = 6;
constexpr double CaptionGapMm = 1.5;
// The shape a card has most often, for the frame of one that cannot be read.
constexpr QSize UsualCard(1000, 640);

struct TGrid {
    int Columns = 1;
    int Rows = 1;
    int MessageLines = 3; // the larger the card, the more of its message fits under it
};

TGrid GridOf(int perPage) {
    if (perPage <= 1) {
        return {1, 1, 8};
    }
    if (perPage == 2) {
        return {1, 2, 5};
    }
    if (perPage <= 4) {
        return {2, 2, 4};
    }
    return {2, 3, 3};
}

QString DateText(const QString& date) {
    if (date.size() != 8) {
        return date;
    }
    return date.left(4) + QLatin1Char('-') + date.mid(4, 2) + QLatin1Char('-') + date.mid(6, 2);
}

QString TimeText(const QString& time) {
    if (time.size() < 4) {
        return time;
    }
    return time.left(2) + QLatin1Char(':') + time.mid(2, 2);
}

QString WriteError(const QString& fileName, const QString& reason) {
    return Tr(TText::AlbumWriteError).arg(fileName, reason);
}

QFont Font(double points, bool bold = false, bool italic = false) {
    QFont font;
    font.setPointSizeF(points);
    font.setBold(bold);
    font.setItalic(italic);
    return font;
}

// The pages in device pixels, whatever the device's resolution: a PDF's 300 dpi or a printer's.
class TPages {
  public:
    TPages(QPainter& painter, QPagedPaintDevice& device, const TAlbumOptions& options, int total)
        : painter_(painter), device_(device), options_(options), grid_(GridOf(options.PerPage)),
          dpi_(device.logicalDpiX()), page_(0, 0, device.width(), device.height()), pages_(total) {
        captionHeight_ =
            Pixels(CaptionGapMm) + Metrics(callFont_).lineSpacing() +
            2 * Metrics(lineFont_).lineSpacing() +
            (options.Messages ? grid_.MessageLines : 0) * Metrics(messageFont_).lineSpacing();
        const double gap = Pixels(GapMm);
        const double area = page_.height() - Pixels(FooterMm) - gap;
        cell_ = QSizeF((page_.width() - (grid_.Columns - 1) * gap) / grid_.Columns,
                       (area - (grid_.Rows - 1) * gap) / grid_.Rows);
        picture_ = QSizeF(cell_.width(), std::max(cell_.height() - captionHeight_, 1.0));
    }

    int PerPage() const { return grid_.Columns * grid_.Rows; }

    // The size a picture is decoded at: the card's own pixels, or fewer where its box is smaller.
    QSize PictureFit() const {
        return QSize(std::max(1, static_cast<int>(picture_.width() * CardDpi / dpi_)),
                     std::max(1, static_cast<int>(picture_.height() * CardDpi / dpi_)));
    }

    void Title(const std::vector<TAlbumCard>& cards) {
        QSet<QString> countries;
        QString first;
        QString last;
        long ag = 0;
        for (const TAlbumCard& card : cards) {
            ag += card.AG ? 1 : 0;
            if (!card.Country.isEmpty()) {
                countries.insert(card.Country);
            }
            if (!card.Date.isEmpty()) {
                first = first.isEmpty() || card.Date < first ? card.Date : first;
                last = std::max(last, card.Date);
            }
        }
        QStringList lines{Tr(TText::AlbumTitle)};
        if (!options_.Accounts.isEmpty()) {
            lines << options_.Accounts;
        }
        if (!first.isEmpty()) {
            lines << Tr(TText::AlbumSpan).arg(DateText(first), DateText(last));
        }
        lines << Tr(TText::AlbumCounts)
                     .arg(static_cast<qsizetype>(cards.size()))
                     .arg(ag)
                     .arg(countries.size());
        const QFont fonts[] = {Font(28, true), Font(18), Font(12)};
        double y = page_.height() * 0.3;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QFont& font = fonts[std::min<qsizetype>(i, std::size(fonts) - 1)];
            y += Line(lines[i], font, QRectF(0, y, page_.width(), 0)) * 1.4;
        }
        Footer();
    }

    // A new page for the cards from this one on.
    void NewPage() {
        device_.newPage();
        ++pageNumber_;
        Footer();
    }

    // The card at this place of its page, with the picture or why there is none.
    void Card(int place, const TAlbumCard& card, const TCardImage& image) {
        const double gap = Pixels(GapMm);
        const QPointF cell((place % grid_.Columns) * (cell_.width() + gap),
                           (place / grid_.Columns) * (cell_.height() + gap));
        const bool drawn = image.Problem == TCardImage::None;
        // A picture comes decoded at most at its box's size, to be drawn at CardDpi; the frame in
        // place of one is a usual card's, at most its box.
        QSizeF size = QSizeF(drawn ? image.Image.size() : UsualCard) * (dpi_ / CardDpi);
        if (size.width() > picture_.width() || size.height() > picture_.height()) {
            size = size.scaled(picture_, Qt::KeepAspectRatio);
        }
        // The card with its caption stands in the middle of its cell.
        const double top =
            cell.y() + std::max(0.0, (cell_.height() - size.height() - captionHeight_) / 2);
        const QRectF at(cell.x() + (cell_.width() - size.width()) / 2, top, size.width(),
                        size.height());
        if (drawn) {
            painter_.drawImage(at, image.Image);
        } else {
            painter_.save();
            painter_.setPen(QPen(Qt::gray, Pixels(0.3)));
            painter_.drawRect(at);
            painter_.setFont(lineFont_);
            painter_.drawText(at.adjusted(Pixels(3), Pixels(3), -Pixels(3), -Pixels(3)),
                              Qt::AlignCenter | Qt::TextWordWrap,
                              Tr(TText::CardsUnreadable).arg(UnreadableReason(image)));
            painter_.restore();
        }
        Caption(card, QRectF(cell.x(), at.bottom() + Pixels(CaptionGapMm), cell_.width(), 0));
    }

  private:
    double Pixels(double mm) const { return mm * dpi_ / 25.4; }
    QFontMetricsF Metrics(const QFont& font) const { return QFontMetricsF(font, &device_); }

    // One centred line, cut short to its width; gives its height.
    double Line(const QString& text, const QFont& font, const QRectF& at) {
        const QFontMetricsF metrics = Metrics(font);
        painter_.setFont(font);
        painter_.drawText(QRectF(at.x(), at.y(), at.width(), metrics.height()), Qt::AlignHCenter,
                          metrics.elidedText(text, Qt::ElideRight, at.width()));
        return metrics.lineSpacing();
    }

    void Caption(const TAlbumCard& card, QRectF at) {
        const QString call =
            card.AG ? card.Call + QStringLiteral("  ") + Tr(TText::CardsAGMark) : card.Call;
        at.translate(0, Line(call, callFont_, at));
        const QString contact = DateText(card.Date) + QLatin1Char(' ') + TimeText(card.Time) +
                                QStringLiteral("  ") + card.Band + QStringLiteral("  ") + card.Mode;
        at.translate(0, Line(contact, lineFont_, at));
        if (!card.Country.isEmpty()) {
            at.translate(0, Line(card.Country, lineFont_, at));
        }
        if (options_.Messages) {
            for (const QString& line :
                 Wrapped(card.Message.simplified(), messageFont_, at.width(), grid_.MessageLines)) {
                at.translate(0, Line(line, messageFont_, at));
            }
        }
    }

    // The text in lines of that width, the last of them cut short when there is more.
    QStringList Wrapped(const QString& text, const QFont& font, double width, int most) const {
        QStringList lines;
        if (text.isEmpty()) {
            return lines;
        }
        QTextLayout layout(text, font, &device_);
        QTextOption wrapping;
        wrapping.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(wrapping);
        layout.beginLayout();
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width);
            if (lines.size() == most - 1) {
                lines << Metrics(font).elidedText(text.mid(line.textStart()), Qt::ElideRight,
                                                  width);
                break;
            }
            lines << text.mid(line.textStart(), line.textLength()).trimmed();
        }
        layout.endLayout();
        return lines;
    }

    void Footer() {
        const QFont font = Font(8);
        const double height = Metrics(font).height();
        Line(Tr(TText::AlbumPage).arg(pageNumber_).arg(pages_), font,
             QRectF(0, page_.height() - height, page_.width(), 0));
    }

    QPainter& painter_;
    QPagedPaintDevice& device_;
    const TAlbumOptions& options_;
    const TGrid grid_;
    const double dpi_;
    const QRectF page_; // inside the margins
    const int pages_;
    int pageNumber_ = 1;
    QSizeF cell_;
    QSizeF picture_; // the most a picture takes, above its caption
    double captionHeight_ = 0;
    const QFont callFont_ = Font(10, true);
    const QFont lineFont_ = Font(8.5);
    const QFont messageFont_ = Font(8, false, true);
};

std::vector<TAlbumCard> Ordered(std::vector<TAlbumCard> cards, TAlbumOptions::TOrder order) {
    if (order == TAlbumOptions::ByCountry) {
        std::stable_sort(cards.begin(), cards.end(), [](const TAlbumCard& a, const TAlbumCard& b) {
            if (a.Country.isEmpty() != b.Country.isEmpty()) {
                return b.Country.isEmpty();
            }
            if (const int country = QString::localeAwareCompare(a.Country, b.Country);
                country != 0) {
                return country < 0;
            }
            return a.Date + a.Time < b.Date + b.Time;
        });
    }
    return cards;
}

int PerPageOf(int asked) {
    for (const int allowed : {1, 2, 4}) {
        if (asked <= allowed) {
            return allowed;
        }
    }
    return 6;
}

QPageLayout AlbumLayout(const QPageSize& paper) {
    return QPageLayout(paper, QPageLayout::Portrait,
                       QMarginsF(MarginMm, MarginMm, MarginMm, MarginMm), QPageLayout::Millimeter);
}

// The album's pictures decoded one after another on a thread of its own, the next one while
// the pages take this one: one picture decoded at a time, and at most two held.
class TDecoder {
  public:
    TDecoder(const std::vector<TAlbumCard>& cards, QSize fit)
        : cards_(cards), fit_(fit), thread_([this] { Work(); }) {}
    // A picture being decoded is waited for.
    ~TDecoder() {
        {
            const std::lock_guard lock(mutex_);
            quit_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    // The next card's picture, in the cards' order.
    TCardImage Next() {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [this] { return ready_.has_value(); });
        TCardImage image = std::move(*ready_);
        ready_.reset();
        lock.unlock();
        changed_.notify_all();
        return image;
    }

  private:
    void Work() {
        for (const TAlbumCard& card : cards_) {
            {
                std::unique_lock lock(mutex_);
                changed_.wait(lock, [this] { return quit_ || !ready_; });
                if (quit_) {
                    return;
                }
            }
            TCardImage image = ReadCardPicture(card.Path, fit_);
            {
                const std::lock_guard lock(mutex_);
                ready_ = std::move(image);
            }
            changed_.notify_all();
        }
    }

    const std::vector<TAlbumCard>& cards_;
    const QSize fit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<TCardImage> ready_; // decoded, not yet taken
    bool quit_ = false;
    std::thread thread_; // the last: it starts once the rest is there
};

} // namespace

QPageSize AlbumPaper(const QLocale& locale) {
    // The countries whose offices print on Letter by custom, as their locales' paper says.
    static const QLocale::Territory letter[] = {
        QLocale::UnitedStates, QLocale::Canada,           QLocale::Mexico,     QLocale::Chile,
        QLocale::Colombia,     QLocale::CostaRica,        QLocale::Guatemala,  QLocale::Nicaragua,
        QLocale::Panama,       QLocale::PuertoRico,       QLocale::ElSalvador, QLocale::Venezuela,
        QLocale::Philippines,  QLocale::DominicanRepublic};
    const bool usesLetter =
        std::find(std::begin(letter), std::end(letter), locale.territory()) != std::end(letter);
    return QPageSize(usesLetter ? QPageSize::Letter : QPageSize::A4);
}

TAlbum::TAlbum(std::vector<TAlbumCard> cards, TAlbumOptions options, QObject* parent)
    : QObject(parent), cards_(Ordered(std::move(cards), options.Order)),
      options_(std::move(options)) {
    options_.PerPage = PerPageOf(options_.PerPage);
}

TAlbum::~TAlbum() {
    if (worker_.joinable()) {
        stop_ = true;
        worker_.join();
    }
}

int TAlbum::PageCount() const {
    const int cards = static_cast<int>(cards_.size());
    return 1 + (cards + options_.PerPage - 1) / options_.PerPage;
}

bool TAlbum::Write(const QString& fileName) {
    const QPageSize paper = options_.Paper.isValid() ? options_.Paper : AlbumPaper(QLocale());
    return Begin([fileName, paper](const TDraw& draw) {
        // The album goes to a file beside the chosen one, which takes its name once it is whole.
        QSaveFile file(fileName);
        if (!file.open(QIODevice::WriteOnly)) {
            return TOutcome{Broken, WriteError(fileName, file.errorString())};
        }
        TOutcome outcome;
        {
            QPdfWriter pdf(&file);
            pdf.setResolution(static_cast<int>(CardDpi));
            pdf.setPageLayout(AlbumLayout(paper));
            pdf.setTitle(Tr(TText::AlbumTitle));
            pdf.setCreator(QStringLiteral("Tarvelin"));
            QPainter painter;
            if (!painter.begin(&pdf)) {
                return TOutcome{Broken, WriteError(fileName, file.errorString())};
            }
            outcome = draw(painter, pdf, [&file] { return file.error() != QFileDevice::NoError; });
        }
        if (outcome.End == WasStopped) {
            return outcome; // the file beside goes with the QSaveFile
        }
        // After a failed write the commit drops the file beside instead, and gives the system's
        // reason, which the write itself left out.
        if (file.commit() && outcome.End == Whole) {
            return outcome;
        }
        return TOutcome{Broken, WriteError(fileName, file.errorString())};
    });
}

bool TAlbum::Print(std::unique_ptr<QPrinter> printer) {
    // Printed to a file, the album is written as a file is: whole under its name, or not at all.
    // Qt's PDF engine would finish a stopped print and leave its pages there.
    if (printer->outputFormat() == QPrinter::PdfFormat && !printer->outputFileName().isEmpty()) {
        options_.Paper = printer->pageLayout().pageSize();
        return Write(printer->outputFileName());
    }
    // The printer goes where the job goes, and is done with there.
    std::shared_ptr<QPrinter> shared(std::move(printer));
    return Begin([printer = std::move(shared)](const TDraw& draw) {
        // The album's margins, unless the printer cannot print that near the edge.
        QPageLayout layout = printer->pageLayout();
        layout.setUnits(QPageLayout::Millimeter);
        const QMarginsF least = layout.minimumMargins();
        layout.setMargins(
            QMarginsF(std::max(MarginMm, least.left()), std::max(MarginMm, least.top()),
                      std::max(MarginMm, least.right()), std::max(MarginMm, least.bottom())));
        printer->setPageLayout(layout);
        printer->setDocName(Tr(TText::AlbumTitle));
        QPainter painter;
        if (!painter.begin(printer.get())) {
            return TOutcome{Broken, Tr(TText::AlbumPrintError)};
        }
        const TOutcome outcome =
            draw(painter, *printer, [&] { return printer->printerState() == QPrinter::Error; });
        if (outcome.End == WasStopped) {
            printer->abort();
        }
        painter.end();
        if (outcome.End != WasStopped && printer->printerState() == QPrinter::Error) {
            return TOutcome{Broken, Tr(TText::AlbumPrintError)};
        }
        return outcome;
    });
}

void TAlbum::Stop() {
    stop_ = true;
}

bool TAlbum::Begin(TJob job) {
    if (IsRunning()) {
        return false;
    }
    stop_ = false;
    worker_ = std::thread([this, job = std::move(job)] {
        TOutcome outcome;
        try {
            outcome = job([this](QPainter& painter, QPagedPaintDevice& device,
                                 const std::function<bool()>& failing) {
                return Draw(painter, device, failing);
            });
        } catch (const std::exception& error) {
            outcome = {Broken, QString::fromLocal8Bit(error.what())};
        } catch (...) {
            outcome = {Broken, Tr(TText::AlbumPrintError)}; // nothing may leave the thread
        }
        QMetaObject::invokeMethod(
            this, [this, outcome] { Ended(outcome); }, Qt::QueuedConnection);
    });
    return true;
}

TAlbum::TOutcome TAlbum::Draw(QPainter& painter, QPagedPaintDevice& device,
                              const std::function<bool()>& failing) {
    const int total = static_cast<int>(cards_.size());
    TPages pages(painter, device, options_, PageCount());
    pages.Title(cards_);
    TDecoder pictures(cards_, pages.PictureFit());
    for (int i = 0; i < total; ++i) {
        const TCardImage image = pictures.Next();
        if (stop_) {
            return {WasStopped, {}};
        }
        if (failing()) {
            return {Broken, {}};
        }
        if (i % pages.PerPage() == 0) {
            pages.NewPage();
        }
        pages.Card(i % pages.PerPage(), cards_[static_cast<std::size_t>(i)], image);
        QMetaObject::invokeMethod(
            this, [this, done = i + 1, total] { emit Progress(done, total); },
            Qt::QueuedConnection);
    }
    return {Whole, {}};
}

void TAlbum::Ended(const TOutcome& outcome) {
    worker_.join();
    switch (outcome.End) {
    case Whole:
        emit Finished();
        break;
    case WasStopped:
        emit Stopped();
        break;
    case Broken:
        emit Failed(outcome.Reason);
        break;
    }
}

} // namespace tarvelin
