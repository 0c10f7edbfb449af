// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/base/errors.h"

namespace tarvelin {

EListError::EListError(long index)
    : ETarvelinError("List index (" + std::to_string(index) + ") out of bounds") {}

EFOpenError::EFOpenError(const std::string& path)
    : ETarvelinError("Unable to open file \"" + path + "\"") {}

EFCreateError::EFCreateError(const std::string& path)
    : ETarvelinError("Unable to create file \"" + path + "\"") {}

} // namespace tarvelin
