// SPDX-License-Identifier: GPL-3.0-or-later
#include "desktop.h"
#include "start_up.h"
#include "tarvelin_application.h"
#include "translation_setup.h"

#include <QFileInfo>

int main(int argc, char* argv[]) {
    TTarvelinApplication app(argc, argv);
    // Before any window: the catalogue and the window texts come up in the chosen language.
    SetUpTranslation(QCoreApplication::arguments(), ProgramFolder(),
                     QFileInfo(QCoreApplication::applicationFilePath()).fileName());
    return RunStartUp(2000);
}
