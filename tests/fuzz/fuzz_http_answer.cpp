// SPDX-License-Identifier: GPL-3.0-or-later
// An HTTP answer as the service might send it, in two pieces split where the first byte says;
// then judged as the session judges an answer (its slow-down page, its Retry-After wish), and its
// Set-Cookie lines applied to a cookie list.
#include "core/eqsl/eqsl_session.h"
#include "core/http/http_answer.h"
#include "core/http/http_send.h"
#include "memory_byte_source.h"

#include <chrono>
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
    // Small limits, so that the fuzzer meets them.
    tarvelin::TAnswerLimits limits;
    limits.TimeoutMs = 0;
    limits.MaxHeaderBytes = 512;
    limits.MaxHeaders = 8;
    limits.MaxBody = 1024;
    const tarvelin::THTTPAnswer answer = tarvelin::ReadAnswer(source, limits);
    std::vector<std::string> cookies = {"LOGINCALLSIGN=AG5R", "=odd"};
    tarvelin::ApplySetCookieHeaders(answer.Headers, cookies, 4);
    tarvelin::THTTPSend http;
    http.ResultCode = answer.ResultCode;
    http.Headers = answer.Headers;
    http.Document = answer.Body;
    // Only a page that came as a success can be the slow-down page; refusals are judged by status.
    if (tarvelin::IsSlowDownPage(http) && (answer.ResultCode < 200 || answer.ResultCode > 299)) {
        __builtin_trap();
    }
    const auto now = std::chrono::sys_days(std::chrono::year(2026) / 12 / 17);
    const auto wait =
        tarvelin::RetryAfterDelay(tarvelin::HeaderValue(answer.Headers, "Retry-After"),
                                  std::chrono::system_clock::time_point(now));
    if (wait && *wait < std::chrono::seconds(0)) {
        __builtin_trap();
    }
    http.SetCookiesText(answer.Body);
    (void)http.CookiesText();
    return 0;
}
