// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <cstddef>
#include <string>

namespace tarvelin::bench {

// One export record line in the shape eQSL writes it, without its line end; varied by index.
std::string InboxRecordLine(std::size_t index);

// The free-text and tag header that precedes the records in an eQSL export, CR LF ends.
std::string InboxHeader();

} // namespace tarvelin::bench
