/*
 * Drives a download from the button click to the last card, and builds each card's file name and
 * address from its inbox record. The click handler runs its steps in a fixed order, since each
 * needs what the one before left: accepted inputs, a login, an export address, then the stored
 * inbox file. That file is read twice, first to count the records for the progress range, then to
 * handle them one by one.
 */
#include "download_run.h"

#include "percent_encoding.h"
#include "platform_files.h"
#include "text_line_reader.h"

namespace tarvelin {
namespace {

// Works on its own copy, so the record's field keeps its original text for the address and the
// messages: "A/B" becomes "A-B" in the file name alone.
std::string NamePiece(std::string value) {
    for (char& c : value) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '/' || c == '\\' || byte < 32 || byte == 127 || platform::IsRefusedInFileName(c)) {
            c = '-';
        }
    }
    return value;
}

} // namespace

// HandleRecord looks for this exact name to decide whether a card is already there, so a change to
// its form makes earlier cards be fetched again.
std::string CardFileName(const std::string& Path, const TQSLFields& fields,
                         const std::string& FileFormat) {
    return Path + platform::PathSeparator + NamePiece(fields.Callsign) + "_" +
           NamePiece(fields.Date) + "_" + NamePiece(fields.Time) + "_" + NamePiece(fields.Band) +
           "_" + NamePiece(fields.Mode) + "." + FileFormat;
}

std::string CardURL(const std::string& ServiceRoot, const std::string& User,
                    const TQSLFields& fields) {
    // Only field values are encoded; the separators are already in their final form. 2024, 05, 17,
    // 08 and 30 give QSODate=2024-05-17%2008:30:00.0.
    return ServiceRoot + "/qslcard/DisplayeQSL.cfm?Callsign=" + PercentEncode(fields.Callsign) +
           "&VisitorCallsign=" + PercentEncode(User) + "&QSODate=" + PercentEncode(fields.Year) +
           "-" + PercentEncode(fields.Month) + "-" + PercentEncode(fields.Day) + "%20" +
           PercentEncode(fields.Hour) + ":" + PercentEncode(fields.Min) +
           ":00.0&Band=" + PercentEncode(fields.Band) + "&Mode=" + PercentEncode(fields.Mode);
}

void TDownloadRun::Fail(TMsg message, TEditBox focus) {
    window_.ShowMessage(Msg(message));
    window_.SetFocus(focus);
}

// Reports only the first problem found. The members change together once all checks pass, so a
// refused click leaves the previous run's values in place.
bool TDownloadRun::InputsAccepted() {
    const std::string user = window_.EditText(TEditBox::txtUser);
    const std::string password = window_.EditText(TEditBox::txtPassword);
    const std::string path = window_.EditText(TEditBox::txtPath);
    if (user.empty()) {
        Fail(TMsg::Msg1, TEditBox::txtUser);
    } else if (password.empty()) {
        Fail(TMsg::Msg2, TEditBox::txtPassword);
    } else if (path.empty()) {
        Fail(TMsg::Msg3, TEditBox::txtPath);
    } else if (!platform::IsFolder(path)) {
        Fail(TMsg::Msg4, TEditBox::txtPath);
    } else {
        User = user;
        Password = password;
        Path = path;
        return true;
    }
    return false;
}

void TDownloadRun::Button2Click() {
    if (!InputsAccepted()) {
        return;
    }
    window_.Messages(Msg(TMsg::Msg6));
    // An empty string means success here and for the download below, but failure for the inbox
    // address.
    if (!session_.eQSLLogin(User, Password).empty()) {
        return Fail(TMsg::Msg7, TEditBox::txtUser);
    }
    window_.Messages(Msg(TMsg::Msg8));
    window_.Messages(Msg(TMsg::Msg9));
    const std::string URLInbox = session_.eQSLGenerateInbox();
    if (URLInbox.empty()) {
        return Fail(TMsg::Msg10, TEditBox::txtUser);
    }
    window_.Messages(Msg(TMsg::Msg11));
    // Joined without a separator, so programFolder_ must already end in one for the file to lie
    // inside that folder.
    InboxFile = programFolder_ + "inbox.tmp";
    window_.Messages(Msg(TMsg::Msg12));
    if (!session_.eQSLDownload(URLInbox, InboxFile).empty()) {
        return Fail(TMsg::Msg13, TEditBox::txtUser);
    }
    window_.Messages(Msg(TMsg::Msg14));
    QSLCount = eQSLCountInbox(InboxFile);
    if (QSLCount < 1) {
        return;
    }
    window_.Messages(CardCountStatus(QSLCount));
    window_.ProgressSetMin(0);
    window_.ProgressSetMax(QSLCount);
    GetMyQSL();
}

// Relies on InboxFile, Path, User and QSLCount being set, and on the login having come first, as
// the card format is read once before the loop.
void TDownloadRun::GetMyQSL() {
    int Count = 1;
    const std::string FileFormat = session_.eQSLUseJPG() ? "jpg" : "png";
    TQSLFields fields;
    TTextLineReader inbox(InboxFile);
    std::string_view line;
    while (inbox.ReadLine(line)) {
        if (IsRecordLine(line)) {
            // Other lines don't advance Count, so the first record is number 1 wherever it stands
            // in the file.
            HandleRecord(line, fields, Count++, FileFormat);
        }
    }
}

void TDownloadRun::HandleRecord(std::string_view line, TQSLFields& fields, int Count,
                                const std::string& FileFormat) {
    ReadQSLFields(line, fields);
    const std::string FileName = CardFileName(Path, fields, FileFormat);
    window_.Messages(CardProgressStatus(fields.Callsign, Count, QSLCount));
    // Steps before the file check, so cards already present move the bar too: three records make
    // three steps even if two are skipped.
    window_.ProgressStepBy(1);
    window_.ProgressRefresh();
    if (platform::IsFile(FileName)) {
        window_.Messages(CardExistsStatus(fields.Callsign));
        return;
    }
    const std::string URL = CardURL(session_.ServiceRoot, User, fields);
    // A failed card is reported and the loop goes on to the next record.
    if (!session_.eQSLGetQSL(URL, FileName)) {
        window_.ShowMessage(CardFailedMessage(URL));
    }
}

} // namespace tarvelin
