// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/process.h"
#include "core/platform/stop_signal.h"

#include <cstdlib>
#include <io.h>
#include <mutex>
#include <windows.h>

// Error Reporting's call, in kernel32; MinGW's header for it does not compile on its own.
extern "C" HRESULT WINAPI WerSetFlags(DWORD flags);

namespace tarvelin::platform {

// Windows writes no core file; what reaches a crash report is what Error Reporting collects, and
// it is told to leave the heap, where the password lives, out of it.
void DisableCoreDumps() {
    // WER_FAULT_REPORTING_FLAG_NOHEAP, which MinGW's headers do not name.
    constexpr DWORD noHeap = 1;
    ::WerSetFlags(noHeap);
}

namespace {

bool GoesSomewhere(DWORD which) {
    const HANDLE handle = ::GetStdHandle(which);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE &&
           ::GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

UINT startersCodePage = 0;

void GiveBackCodePage() {
    ::SetConsoleOutputCP(startersCodePage);
}

} // namespace

void UseStartersConsole() {
    const bool outputGoes = GoesSomewhere(STD_OUTPUT_HANDLE);
    const bool errorsGo = GoesSomewhere(STD_ERROR_HANDLE);
    if ((!outputGoes || !errorsGo) && ::AttachConsole(ATTACH_PARENT_PROCESS)) {
        if (!outputGoes) {
            std::freopen("CONOUT$", "w", stdout);
        }
        if (!errorsGo) {
            std::freopen("CONOUT$", "w", stderr);
        }
    }
    // The texts are UTF-8; the console shows them so only when told, and the starter gets its own
    // code page back when the program ends.
    startersCodePage = ::GetConsoleOutputCP();
    if (startersCodePage != 0 && startersCodePage != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
        std::atexit(GiveBackCodePage);
    }
}

std::tm LocalTime(std::time_t time) {
    std::tm local{};
    ::localtime_s(&local, &time);
    return local;
}

bool IsTerminal(std::FILE* stream) {
    const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(stream)));
    DWORD mode = 0;
    if (handle == INVALID_HANDLE_VALUE || !::GetConsoleMode(handle, &mode)) {
        return false;
    }
    // The line is redrawn in place with terminal sequences, which a console follows only when
    // asked to; one that cannot gets the lines of a log instead.
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0 ||
           ::SetConsoleMode(handle, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0;
}

namespace {

// The handler runs on a thread the system starts for the event, at any moment, also while the
// guarded run ends: the lock makes it reach the stop signal only while the guard lives, never one
// that is being destroyed.
std::mutex interruptLock;
TStopSignal* stopOnInterrupt = nullptr;
// Set when the run that the guard covers is over. Made once and never closed: a handler may
// still wait on it after the guard has gone.
HANDLE RunOver() {
    static const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    return event;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
    {
        const std::lock_guard<std::mutex> guard(interruptLock);
        if (stopOnInterrupt == nullptr) {
            return FALSE;
        }
        stopOnInterrupt->Raise();
    }
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
        // The system ends the process as soon as this returns, and at the latest after five
        // seconds: the run gets that time to end its card and let go of its files.
        ::WaitForSingleObject(RunOver(), 4500);
    }
    return TRUE;
}

} // namespace

TStopOnInterrupt::TStopOnInterrupt(TStopSignal& stop) {
    ::ResetEvent(RunOver());
    {
        const std::lock_guard<std::mutex> guard(interruptLock);
        stopOnInterrupt = &stop;
    }
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

TStopOnInterrupt::~TStopOnInterrupt() {
    ::SetConsoleCtrlHandler(OnConsoleEvent, FALSE);
    {
        const std::lock_guard<std::mutex> guard(interruptLock);
        stopOnInterrupt = nullptr;
    }
    ::SetEvent(RunOver());
}

} // namespace tarvelin::platform
