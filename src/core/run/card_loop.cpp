// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/run/card_loop.h"

#include "core/base/text_lines.h"
#include "core/i18n/message_catalogue.h"
#include "core/inbox/adif_records.h"
#include "core/platform/file_store.h"
#include "core/platform/files.h"
#include "core/run/asked_wait.h"
#include "core/run/card_name.h"
#include "core/run/countdown.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace tarvelin {

// The loop goes over the collection's cards that are not in the folder, so that a card left out
// on an earlier night is asked again without a whole export.
TRunEnd TCardLoop::Run(const std::vector<TMissingCard>& cards, TCardPace& pace) {
    cardCount_ = static_cast<int>(cards.size());
    end_ = TRunEnd::Done;
    handled_.clear();
    pace.NextRun();
    ShowTimeLeft(pace);
    quietFailure_.clear();
    int count = 1;
    for (const TMissingCard& card : cards) {
        if (!HandleRecord(card, count++, pace)) {
            break;
        }
    }
    // The last card got no byte, and no card after it can tell more.
    if (end_ == TRunEnd::Done) {
        ReportQuietFailure();
    }
    report_.TimeLeft(std::nullopt);
    return end_;
}

bool TCardLoop::HandleRecord(const TMissingCard& card, int count, TCardPace& pace) {
    if (card.Name.empty()) {
        TQSLFields named = card.Fields;
        ReadQSLFields(FirstLine(card.Record), named); // throws: the record names no card
    }
    const TQSLFields& fields = card.Fields;
    const std::string fileName = CardFileName(requests_.Path, fields, requests_.FileFormat);
    const std::string status = CardProgressStatus(fields.Callsign, count, cardCount_);
    // So that the last line's counts add up to the cards and a failed one costs its tries once.
    if (!handled_.insert(fileName).second) {
        report_.Messages(status, TStatusKind::CardThere);
        report_.ProgressStepBy(1);
        return true;
    }
    // Another copy of the program, or the user, may have put it there meanwhile.
    const bool there = platform::IsFile(fileName);
    report_.Messages(status, there ? TStatusKind::CardThere : TStatusKind::Stage);
    report_.ProgressStepBy(1);
    if (there) {
        ++counts_.AlreadyThere;
        --counts_.Missing;
        report_.Messages(CardExistsStatus(fields.Callsign), TStatusKind::CardThere);
        return true;
    }
    const std::string url = session_.CardURL(requests_.User, fields);
    cardOfURL_[url] = card.Name;
    return FetchCard(url, fileName, fields.Callsign, status, pace);
}

