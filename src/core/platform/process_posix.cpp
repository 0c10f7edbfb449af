// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/process.h"
#include "core/platform/stop_signal.h"

#include <csignal>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace tarvelin::platform {

// Both limits go to 0, so that nothing this process starts can raise them again. Failures are
// ignored: the program works all the same, only less guarded.
void DisableCoreDumps() {
    const rlimit none{0, 0};
    ::setrlimit(RLIMIT_CORE, &none);
    ::prctl(PR_SET_DUMPABLE, 0, 0, 0, 0);
}

void UseStartersConsole() {}

std::tm LocalTime(std::time_t time) {
    std::tm local{};
    ::localtime_r(&time, &local);
    return local;
}

bool IsTerminal(std::FILE* stream) {
    return ::isatty(::fileno(stream)) == 1;
}

namespace {

TStopSignal* stopOnSignal = nullptr;
struct sigaction interrupt {};
struct sigaction terminate {};

extern "C" void RaiseStop(int) {
    if (stopOnSignal != nullptr) {
        stopOnSignal->Raise();
    }
}

} // namespace

TStopOnInterrupt::TStopOnInterrupt(TStopSignal& stop) {
    stopOnSignal = &stop;
    struct sigaction action {};
    action.sa_handler = RaiseStop;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, &interrupt);
    ::sigaction(SIGTERM, &action, &terminate);
}

TStopOnInterrupt::~TStopOnInterrupt() {
    ::sigaction(SIGINT, &interrupt, nullptr);
    ::sigaction(SIGTERM, &terminate, nullptr);
    stopOnSignal = nullptr;
}

} // namespace tarvelin::platform
