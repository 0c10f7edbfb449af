// SPDX-License-Identifier: GPL-3.0-or-later
#include "inbox_generator.h"

#include <array>

namespace tarvelin::bench {
namespace {

std::string Tag(const char* name, const std::string& value) {
    return "<" + std::string(name) + ":" + std::to_string(value.size()) + ">" + value;
}

std::string TwoDigits(std::size_t n) {
    return std::string(1, static_cast<char>('0' + n / 10 % 10)) + static_cast<char>('0' + n % 10);
}

} // namespace

std::string InboxRecordLine(std::size_t index) {
    static const std::array<const char*, 6> bands = {"160M", "80M", "40M", "20M", "15M", "2M"};
    static const std::array<const char*, 5> modes = {"SSB", "CW", "FT8", "RTTY", "FM"};
    static const std::array<const char*, 4> prefixes = {"AG", "DL", "EA", "JA"};
    const std::string call = prefixes[index % prefixes.size()] + std::to_string(index % 10) +
                             static_cast<char>('A' + index % 26) +
                             static_cast<char>('A' + index / 26 % 26) +
                             (index % 17 == 0 ? "/P" : "");
    const std::string date =
        std::to_string(2000 + index % 25) + TwoDigits(1 + index % 12) + TwoDigits(1 + index % 28);
    const std::string time = TwoDigits(index % 24) + TwoDigits(index % 60);
    const std::string mode = modes[index % modes.size()];
    std::string line = Tag("CALL", call);
    line += "<QSO_DATE:8:D>" + date;
    line += Tag("TIME_ON", time) + Tag("BAND", bands[index % bands.size()]) + Tag("MODE", mode);
    if (mode == "SSB") {
        line += Tag("SUBMODE", index % 2 != 0 ? "USB" : "LSB");
    }
    line += Tag("RST_SENT", "57") + "<RST_RCVD:0>" + Tag("QSL_SENT", "Y") +
            Tag("QSL_SENT_VIA", "E") + Tag("QSLMSG", "Thanks for QSO!  73, op " + call) +
            Tag("APP_EQSL_AG", "Y") + Tag("GRIDSQUARE", "EM51gi") + Tag("EQSL_QSL_RCVD", "Y") +
            Tag("EQSL_QSLRDATE", date) + " <EOR>";
    return line;
}

std::string InboxHeader() {
    return "Received eQSLs for BENCH1\r\nfor QSOs between 01-Jan-1900 and 31-Dec-2099\r\n"
           "Generated on Thursday, December 17, 2026 at 00:00:00 AM UTC\r\n"
           "<PROGRAMID:21>eQSL.cc DownloadInBox\r\n<ADIF_Ver:5>3.1.0\r\n<EOH>\r\n";
}

} // namespace tarvelin::bench
