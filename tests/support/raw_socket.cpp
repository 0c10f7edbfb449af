// SPDX-License-Identifier: GPL-3.0-or-later
#include "raw_socket.h"

#include <stdexcept>

#ifdef _WIN32
#include <windows.h>
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <csignal>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// Puts the socket and process calls of Windows and POSIX behind one set of functions, with a
// socket passed around as a plain number. The listening and UDP functions bind to port 0 on the
// loopback address and report the port the system chose, which StartConnect can then take.
// TChildProgram starts its program in the constructor and ends it in Kill, which the destructor
// calls when needed.
extern char** environ;
#endif

namespace tarvelin::testing {
namespace {

#ifdef _WIN32
using TNative = SOCKET;
using TLength = int;
// Runs while the file's statics are initialised, because Winsock calls fail until WSAStartup has
// succeeded.
const bool winsockStarted = [] {
    WSADATA data;
    return ::WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();
void CloseNative(TNative socket) {
    ::closesocket(socket);
}
#else
using TNative = int;
using TLength = socklen_t;
void CloseNative(TNative socket) {
    ::close(socket);
}
#endif

TNative Native(TRawSocket socket) {
    return static_cast<TNative>(socket);
}

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    return address;
}

} // namespace

TRawSocket ListenOnLoopback(int backlog, int& port) {
    const TNative listener = ::socket(AF_INET, SOCK_STREAM, 0);
    // Port 0 lets the system choose a free one; getsockname below overwrites address with the port
    // really bound.
    sockaddr_in address = Loopback(0);
    TLength length = sizeof address;
    // INVALID_SOCKET has all bits set, so as a signed TRawSocket it is -1, like the POSIX failure
    // value, and one comparison serves both systems.
    if (static_cast<TRawSocket>(listener) == NoRawSocket ||
        ::bind(listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(listener, backlog) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return static_cast<TRawSocket>(listener);
}

TRawSocket BindUdpOnLoopback(int& port, int readTimeoutMs) {
    const TNative socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    sockaddr_in address = Loopback(0);
    TLength length = sizeof address;
#ifdef _WIN32
    // Windows takes this timeout as a count of milliseconds, not as a timeval.
    const DWORD wait = static_cast<DWORD>(readTimeoutMs);
#else
    // Split into seconds and microseconds: 1500 ms becomes 1 and 500000.
    const timeval wait{readTimeoutMs / 1000, (readTimeoutMs % 1000) * 1000};
#endif
    if (static_cast<TRawSocket>(socket) == NoRawSocket ||
        ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&wait),
                     sizeof wait) != 0) {
        throw std::runtime_error("cannot bind a UDP socket on 127.0.0.1");
    }
    port = ntohs(address.sin_port);
    return static_cast<TRawSocket>(socket);
}

TRawSocket AcceptPeer(TRawSocket listener) {
    if (listener == NoRawSocket) {
        return NoRawSocket;
    }
    // Blocks until a peer comes or the listener is woken; a failed accept gives -1, which is
    // NoRawSocket.
    const TNative peer = ::accept(Native(listener), nullptr, nullptr);
    return static_cast<TRawSocket>(peer);
}

TRawSocket StartConnect(int port) {
    const TNative socket = ::socket(AF_INET, SOCK_STREAM, 0);
#ifdef _WIN32
    u_long nonBlocking = 1;
    ::ioctlsocket(socket, FIONBIO, &nonBlocking);
#else
    ::fcntl(socket, F_SETFL, ::fcntl(socket, F_GETFL) | O_NONBLOCK);
#endif
    // The socket is already non-blocking here, so connect returns at once with the attempt under
    // way. Its result is not looked at.
    const sockaddr_in address = Loopback(port);
    ::connect(socket, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    return static_cast<TRawSocket>(socket);
}

bool SendAll(TRawSocket socket, const char* data, std::size_t size) {
#ifdef _WIN32
    // One send call has to take everything; a partial count gives false and the rest is not
    // retried.
    return ::send(Native(socket), data, static_cast<int>(size), 0) == static_cast<int>(size);
#else
    // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise SIGPIPE
    // would by default end the test program.
    return ::send(Native(socket), data, size, MSG_NOSIGNAL) == static_cast<ssize_t>(size);
#endif
}

long ReceiveRaw(TRawSocket socket, char* buffer, std::size_t size) {
    return static_cast<long>(::recv(Native(socket), buffer, static_cast<int>(size), 0));
}

void ResetOnClose(TRawSocket socket) {
    // Linger switched on with a time of zero is what makes the close a reset, so this has to come
    // before CloseRaw.
    linger abort{};
    abort.l_onoff = 1;
    abort.l_linger = 0;
    ::setsockopt(Native(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&abort),
                 sizeof abort);
}

// On Windows the caller's variable becomes NoRawSocket, and the later CloseRaw does nothing.
// Elsewhere shutdown wakes the accept but keeps the descriptor open, so its number cannot be
// reused while the other thread may still use it.
void WakeAccept(TRawSocket& listener) {
#ifdef _WIN32
    // Only closing the listener ends a waiting accept here.
    CloseRaw(listener);
#else
    ::shutdown(Native(listener), SHUT_RDWR);
#endif
}

void CloseRaw(TRawSocket& socket) {
    // The variable is reset after the close, so closing it a second time has no effect.
    if (socket != NoRawSocket) {
        CloseNative(Native(socket));
        socket = NoRawSocket;
    }
}

bool UnderWine() {
#ifdef _WIN32
    // Wine's own system library names its version; that of Windows has no such entry.
    const HMODULE system = ::GetModuleHandleW(L"ntdll.dll");
    return system != nullptr && ::GetProcAddress(system, "wine_get_version") != nullptr;
#else
    return false;
#endif
}

#ifdef _WIN32

namespace {

// One argument as the C library of the child splits its command line: backslashes count only
// before a quote, so those before an inner quote and before the closing one are doubled. A
// folder ending in a backslash would otherwise swallow the closing quote and run into the next
// argument.
std::wstring QuotedArgument(const std::wstring& argument) {
    std::wstring quoted = L"\"";
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // A quote after n backslashes gets 2n + 1 of them: one backslash before a quote becomes
        // three. Before other characters the count stays as it was.
        quoted.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted += c;
    }
    // Trailing backslashes stand before the closing quote: a folder ending in one gets two.
    quoted.append(2 * backslashes, L'\\');
    return quoted + L"\"";
}

} // namespace

TChildProgram::TChildProgram(const std::vector<std::string>& arguments) {
    std::wstring line;
    for (const std::string& argument : arguments) {
        const int size = ::MultiByteToWideChar(CP_UTF8, 0, argument.c_str(), -1, nullptr, 0);
        std::wstring wide(static_cast<std::size_t>(size), L'\0');
        ::MultiByteToWideChar(CP_UTF8, 0, argument.c_str(), -1, wide.data(), size);
        wide.resize(wide.size() - 1);
        // The line is empty only for the first argument, the program's path; later arguments keep
        // their slashes.
        if (line.empty()) {
            // The system finds a program only by a path with its own separators.
            for (wchar_t& c : wide) {
                c = c == L'/' ? L'\\' : c;
            }
        }
        line += line.empty() ? L"" : L" ";
        line += QuotedArgument(wide);
    }
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    // The flag with null handles starts the child without standard streams, so its output goes
    // nowhere.
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = startup.hStdOutput = startup.hStdError = nullptr;
    PROCESS_INFORMATION process{};
    started_ = ::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW,
                                nullptr, nullptr, &startup, &process) != 0;
    if (started_) {
        ::CloseHandle(process.hThread);
        // The process handle stays open until the destructor, since Kill needs it to wait and to
        // read the exit code.
        process_ = reinterpret_cast<std::intptr_t>(process.hProcess);
    }
}

