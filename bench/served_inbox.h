// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fake_eqsl.h"
#include "inbox_builder.h"

#include <cstddef>
#include <string>
#include <vector>

namespace tarvelin::bench {

// Where the service shows each card: its display page and the path of its image.
struct TServedCards {
    std::vector<std::string> Pages;
    std::vector<std::string> Images;
    std::vector<std::string> Calls; // as the service is asked for them, in the inbox's order
};

// Gives the service an inbox of N generated contacts and a card for each, with image(i) as the
// bytes of card i.
TServedCards Serve(testing::TFakeEQSL& service, std::size_t cards,
                   const testing::TCardImage& image);

} // namespace tarvelin::bench
