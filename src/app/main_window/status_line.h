// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QLabel>
#include <QTextLayout>

namespace tarvelin {

// The one-line status text. It shapes each text once, for both its width and its painting, since
// a run shows two texts per card, for inboxes of many thousand cards.
class TStatusLine : public QLabel {
    Q_OBJECT

  public:
    explicit TStatusLine(QWidget* parent = nullptr);

    // Shows the text on one line, the label as wide as the text.
    void ShowText(const QString& text);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    void Layout();

    QTextLayout layout_;
};

} // namespace tarvelin
