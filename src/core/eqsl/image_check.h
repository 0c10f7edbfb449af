// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace tarvelin {

// Whether bytes start like a JPEG, PNG or GIF image.
bool LooksLikeImage(std::string_view bytes);

// Whether bytes hold a whole JPEG, PNG or GIF image: its structure is walked from the signature
// to the format's end marker (JPEG end-of-image, PNG IEND, GIF trailer), with picture data on the
// way. Bytes after the end are allowed; a body that stops short is not whole.
bool IsWholeImage(std::string_view bytes);

} // namespace tarvelin
