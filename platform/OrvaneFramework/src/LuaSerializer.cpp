#include "OrvaneFramework/LuaSerializer.h"

#include "TextUtil.h"

#include <charconv>
#include <cstdint>
#include <limits>

namespace Orvane {

namespace {

bool isNameStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool isValidName(const std::string &n)
{
    if (n.empty() || !isNameStart(n[0]))
        return false;
    for (char c : n) {
        if (!isNameChar(c))
            return false;
    }
    return true;
}

// ---- writer ----

bool writeValue(const Value &v, std::string &out, int depth)
{
    switch (v.GetKind()) {
    case kValueKindBool: out += v.AsBool() ? "true" : "false"; return true;
    case kValueKindInt: out += std::to_string(v.AsInt64()); return true;
    case kValueKindUnsigned: {
        const uint64_t u = v.AsUnsignedInt64();
        if (u <= static_cast<uint64_t>(std::numeric_limits<int64_t>::max()))
            out += std::to_string(u);
        else
            out += Text::formatDouble(static_cast<double>(u), true); // beyond the integer range of the text
        return true;
    }
    case kValueKindDouble: out += Text::formatDouble(v.AsDouble(), true); return true;
    case kValueKindText: out += Text::quote(v.AsString()); return true;
    case kValueKindBytes: {
        const ByteArray b = v.AsByteArray();
        out += 'b';
        out += Text::quote(std::string(reinterpret_cast<const char *>(b.Bytes()), b.Count()), true);
        return true;
    }
    case kValueKindArray: {
        if (depth >= LuaSerializer::kMaxDepth)
            return false;
        const ValueArray a = v.AsValueArray();
        out += '{';
        bool first = true;
        for (const Value &e : a) {
            if (!first)
                out += ", ";
            first = false;
            if (!writeValue(e, out, depth + 1))
                return false;
        }
        out += '}';
        return true;
    }
    case kValueKindDictionary: {
        if (depth >= LuaSerializer::kMaxDepth)
            return false;
        const Dictionary d = v.AsDictionary();
        out += '{';
        bool first = true;
        for (const auto &e : d) {
            if (!first)
                out += ", ";
            first = false;
            out += '[';
            out += Text::quote(e.first, true);
            out += "] = ";
            if (!writeValue(e.second, out, depth + 1))
                return false;
        }
        out += '}';
        return true;
    }
    default: return false; // invalid and opaque values have no text form
    }
}

// ---- reader ----

class Parser
{
public:
    Parser(const std::string &text) : m_s(text.data()), m_end(text.data() + text.size()), m_begin(text.data()) {}

    bool parse(const std::string &name, Value &out)
    {
        skipSpace();
        const char *nameStart = m_p();
        while (m_pos < m_end && isNameChar(*m_pos))
            ++m_pos;
        if (nameStart == m_pos || !isNameStart(*nameStart))
            return fail("expected a variable name");
        if (std::string(nameStart, m_pos) != name)
            return fail("unexpected variable name");
        skipSpace();
        if (!expect('='))
            return false;
        if (!parseValue(out, 0))
            return false;
        skipSpace();
        if (m_failed)
            return false;
        if (m_pos != m_end)
            return fail("unexpected text after the value");
        return true;
    }

    std::string error() const { return m_error; }

private:
    const char *m_p() const { return m_pos; }

    bool fail(const char *what)
    {
        if (!m_failed) {
            m_failed = true;
            size_t line = 1;
            for (const char *c = m_begin; c < m_pos && c < m_end; ++c)
                line += *c == '\n';
            m_error = std::string(what) + " at line " + std::to_string(line);
        }
        return false;
    }

    void skipSpace()
    {
        while (m_pos < m_end) {
            const char c = *m_pos;
            if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
                ++m_pos;
            } else if (c == '-' && m_pos + 1 < m_end && m_pos[1] == '-') {
                while (m_pos < m_end && *m_pos != '\n')
                    ++m_pos;
            } else {
                break;
            }
        }
    }

