// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/file_byte_source.h"

namespace tarvelin {

TFileByteSource::TFileByteSource(const std::filesystem::path& path)
    : file_(path, std::ios::binary) {}

TReceiveStatus TFileByteSource::Receive(char* buffer, std::size_t size, int /*timeoutMs*/,
                                        std::size_t& received) {
    received = 0;
    if (!file_.is_open() || file_.bad()) {
        return TReceiveStatus::Broken;
    }
    file_.read(buffer, static_cast<std::streamsize>(size));
    received = static_cast<std::size_t>(file_.gcount());
    if (received > 0) {
        return TReceiveStatus::Data;
    }
    return file_.bad() ? TReceiveStatus::Broken : TReceiveStatus::Closed;
}

} // namespace tarvelin
