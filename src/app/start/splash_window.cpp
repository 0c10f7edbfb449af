// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start/splash_window.h"

#include "app/desktop/desktop.h"
#include "ui_splash_window.h"

namespace tarvelin {

TFormSplash::TFormSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), ui(new Ui::TFormSplash) {
    ui->setupUi(this);
    setFixedSize(320, 240);
    QFont font = ui->TitleLabel->font();
    font.setPixelSize(20);
    font.setStyleHint(QFont::SansSerif);
    ui->TitleLabel->setFont(font);
    ui->TitleLabel->adjustSize();
    move(CentredOnDesktop(size()));
}

TFormSplash::~TFormSplash() = default;

} // namespace tarvelin
