// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/main_window/status_line.h"

#include <QEvent>
#include <QPainter>
#include <QTextLine>
#include <cmath>

namespace tarvelin {

TStatusLine::TStatusLine(QWidget* parent) : QLabel(parent) {
    Layout();
}

void TStatusLine::Layout() {
    layout_.setText(text());
    layout_.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    layout_.setTextOption(option);
    layout_.beginLayout();
    QTextLine line = layout_.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
    }
    layout_.endLayout();
}

QSize TStatusLine::sizeHint() const {
    const int width = static_cast<int>(
        std::ceil(layout_.lineCount() > 0 ? layout_.lineAt(0).naturalTextWidth() : 0));
    return {width + 2 * margin(), fontMetrics().height() + 2 * margin()};
}

void TStatusLine::ShowText(const QString& text) {
    const QRect before = geometry();
    setText(text);
    Layout();
    resize(sizeHint());
    // A shorter text uncovers part of the window, which the label alone would leave as it was.
    if (QWidget* window = parentWidget()) {
        window->update(before.united(geometry()));
    }
}

void TStatusLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setPen(palette().color(foregroundRole()));
    const qreal top = (height() - layout_.boundingRect().height()) / 2;
    layout_.draw(&painter, QPointF(margin(), top));
}

void TStatusLine::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        Layout();
    }
}

} // namespace tarvelin
