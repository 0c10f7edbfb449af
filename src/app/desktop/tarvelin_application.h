// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace tarvelin {

// The application object. Errors nobody expected end the handler they came from and are shown
// in one report, with the choice to go on or to end the program at once. Each handler that can
// meet one runs its work through Guarded, so that no exception travels through Qt's own code.
class TTarvelinApplication : public QApplication {
  public:
    TTarvelinApplication(int& argc, char** argv);

    // Runs work and reports its error; true when there was none.
    static bool Guarded(const std::function<void()>& work);

    // The report's text for an error message.
    static QString ErrorReportText(const QString& message);
    // Shows the report; returns when the user chose OK and ends the program for Cancel.
    static void ReportError(const std::exception& error);
};

} // namespace tarvelin
