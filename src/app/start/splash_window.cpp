// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start/splash_window.h"

#include "app/desktop/desktop.h"
#include "ui_splash_window.h"

namespace tarvelin {

TFormSplash::TFormSplash(QWidget* parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint), Form(new Ui::TFormSplash) {
    Form->setupUi(this);
    setFixedSize(320, 240);
    QFont font = Form->TitleLabel->font();
    font.setPixelSize(20);
    font.setStyleHint(QFont::SansSerif);
    Form->TitleLabel->setFont(font);
    Form->TitleLabel->adjustSize();
    move(CentredOnDesktop(size()));
}

TFormSplash::~TFormSplash() = default;

} // namespace tarvelin
