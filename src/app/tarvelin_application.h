// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QApplication>
#include <exception>
#include <functional>

// The application object. Errors nobody expected end the event handler they came from and are
// shown here, in one report, with the choice to go on or to end the program at once.
class TTarvelinApplication : public QApplication {
  public:
    TTarvelinApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Runs work outside the event loop (start-up) with the same report for its errors.
    static void Guarded(const std::function<void()>& work);

    // The report's text for an error message.
    static QString ErrorReportText(const QString& message);
    // Shows the report; returns when the user chose OK and ends the program for Cancel.
    static void ReportError(const std::exception& error);
};