TChildProgram::~TChildProgram() {
    if (started_) {
        Kill();
        ::CloseHandle(reinterpret_cast<HANDLE>(process_));
    }
}

bool TChildProgram::Kill() {
    const auto process = reinterpret_cast<HANDLE>(process_);
    // An exit code no program of the tests ends with on its own.
    constexpr UINT Killed = 0xDEAD;
    ::TerminateProcess(process, Killed);
    ::WaitForSingleObject(process, INFINITE);
    // A program that had already ended keeps its own exit code, so the comparison gives false for
    // it.
    DWORD code = 0;
    return ::GetExitCodeProcess(process, &code) && code == Killed;
}

#else

TChildProgram::TChildProgram(const std::vector<std::string>& arguments) {
    // argv needs writable pointers. They point into these copies, which must stay unchanged until
    // the spawn is done.
    std::vector<std::string> copies = arguments;
    std::vector<char*> argv;
    for (std::string& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    // Only descriptor 1 goes to /dev/null; error output still reaches the test's own.
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    // posix_spawn does not search PATH, so the first argument has to be a path to the program. The
    // child gets this process's environment.
    started_ = posix_spawn(&child, argv[0], &quiet, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&quiet);
    process_ = child;
}

TChildProgram::~TChildProgram() {
    if (started_ && process_ != -1) {
        Kill();
    }
}

bool TChildProgram::Kill() {
    // -1 marks a child already waited for; its number may belong to another process by now and
    // must not be signalled again.
    if (process_ == -1) {
        return false;
    }
    const auto child = static_cast<pid_t>(process_);
    ::kill(child, SIGKILL);
    int status = 0;
    ::waitpid(child, &status, 0);
    process_ = -1;
    // A child that ended earlier stays a zombie until waitpid, which then reports its normal exit,
    // so this gives false.
    return WIFSIGNALED(status);
}

#endif

} // namespace tarvelin::testing
