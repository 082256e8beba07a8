/*
 * Implements a tagged value that holds a bool, number, text, bytes, array, dictionary or opaque
 * object, and the containers built from it. The kind tag says whether the content is in m_num or
 * behind m_ptr, and which type the untyped pointer is cast back to, so tag and content must be set
 * together. Pointed-to content is const, which lets copies of a value share it. Readers convert
 * between the numeric kinds, clamp where the target is narrower and report through an optional
 * flag, while printing recurses through nested containers.
 */
#include "OrvaneFramework/Value.h"

#include "TextUtil.h"

#include <cmath>
#include <cstdio>
#include <limits>

namespace Orvane {

OpaqueValue::~OpaqueValue() = default;
IReadableDictionary::Applier::~Applier() = default;
IReadableDictionary::~IReadableDictionary() = default;
IWritableDictionary::~IWritableDictionary() = default;
Dictionary::~Dictionary() = default;

// ---- ByteArray ----

static const std::shared_ptr<const std::string> &emptyBytes()
{
    // Default-built arrays and those made from a null pointer or a zero count share this string,
    // so these constructors never leave m_data null and the accessors can dereference it without a
    // check.
    static const std::shared_ptr<const std::string> empty = std::make_shared<const std::string>();
    return empty;
}

ByteArray::ByteArray() : m_data(emptyBytes()) {}

ByteArray::ByteArray(const void *bytes, size_t count)
    : m_data(bytes && count ? std::make_shared<const std::string>(static_cast<const char *>(bytes), count)
                            : emptyBytes())
{
}

ByteArray::ByteArray(std::string bytes) : m_data(std::make_shared<const std::string>(std::move(bytes))) {}

const unsigned char *ByteArray::Bytes() const { return reinterpret_cast<const unsigned char *>(m_data->data()); }
size_t ByteArray::Count() const { return m_data->size(); }
// Arrays sharing one buffer compare equal without looking at the bytes; otherwise length and
// content decide.
bool ByteArray::operator==(const ByteArray &o) const { return m_data == o.m_data || *m_data == *o.m_data; }

// ---- Value ----

Value::Value() = default;
Value::Value(bool b) : m_kind(kValueKindBool) { m_num.b = b; }
Value::Value(int i) : m_kind(kValueKindInt) { m_num.i = i; }
Value::Value(long i) : m_kind(kValueKindInt) { m_num.i = i; }
Value::Value(long long i) : m_kind(kValueKindInt) { m_num.i = i; }
Value::Value(unsigned u) : m_kind(kValueKindUnsigned) { m_num.u = u; }
Value::Value(unsigned long u) : m_kind(kValueKindUnsigned) { m_num.u = u; }
Value::Value(unsigned long long u) : m_kind(kValueKindUnsigned) { m_num.u = u; }
Value::Value(double d) : m_kind(kValueKindDouble) { m_num.d = d; }

// A null pointer leaves the value as the default constructor makes it, which is different from
// empty text.
Value::Value(const char *utf8)
{
    if (utf8) {
        m_kind = kValueKindText;
        m_ptr = std::make_shared<const std::string>(utf8);
    }
}

Value::Value(const std::string &utf8) : m_kind(kValueKindText), m_ptr(std::make_shared<const std::string>(utf8)) {}
Value::Value(const ByteArray &bytes) : m_kind(kValueKindBytes), m_ptr(std::make_shared<const ByteArray>(bytes)) {}
Value::Value(const ValueArray &array) : m_kind(kValueKindArray), m_ptr(std::make_shared<const ValueArray>(array)) {}
Value::Value(const Dictionary &dict) : m_kind(kValueKindDictionary), m_ptr(std::make_shared<const Dictionary>(dict)) {}

// A null object likewise leaves a default value, so the opaque kind set here comes with a non-null
// pointer that later casts can rely on.
Value::Value(std::shared_ptr<const OpaqueValue> opaque)
{
    if (opaque) {
        m_kind = kValueKindOther;
        m_ptr = std::move(opaque);
    }
}

const Value &Value::InvalidValue()
{
    // A function-local static, so references to it stay usable after the call and can be returned
    // for failed lookups.
    static const Value invalid;
    return invalid;
}

static void setOk(bool *ok, bool v)
{
    if (ok)
        *ok = v;
}

namespace {

// The limits are tested before the cast because converting an out-of-range double to an integer is
// undefined. The int64 maximum, 2^63 - 1, becomes 2^63 as a double, so the test must be >= to
// catch an input of exactly 2^63. For int, -3.7 gives -3 and 1e10 gives 2147483647. NaN fails both
// comparisons and would reach the cast, so callers must filter it out first.
template <class T>
T saturateDouble(double d)
{
    // Truncate toward zero, then clamp to the range of T.
    const double t = std::trunc(d);
    if (t <= static_cast<double>(std::numeric_limits<T>::min()))
        return std::numeric_limits<T>::min();
    if (t >= static_cast<double>(std::numeric_limits<T>::max()))
        return std::numeric_limits<T>::max();
    return static_cast<T>(t);
}

} // namespace

// Clamping still counts as success: an unsigned value above the int64 maximum returns that maximum
// with ok set to true. Failure, with 0, is for NaN and the non-numeric kinds, including text that
// looks like a number.
int64_t Value::AsInt64(bool *ok) const
{
    setOk(ok, true);
    switch (m_kind) {
    case kValueKindBool: return m_num.b ? 1 : 0;
    case kValueKindInt: return m_num.i;
    case kValueKindUnsigned:
        return m_num.u > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())
                   ? std::numeric_limits<int64_t>::max()
                   : static_cast<int64_t>(m_num.u);
    case kValueKindDouble:
        // This break leaves the switch, so NaN ends in the failure path below.
        if (std::isnan(m_num.d))
            break;
        return saturateDouble<int64_t>(m_num.d);
    default: break;
    }
    setOk(ok, false);
    return 0;
}

