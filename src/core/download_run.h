#pragma once

#include "inbox_reader.h"
#include "message_catalogue.h"
#include "run_window.h"
#include "unit_eqslutils.h"

#include <string>

namespace tarvelin {

// The card file for a record: the folder, a separator, then call, date, time, band and mode
// joined by "_" with the extension. Characters that would leave the folder or that the file
// system refuses become "-" in the name only.
std::string CardFileName(const std::string& Path, const TQSLFields& fields,
                         const std::string& FileFormat);

// The address of the record's card display page.
std::string CardURL(const std::string& ServiceRoot, const std::string& User,
                    const TQSLFields& fields);

// The Download command: checks the inputs, logs in, has the inbox exported and downloaded,
// counts it and fetches every card that is not in the folder yet. Reports through the window.
class TDownloadRun {
  public:
    TDownloadRun(TRunWindow& window, TEQSLSession& session, std::string programFolder)
        : window_(window), session_(session), programFolder_(std::move(programFolder)) {}

    void Button2Click();
    void GetMyQSL();

    // The values of the last run that got far enough to set them.
    std::string User;
    std::string Password;
    std::string Path;
    std::string InboxFile;
    int QSLCount = 0;

  private:
    bool InputsAccepted();
    void Fail(TMsg message, TEditBox focus);
    void HandleRecord(std::string_view line, TQSLFields& fields, int Count,
                      const std::string& FileFormat);

    TRunWindow& window_;
    TEQSLSession& session_;
    std::string programFolder_;
};

} // namespace tarvelin
