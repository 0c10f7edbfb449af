// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/name_lookup.h"

#include <algorithm>
#include <ares.h>
#include <optional>

namespace tarvelin::platform {
namespace {

using std::chrono::steady_clock;

bool StartLibrary() {
    // Once for the life of the program; on Windows it finds the system's name servers.
    static const bool started = ares_library_init(ARES_LIB_INIT_ALL) == ARES_SUCCESS;
    return started;
}

// The channel goes with its queries: destroying it ends any still waiting.
class TChannel {
  public:
    TChannel() = default;
    ~TChannel() {
        if (channel_ != nullptr) {
            ares_destroy(channel_);
        }
    }
    TChannel(const TChannel&) = delete;
    TChannel& operator=(const TChannel&) = delete;

    bool Open(const std::string& nameServers) {
        if (ares_init(&channel_) != ARES_SUCCESS) {
            channel_ = nullptr;
            return false;
        }
        return nameServers.empty() ||
               ares_set_servers_ports_csv(channel_, nameServers.c_str()) == ARES_SUCCESS;
    }
    ares_channel Get() const { return channel_; }

  private:
    ares_channel channel_ = nullptr;
};

struct TQuery {
    bool Done = false;
    TNameLookup Lookup;
};

void Answered(void* arg, int status, int, ares_addrinfo* result) {
    auto& query = *static_cast<TQuery*>(arg);
    query.Done = true;
    if (status != ARES_SUCCESS || result == nullptr) {
        return;
    }
    for (const ares_addrinfo_node* node = result->nodes; node != nullptr; node = node->ai_next) {
        const auto* bytes = reinterpret_cast<const unsigned char*>(node->ai_addr);
        query.Lookup.Addresses.push_back(
            {node->ai_family, node->ai_protocol, {bytes, bytes + node->ai_addrlen}});
    }
    ares_freeaddrinfo(result);
    query.Lookup.End = query.Lookup.Addresses.empty() ? TLookupEnd::NotFound : TLookupEnd::Found;
}

// The family of an address literal, so that c-ares takes it as one; AF_UNSPEC for a name. Asked
// for both families, c-ares of Debian 12 takes an IPv4 literal for a name and asks for it.
int LiteralFamily(const std::string& host) {
    unsigned char address[16];
    for (const int family : {AF_INET, AF_INET6}) {
        if (ares_inet_pton(family, host.c_str(), address) == 1) {
            return family;
        }
    }
    return AF_UNSPEC;
}

int MillisecondsLeft(steady_clock::time_point deadline) {
    const auto left =
        std::chrono::ceil<std::chrono::milliseconds>(deadline - steady_clock::now()).count();
    return static_cast<int>(std::clamp<long long>(left, 0, 1 << 30));
}

// The wait until c-ares's next own timeout (a retry, another server), but never past the
// deadline.
int NextWait(ares_channel channel, steady_clock::time_point deadline) {
    const int left = MillisecondsLeft(deadline);
    timeval most{left / 1000, (left % 1000) * 1000};
    timeval next{};
    const timeval* wait = ares_timeout(channel, &most, &next);
    return static_cast<int>(wait->tv_sec * 1000 + (wait->tv_usec + 999) / 1000);
}

// Waits on the channel's sockets and hands c-ares what became ready, or its own timeouts; how
// the look-up ended when the wait ended it.
std::optional<TLookupEnd> Step(ares_channel channel, steady_clock::time_point deadline,
                               TWakeHandle wake) {
    ares_socket_t sockets[ARES_GETSOCK_MAXNUM];
    const int bits = ares_getsock(channel, sockets, ARES_GETSOCK_MAXNUM);
    std::vector<TSocketInterest> interests;
    for (int i = 0; i < ARES_GETSOCK_MAXNUM; ++i) {
        const bool read = ARES_GETSOCK_READABLE(bits, i) != 0;
        const bool write = ARES_GETSOCK_WRITABLE(bits, i) != 0;
        if (read || write) {
            interests.push_back({static_cast<TSocket>(sockets[i]), read, write});
        }
    }
    switch (WaitAny(interests, NextWait(channel, deadline), wake)) {
    case TWaitEnd::Woken:
        return TLookupEnd::Woken;
    case TWaitEnd::TimedOut:
        if (steady_clock::now() >= deadline) {
            return TLookupEnd::TimedOut;
        }
        ares_process_fd(channel, ARES_SOCKET_BAD, ARES_SOCKET_BAD);
        break;
    case TWaitEnd::Ready:
        for (const TSocketInterest& interest : interests) {
            const auto socket = static_cast<ares_socket_t>(interest.Socket);
            ares_process_fd(channel, interest.Readable ? socket : ARES_SOCKET_BAD,
                            interest.Writable ? socket : ARES_SOCKET_BAD);
        }
        break;
    }
    return std::nullopt;
}

} // namespace

TNameLookup LookUpHost(const std::string& host, const std::string& port,
                       steady_clock::time_point deadline, TWakeHandle wake,
                       const std::string& nameServers) {
    TQuery query;
    // Declared after the query, so that the channel, which may still answer it while it ends,
    // goes first.
    TChannel channel;
    if (!StartLibrary() || !channel.Open(nameServers)) {
        return query.Lookup;
    }
    ares_addrinfo_hints hints{};
    hints.ai_family = LiteralFamily(host);
    hints.ai_socktype = SOCK_STREAM;
    ares_getaddrinfo(channel.Get(), host.c_str(), port.c_str(), &hints, Answered, &query);
    while (!query.Done) {
        if (const std::optional<TLookupEnd> end = Step(channel.Get(), deadline, wake)) {
            return {*end, {}};
        }
    }
    return std::move(query.Lookup);
}

} // namespace tarvelin::platform
