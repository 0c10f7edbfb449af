// SPDX-License-Identifier: GPL-3.0-or-later
// A settings file as a user might have edited it, from memory: read, looked up, changed as the
// program changes it and written again. The first byte says how many of the next bytes are a path
// to store. What was written reads back to the same layout, and an accepted value reads back as
// it was given.
#include "core/settings/ini_file.h"
#include "memory_byte_source.h"

#include <cstdint>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string_view path = rest.substr(0, data[0] % 32);
    tarvelin::testing::TMemoryByteSource file({std::string(rest.substr(path.size()))});
    tarvelin::TIniFile ini(file);
    (void)ini.ReadString("eQSL_User", "User");
    (void)ini.KeyExists("Preferences", "ServiceRoot");
    ini.WriteString("eQSL_User", "User", "AG5R");
    ini.DeleteKey("eQSL_User", "Password");
    const bool pathTaken = ini.WriteString("Preferences", "Path", path);
    (void)ini.IsEmpty();
    const std::string once = ini.Text();

    tarvelin::testing::TMemoryByteSource written({once});
    const tarvelin::TIniFile again(written);
    if (again.Text() != once || again.ReadString("eQSL_User", "User") != "AG5R" ||
        (pathTaken && again.ReadString("Preferences", "Path") != path)) {
        __builtin_trap();
    }
    return 0;
}
