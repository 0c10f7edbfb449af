// SPDX-License-Identifier: GPL-3.0-or-later
#include "inbox_builder.h"

#include <array>

namespace tarvelin::testing {
namespace {

// The length counts the bytes of value, so Tag("BAND", "20M") gives "<BAND:3>20M".
std::string Tag(const char* name, const std::string& value) {
    return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + value;
}

// Past the end gives an empty string, where substr alone would throw once at exceeds the size.
std::string Piece(const std::string& text, std::size_t at, std::size_t length) {
    return at < text.size() ? text.substr(at, length) : std::string();
}

// Keeps only the last two digits: 7 gives "07", 123 gives "23".
std::string TwoDigits(std::size_t n) {
    return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

} // namespace

// Everything comes from index by remainders, so the same index gives the same contact in every
// run. Index 27 gives JA7BB, 20020428, 0327, 20M, FT8. Days stop at 28 to be valid in any month,
// and calls first repeat after 3380 indexes.
TContact GeneratedContact(std::size_t index) {
    static const std::array<const char*, 6> bands = {"160M", "80M", "40M", "20M", "15M", "2M"};
    static const std::array<const char*, 5> modes = {"SSB", "CW", "FT8", "RTTY", "FM"};
    static const std::array<const char*, 4> prefixes = {"AG", "DL", "EA", "JA"};
    return {prefixes[index % prefixes.size()] + std::to_string(index % 10) +
                static_cast<char>('A' + index % 26) + static_cast<char>('A' + index / 26 % 26),
            std::to_string(2000 + index % 25) + TwoDigits(1 + index % 12) +
                TwoDigits(1 + index % 28),
            TwoDigits(index % 24) + TwoDigits(index % 60), bands[index % bands.size()],
            modes[index % modes.size()]};
}

std::vector<TContact> GeneratedContacts(std::size_t count) {
    std::vector<TContact> contacts;
    for (std::size_t i = 0; i < count; ++i) {
        contacts.push_back(GeneratedContact(i));
    }
    return contacts;
}

// Only the first '#' is replaced: "DL#ABC" with 12 gives "DL12ABC". A pattern without one makes
// replace throw std::out_of_range.
TContact NumberedContact(const std::string& pattern, int number, const TContact& shape) {
    TContact contact = shape;
    contact.Call = pattern;
    contact.Call.replace(pattern.find('#'), 1, std::to_string(number));
    return contact;
}

std::string RecordLine(const TContact& contact) {
    // Leaves an empty field out of the record altogether, unlike Tag, which would write it with
    // length 0.
    const auto field = [](const char* name, const std::string& value) {
        return value.empty() ? std::string() : Tag(name, value);
    };
    std::string line = field("CALL", contact.Call);
    if (!contact.Date.empty()) {
        // The length is fixed here, so a date that is not empty must have exactly 8 characters.
        line += "<QSO_DATE:8:D>" + contact.Date;
    }
    line +=
        field("TIME_ON", contact.Time) + field("BAND", contact.Band) + field("MODE", contact.Mode);
    // These are written for every contact; without a date, EQSL_QSLRDATE stays in with length 0.
    line += Tag("RST_SENT", "57") + "<RST_RCVD:0>" + Tag("QSL_SENT", "Y") +
            Tag("QSL_SENT_VIA", "E") + Tag("QSLMSG", "Thanks for QSO!  73, op " + contact.Call) +
            Tag("APP_EQSL_AG", "Y") + Tag("GRIDSQUARE", "EM51gi") + Tag("EQSL_QSL_RCVD", "Y") +
            Tag("EQSL_QSLRDATE", contact.Date) + " <EOR>";
    return line;
}

std::string InboxHeader() {
    // The lengths 21 and 5 are typed by hand and must change with the text after them.
    return "Received eQSLs for AG5R\r\nfor QSOs between 01-Jan-1900 and 31-Dec-2099\r\n"
           "Generated on Thursday, December 17, 2026 at 00:00:00 AM UTC\r\n"
           "<PROGRAMID:21>eQSL.cc DownloadInBox\r\n<ADIF_Ver:5>3.1.0\r\n<EOH>\r\n";
}

// No contacts gives the header alone.
std::string InboxExport(const std::vector<TContact>& contacts) {
    std::string adif = InboxHeader();
    for (const TContact& contact : contacts) {
        adif += RecordLine(contact) + "\r\n";
    }
    return adif;
}

std::string CardName(const TContact& contact, const std::string& format) {
    return contact.Call + "_" + contact.Date + "_" + contact.Time + "_" + contact.Band + "_" +
           contact.Mode + "." + format;
}

// Date 20020428 and time 0327 give "2002-04-28 03:27:00.0"; missing parts stay empty between their
// separators, and seconds in the time are dropped.
std::string CardQSODate(const TContact& contact) {
    const std::string& d = contact.Date;
    const std::string& t = contact.Time;
    return Piece(d, 0, 4) + "-" + Piece(d, 4, 2) + "-" + Piece(d, 6, 2) + " " + Piece(t, 0, 2) +
           ":" + Piece(t, 2, 2) + ":00.0";
}

} // namespace tarvelin::testing
