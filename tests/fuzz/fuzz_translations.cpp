// SPDX-License-Identifier: GPL-3.0-or-later
// A translation file: the first byte chooses PO or MO, the rest is the file.
#include "core/i18n/message_catalogue.h"
#include "core/i18n/translation.h"

#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const auto translations =
        (data[0] & 1) != 0 ? tarvelin::ParseMo(bytes) : tarvelin::ParsePo(bytes);
    if (translations) {
        tarvelin::TranslateCatalogueFrom(*translations);
        (void)translations->Translate("TFORMMAIN.FORMMAIN.CAPTION", "Tarvelin");
        tarvelin::RestoreCatalogueDefaults();
    }
    return 0;
}
