// SPDX-License-Identifier: GPL-3.0-or-later
#include "memory_byte_source.h"

#include <algorithm>
#include <cstring>

namespace tarvelin::testing {

// Serves prepared bytes through Receive, with no socket and no waiting. One source walks a list of
// pieces with an index and an offset, the other shortens a view from its front; that position is
// the state one call leaves for the next.
TReceiveStatus TMemoryByteSource::Receive(char* buffer, std::size_t size, int /*timeoutMs*/,
                                          std::size_t& received) {
    received = 0;
    // Steps over used-up and empty pieces, so an empty piece is not reported as Data with zero
    // bytes.
    while (piece_ < pieces_.size() && offset_ == pieces_[piece_].size()) {
        ++piece_;
        offset_ = 0;
    }
    if (piece_ == pieces_.size()) {
        return atEnd_;
    }
    const std::string& piece = pieces_[piece_];
    // A call stays within one piece: 10 bytes read with size 4 go out as 4, 4 and 2.
    received = std::min(size, piece.size() - offset_);
    std::memcpy(buffer, piece.data() + offset_, received);
    offset_ += received;
    return TReceiveStatus::Data;
}

TReceiveStatus TSlicedByteSource::Receive(char* buffer, std::size_t size, int /*timeoutMs*/,
                                          std::size_t& received) {
    received = std::min(std::min(size, sliceSize_), rest_.size());
    if (received == 0) {
        return TReceiveStatus::Closed;
    }
    std::memcpy(buffer, rest_.data(), received);
    rest_.remove_prefix(received);
    return TReceiveStatus::Data;
}

} // namespace tarvelin::testing
