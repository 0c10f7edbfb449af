// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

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

    bool Held() const { return fd_ >= 0; }

  private:
    int fd_ = -1;
};

} // namespace tarvelin::platform
