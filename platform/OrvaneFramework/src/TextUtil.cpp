/*
 * Turns numbers and strings into printable text and reduces names to forms that compare equal. The
 * functions share no state and leave their arguments unchanged. Comparisons go through lower, and
 * those on whole names through trim first, so case and outer whitespace do not count.
 */
#include "TextUtil.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace Orvane {
namespace Text {

std::string formatDouble(double d, bool luaFloat)
{
    if (std::isnan(d))
        return "nan";
    if (std::isinf(d))
        return d > 0 ? "inf" : "-inf";
    // to_chars, unlike printf, ignores the process locale (Qt programs set LC_NUMERIC).
    char buf[64];
    // 17 significant digits let any finite double be read back exactly; 0.1 comes out as
    // 0.10000000000000001. No terminator is written, so r.ptr marks the end.
    const auto r = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::general, 17);
    std::string s(buf, r.ptr);
    // 3 becomes "3.0", while "1e+20" already reads as a float and stays.
    if (luaFloat && s.find_first_of(".eE") == std::string::npos)
        s += ".0";
    return s;
}

std::string quote(const std::string &s, bool escapeHigh)
{
    std::string out;
    out.reserve(s.size() + 2);
    out += '"';
    for (unsigned char c : s) {
        switch (c) {
        case '\\': out += "\\\\"; break;
        case '"': out += "\\\""; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20 || c == 0x7f || (escapeHigh && c >= 0x80)) {
                char buf[8];
                // Always three decimal digits, so a digit that follows is not absorbed: byte 1
                // before '2' gives \0012.
                std::snprintf(buf, sizeof buf, "\\%03u", static_cast<unsigned>(c));
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    out += '"';
    return out;
}

std::string trim(const std::string &s)
{
    const char *ws = " \t\r\n\f\v";
    const size_t b = s.find_first_not_of(ws);
    if (b == std::string::npos)
        return std::string();
    const size_t e = s.find_last_not_of(ws);
    return s.substr(b, e - b + 1);
}

std::string lower(const std::string &s)
{
    std::string out(s);
    for (char &c : out) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool sameName(const std::string &a, const std::string &b) { return lower(trim(a)) == lower(trim(b)); }

std::string canonicalMake(const std::string &make)
{
    std::string m = lower(trim(make));
    // Tested before the cut at the first separator, which would leave only "konica".
    if (m.compare(0, 14, "konica minolta") == 0)
        return "konica minolta";
    if (m.compare(0, 13, "eastman kodak") == 0)
        return "kodak";
    const size_t end = m.find_first_of(" ,.");
    return end == std::string::npos ? m : m.substr(0, end);
}

bool endsWithNoCase(const std::string &s, const std::string &suffix)
{
    // The size test must come first, as the unsigned subtraction would wrap for a longer suffix.
    return s.size() >= suffix.size() && lower(s.substr(s.size() - suffix.size())) == lower(suffix);
}

} // namespace Text
} // namespace Orvane
