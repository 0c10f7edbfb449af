// SPDX-License-Identifier: GPL-3.0-or-later
// An HTTP answer as the service might send it, in two pieces split where the first byte says;
// then its Set-Cookie lines applied to a cookie list.
#include "http/http_answer.h"
#include "http/http_send.h"
#include "memory_byte_source.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::size_t split = std::min<std::size_t>(data[0], bytes.size());
    tarvelin::testing::TMemoryByteSource source(
        {bytes.substr(0, split), bytes.substr(split)},
        (data[0] & 1) != 0 ? tarvelin::TReceiveStatus::TimedOut : tarvelin::TReceiveStatus::Closed);
    tarvelin::THTTPAnswer answer;
    // Small limits, so that the fuzzer meets them.
    tarvelin::TAnswerLimits limits;
    limits.TimeoutMs = 0;
    limits.MaxHeaderBytes = 512;
    limits.MaxHeaders = 8;
    limits.MaxBody = 1024;
    tarvelin::ReadAnswer(source, limits, answer);
    std::vector<std::string> cookies = {"LOGINCALLSIGN=AG5R", "=odd"};
    tarvelin::ApplySetCookieHeaders(answer.Headers, cookies, 4);
    tarvelin::THTTPSend http;
    http.SetCookiesText(answer.Body);
    (void)http.CookiesText();
    return 0;
}
