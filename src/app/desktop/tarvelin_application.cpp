// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/desktop/tarvelin_application.h"

#include "app/desktop/dialogs.h"
#include "app/i18n/window_texts.h"

#include <QIcon>
#include <cstdlib>

// The images live in a static library, whose resource registration the linker would drop; Qt's
// registration names a function of the global namespace.
static void InitResources() {
    Q_INIT_RESOURCE(resources);
}

namespace tarvelin {

TTarvelinApplication::TTarvelinApplication(int& argc, char** argv) : QApplication(argc, argv) {
    InitResources();
    QIcon icon;
    for (const int size : {16, 32, 48, 64, 128, 256}) {
        icon.addFile(QStringLiteral(":/images/tarvelin-%1.png").arg(size), QSize(size, size));
    }
    setWindowIcon(icon);
}

bool TTarvelinApplication::Guarded(const std::function<void()>& work) {
    try {
        work();
        return true;
    } catch (const std::exception& error) {
        ReportError(error);
        return false;
    }
}

QString TTarvelinApplication::ErrorReportText(const QString& message) {
    const QString sentence = message.endsWith('.') ? message : message + '.';
    return sentence + QStringLiteral("\n\n") + Tr(TText::ErrorReportOk) + '\n' +
           Tr(TText::ErrorReportCancel);
}

void TTarvelinApplication::ReportError(const std::exception& error) {
    const QString text = ErrorReportText(QString::fromUtf8(error.what()));
    if (!Dialogs().ErrorReport(activeWindow(), ApplicationTitle(), text)) {
        // Cancel means stop now: no handler, no settings, nothing more runs.
        std::_Exit(EXIT_FAILURE);
    }
}

} // namespace tarvelin
