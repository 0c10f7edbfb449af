// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QStringList>
#include <map>
#include <string>

// The Qt benchmarks run each measurement in a process of their own (the program started again
// with a mode), so that its peak memory and one-time costs are its own; the figures come back as
// "name value" lines and are printed as rows of one table.
namespace tarvelin::bench {

using TFigures = std::map<std::string, double>;

// Runs this program again with the mode's arguments and reads its figures; ends this program
// when that one fails.
TFigures RunMode(const QStringList& arguments);

void Row(const char* label, const std::string& value);
std::string Fixed(double value, int decimals, const char* unit = "");
std::string MiB(double kib);
std::string Bound(bool met);

} // namespace tarvelin::bench
