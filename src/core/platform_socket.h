#pragma once

#include <cstddef>
#include <string>

// The few socket calls the HTTP client needs, so that another platform's build changes only the
// matching source file.
namespace tarvelin::platform {

using TSocket = long;
constexpr TSocket InvalidSocket = -1;

enum class TIoResult { Done, WouldBlock, Closed };

// Resolves host and connects over TCP, trying each address in turn. The socket comes back
// non-blocking, with 64 KiB send and receive buffers. InvalidSocket when no address answered.
TSocket ConnectTcp(const std::string& host, const std::string& port);

// Waits at most timeoutMs until the socket can be read (or written); false on timeout.
bool WaitReady(TSocket socket, bool forWrite, int timeoutMs);

TIoResult ReceiveSome(TSocket socket, char* buffer, std::size_t size, std::size_t& received);
TIoResult SendSome(TSocket socket, const char* data, std::size_t size, std::size_t& sent);

void CloseSocket(TSocket socket);

} // namespace tarvelin::platform
