// SPDX-License-Identifier: GPL-3.0-or-later
// tarvelin_pot FOLDER: writes tarvelin.pot and lclstrconsts.pot into FOLDER.
#include "app/desktop/tarvelin_application.h"
#include "app/start/pot_template.h"

#include <QFile>
#include <cstdio>

namespace tarvelin {

namespace {

bool Write(const QString& path, const QString& text) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(text.toUtf8()) >= 0;
}

} // namespace

} // namespace tarvelin

int main(int argc, char* argv[]) {
    using namespace tarvelin;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    TTarvelinApplication app(argc, argv);
    if (argc != 2) {
        std::fputs("usage: tarvelin_pot FOLDER\n", stderr);
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    return Write(folder + "/tarvelin.pot", ProgramPot()) &&
                   Write(folder + "/lclstrconsts.pot", ToolkitPot())
               ? 0
               : 1;
}
