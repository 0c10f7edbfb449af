// SPDX-License-Identifier: GPL-3.0-or-later
#include "served_inbox.h"

#include "core/eqsl/eqsl_session.h"

namespace tarvelin::bench {

TServedCards Serve(testing::TFakeEQSL& service, std::size_t cards,
                   const testing::TCardImage& image) {
    const std::vector<testing::TContact> contacts = testing::GeneratedContacts(cards);
    TServedCards served;
    served.Images = testing::Serve(service, contacts, image);
    TEQSLSession pageAddresses;
    pageAddresses.ServiceRoot = service.Root();
    for (const testing::TContact& contact : contacts) {
        TQSLFields f;
        ReadQSLFields(testing::RecordLine(contact), f);
        served.Pages.push_back(pageAddresses.CardURL("AG5R", f));
        served.Calls.push_back(f.Callsign);
    }
    return served;
}

} // namespace tarvelin::bench
