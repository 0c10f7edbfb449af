// SPDX-License-Identifier: GPL-3.0-or-later
// A country file as a cut download or a hand may have left it, from memory, and calls to look up:
// the first byte says how many of the last bytes are calls, separated by blanks. The file is read
// whole or not at all; then every call, and every word of the file itself, is looked up in both
// letter cases, which must give the same entity, within the zones a country file can name.
#include "core/awards/country_file.h"
#include "core/base/text_lines.h"
#include "memory_byte_source.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

void LookUpEachWord(const tarvelin::TCountryFile& file, std::string_view words) {
    std::size_t looked = 0;
    while (!words.empty() && looked < 1000) {
        const std::size_t end = words.find_first_of(" ,;\n");
        const std::string_view word = words.substr(0, end);
        words.remove_prefix(end == std::string_view::npos ? words.size() : end + 1);
        const auto entity = file.Lookup(word);
        if (entity != file.Lookup(tarvelin::LowerAscii(word)) ||
            (entity && (entity->Name.empty() || entity->Prefix.empty() || entity->CQZone < 1 ||
                        entity->CQZone > 40 || entity->ITUZone < 1 || entity->ITUZone > 90 ||
                        tarvelin::ContinentCode(entity->Continent).size() != 2))) {
            __builtin_trap();
        }
        ++looked;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t callBytes = std::min<std::size_t>(data[0], rest.size());
    const std::string text(rest.substr(0, rest.size() - callBytes));
    tarvelin::testing::TMemoryByteSource source({text});
    const auto file = tarvelin::TCountryFile::Read(source);
    if (!file) {
        return 0;
    }
    LookUpEachWord(*file, rest.substr(rest.size() - callBytes));
    LookUpEachWord(*file, text);
    return 0;
}
