// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/http/http_send.h"
#include "scripted_server.h"

#include <string>

namespace tarvelin::testing {

// A whole 200 answer with the headers given (each line with its CR LF) and the body.
inline std::string OkAnswer(const std::string& headers, const std::string& body) {
    return "HTTP/1.0 200 OK\r\n" + headers + "Content-Length: " + std::to_string(body.size()) +
           "\r\n\r\n" + body;
}

// A client that trusts the tests' authority, as the program trusts the system's.
inline THTTPSend TestClient(int timeout = 5000) {
    THTTPSend http;
    http.Timeout = timeout;
    http.CAFile = TestCertificate("ca.pem");
    return http;
}

} // namespace tarvelin::testing
