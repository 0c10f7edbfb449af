// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/byte_source.h"

#include <array>

namespace tarvelin {

TReceiveStatus ReceiveAll(TByteSource& source, std::string& bytes) {
    std::array<char, 16 * 1024> piece;
    for (;;) {
        std::size_t received = 0;
        const TReceiveStatus status = source.Receive(piece.data(), piece.size(), 0, received);
        bytes.append(piece.data(), received);
        if (status != TReceiveStatus::Data) {
            return status;
        }
    }
}

} // namespace tarvelin