    bool expect(char c)
    {
        skipSpace();
        if (m_pos < m_end && *m_pos == c) {
            ++m_pos;
            return true;
        }
        std::string msg = std::string("expected '") + c + "'";
        return fail(msg.c_str());
    }

    bool countValue()
    {
        if (++m_values > LuaSerializer::kMaxValues)
            return fail("too many values");
        return true;
    }

    bool parseValue(Value &out, int depth)
    {
        skipSpace();
        if (m_pos >= m_end)
            return fail("unexpected end of text");
        if (!countValue())
            return false;
        const char c = *m_pos;
        if (c == '{') {
            // Checked before recursing, so hostile nesting cannot exhaust the stack.
            if (depth + 1 > LuaSerializer::kMaxDepth)
                return fail("nesting too deep");
            return parseTable(out, depth + 1);
        }
        if (c == '"') {
            std::string s;
            if (!parseString(s))
                return false;
            out = Value(s);
            return true;
        }
        if (c == 'b' && m_pos + 1 < m_end && m_pos[1] == '"') {
            ++m_pos;
            std::string s;
            if (!parseString(s))
                return false;
            out = Value(ByteArray(std::move(s)));
            return true;
        }
        if (c == '-' || isDigit(c))
            return parseNumber(out);
        if (isNameStart(c)) {
            const char *start = m_pos;
            while (m_pos < m_end && isNameChar(*m_pos))
                ++m_pos;
            const std::string word(start, m_pos);
            if (word == "true")
                out = Value(true);
            else if (word == "false")
                out = Value(false);
            else if (word == "nan")
                out = Value(std::numeric_limits<double>::quiet_NaN());
            else if (word == "inf")
                out = Value(std::numeric_limits<double>::infinity());
            else
                return fail("unknown identifier");
            return true;
        }
        return fail("unexpected character");
    }

    bool parseNumber(Value &out)
    {
        const char *start = m_pos;
        if (*m_pos == '-') {
            ++m_pos;
            if (m_end - m_pos >= 3 && std::string(m_pos, 3) == "inf" && (m_pos + 3 == m_end || !isNameChar(m_pos[3]))) {
                m_pos += 3;
                out = Value(-std::numeric_limits<double>::infinity());
                return true;
            }
        }
        const char *digits = m_pos;
        while (m_pos < m_end && isDigit(*m_pos))
            ++m_pos;
        if (m_pos == digits)
            return fail("malformed number");
        bool isFloat = false;
        if (m_pos < m_end && *m_pos == '.') {
            isFloat = true;
            ++m_pos;
            while (m_pos < m_end && isDigit(*m_pos))
                ++m_pos;
        }
        if (m_pos < m_end && (*m_pos == 'e' || *m_pos == 'E')) {
            isFloat = true;
            ++m_pos;
            if (m_pos < m_end && (*m_pos == '+' || *m_pos == '-'))
                ++m_pos;
            const char *exp = m_pos;
            while (m_pos < m_end && isDigit(*m_pos))
                ++m_pos;
            if (m_pos == exp)
                return fail("malformed number");
        }
        if (m_pos < m_end && isNameChar(*m_pos))
            return fail("malformed number");
        if (isFloat) {
            double d = 0;
            const auto r = std::from_chars(start, m_pos, d);
            if (r.ec != std::errc() || r.ptr != m_pos)
                return fail("number out of range");
            out = Value(d);
        } else {
            int64_t i = 0;
            const auto r = std::from_chars(start, m_pos, i);
            if (r.ec != std::errc() || r.ptr != m_pos)
                return fail("integer out of range");
            out = Value(static_cast<long long>(i));
        }
        return true;
    }

