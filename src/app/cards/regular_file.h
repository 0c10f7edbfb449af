// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>

namespace tarvelin {

// A file opened for reading only when it is a regular file, a link being followed only to one.
// It is looked at before it is opened, so that no device or FIFO is ever opened, and the file
// opened is the one looked at, also when another was put in its place after a listing.
class TRegularFile {
  public:
    enum TOpen { Opened, NotRegular, Failed };

    TRegularFile() = default;
    ~TRegularFile();
    TRegularFile(const TRegularFile&) = delete;
    TRegularFile& operator=(const TRegularFile&) = delete;

    TOpen Open(const QString& path);
    QFile& File() { return file_; }

  private:
    QFile file_;
    // Closed here rather than by Qt, so that a thread checker sees where the descriptor ends.
    int handle_ = -1;
};

} // namespace tarvelin
