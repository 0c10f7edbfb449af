// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file as a user might have edited it: read, looked up, changed and written again.
#include "settings/ini_file.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const std::string path =
        "/tmp/tarvelin-fuzz-config-" + std::to_string(getpid()) + ".ini";
    std::FILE* file = std::fopen(path.c_str(), "wb");
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    tarvelin::TIniFile ini(path);
    (void)ini.ReadString("eQSL_User", "User");
    (void)ini.ReadString("Preferences", "Path");
    ini.WriteString("eQSL_User", "User", "AG5R");
    ini.DeleteKey("eQSL_User", "Password");
    const std::string once = ini.Text();
    // What was written reads back to the same layout.
    if (tarvelin::TIniFile(path).Text() != once) {
        __builtin_trap();
    }
    return 0;
}
