#pragma once
// Text form of values ("Lua" syntax). Reading is data only: the text is parsed with depth and
// size limits and never executed. The syntax:
//   NAME = value
//   value := true | false | -?[0-9]+ | float (with '.' or 'e', or nan, inf, -inf)
//          | "text" | b"bytes" (escapes \\ \" \n \r \t \ddd)
//          | { v, ... } | { ["key"] = v, ... }     (a trailing comma is allowed; {} is a dictionary)
// Only whitespace and "--" comments may stand between tokens.

#include "OrvaneTypes.h"
#include "Value.h"

#include <string>

namespace Orvane {

// The variable name, as its own type so that Read(name, text) cannot be swapped silently.
struct LuaName
{
    explicit LuaName(std::string n) : name(std::move(n)) {}
    explicit LuaName(const char *n) : name(n ? n : "") {}
    std::string name;
};

class LuaSerializer
{
public:
    static constexpr size_t kMaxTextBytes = 64u * 1024 * 1024;
    static constexpr int kMaxDepth = 64;
    static constexpr size_t kMaxStringBytes = 16u * 1024 * 1024;
    static constexpr size_t kMaxValues = 10000000;

    explicit LuaSerializer(LuaSyntaxMode mode = kLuaSyntaxModeDefault);

    // False for an invalid name, a kind 5 value or a value nested deeper than the limit.
    bool Write(const std::string &varName, const Value &value, std::string &out) const;
    // Invalid when the text does not read; LastError() then says why.
    Value Read(const LuaName &varName, const std::string &text);
    const std::string &LastError() const { return m_lastError; }

private:
    LuaSyntaxMode m_mode;
    std::string m_lastError;
};

} // namespace Orvane
