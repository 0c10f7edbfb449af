// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QFile>

// A file opened for reading only when it is a regular file, a link being followed only to one.
// The opened file itself is looked at, so that a FIFO or a device put in its place after a
// listing is refused too; the open does not wait for a FIFO's writer.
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
