// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace tarvelin::platform {

// A lock on a file that one holder at a time gets, across programs; the system lets go of it
// when its holder ends, however it ends.
class TFileLock {
  public:
    enum class TState {
        Held,
        Busy,        // another holder has it
        NotOpenable, // the lock file cannot be opened: nobody holds the lock and nobody can (a
                     // folder without write access)
        NoLocks,     // the folder's file system keeps no locks (a network share without a lock
                     // service): nobody can hold it, and nobody is kept out
        Failed,      // the system refused for another reason, in Reason()
    };

    // Tries once, without waiting.
    explicit TFileLock(const std::string& path);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    TState State() const { return state_; }
    bool Held() const { return state_ == TState::Held; }
    bool Openable() const { return state_ != TState::NotOpenable; }
    // The system's own words for NoLocks and Failed.
    const std::string& Reason() const { return reason_; }

  private:
    // A file descriptor here, a file handle on Windows.
    std::intptr_t handle_ = -1;
    TState state_ = TState::NotOpenable;
    std::string reason_;
};

} // namespace tarvelin::platform
