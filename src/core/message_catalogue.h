#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace tarvelin {

// Every text the program's own code shows. There is no Msg5.
enum class TMsg {
    Label1Msg,
    Label2Msg,
    Label3Msg,
    CheckBox1Msg,
    Button1Msg,
    Button2Msg,
    HintButton1,
    HintButton2,
    HintButton3,
    Msg1,
    Msg2,
    Msg3,
    Msg4,
    Msg6,
    Msg7,
    Msg8,
    Msg9,
    Msg10,
    Msg11,
    Msg12,
    Msg13,
    Msg14,
    Msg15a,
    Msg15b,
    Msg16,
    Msg17,
    Msg18a,
    Msg18b,
};

struct TCatalogueEntry {
    TMsg Id;
    std::string_view Identifier;
    std::string_view DefaultText;

    // How a translation file names the entry: "unit_formmain." + identifier in small letters.
    std::string TranslationKey() const;
};

std::span<const TCatalogueEntry> CatalogueEntries();

// The entry's current text; read it at the moment of use, never cache it.
const std::string& Msg(TMsg id);

// The start-up translation, the only writer: every entry for which lookup has a text takes it.
using TCatalogueLookup = std::function<std::optional<std::string>(const TCatalogueEntry&)>;
void TranslateCatalogue(const TCatalogueLookup& lookup);

// Back to the built-in English texts; lets tests start from a known state.
void RestoreCatalogueDefaults();

// Composed messages: the pieces are joined as they stand, without blanks of our own.
std::string CardCountStatus(long QSLCount);
std::string CardProgressStatus(std::string_view Callsign, long Count, long QSLCount);
std::string CardFailedMessage(std::string_view URL);
std::string CardExistsStatus(std::string_view Callsign);

} // namespace tarvelin
