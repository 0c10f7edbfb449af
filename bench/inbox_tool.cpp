// SPDX-License-Identifier: GPL-3.0-or-later
// inbox_tool generate N FILE   writes an eQSL-shaped export with N records
// inbox_tool count FILE        prints the record count and the peak resident memory
#include "core/inbox/inbox_reader.h"
#include "inbox_builder.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <sys/resource.h>

namespace {

long PeakResidentKiB() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

int Generate(std::size_t records, const char* path) {
    std::ofstream out(path, std::ios::binary);
    out << tarvelin::testing::InboxHeader();
    for (std::size_t i = 0; i < records; ++i) {
        out << tarvelin::testing::RecordLine(tarvelin::testing::GeneratedContact(i)) << "\r\n";
    }
    return out ? 0 : 1;
}

} // namespace

int main(int argc, char* argv[]) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "generate" && argc == 4) {
        return Generate(std::strtoul(argv[2], nullptr, 10), argv[3]);
    }
    if (command == "count" && argc == 3) {
        const int count = tarvelin::eQSLCountInbox(argv[2]);
        std::cout << count << "\n";
        std::cerr << "peak resident memory: " << PeakResidentKiB() << " KiB\n";
        return 0;
    }
    std::cerr << "usage: inbox_tool generate N FILE | inbox_tool count FILE\n";
    return 2;
}
