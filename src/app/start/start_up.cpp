// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/start/start_up.h"

#include "app/desktop/tarvelin_application.h"
#include "app/main_window/main_window.h"
#include "app/start/splash_window.h"

#include <QThread>
#include <memory>

namespace tarvelin {

int RunStartUp(int splashPauseMs) {
    auto FormSplash = std::make_unique<TFormSplash>();
    FormSplash->show();
    // Let the window system map the splash once so that it is really on screen, then paint it.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    FormSplash->repaint();

    TFormMain FormMain;
    TTarvelinApplication::Guarded([&] { FormMain.FormCreate(); });

    FormSplash->show();
    FormSplash->raise();
    FormSplash->repaint();
    QThread::msleep(static_cast<unsigned long>(splashPauseMs));
    FormSplash.reset();

    FormMain.show();
    return QCoreApplication::exec();
}

} // namespace tarvelin
