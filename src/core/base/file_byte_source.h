// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/byte_source.h"

#include <filesystem>
#include <fstream>

namespace tarvelin {

// A file's bytes, front to back; its end is Closed, a failed read Broken. A file never makes a
// reader wait, so the timeout has no use here.
class TFileByteSource : public TByteSource {
  public:
    explicit TFileByteSource(const std::filesystem::path& path);

    // Whether the file could be opened; each reader has its own error for when it could not.
    bool IsOpen() const { return file_.is_open(); }

    TReceiveStatus Receive(char* buffer, std::size_t size, int timeoutMs,
                           std::size_t& received) override;

  private:
    std::ifstream file_;
};

} // namespace tarvelin
