// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "core/base/byte_source.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvelin {

// Why a value cannot be written as it stands.
enum class TValueFault {
    None,
    // Blanks or control characters at either end, or one pair of enclosing quotes: reading drops
    // them, so the value would come back changed.
    ChangedOnReading,
    // A line break or another control character would break the file's lines apart.
    ControlCharacter,
};

// The settings file: INI text read whole on opening and written whole again after every change,
// in one normalised layout (CR LF lines, one empty line between sections, no byte-order mark).
// Names are matched ignoring ASCII case; the first match wins.
class TIniFile {
  public:
    // Reads the file when it exists. Throws EFOpenError when it exists but cannot be read.
    explicit TIniFile(std::string path);
    // Settings read from any source, such as bytes in memory, by the same reading as a file's, and
    // kept in memory: changes show in Text(), nothing is written anywhere.
    explicit TIniFile(TByteSource& source);

    // The value, without one pair of enclosing quotes; empty when the section or key is missing.
    std::string ReadString(std::string_view section, std::string_view key) const;
    bool KeyExists(std::string_view section, std::string_view key) const;
    // Both write the file at once (when there is one). Throw EFCreateError when it cannot be
    // created. A value with a fault is refused: false, and nothing changes.
    bool WriteString(std::string_view section, std::string_view key, std::string_view value);
    // A section left without entries goes with its last key.
    void DeleteKey(std::string_view section, std::string_view key);

    static TValueFault FaultOf(std::string_view value);

    // True when no key and no comment is left: the file would tell nothing.
    bool IsEmpty() const;
    // The names of the sections, in file order; a name written twice is listed once, as only its
    // first section is ever read.
    std::vector<std::string> Sections() const;

    // The text the file holds after the last change.
    std::string Text() const;

  private:
    struct TEntry {
        bool Comment = false;
        std::string Name; // for a comment: the whole line
        std::string Value;
    };
    struct TSection {
        bool CommentBlock = false; // the comments before the first header
        std::string Name;          // for a comment block: its first line
        std::vector<TEntry> Entries;
    };

    void Parse(std::string_view text);
    TSection* FindSection(std::string_view name);
    TEntry* FindKey(TSection& section, std::string_view name);
    const TEntry* Find(std::string_view section, std::string_view key) const;
    void Save() const;

    std::optional<std::string> path_; // none: kept in memory only
    std::vector<TSection> sections_;
};

} // namespace tarvelin