int Value::AsInt(bool *ok) const
{
    if (m_kind == kValueKindDouble) {
        setOk(ok, !std::isnan(m_num.d));
        return std::isnan(m_num.d) ? 0 : saturateDouble<int>(m_num.d);
    }
    // The remaining kinds are clamped twice, first to int64 and then to int: unsigned 5000000000
    // passes the first step unchanged and returns 2147483647. The flag set by AsInt64 is left as
    // it is, so narrowing does not turn success into failure.
    const int64_t v = AsInt64(ok);
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return static_cast<int>(v);
}

uint64_t Value::AsUnsignedInt64(bool *ok) const
{
    setOk(ok, true);
    switch (m_kind) {
    case kValueKindBool: return m_num.b ? 1 : 0;
    // A negative number becomes 0 and still reports success, so ok alone does not show that the
    // value was kept.
    case kValueKindInt: return m_num.i < 0 ? 0 : static_cast<uint64_t>(m_num.i);
    case kValueKindUnsigned: return m_num.u;
    case kValueKindDouble:
        if (std::isnan(m_num.d))
            break;
        return saturateDouble<uint64_t>(m_num.d);
    default: break;
    }
    setOk(ok, false);
    return 0;
}

unsigned Value::AsUnsignedInt(bool *ok) const
{
    if (m_kind == kValueKindDouble) {
        setOk(ok, !std::isnan(m_num.d));
        return std::isnan(m_num.d) ? 0 : saturateDouble<unsigned>(m_num.d);
    }
    const uint64_t v = AsUnsignedInt64(ok);
    // Clamps instead of wrapping: 4294967296 returns 4294967295, where a bare cast would return 0.
    return v > std::numeric_limits<unsigned>::max() ? std::numeric_limits<unsigned>::max()
                                                    : static_cast<unsigned>(v);
}

