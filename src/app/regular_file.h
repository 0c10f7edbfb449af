// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

class QFile;
class QString;

enum class TRegularOpen { Opened, NotRegular, Failed };

// Opens a file for reading only when it is a regular file, a link being followed only to one.
// The opened file itself is looked at, so that a FIFO or a device put in its place after a
// listing is refused too; the open does not wait for a FIFO's writer.
TRegularOpen OpenRegularFile(QFile& file, const QString& path);
