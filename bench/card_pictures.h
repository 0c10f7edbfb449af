// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QImage>
#include <QSize>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <random>
#include <vector>

// Card pictures as eQSL serves them, of real size and grain, for the benchmarks of what shows or
// prints them; the same every time for the same count.
namespace tarvelin::bench {

constexpr QSize CardSize(1000, 640);

inline constexpr const char* Prefixes[] = {
    "DL", "DK", "DJ", "G",  "M",  "F",  "EA", "I",  "IK", "ON",  "PA", "OK", "SP", "HA",
    "YO", "LZ", "UA", "R",  "JA", "JH", "K",  "W",  "N",  "AA",  "VE", "VK", "ZL", "PY",
    "LU", "ZS", "OH", "SM", "LA", "OZ", "ES", "YL", "LY", "HB9", "CT", "EI"};
inline constexpr const char* Bands[] = {"160M", "80M", "60M", "40M", "30M", "20M", "17M",
                                        "15M",  "12M", "10M", "6M",  "2M",  "70CM"};
inline constexpr const char* Modes[] = {"FT8",   "FT4", "SSB",  "CW",  "RTTY",
                                        "PSK31", "FM",  "JT65", "MFSK"};

template <typename T, std::size_t N> const T& Pick(const T (&items)[N], std::mt19937& random) {
    return items[std::uniform_int_distribution<std::size_t>(0, N - 1)(random)];
}

inline int Between(int low, int high, std::mt19937& random) {
    return std::uniform_int_distribution<int>(low, high)(random);
}

// Card file names as runs name them (CALL_YYYYMMDD_HHMM_BAND_MODE.jpg), of their own calls.
std::vector<QString> CardNames(int count);
// The card of that name, of real size and a grain of its seed's.
QImage DrawCard(const QString& name, std::uint32_t seed);
// Makes the cards of the folder that are missing, as JPEGs, on all cores.
bool MakeFolder(const QString& folder, const std::vector<QString>& names);

} // namespace tarvelin::bench
