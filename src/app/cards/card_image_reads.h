// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/cards/card_image.h"

#include <QObject>
#include <QStringList>
#include <memory>

namespace tarvelin {

// Card files read on threads of their own, the newest request first. Nobody ever waits for those
// threads: a read that hangs (a stalled network share) is left behind when this goes, and what it
// reads later goes nowhere. So a window closes at once whatever its files do.
class TCardImageReads : public QObject {
    Q_OBJECT

  public:
    TCardImageReads(int threads, QSize fitInto, TCardImageReader reader, QObject* parent = nullptr);
    // Drops the requests not begun; those begun finish on their own.
    ~TCardImageReads() override;

    void Ask(const QString& path);
    // Requests not begun yet are dropped; gives their paths.
    QStringList DropWaiting();

  signals:
    // On this object's thread.
    void Read(const QString& path, const TCardImage& image);

  private:
    struct TShared;
    static void Work(const std::shared_ptr<TShared>& shared);

    std::shared_ptr<TShared> shared_;
};

} // namespace tarvelin
