#pragma once
// Text helpers shared by the value printer, the Lua serialiser and the matching code.

#include <string>

namespace Orvane {
namespace Text {

// "%.17g"; with `luaFloat`, adds ".0" to integral output and writes nan, inf, -inf.
std::string formatDouble(double d, bool luaFloat);
// Double-quoted with \\ \" \n \r \t and \ddd for other control bytes (and for bytes >= 0x80
// when `escapeHigh`).
std::string quote(const std::string &s, bool escapeHigh = false);
std::string trim(const std::string &s);
std::string lower(const std::string &s);
// Trimmed, case-insensitive (ASCII) equality.
bool sameName(const std::string &a, const std::string &b);
// A camera maker as a comparable key: EXIF writes "NIKON CORPORATION" or "OLYMPUS IMAGING CORP."
// where the calibration data says "Nikon" or "Olympus"; the first word tells them apart.
std::string canonicalMake(const std::string &make);
bool endsWithNoCase(const std::string &s, const std::string &suffix);

} // namespace Text
} // namespace Orvane
