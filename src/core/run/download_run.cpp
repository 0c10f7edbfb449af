// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/download_run.h"

#include "http/percent_encoding.h"
#include "platform/files.h"
#include "platform/file_lock.h"
#include "inbox/text_line_reader.h"
#include "base/errors.h"

#include <set>

namespace tarvelin {
namespace {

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

std::string CardFileName(const std::string& Path, const TQSLFields& fields,
                         const std::string& FileFormat) {
    return Path + platform::PathSeparator + NamePiece(fields.Callsign) + "_" +
           NamePiece(fields.Date) + "_" + NamePiece(fields.Time) + "_" + NamePiece(fields.Band) +
           "_" + NamePiece(fields.Mode) + "." + FileFormat;
}

std::string CardURL(const std::string& ServiceRoot, const std::string& User,
                    const TQSLFields& fields) {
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

bool TDownloadRun::InputsAccepted(const TRunInputs& inputs) {
    if (inputs.User.empty()) {
        Fail(TMsg::EnterUser, TEditBox::txtUser);
    } else if (inputs.Password.empty()) {
        Fail(TMsg::EnterPassword, TEditBox::txtPassword);
    } else if (inputs.Path.empty()) {
        Fail(TMsg::EnterPath, TEditBox::txtPath);
    } else if (!platform::IsFolder(inputs.Path)) {
        Fail(TMsg::PathMissing, TEditBox::txtPath);
    } else {
        return true;
    }
    return false;
}

// A stage that failed because of a stop is no failure to report.
bool TDownloadRun::Stopped() {
    if (!stop_.IsRaised()) {
        return false;
    }
    window_.Messages(Msg(TMsg::RunStoppedEarly));
    return true;
}

TRunEnd TDownloadRun::Run(const TRunInputs& inputs) {
    if (!InputsAccepted(inputs)) {
        return TRunEnd::InputsRefused;
    }
    // Two runs would write the same inbox file and might fetch the same cards.
    const platform::TFileLock lock(programFolder_ + "tarvelin.lock");
    if (!lock.Held()) {
        window_.ShowMessage(Msg(TMsg::AnotherRun));
        return TRunEnd::Busy;
    }
    User = inputs.User;
    Password = inputs.Password;
    Path = inputs.Path;
    session_.Stop = &stop_;
    return Stages();
}

TRunEnd TDownloadRun::FailedStage(TMsg message) {
    if (Stopped()) {
        return TRunEnd::Stopped;
    }
    Fail(message, TEditBox::txtUser);
    return TRunEnd::LoginRefused;
}

TRunEnd TDownloadRun::Stages() {
    window_.Messages(Msg(TMsg::LoggingIn));
    if (!session_.eQSLLogin(User, Password).empty()) {
        return FailedStage(TMsg::LoginFailed);
    }
    window_.Messages(Msg(TMsg::LoggedIn));
    window_.Messages(Msg(TMsg::GeneratingInbox));
    const std::string URLInbox = session_.eQSLGenerateInbox();
    if (URLInbox.empty()) {
        return FailedStage(TMsg::InboxNotGenerated);
    }
    window_.Messages(Msg(TMsg::InboxGenerated));
    InboxFile = programFolder_ + "inbox.tmp";
    window_.Messages(Msg(TMsg::StartingDownload));
    if (!session_.eQSLDownload(URLInbox, InboxFile).empty()) {
        return FailedStage(TMsg::InboxNotDownloaded);
    }
    window_.Messages(Msg(TMsg::InboxDownloaded));
    QSLCount = eQSLCountInbox(InboxFile);
    if (Stopped()) {
        return TRunEnd::Stopped;
    }
    if (QSLCount < 1) {
        return TRunEnd::Done;
    }
    window_.Messages(CardCountStatus(QSLCount));
    window_.ProgressSetMin(0);
    window_.ProgressSetMax(QSLCount);
    return GetMyQSL();
}

TRunEnd TDownloadRun::GetMyQSL() {
    int Count = 1;
    fileFormat_ = session_.eQSLUseJPG() ? "jpg" : "png";
    end_ = TRunEnd::Done;
    stored_ = 0;
    failed_ = 0;
    missing_ = MissingCards();
    TCardPace pace(Pace);
    ShowTimeLeft(pace);
    TQSLFields fields;
    TTextLineReader inbox(InboxFile);
    std::string_view line;
    while (inbox.ReadLine(line)) {
        if (IsRecordLine(line) && !HandleRecord(line, fields, Count++, fileFormat_, pace)) {
            break;
        }
    }
    window_.TimeLeft(std::nullopt);
    return end_ == TRunEnd::Done && failed_ > 0 ? TRunEnd::CardsFailed : end_;
}

// False when the run ends here.
bool TDownloadRun::HandleRecord(std::string_view line, TQSLFields& fields, int Count,
                                const std::string& FileFormat, TCardPace& pace) {
    ReadQSLFields(line, fields);
    const std::string FileName = CardFileName(Path, fields, FileFormat);
    const std::string status = CardProgressStatus(fields.Callsign, Count, QSLCount);
    window_.Messages(status);
    window_.ProgressStepBy(1);
    window_.ProgressRefresh();
    if (platform::IsFile(FileName)) {
        window_.Messages(CardExistsStatus(fields.Callsign));
        return true;
    }
    return FetchCard(CardURL(session_.ServiceRoot, User, fields), FileName, status, pace);
}

// One card, asked for again while the service asks us to slow down or a fault may pass.
bool TDownloadRun::FetchCard(const std::string& URL, const std::string& FileName,
                             const std::string& status, TCardPace& pace) {
    for (;;) {
        if (!clock_->WaitUntil(pace.NextStart(), stop_)) {
            break;
        }
        pace.Started(clock_->Now());
        const TCardResult result = session_.eQSLFetchQSL(URL, FileName);
        if (stop_.IsRaised()) {
            break; // an exchange cut by a stop tells nothing about the service
        }
        const TPaceDecision next = pace.Answered(clock_->Now(), result.Answer, result.RetryAfter);
        switch (next.Action) {
        case TPaceDecision::NextCard:
            if (result.Answer == TCardAnswer::Stored) {
                ++stored_;
                --missing_;
                ShowTimeLeft(pace);
            } else {
                ++failed_;
                window_.ShowMessage(CardFailedMessage(URL));
            }
            return true;
        case TPaceDecision::GiveUp:
            ++failed_;
            window_.ShowMessage(CardFailedMessage(URL));
            return true;
        case TPaceDecision::EndRun:
            end_ = TRunEnd::Unreachable;
            window_.Messages(status);
            window_.ShowMessage(ServiceUnreachableMessage(MissingCards()));
            return false;
        case TPaceDecision::SameCard:
            if (!WaitWithCountdown(next.NotBefore, next.SlowDown)) {
                break;
            }
            window_.Messages(status);
            continue;
        }
        break;
    }
    end_ = TRunEnd::Stopped;
    window_.Messages(RunStoppedStatus(stored_, MissingCards()));
    return false;
}

// Counts down in the status line, a second at a time; false when stopped.
bool TDownloadRun::WaitWithCountdown(TTime until, bool slowDown) {
    for (TTime now = clock_->Now(); now < until; now = clock_->Now()) {
        const auto left = std::chrono::ceil<std::chrono::seconds>(until - now);
        window_.Messages(slowDown ? SlowDownStatus(left) : RetryStatus(left));
        // Next when the shown count changes.
        if (!clock_->WaitUntil(until - (left - std::chrono::seconds(1)), stop_)) {
            return false;
        }
    }
    return !stop_.IsRaised();
}

void TDownloadRun::ShowTimeLeft(const TCardPace& pace) {
    window_.TimeLeft(std::chrono::ceil<std::chrono::seconds>(pace.TimeFor(missing_)));
}

// The cards of the inbox that are not in the folder, each name once.
long TDownloadRun::MissingCards() const {
    std::set<std::string> missing;
    TQSLFields fields;
    try {
        TTextLineReader inbox(InboxFile);
        std::string_view line;
        while (inbox.ReadLine(line)) {
            if (!IsRecordLine(line)) {
                continue;
            }
            ReadQSLFields(line, fields);
            std::string name = CardFileName(Path, fields, fileFormat_);
            if (!platform::IsFile(name)) {
                missing.insert(std::move(name));
            }
        }
    } catch (const ETarvelinError&) {
        // A line the card loop will stop at: the count goes as far as the loop can.
    }
    return static_cast<long>(missing.size());
}

} // namespace tarvelin
