// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace tarvelin {

// Writes bytes as the whole new content of TargetFile: first into a temporary file in the same
// folder, flushed to disk, then renamed over the target, so the target never holds part of a body.
// Throws EFOpenError when the file cannot be created and EWriteError when writing fails; in both
// cases the temporary file is gone and an earlier target is left as it was.
void StoreFileWhole(const std::string& TargetFile, std::string_view bytes);

// Removes the temporary files that a program ended in the middle of StoreFileWhole left in the
// folder, those last written at least olderThan ago: a temporary that a live writer (another copy
// of the program using the same folder) may still own is left alone.
void RemoveLeftoverTemporaries(const std::string& folder, std::chrono::seconds olderThan);

} // namespace tarvelin
