// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/byte_source.h"

#include <string>
#include <string_view>
#include <vector>

namespace tarvelin::testing {

// Hands out the given pieces one per call, then answers every call with atEnd.
class TMemoryByteSource : public TByteSource {
  public:
    explicit TMemoryByteSource(std::vector<std::string> pieces,
                               TReceiveStatus atEnd = TReceiveStatus::Closed)
        : pieces_(std::move(pieces)), atEnd_(atEnd) {}

    TReceiveStatus Receive(char* buffer, std::size_t size, int timeoutMs,
                           std::size_t& received) override;

  private:
    std::vector<std::string> pieces_;
    std::size_t piece_ = 0;
    std::size_t offset_ = 0;
    TReceiveStatus atEnd_;
};

// Hands out bytes held elsewhere at most sliceSize at a time, then answers every call with
// Closed: data that a reader gets in pieces of any size, without copying it.
class TSlicedByteSource : public TByteSource {
  public:
    TSlicedByteSource(std::string_view bytes, std::size_t sliceSize)
        : rest_(bytes), sliceSize_(sliceSize) {}

    TReceiveStatus Receive(char* buffer, std::size_t size, int timeoutMs,
                           std::size_t& received) override;

  private:
    std::string_view rest_;
    std::size_t sliceSize_;
};

} // namespace tarvelin::testing
