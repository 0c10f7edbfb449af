// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tarvelin::testing {

class TFakeEQSL;

// A contact of the user's inbox: what its export record and its card are made of.
struct TContact {
    std::string Call;
    std::string Date; // YYYYMMDD
    std::string Time; // HHMM, or HHMMSS
    std::string Band;
    std::string Mode;
};

// Contacts that differ in call, date, time, band and mode, one for each index.
TContact GeneratedContact(std::size_t index);
std::vector<TContact> GeneratedContacts(std::size_t count);

// A contact of a test's own numbered series: the call is pattern with its "#" replaced by the
// number, the rest as in shape.
TContact NumberedContact(const std::string& pattern, int number,
                         const TContact& shape = {"", "20240105", "1730", "20M", "SSB"});

// The export's record of a contact in the shape eQSL writes it, the fields the program reads among
// those it passes over, without its line end. An empty field is left out of the record. No field
// but the mode's own ends in "MODE", so the card is asked for with the contact's mode.
std::string RecordLine(const TContact& contact);
// The free-text and tag header that precedes the records, CR LF line ends.
std::string InboxHeader();
// A whole export: the header, then one record a line.
std::string InboxExport(const std::vector<TContact>& contacts);

// The name of the card file a run stores for the contact whose call holds no "/".
std::string CardName(const TContact& contact, const std::string& format = "jpg");
// The contact's time as the card display page is asked for it: "YYYY-MM-DD HH:MM:00.0".
std::string CardQSODate(const TContact& contact);

// Gives the service the contacts' export and a card for each, image(i) being the bytes of the card
// of contacts[i] (by default a JPEG that holds its call). Returns the paths the images are served
// under, in the contacts' order.
using TCardImage = std::function<std::string(std::size_t)>;
std::vector<std::string> Serve(TFakeEQSL& service, const std::vector<TContact>& contacts,
                               const TCardImage& image = {});
// The cards alone, for a test that serves an export of its own.
std::vector<std::string> AddCards(TFakeEQSL& service, const std::vector<TContact>& contacts,
                                  const TCardImage& image = {});

} // namespace tarvelin::testing
