// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/stop_signal.h"

#include <stdexcept>
#include <windows.h>

namespace tarvelin {
namespace {

HANDLE Native(std::intptr_t handle) {
    return reinterpret_cast<HANDLE>(handle);
}

} // namespace

// An event that stays set until the next run, which the socket waits watch beside their sockets.
// No network is needed for it: security software that keeps programs off the loopback network
// cannot keep the program from starting.
TStopSignal::TStopSignal() {
    const HANDLE event = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (event == nullptr) {
        throw std::runtime_error("Cannot create the stop signal");
    }
    waitHandle_ = raiseHandle_ = reinterpret_cast<std::intptr_t>(event);
}

TStopSignal::~TStopSignal() {
    ::CloseHandle(Native(waitHandle_));
}

void TStopSignal::Raise() {
    raised_.store(true);
    ::SetEvent(Native(raiseHandle_));
}

void TStopSignal::Reset() {
    ::ResetEvent(Native(raiseHandle_));
    raised_.store(false);
}

} // namespace tarvelin
