// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstdint>
#include <string>

namespace tarvelin::platform {

// A lock on a file that one holder at a time gets, across programs; the system lets go of it
// when its holder ends, however it ends.
class TFileLock {
  public:
    // Tries once, without waiting.
    explicit TFileLock(const std::string& path);
    ~TFileLock();
    TFileLock(const TFileLock&) = delete;
    TFileLock& operator=(const TFileLock&) = delete;

    bool Held() const { return handle_ != -1; }
    // Whether the lock file could be opened at all; when not, nobody holds the lock and nobody
    // can (a folder without write access).
    bool Openable() const { return openable_; }

  private:
    // A file descriptor here, a file handle on Windows.
    std::intptr_t handle_ = -1;
    bool openable_ = false;
};

} // namespace tarvelin::platform
