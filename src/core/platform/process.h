// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdio>
#include <ctime>

namespace tarvelin {
class TStopSignal;
}

namespace tarvelin::platform {

// Keeps the memory of this process out of core dumps and away from other programs of the same
// user that would read it: it holds the password.
void DisableCoreDumps();

// For a program built without a console of its own (the windowed program on Windows): standard
// output and error go to the console of the program that started it, unless they already go to
// a file or a pipe. Elsewhere it does nothing: the streams are where the starter put them.
void UseStartersConsole();

// Whether the stream is a terminal that redraws a line in place, rather than a pipe or a file.
bool IsTerminal(std::FILE* stream);

// The calendar time in the user's own time zone.
std::tm LocalTime(std::time_t time);

// While it lives, the user's interrupt (Ctrl-C) and the system's request to end raise the stop
// signal instead of killing the process, so that a run ends cleanly. One at a time.
class TStopOnInterrupt {
  public:
    explicit TStopOnInterrupt(TStopSignal& stop);
    ~TStopOnInterrupt();
    TStopOnInterrupt(const TStopOnInterrupt&) = delete;
    TStopOnInterrupt& operator=(const TStopOnInterrupt&) = delete;
};

} // namespace tarvelin::platform
