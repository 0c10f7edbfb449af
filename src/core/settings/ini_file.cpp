// SPDX-License-Identifier: GPL-3.0-or-later
#include "core/settings/ini_file.h"

#include "core/base/errors.h"
#include "core/base/file_byte_source.h"
#include "core/base/text_lines.h"
#include "core/platform/file_store.h"
#include "core/platform/files.h"

#include <algorithm>
#include <filesystem>

namespace tarvelin {
namespace {

bool NameMatches(std::string_view stored, std::string_view wanted) {
    return !stored.empty() && !wanted.empty() && EqualsIgnoreCase(stored, wanted);
}

std::string_view WithoutQuotes(std::string_view value) {
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front()) {
        return value.substr(1, value.size() - 2);
    }
    return value;
}

std::string ReadExisting(const std::string& path) {
    std::error_code error;
    if (!std::filesystem::exists(platform::Utf8Path(path), error)) {
        return {};
    }
    TFileByteSource file(platform::Utf8Path(path));
    std::string text;
    // Half a file read as the whole would lose the rest at the next change, which writes it all.
    if (!file.IsOpen() || !platform::IsFile(path) ||
        ReceiveAll(file, text) != TReceiveStatus::Closed) {
        throw EFOpenError(path);
    }
    return text;
}

} // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {
    Parse(ReadExisting(*path_));
}

TIniFile::TIniFile(TByteSource& source) {
    std::string text;
    ReceiveAll(source, text);
    Parse(text);
}

void TIniFile::Parse(std::string_view text) {
    for (const std::string& raw : SplitTextLines(text)) {
        const std::string_view line = Trim(raw);
        if (line.empty()) {
            continue;
        }
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            sections_.push_back({false, std::string(line.substr(1, line.size() - 2)), {}});
        } else if (line.front() == ';' && sections_.empty()) {
            sections_.push_back({true, std::string(line), {}});
        } else if (sections_.empty()) {
            continue; // outside every section: dropped
        } else if (line.front() == ';') {
            sections_.back().Entries.push_back({true, std::string(line), {}});
        } else if (const std::size_t equals = line.find('='); equals != std::string_view::npos) {
            sections_.back().Entries.push_back({false, std::string(Trim(line.substr(0, equals))),
                                                std::string(Trim(line.substr(equals + 1)))});
        } else {
            sections_.back().Entries.push_back({false, {}, std::string(line)});
        }
    }
}

TIniFile::TSection* TIniFile::FindSection(std::string_view name) {
    for (TSection& section : sections_) {
        if (!section.CommentBlock && NameMatches(section.Name, name)) {
            return &section;
        }
    }
    return nullptr;
}

TIniFile::TEntry* TIniFile::FindKey(TSection& section, std::string_view name) {
    for (TEntry& entry : section.Entries) {
        if (!entry.Comment && NameMatches(entry.Name, name)) {
            return &entry;
        }
    }
    return nullptr;
}

const TIniFile::TEntry* TIniFile::Find(std::string_view section, std::string_view key) const {
    // The search changes nothing; the non-const helpers serve the writers as well.
    auto* self = const_cast<TIniFile*>(this);
    TSection* found = self->FindSection(section);
    return found != nullptr ? self->FindKey(*found, key) : nullptr;
}

std::string TIniFile::ReadString(std::string_view section, std::string_view key) const {
    const TEntry* entry = Find(section, key);
    return entry != nullptr ? std::string(WithoutQuotes(entry->Value)) : std::string();
}

bool TIniFile::KeyExists(std::string_view section, std::string_view key) const {
    return Find(section, key) != nullptr;
}

TValueFault TIniFile::FaultOf(std::string_view value) {
    if (Trim(value) != value || WithoutQuotes(value) != value) {
        return TValueFault::ChangedOnReading;
    }
    const bool control = std::any_of(value.begin(), value.end(), [](char c) {
        const auto byte = static_cast<unsigned char>(c);
        return byte < 32 || byte == 127;
    });
    return control ? TValueFault::ControlCharacter : TValueFault::None;
}

bool TIniFile::IsEmpty() const {
    return std::all_of(sections_.begin(), sections_.end(), [](const TSection& section) {
        return !section.CommentBlock && section.Entries.empty();
    });
}

std::vector<std::string> TIniFile::Sections() const {
    std::vector<std::string> names;
    for (const TSection& section : sections_) {
        if (!section.CommentBlock &&
            std::none_of(names.begin(), names.end(), [&](const std::string& name) {
                return NameMatches(name, section.Name);
            })) {
            names.push_back(section.Name);
        }
    }
    return names;
}

bool TIniFile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
    if (FaultOf(value) != TValueFault::None) {
        return false;
    }
    TSection* target = FindSection(section);
    if (target == nullptr) {
        target = &sections_.emplace_back(TSection{false, std::string(section), {}});
    }
    if (TEntry* entry = FindKey(*target, key)) {
        entry->Value = value;
    } else {
        target->Entries.push_back({false, std::string(key), std::string(value)});
    }
    Save();
    return true;
}

void TIniFile::DeleteKey(std::string_view section, std::string_view key) {
    TSection* target = FindSection(section);
    const TEntry* entry = target != nullptr ? FindKey(*target, key) : nullptr;
    if (entry == nullptr) {
        return;
    }
    target->Entries.erase(target->Entries.begin() + (entry - target->Entries.data()));
    if (target->Entries.empty()) {
        sections_.erase(sections_.begin() + (target - sections_.data()));
    }
    Save();
}

std::string TIniFile::Text() const {
    std::string text;
    for (std::size_t i = 0; i < sections_.size(); ++i) {
        const TSection& section = sections_[i];
        text += section.CommentBlock ? section.Name + "\r\n" : "[" + section.Name + "]\r\n";
        for (const TEntry& entry : section.Entries) {
            text += entry.Comment ? entry.Name + "\r\n" : entry.Name + "=" + entry.Value + "\r\n";
        }
        if (i + 1 < sections_.size() && !section.CommentBlock) {
            text += "\r\n";
        }
    }
    return text;
}

void TIniFile::Save() const {
    if (!path_) {
        return;
    }
    try {
        StoreFileWhole(*path_, Text());
    } catch (const EFOpenError&) {
        throw EFCreateError(*path_);
    }
}

} // namespace tarvelin
