// SPDX-License-Identifier: GPL-3.0-or-later
// The card folder's collection of eQSL's records as a user, a crash or another program may have
// left it, from memory. Whatever it holds is read as a collection or as damaged, never more; a
// collection read is written again and reads back to the same records.
#include "core/base/byte_source.h"
#include "core/run/inbox_collection.h"
#include "memory_byte_source.h"

#include <chrono>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    tarvelin::testing::TMemoryByteSource file(
        {std::string(reinterpret_cast<const char*>(data), size)});
    tarvelin::TInboxCollection collection;
    if (collection.Read(file) != tarvelin::TInboxCollection::TRead::Read) {
        if (collection.Size() != 0) {
            __builtin_trap();
        }
        return 0;
    }
    const std::string text =
        collection.Text("AG5R", std::chrono::system_clock::time_point(std::chrono::hours(1)));
    tarvelin::testing::TMemoryByteSource written({text});
    tarvelin::TInboxCollection again;
    if (again.Read(written) != tarvelin::TInboxCollection::TRead::Read ||
        again.Records() != collection.Records()) {
        __builtin_trap();
    }
    return 0;
}
