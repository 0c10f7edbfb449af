// SPDX-License-Identifier: GPL-3.0-or-later
#include "served_inbox.h"

#include "eqsl/eqsl_session.h"
#include "inbox_generator.h"

namespace tarvelin::bench {

std::string Inbox(std::size_t records) {
    std::string adif = InboxHeader();
    for (std::size_t i = 0; i < records; ++i) {
        adif += InboxRecordLine(i) + "\r\n";
    }
    return adif;
}

TServedCards Serve(testing::TFakeEQSL& service, std::size_t cards,
                   const std::function<std::string(std::size_t)>& image) {
    service.SetInbox(Inbox(cards));
    TEQSLSession pageAddresses;
    pageAddresses.ServiceRoot = service.Root();
    TServedCards served;
    for (std::size_t i = 0; i < cards; ++i) {
        TQSLFields f;
        ReadQSLFields(InboxRecordLine(i), f);
        served.Images.push_back(service.AddCard(
            {f.Callsign,
             f.Year + "-" + f.Month + "-" + f.Day + " " + f.Hour + ":" + f.Min + ":00.0", f.Band,
             f.Mode, image(i)}));
        served.Pages.push_back(pageAddresses.CardURL("AG5R", f));
    }
    return served;
}

} // namespace tarvelin::bench
