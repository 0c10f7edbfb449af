// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/eqsl/eqsl_session.h"
#include "core/platform/stop_signal.h"
#include "core/run/card_pace.h"
#include "core/run/night_book.h"
#include "core/run/run_clock.h"
#include "core/run/run_end.h"
#include "core/run/run_report.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace tarvelin {

// Who the cards are fetched for, and where they go.
struct TCardRequests {
    std::string User;
    std::string Password;
    std::string QTHNickname;
    std::string Path;
    std::string FileFormat; // "jpg" or "png", as the login told
};

// The card loop: every card of the list that is not in the folder yet, at a pace the service
// accepts, each asked again while the service asks to slow down or a fault may pass. Records
// that share a card name are one card: it is asked for, counted and reported once.
class TCardLoop {
  public:
    TCardLoop(TRunReport& report, TEQSLSession& session, TClock& clock, TStopSignal& stop,
              TNightBook& book, TCardRequests requests, TCardCounts& counts)
        : report_(report), session_(session), clock_(clock), stop_(stop), book_(book),
          requests_(std::move(requests)), counts_(counts) {}

    // Told of every wait eQSL asks for, on the run's clock, so that the runs after this one keep
    // it.
    std::function<void(TTime)> OnWaitAsked = [](TTime) {};

    TRunEnd Run(const std::vector<TMissingCard>& cards, TCardPace& pace);
    // The box the loop ends with; empty when it has none.
    const std::string& EndMessage() const { return endMessage_; }

  private:
    // False when the run ends here.
    bool HandleRecord(const TMissingCard& card, int count, TCardPace& pace);
    bool FetchCard(const std::string& url, const std::string& fileName, const std::string& call,
                   const std::string& status, TCardPace& pace);
    bool EndRun(TRunEnd end, const std::string& status, const std::string& message);
    // Waits for the pace before another request of the card in hand; false when stopped.
    bool PaceExtraRequest(TCardPace& pace);
    void ReportFailedCard(const std::string& url);
    // A card that got no byte is reported once the next card's answer shows the service is there.
    void ReportQuietFailure();
    void ShowTimeLeft(const TCardPace& pace);
    long Missing() const { return book_.Missing(requests_.FileFormat); }

    TRunReport& report_;
    TEQSLSession& session_;
    TClock& clock_;
    TStopSignal& stop_;
    TNightBook& book_;
    TCardRequests requests_;
    TCardCounts& counts_;
    int cardCount_ = 0;
    TRunEnd end_ = TRunEnd::Done;
    std::string endMessage_;
    std::set<std::string> handled_;                // the cards the loop has been at, by file
    std::map<std::string, std::string> cardOfURL_; // card page address to card name
    std::string quietFailure_; // the address of a card that got no byte, not reported yet
};

} // namespace tarvelin
