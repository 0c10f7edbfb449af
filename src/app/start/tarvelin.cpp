// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/console/headless_download.h"
#include "app/desktop/desktop.h"
#include "app/desktop/desktop_notice.h"
#include "app/desktop/tarvelin_application.h"
#include "app/i18n/translation_setup.h"
#include "app/start/command_line.h"
#include "app/start/forget_copy.h"
#include "app/start/start_up.h"
#include "core/platform/process.h"

#include <QFileInfo>
#include <cstdio>
#include <exception>
#include <memory>

namespace tarvelin {

namespace {

void SetUpTranslationOfThisProgram() {
    SetUpTranslation(QCoreApplication::arguments(), TranslationFolders(),
                     QFileInfo(QCoreApplication::applicationFilePath()).fileName());
}

// No window and no display: the run's own report stands on the terminal or in the log.
int DownloadWithoutWindow(int argc, char* argv[], const TCommandLine& line) {
    const std::unique_ptr<QCoreApplication> app = WindowlessApplication(argc, argv);
    if (!line.Unknown.isEmpty()) {
        std::fprintf(stderr, "Unknown option %s\n\n%s", qPrintable(line.Unknown),
                     qPrintable(HelpText()));
        return 2;
    }
    try {
        SetUpTranslationOfThisProgram();
        return RunHeadlessDownload(line.Quiet, line.WholeInbox, line.Account);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 2;
    }
}

} // namespace

} // namespace tarvelin

int main(int argc, char* argv[]) {
    using namespace tarvelin;
    tarvelin::platform::DisableCoreDumps();
    QStringList arguments;
    for (int i = 0; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    const TCommandLine line = TCommandLine::Parse(arguments);
    // The window needs no console; what prints goes where the starter looks.
    if (line.Help || line.Version || line.Download || line.Uninstall) {
        tarvelin::platform::UseStartersConsole();
    }
    if (line.Help) {
        std::fputs(qPrintable(HelpText()), stdout);
        return 0;
    }
    if (line.Version) {
        std::printf("tarvelin %s\n", TARVELIN_VERSION);
        return 0;
    }
    if (line.Download) {
        return DownloadWithoutWindow(argc, argv, line);
    }
    if (line.Uninstall) {
        const std::unique_ptr<QCoreApplication> app = WindowlessApplication(argc, argv);
        SetUpTranslationOfThisProgram();
        return ForgetThisCopy();
    }
    TTarvelinApplication app(argc, argv);
    // Before any window: the catalogue and the window texts come up in the chosen language.
    SetUpTranslationOfThisProgram();
    return RunStartUp(2000);
}
