// SPDX-License-Identifier: GPL-3.0-or-later
// An inbox export: read line by line from a file, counted, and every record line's fields read.
#include "base/errors.h"
#include "inbox/inbox_reader.h"
#include "inbox/is_numeric.h"
#include "inbox/text_line_reader.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path = "/tmp/tarvelin-fuzz-inbox-" + std::to_string(getpid());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    (void)tarvelin::eQSLCountInbox(path);
    tarvelin::TTextLineReader reader(path);
    tarvelin::TQSLFields fields;
    std::string_view line;
    while (reader.ReadLine(line)) {
        try {
            tarvelin::ReadQSLFields(line, fields);
        } catch (const tarvelin::EListError&) {
        }
        (void)tarvelin::IsNumeric(line);
    }
    return 0;
}
