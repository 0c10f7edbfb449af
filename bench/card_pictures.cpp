// SPDX-License-Identifier: GPL-3.0-or-later
#include "card_pictures.h"

#include "core/run/card_name.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QPainter>
#include <QThread>
#include <algorithm>
#include <atomic>
#include <iostream>
#include <set>
#include <thread>

namespace tarvelin::bench {

namespace {

QColor RandomColour(std::mt19937& random) {
    return QColor::fromHsv(Between(0, 359, random), Between(60, 220, random),
                           Between(90, 250, random));
}

} // namespace

// Names of their own, the same every time for the same count.
std::vector<QString> CardNames(int count) {
    std::mt19937 random(20240315);
    std::set<QString> seen;
    std::vector<QString> names;
    while (static_cast<int>(names.size()) < count) {
        QString call =
            QString::fromLatin1(Pick(Prefixes, random)) + QString::number(Between(0, 9, random));
        for (int i = Between(1, 3, random); i > 0; --i) {
            call += QChar('A' + Between(0, 25, random));
        }
        if (Between(0, 19, random) == 0) {
            call += Between(0, 1, random) == 0 ? "-P" : "-M";
        }
        const QString name = QStringLiteral("%1_%2%3%4_%5%6_%7_%8.jpg")
                                 .arg(call)
                                 .arg(Between(2010, 2024, random))
                                 .arg(Between(1, 12, random), 2, 10, QChar('0'))
                                 .arg(Between(1, 28, random), 2, 10, QChar('0'))
                                 .arg(Between(0, 23, random), 2, 10, QChar('0'))
                                 .arg(Between(0, 59, random), 2, 10, QChar('0'))
                                 .arg(Pick(Bands, random), Pick(Modes, random));
        if (seen.insert(name).second) {
            names.push_back(name);
        }
    }
    return names;
}

// A card as cards look: gradients, a picture of sorts, the call large and the contact's lines,
// and the grain of a photograph or a print, so that it compresses like one.
QImage DrawCard(const QString& name, std::uint32_t seed) {
    std::mt19937 random(seed);
    const auto card = ReadCardName(name.toStdString());
    QImage image(CardSize, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, Between(200, 1000, random), CardSize.height());
    sky.setColorAt(0, RandomColour(random));
    sky.setColorAt(1, RandomColour(random));
    painter.fillRect(image.rect(), sky);
    QRadialGradient sun(Between(100, 900, random), Between(50, 300, random),
                        Between(80, 260, random));
    sun.setColorAt(0, QColor(255, 240, 200, 230));
    sun.setColorAt(1, QColor(255, 240, 200, 0));
    painter.fillRect(image.rect(), sun);
    for (int layer = 0; layer < 3; ++layer) {
        QPolygonF hills;
        hills << QPointF(0, CardSize.height());
        for (int x = 0; x <= CardSize.width(); x += Between(40, 120, random)) {
            hills << QPointF(x, 330 + layer * 90 + Between(-70, 70, random));
        }
        hills << QPointF(CardSize.width(), CardSize.height());
        QLinearGradient ground(0, 300, 0, CardSize.height());
        ground.setColorAt(0, RandomColour(random).darker(100 + layer * 30));
        ground.setColorAt(1, RandomColour(random).darker(150 + layer * 30));
        painter.setPen(Qt::NoPen);
        painter.setBrush(ground);
        painter.drawPolygon(hills);
    }
    painter.setPen(QPen(Qt::white, 6));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(image.rect().adjusted(14, 14, -14, -14));
    QFont big(QStringLiteral("Sans"));
    big.setPixelSize(Between(96, 150, random));
    big.setBold(true);
    painter.setFont(big);
    painter.setPen(QColor(255, 255, 255, 235));
    painter.drawText(QRect(40, 30, 920, 200), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(card->Call));
    painter.fillRect(QRect(560, 380, 400, 220), QColor(255, 255, 255, 200));
    QFont small(QStringLiteral("Sans"));
    small.setPixelSize(22);
    painter.setFont(small);
    painter.setPen(Qt::black);
    const QString date = QString::fromStdString(card->Date);
    const QString lines[] = {
        QStringLiteral("Confirming our QSO with AG5R"),
        QStringLiteral("Date: %1-%2-%3   UTC: %4")
            .arg(date.left(4), date.mid(4, 2), date.right(2), QString::fromStdString(card->Time)),
        QStringLiteral("Band: %1   Mode: %2   RST: 5%3%4")
            .arg(QString::fromStdString(card->Band), QString::fromStdString(card->Mode))
            .arg(Between(5, 9, random))
            .arg(card->Mode == "SSB" || card->Mode == "FM" ? QString() : QStringLiteral("9")),
        QStringLiteral("Rig: %1 W into a dipole").arg(Between(5, 100, random)),
        QStringLiteral("73 and thanks for the contact!"),
    };
    for (std::size_t i = 0; i < std::size(lines); ++i) {
        painter.drawText(QPoint(580, 420 + static_cast<int>(i) * 38), lines[i]);
    }
    painter.end();
    // Grain of a strength of its own for each card: the files' sizes spread as real ones do.
    const int grain = Between(2, 8, random);
    std::uint32_t state = seed | 1;
    for (int y = 0; y < image.height(); ++y) {
        auto* pixel = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            const int offset = static_cast<int>(state % (2 * grain + 1)) - grain;
            const auto channel = [offset](int value) { return std::clamp(value + offset, 0, 255); };
            pixel[x] =
                qRgb(channel(qRed(pixel[x])), channel(qGreen(pixel[x])), channel(qBlue(pixel[x])));
        }
    }
    return image;
}

// Makes the cards that are missing, on all cores; a card is written under its name only once
// whole, so that a folder cut short is completed the next time.
bool MakeFolder(const QString& folder, const std::vector<QString>& names) {
    QDir().mkpath(folder);
    const QDir dir(folder);
    std::vector<std::size_t> missing;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!QFileInfo::exists(dir.filePath(names[i]))) {
            missing.push_back(i);
        }
    }
    if (missing.empty()) {
        return true;
    }
    std::cerr << "making " << missing.size() << " cards in " << folder.toStdString() << "\n";
    std::atomic<std::size_t> next{0};
    std::atomic<bool> failed{false};
    const auto work = [&] {
        for (std::size_t k = next++; k < missing.size() && !failed; k = next++) {
            const std::size_t i = missing[k];
            const QString path = dir.filePath(names[i]);
            QImageWriter writer(path + ".tmp", "jpg");
            writer.setQuality(85);
            if (!writer.write(DrawCard(names[i], static_cast<std::uint32_t>(i) * 2654435761u)) ||
                !QFile::rename(path + ".tmp", path)) {
                std::cerr << "cannot write " << path.toStdString() << "\n";
                failed = true;
            }
        }
    };
    std::vector<std::thread> threads;
    for (int t = 0; t < QThread::idealThreadCount(); ++t) {
        threads.emplace_back(work);
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    return !failed;
}

} // namespace tarvelin::bench
