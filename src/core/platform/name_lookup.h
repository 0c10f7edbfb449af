// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/platform/socket.h"

#include <chrono>
#include <string>
#include <vector>

namespace tarvelin::platform {

// One address a name stands for, in the form the system's connect takes it.
struct TResolvedAddress {
    int Family = 0;
    int Protocol = 0;
    std::vector<unsigned char> SocketAddress; // a socket address of Family, port included
};

enum class TLookupEnd { Found, NotFound, TimedOut, Woken };

struct TNameLookup {
    TLookupEnd End = TLookupEnd::NotFound;
    std::vector<TResolvedAddress> Addresses; // in the order to try them
};

// The addresses of host for a TCP connection to port. Address literals and the hosts file
// answer without a name server. Unlike the system's look-up, every wait for a name server ends
// by the deadline and when wake becomes readable. nameServers ("address:port", comma-separated)
// are asked instead of the system's; the program leaves it empty, tests set it.
TNameLookup LookUpHost(const std::string& host, const std::string& port,
                       std::chrono::steady_clock::time_point deadline, TWakeHandle wake = NoWake,
                       const std::string& nameServers = {});

} // namespace tarvelin::platform
