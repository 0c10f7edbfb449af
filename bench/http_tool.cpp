// SPDX-License-Identifier: GPL-3.0-or-later
// http_tool URL COUNT   fetches URL COUNT times in a row, each with a new client object and
//                       connection, as the card loop does; prints bytes received
#include "core/http/http_send.h"

#include <cstdlib>
#include <iostream>

int main(int argc, char* argv[]) {
    if (argc != 3) {
        std::cerr << "usage: http_tool URL COUNT\n";
        return 2;
    }
    const long count = std::strtol(argv[2], nullptr, 10);
    std::size_t bytes = 0;
    for (long i = 0; i < count; ++i) {
        tarvelin::THTTPSend http;
        if (!http.Exchange("GET", argv[1]).Whole() || http.ResultCode != 200) {
            std::cerr << "request " << i << " failed: " << http.ResultCode << "\n";
            return 1;
        }
        bytes += http.Document.size();
    }
    std::cout << bytes << " bytes\n";
    return 0;
}