bool Value::AsBool(bool *ok) const
{
    setOk(ok, true);
    switch (m_kind) {
    case kValueKindBool: return m_num.b;
    case kValueKindInt: return m_num.i != 0;
    case kValueKindUnsigned: return m_num.u != 0;
    case kValueKindDouble: return m_num.d != 0.0;
    default: break;
    }
    setOk(ok, false);
    return false;
}

double Value::AsDouble(bool *ok) const
{
    setOk(ok, true);
    switch (m_kind) {
    case kValueKindBool: return m_num.b ? 1.0 : 0.0;
    // Beyond 2^53 a double cannot hold every integer, so 9007199254740993 reads as
    // 9007199254740992, with ok still true.
    case kValueKindInt: return static_cast<double>(m_num.i);
    case kValueKindUnsigned: return static_cast<double>(m_num.u);
    case kValueKindDouble: return m_num.d;
    default: break;
    }
    setOk(ok, false);
    return 0.0;
}

const char *Value::AsCStr(bool *ok) const
{
    if (m_kind == kValueKindText) {
        setOk(ok, true);
        // The pointer borrows from the shared string and is valid while some value still holds
        // that string; callers that need it longer should use AsString.
        return static_cast<const std::string *>(m_ptr.get())->c_str();
    }
    setOk(ok, false);
    return nullptr;
}

std::string Value::AsString(bool *ok) const
{
    // AsCStr serves as the kind check and sets the flag. The copy is made from the stored string,
    // not from the C pointer, so text after an embedded zero byte is kept.
    const char *s = AsCStr(ok);
    return s ? *static_cast<const std::string *>(m_ptr.get()) : std::string();
}

ValueArray Value::AsValueArray(bool *ok) const
{
    if (m_kind == kValueKindArray) {
        setOk(ok, true);
        return *static_cast<const ValueArray *>(m_ptr.get());
    }
    // The text form cannot tell an empty array from an empty dictionary.
    const bool emptyDict = m_kind == kValueKindDictionary && static_cast<const Dictionary *>(m_ptr.get())->Count() == 0;
    setOk(ok, emptyDict);
    return ValueArray();
}

ByteArray Value::AsByteArray(bool *ok) const
{
    if (m_kind == kValueKindBytes) {
        setOk(ok, true);
        return *static_cast<const ByteArray *>(m_ptr.get());
    }
    setOk(ok, false);
    return ByteArray();
}

Dictionary Value::AsDictionary(bool *ok) const
{
    if (m_kind == kValueKindDictionary) {
        setOk(ok, true);
        return *static_cast<const Dictionary *>(m_ptr.get());
    }
    // The mirror of AsValueArray: an empty array reads as an empty dictionary with success, while
    // an array with elements fails.
    const bool emptyArray = m_kind == kValueKindArray && static_cast<const ValueArray *>(m_ptr.get())->Count() == 0;
    setOk(ok, emptyArray);
    return Dictionary();
}

std::shared_ptr<const OpaqueValue> Value::AsOpaque() const
{
    if (m_kind != kValueKindOther)
        return nullptr;
    // The result shares ownership, so the object outlives this value if the caller keeps the
    // pointer. Null is the sign of another kind, as there is no flag.
    return std::static_pointer_cast<const OpaqueValue>(m_ptr);
}

bool Value::ComputeCast(ValueArray &out) const
{
    // The output is assigned on success alone; after a failure the caller's array still has its
    // earlier content.
    bool ok = false;
    ValueArray a = AsValueArray(&ok);
    if (ok)
        out = std::move(a);
    return ok;
}

