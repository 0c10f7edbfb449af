// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string_view>

namespace tarvelin {

// Whether a downloaded inbox export is whole: it holds the header end "<EOH>", and either its
// length was announced and met, or the last line after the header end that is not blank ends
// with "<EOR>" (ASCII case ignored, blanks after it allowed), when there is such a line. An error
// page, or an export cut by a closed connection, is no inbox: the card loop would skip the cards
// after the cut and name a card from half a line.
bool IsWholeExport(std::string_view bytes, bool lengthMet);

} // namespace tarvelin