// One card, asked for again while the service asks us to slow down or a fault may pass. eQSL's
// session lapses after a while without requests, a long wait for eQSL among them, and its card
// pages then come without their image: the card is asked for once more after a new login, which
// is a request like any other and meets the same refusals and faults.
bool TCardLoop::FetchCard(const std::string& url, const std::string& fileName,
                          const std::string& call, const std::string& status, TCardPace& pace) {
    bool logIn = false; // the next request is a new login, then the card's page again
    for (;;) {
        if (!clock_.WaitUntil(pace.NextStart(), stop_)) {
            break;
        }
        TEQSLResult card;
        if (logIn) {
            pace.ExtraRequest(clock_.Now());
            report_.Messages(Msg(TMsg::LoggingIn));
            card = session_.eQSLLogin(requests_.User, requests_.Password, requests_.QTHNickname);
        } else {
            pace.Started(clock_.Now());
            card = session_.eQSLGetQSL(url, [&] { return PaceExtraRequest(pace); });
        }
        if (stop_.IsRaised()) {
            break; // an exchange cut by a stop tells nothing about the service
        }
        if (logIn) {
            if (card.Succeeded()) {
                logIn = false;
                pace.LoggedInAgain();
                report_.Messages(status);
                continue;
            }
            // The service answered and turned the call sign and password away, or answered
            // with neither a session nor a refusal.
            if (card.Outcome == TEQSLResult::LoginFailed) {
                return EndRun(TRunEnd::NoInbox, status,
                              EQSLsReason(Msg(TMsg::LoginFailed), card.Said));
            }
            if (card.Outcome == TEQSLResult::HttpStatus) {
                return EndRun(TRunEnd::NoInbox, status,
                              LoginAnsweredMessage(card.Status, Missing()));
            }
        }
        if (card.Succeeded()) {
            StoreFileWhole(fileName, card.Body);
            report_.CardStored(fileName, call);
        }
        std::optional<TDuration> retryAfter;
        if (card.RetryAfter) {
            retryAfter = std::chrono::duration_cast<TDuration>(*card.RetryAfter);
            OnWaitAsked(clock_.Now() + *retryAfter);
        }
        const TPaceDecision next = pace.Answered(clock_.Now(), card.Outcome, retryAfter);
        if (next.Action != TPaceDecision::EndRun && next.Action != TPaceDecision::EndUntrusted) {
            ReportQuietFailure(); // the service answers: the card before failed alone
        }
        switch (next.Action) {
        case TPaceDecision::NextCard:
            ++counts_.Stored;
            --counts_.Missing;
            book_.Stored(cardOfURL_[url]);
            ShowTimeLeft(pace);
            return true;
        case TPaceDecision::LogInAgain:
            logIn = true;
            continue;
        case TPaceDecision::GiveUp:
            ReportFailedCard(url);
            return true;
        case TPaceDecision::GiveUpQuiet:
            quietFailure_ = url;
            return true;
        case TPaceDecision::EndRun:
            return EndRun(TRunEnd::Unreachable, status, ServiceUnreachableMessage(Missing()));
        case TPaceDecision::EndRefused:
            return EndRun(TRunEnd::KeptRefusing, status, KeptRefusingMessage(Missing()));
        case TPaceDecision::EndFailing:
            ReportFailedCard(url);
            return EndRun(TRunEnd::KeepsFailing, status, KeepsFailingMessage(Missing()));
        case TPaceDecision::EndUntrusted:
            return EndRun(TRunEnd::Untrusted, status, Msg(TMsg::UntrustedCertificate));
        case TPaceDecision::EndAskedToWait:
            report_.Messages(status);
            end_ = TRunEnd::AskedToWait;
            endMessage_ = AskedToWaitEnd(clock_, next.NotBefore, Missing());
            return false;
        case TPaceDecision::SameCard:
            if (!WaitWithCountdown(clock_, stop_, report_, next.NotBefore, next.Refused)) {
                break;
            }
            report_.Messages(status);
            continue;
        }
        break;
    }
    end_ = TRunEnd::Stopped;
    report_.Messages(RunStoppedStatus(counts_.Stored, Missing()));
    return false;
}

bool TCardLoop::EndRun(TRunEnd end, const std::string& status, const std::string& message) {
    end_ = end;
    report_.Messages(status);
    endMessage_ = message;
    return false;
}

// The images of a card after its first are requests like any other: paced, and stopped by Stop.
bool TCardLoop::PaceExtraRequest(TCardPace& pace) {
    if (!clock_.WaitUntil(pace.NextStart(), stop_)) {
        return false;
    }
    pace.ExtraRequest(clock_.Now());
    return true;
}

void TCardLoop::ReportFailedCard(const std::string& url) {
    ++counts_.Failed;
    if (const auto card = cardOfURL_.find(url); card != cardOfURL_.end()) {
        book_.GivenUp(card->second);
    }
    report_.CardFailed(CardFailedMessage(url));
}

void TCardLoop::ReportQuietFailure() {
    if (!quietFailure_.empty()) {
        ReportFailedCard(std::exchange(quietFailure_, std::string()));
    }
}

// Without a pause and before the first card there is no pace to go by: no estimate then.
void TCardLoop::ShowTimeLeft(const TCardPace& pace) {
    const auto left = std::chrono::ceil<std::chrono::seconds>(pace.TimeFor(counts_.Missing));
    report_.TimeLeft(left.count() > 0 || counts_.Missing == 0 ? std::optional(left) : std::nullopt);
}

} // namespace tarvelin
