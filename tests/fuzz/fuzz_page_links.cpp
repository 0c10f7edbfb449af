// SPDX-License-Identifier: GPL-3.0-or-later
// Export and card display pages: the links cut out of them never lead away from the service.
#include "core/base/text_lines.h"
#include "core/eqsl/eqsl_session.h"
#include "core/http/http_send.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto page = tarvelin::SplitTextLines(bytes);
    const std::string root = "https://www.eqsl.cc";
    const std::string link = tarvelin::ExportLinkFromPage(root, page);
    // Two addresses are checked: the export link as returned, and the page's last image link put
    // behind the root. Without image links a slash stands in, as back() needs a list that is not
    // empty.
    for (const std::string& address :
         {link, root + (tarvelin::ImageLinksFromPage(page).empty()
                            ? std::string("/")
                            : tarvelin::ImageLinksFromPage(page).back())}) {
        if (address.empty()) {
            continue;
        }
        const auto parsed = tarvelin::ParseAddress(address);
        if (!parsed || parsed->Host != "www.eqsl.cc") {
            __builtin_trap();
        }
    }
    return 0;
}