    bool parseString(std::string &out)
    {
        ++m_pos; // opening quote
        while (true) {
            if (m_pos >= m_end)
                return fail("unterminated string");
            const char c = *m_pos++;
            if (c == '"')
                return true;
            if (c == '\n' || c == '\r')
                return fail("unterminated string");
            if (out.size() >= LuaSerializer::kMaxStringBytes)
                return fail("string too long");
            if (c != '\\') {
                out += c;
                continue;
            }
            if (m_pos >= m_end)
                return fail("unterminated string");
            const char e = *m_pos++;
            switch (e) {
            case '\\': out += '\\'; break;
            case '"': out += '"'; break;
            case 'n': out += '\n'; break;
            case 'r': out += '\r'; break;
            case 't': out += '\t'; break;
            default:
                if (!isDigit(e))
                    return fail("invalid escape");
                unsigned v = static_cast<unsigned>(e - '0');
                for (int k = 0; k < 2 && m_pos < m_end && isDigit(*m_pos); ++k)
                    v = v * 10 + static_cast<unsigned>(*m_pos++ - '0');
                if (v > 255)
                    return fail("invalid escape");
                out += static_cast<char>(v);
            }
        }
    }

    bool parseTable(Value &out, int depth)
    {
        ++m_pos; // '{'
        ValueArray array;
        Dictionary dict;
        enum { kUnknown, kArray, kDict } shape = kUnknown;
        while (true) {
            skipSpace();
            if (m_pos >= m_end)
                return fail("unterminated table");
            if (*m_pos == '}') {
                ++m_pos;
                break;
            }
            if (*m_pos == '[') {
                if (shape == kArray)
                    return fail("mixed table");
                shape = kDict;
                ++m_pos;
                skipSpace();
                if (m_pos >= m_end || *m_pos != '"')
                    return fail("expected a string key");
                std::string key;
                if (!parseString(key))
                    return false;
                if (!expect(']') || !expect('='))
                    return false;
                Value v;
                if (!parseValue(v, depth))
                    return false;
                if (dict.HasValueForKey(key))
                    return fail("duplicate key");
                dict.SetValueForKey(key, v);
            } else {
                if (shape == kDict)
                    return fail("mixed table");
                shape = kArray;
                Value v;
                if (!parseValue(v, depth))
                    return false;
                array.Append(v);
            }
            skipSpace();
            if (m_pos < m_end && *m_pos == ',') {
                ++m_pos;
                continue;
            }
            skipSpace();
            if (m_pos < m_end && *m_pos == '}') {
                ++m_pos;
                break;
            }
            return fail(m_pos >= m_end ? "unterminated table" : "expected ',' or '}'");
        }
        if (shape == kArray)
            out = Value(array);
        else
            out = Value(dict);
        return true;
    }

    const char *m_s;
    const char *m_end;
    const char *m_begin;
    const char *m_pos = m_s;
    size_t m_values = 0;
    bool m_failed = false;
    std::string m_error;
};

} // namespace

LuaSerializer::LuaSerializer(LuaSyntaxMode mode) : m_mode(mode) {}

bool LuaSerializer::Write(const std::string &varName, const Value &value, std::string &out) const
{
    if (!isValidName(varName))
        return false;
    std::string text = varName + " = ";
    if (!writeValue(value, text, 0))
        return false;
    text += '\n';
    out = std::move(text);
    return true;
}

Value LuaSerializer::Read(const LuaName &varName, const std::string &text)
{
    m_lastError.clear();
    if (m_mode != kLuaSyntaxModeDefault) {
        m_lastError = "unknown syntax mode";
        return Value();
    }
    if (text.size() > kMaxTextBytes) {
        m_lastError = "text too long";
        return Value();
    }
    if (!isValidName(varName.name)) {
        m_lastError = "invalid variable name";
        return Value();
    }
    Parser parser(text);
    Value v;
    if (!parser.parse(varName.name, v)) {
        m_lastError = parser.error();
        return Value();
    }
    return v;
}

} // namespace Orvane
