// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "fake_eqsl.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

namespace tarvelin::bench {

// An export of N generated records, header included.
std::string Inbox(std::size_t records);

// Where the service shows each card: its display page and the path of its image.
struct TServedCards {
    std::vector<std::string> Pages;
    std::vector<std::string> Images;
};

// Gives the service an inbox of N generated records and a card for each, with image(i) as the
// bytes of card i.
TServedCards Serve(testing::TFakeEQSL& service, std::size_t cards,
                   const std::function<std::string(std::size_t)>& image);

} // namespace tarvelin::bench
