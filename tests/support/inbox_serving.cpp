// SPDX-License-Identifier: GPL-3.0-or-later
#include "fake_eqsl.h"
#include "inbox_builder.h"

namespace tarvelin::testing {

// Fills the fake service from a list of contacts. Serve sets the export text first and then hands
// the same contacts to AddCards, which registers one card per contact and collects the returned
// paths, so paths[i] belongs to contacts[i].
std::vector<std::string> AddCards(TFakeEQSL& service, const std::vector<TContact>& contacts,
                                  const TCardImage& image) {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < contacts.size(); ++i) {
        const TContact& c = contacts[i];
        paths.push_back(service.AddCard(
            {c.Call, CardQSODate(c), c.Band, c.Mode, image ? image(i) : FakeJpeg(c.Call)}));
    }
    return paths;
}

std::vector<std::string> Serve(TFakeEQSL& service, const std::vector<TContact>& contacts,
                               const TCardImage& image) {
    service.SetInbox(InboxExport(contacts));
    return AddCards(service, contacts, image);
}

} // namespace tarvelin::testing