namespace {

bool equalIntDouble(int64_t i, double d)
{
    // 2^63 as a double; every double in [-2^63, 2^63) converts to int64 exactly when integral.
    constexpr double kTwo63 = 9223372036854775808.0;
    // NaN, fractions and out-of-range values must be rejected before the cast below. Comparing as
    // integers keeps full precision: 9007199254740993 and 9007199254740992.0 differ here, but
    // would match if the integer were converted to double.
    if (std::isnan(d) || d != std::trunc(d) || d < -kTwo63 || d >= kTwo63)
        return false;
    return static_cast<int64_t>(d) == i;
}

bool equalUnsignedDouble(uint64_t u, double d)
{
    // 2^64 is the first double too large for uint64, so the range check excludes it; the largest
    // uint64 value therefore equals no double.
    constexpr double kTwo64 = 18446744073709551616.0;
    if (std::isnan(d) || d != std::trunc(d) || d < 0 || d >= kTwo64)
        return false;
    return static_cast<uint64_t>(d) == u;
}

// Bool is left out on purpose of comparison: true and the integer 1 are different values for
// operator==.
bool isNumberKind(ValueKind k) { return k == kValueKindInt || k == kValueKindUnsigned || k == kValueKindDouble; }

} // namespace

bool Value::operator==(const Value &o) const
{
    if (isNumberKind(m_kind) && isNumberKind(o.m_kind)) {
        if (m_kind == o.m_kind) {
            switch (m_kind) {
            case kValueKindInt: return m_num.i == o.m_num.i;
            case kValueKindUnsigned: return m_num.u == o.m_num.u;
            default: return m_num.d == o.m_num.d;
            }
        }
        // Swapping the sides puts the double on the right, so the cases below handle just integer
        // kinds on the left. The recursion stops after one step, because two doubles were dealt
        // with above.
        if (m_kind == kValueKindDouble)
            return o == *this;
        // The sign is checked before the cast, since -1 would otherwise turn into
        // 18446744073709551615 and match that unsigned value.
        if (m_kind == kValueKindInt)
            return o.m_kind == kValueKindUnsigned ? (m_num.i >= 0 && static_cast<uint64_t>(m_num.i) == o.m_num.u)
                                                  : equalIntDouble(m_num.i, o.m_num.d);
        // m_kind == unsigned
        return o.m_kind == kValueKindInt ? (o.m_num.i >= 0 && static_cast<uint64_t>(o.m_num.i) == m_num.u)
                                         : equalUnsignedDouble(m_num.u, o.m_num.d);
    }
    if (m_kind != o.m_kind) {
        // {} reads back as a dictionary, whatever was written.
        const bool emptyA = (m_kind == kValueKindArray && static_cast<const ValueArray *>(m_ptr.get())->Count() == 0) ||
                            (m_kind == kValueKindDictionary && static_cast<const Dictionary *>(m_ptr.get())->Count() == 0);
        const bool emptyB = (o.m_kind == kValueKindArray && static_cast<const ValueArray *>(o.m_ptr.get())->Count() == 0) ||
                            (o.m_kind == kValueKindDictionary && static_cast<const Dictionary *>(o.m_ptr.get())->Count() == 0);
        return emptyA && emptyB;
    }
    // Copies share their content, so equal pointers settle the comparison early, for opaque
    // objects without calling Equals. Bools have no pointer content and must be excluded, or true
    // and false would match here on their two null pointers.
    if (m_ptr == o.m_ptr && m_kind != kValueKindBool)
        return true;
    switch (m_kind) {
    case kValueKindNone: return true;
    case kValueKindBool: return m_num.b == o.m_num.b;
    case kValueKindText: return *static_cast<const std::string *>(m_ptr.get()) == *static_cast<const std::string *>(o.m_ptr.get());
    case kValueKindBytes: return *static_cast<const ByteArray *>(m_ptr.get()) == *static_cast<const ByteArray *>(o.m_ptr.get());
    case kValueKindArray: return *static_cast<const ValueArray *>(m_ptr.get()) == *static_cast<const ValueArray *>(o.m_ptr.get());
    case kValueKindDictionary: return *static_cast<const Dictionary *>(m_ptr.get()) == *static_cast<const Dictionary *>(o.m_ptr.get());
    // Both sides are known to be opaque but may have different concrete types, so an Equals
    // implementation must check its argument's type before casting it down.
    case kValueKindOther: return static_cast<const OpaqueValue *>(m_ptr.get())->Equals(*static_cast<const OpaqueValue *>(o.m_ptr.get()));
    default: return false;
    }
}

