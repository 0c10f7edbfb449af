// SPDX-License-Identifier: GPL-3.0-or-later
#include "run/card_answer.h"

#include "inbox/export_check.h"

namespace tarvelin {
namespace {

bool IsSuccess(int status) {
    return status >= 200 && status <= 299;
}

// An answer judged on its own: otherwise is what a whole answer that is neither a refusal nor a
// server fault means.
TCardOutcome Judged(const TServiceAnswer& answer, TCardAnswer otherwise) {
    const THTTPResult& exchange = answer.Exchange;
    if (!exchange.Whole()) {
        return {exchange.Answered() ? TCardAnswer::Cut : TCardAnswer::NoAnswer, std::nullopt};
    }
    if (answer.Refusal()) {
        std::optional<TDuration> wait;
        if (answer.RetryAfter) {
            wait = std::chrono::duration_cast<TDuration>(*answer.RetryAfter);
        }
        return {TCardAnswer::Refused, wait};
    }
    if (exchange.Status >= 500) {
        return {TCardAnswer::ServerError, std::nullopt};
    }
    return {otherwise, std::nullopt};
}

} // namespace

TCardOutcome CardOutcomeOf(const TCardFetch& fetch) {
    if (fetch.Card) {
        return {TCardAnswer::Stored, std::nullopt};
    }
    if (!fetch.ImageLinked) {
        return Judged(fetch.Page, TCardAnswer::NoCard);
    }
    // The start of an image that stops short in a whole answer was damaged on the way; any other
    // answer (an error page, something that is no image) is no card.
    const bool damaged = fetch.ImageBegun && IsSuccess(fetch.Image.Exchange.Status);
    return Judged(fetch.Image, damaged ? TCardAnswer::Cut : TCardAnswer::NoCard);
}

bool IsInbox(const TDownload& download) {
    const THTTPResult& exchange = download.Answer.Exchange;
    return exchange.Whole() && IsSuccess(exchange.Status) &&
           IsWholeExport(download.Body, exchange.LengthDeclared);
}

} // namespace tarvelin
