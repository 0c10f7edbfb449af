// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/stop_signal.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <stdexcept>
#include <unistd.h>

namespace tarvelin {

TStopSignal::TStopSignal() {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("Cannot create the stop signal");
    }
    readEnd_ = ends[0];
    writeEnd_ = ends[1];
}

TStopSignal::~TStopSignal() {
    ::close(static_cast<int>(readEnd_));
    ::close(static_cast<int>(writeEnd_));
}

void TStopSignal::Raise() {
    raised_.store(true);
    const char byte = 1;
    // A full pipe is as raised as one byte in it.
    [[maybe_unused]] const ssize_t written = ::write(static_cast<int>(writeEnd_), &byte, 1);
}

bool TStopSignal::IsRaised() const {
    return raised_.load();
}

void TStopSignal::Reset() {
    char bytes[64];
    while (::read(static_cast<int>(readEnd_), bytes, sizeof bytes) > 0) {
    }
    raised_.store(false);
}

bool TStopSignal::WaitFor(std::chrono::milliseconds time) const {
    using std::chrono::steady_clock;
    const steady_clock::time_point end = steady_clock::now() + time;
    while (!IsRaised()) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(end - steady_clock::now());
        if (left.count() <= 0) {
            return true;
        }
        pollfd entry{static_cast<int>(readEnd_), POLLIN, 0};
        const int wait = static_cast<int>(std::min<long long>(left.count(), 1 << 30));
        if (::poll(&entry, 1, wait) > 0) {
            return false;
        }
    }
    return false;
}

std::intptr_t TStopSignal::WaitHandle() const {
    return readEnd_;
}

} // namespace tarvelin