std::string Value::StringRepr() const
{
    switch (m_kind) {
    case kValueKindNone: return "nil";
    case kValueKindBool: return m_num.b ? "true" : "false";
    case kValueKindInt: return std::to_string(m_num.i);
    case kValueKindUnsigned: return std::to_string(m_num.u);
    case kValueKindDouble: return Text::formatDouble(m_num.d, false);
    case kValueKindText: return Text::quote(*static_cast<const std::string *>(m_ptr.get()));
    case kValueKindBytes: {
        const ByteArray &b = *static_cast<const ByteArray *>(m_ptr.get());
        // The byte count is passed explicitly so that zero bytes do not end the string early.
        return "b" + Text::quote(std::string(reinterpret_cast<const char *>(b.Bytes()), b.Count()));
    }
    case kValueKindArray: return static_cast<const ValueArray *>(m_ptr.get())->StringRepr();
    case kValueKindDictionary: return static_cast<const Dictionary *>(m_ptr.get())->StringRepr();
    case kValueKindOther: return static_cast<const OpaqueValue *>(m_ptr.get())->StringRepr();
    }
    return "nil";
}

// ---- ValueArray ----

const Value &ValueArray::GetValueAtIndex(size_t i) const
{
    // An index past the end gives the shared invalid value, so callers may probe without a bounds
    // check.
    return i < m_values.size() ? m_values[i] : Value::InvalidValue();
}

std::string ValueArray::StringRepr() const
{
    std::string s = "{";
    for (size_t i = 0; i < m_values.size(); ++i) {
        // The separator goes before each element but the first: 1 and true print as {1, true}.
        // With no elements the result is {}, the same as for an empty dictionary.
        if (i)
            s += ", ";
        s += m_values[i].StringRepr();
    }
    return s + "}";
}

// ---- Dictionary ----

Value Dictionary::GetValueForKey(const std::string &key, const Value &defaultValue) const
{
    auto it = m_entries.find(key);
    // The default applies to an absent key alone; a key stored with a nil value returns nil.
    // Returning by value makes it fine to pass a temporary as the default.
    return it == m_entries.end() ? defaultValue : it->second;
}

bool Dictionary::HasValueForKey(const std::string &key) const { return m_entries.count(key) != 0; }

void Dictionary::Apply(Applier &applier, int order) const
{
    (void)order;
    for (const auto &e : m_entries) {
        // An applier returns false to end the walk early. It must not remove the entry it is being
        // given, because the loop still holds an iterator to it.
        if (!applier.ApplyEntry(e.first, e.second))
            break;
    }
}

void Dictionary::SetValueForKey(const std::string &key, const Value &value) { m_entries[key] = value; }
void Dictionary::RemoveValueForKey(const std::string &key) { m_entries.erase(key); }

void Dictionary::AddEntriesFromDictionary(const IReadableDictionary &other)
{
    // Merging a dictionary into itself would change nothing, and it would write to the entries
    // while walking them.
    if (&other == this)
        return;
    struct Copier : Applier
    {
        Dictionary *to;
        bool ApplyEntry(const std::string &k, const Value &v) override
        {
            // Entries from the other dictionary replace those already stored under the same key;
            // returning true keeps the walk going to the last entry.
            to->SetValueForKey(k, v);
            return true;
        }
    } copier;
    // The target has no initial value, so it must be set before Apply makes the first callback.
    copier.to = this;
    other.Apply(copier);
}

std::string Dictionary::StringRepr() const
{
    std::string s = "{";
    bool first = true;
    for (const auto &e : m_entries) {
        if (!first)
            s += ", ";
        first = false;
        // Keys use the same quoting as text values, and nested containers print themselves through
        // the value's own StringRepr.
        s += "[" + Text::quote(e.first) + "] = " + e.second.StringRepr();
    }
    return s + "}";
}

} // namespace Orvane
