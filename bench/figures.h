// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <sys/resource.h>

// How the benchmarks measure, the same in each, so that their figures compare.
namespace tarvelin::bench {

template <class Rep, class Period> double Seconds(std::chrono::duration<Rep, Period> time) {
    return std::chrono::duration<double>(time).count();
}

// The most memory this process has held at once, in KiB.
inline long PeakKiB() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

} // namespace tarvelin::bench
