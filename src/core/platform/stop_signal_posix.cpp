// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/platform/stop_signal.h"

#include <fcntl.h>
#include <stdexcept>
#include <unistd.h>

namespace tarvelin {

TStopSignal::TStopSignal() {
    int ends[2];
    // Both ends are non-blocking: without that, Reset would hang on the emptied pipe and Raise on
    // a full one.
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("Cannot create the stop signal");
    }
    waitHandle_ = ends[0];
    raiseHandle_ = ends[1];
}

TStopSignal::~TStopSignal() {
    ::close(static_cast<int>(waitHandle_));
    ::close(static_cast<int>(raiseHandle_));
}

void TStopSignal::Raise() {
    // The flag is set before the byte is written, so that whoever the byte wakes already finds
    // IsRaised true.
    raised_.store(true);
    const char byte = 1;
    // A full pipe is as raised as one byte in it.
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(raiseHandle_), &byte, 1);
}

void TStopSignal::Reset() {
    char bytes[64];
    // Repeated raises leave a byte each, so reading goes on until the pipe has none left.
    while (::read(static_cast<int>(waitHandle_), bytes, sizeof bytes) > 0) {
    }
    raised_.store(false);
}

} // namespace tarvelin
