// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QWidget>
#include <memory>

namespace Ui {
class TFormSplash;
}

namespace tarvelin {

// The frameless window shown while the main window is built.
class TFormSplash : public QWidget {
    Q_OBJECT

  public:
    explicit TFormSplash(QWidget* parent = nullptr);
    ~TFormSplash() override;

    std::unique_ptr<Ui::TFormSplash> Form;
};

} // namespace tarvelin
