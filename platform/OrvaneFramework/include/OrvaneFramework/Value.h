#pragma once
// Values, arrays, byte arrays and dictionaries: the parameter currency of the framework.
//
// All of them are value types. Nested arrays, dictionaries, texts and bytes sit in immutable
// shared storage (atomic counts), so a copy is cheap, may be made on any thread, and never
// changes when the original does. AsCStr() stays valid while any copy of the value lives.

#include "TsanAnnotations.h"
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Orvane {

class ValueArray;
class ByteArray;
class Dictionary;

enum ValueKind : int {
    kValueKindNone = 0,
    kValueKindBool = 1,
    kValueKindInt = 2,
    kValueKindUnsigned = 3,
    kValueKindDouble = 4,
    kValueKindOther = 5,
    kValueKindArray = 6,
    kValueKindBytes = 7,
    kValueKindDictionary = 8,
    kValueKindText = 9
};

// Payload of kind 5 (engine objects such as coordinate converters). Immutable once wrapped.
class OpaqueValue
{
public:
    virtual ~OpaqueValue();
    // Identity unless overridden.
    virtual bool Equals(const OpaqueValue &other) const { return this == &other; }
    virtual std::string StringRepr() const { return "<opaque>"; }
};

class ByteArray
{
public:
    ByteArray();
    ByteArray(const void *bytes, size_t count);
    explicit ByteArray(std::string bytes);

    const unsigned char *Bytes() const;
    size_t Count() const;
    bool operator==(const ByteArray &o) const;
    bool operator!=(const ByteArray &o) const { return !(*this == o); }

private:
    std::shared_ptr<const std::string> m_data;
};

class Value
{
public:
    Value(); // kind 0
    Value(bool b);
    Value(int i);
    Value(long i);
    Value(long long i);
    Value(unsigned u);
    Value(unsigned long u);
    Value(unsigned long long u);
    Value(double d);
    Value(const char *utf8); // null gives kind 0
    Value(const std::string &utf8);
    Value(const ByteArray &bytes);
    Value(const ValueArray &array);
    Value(const Dictionary &dict);
    explicit Value(std::shared_ptr<const OpaqueValue> opaque);

    static const Value &InvalidValue();

    ValueKind GetKind() const { return m_kind; }
    bool IsValid() const { return m_kind != kValueKindNone; }
    bool IsNumber() const { return m_kind >= kValueKindBool && m_kind <= kValueKindDouble; }

    // Incompatible or invalid values give 0 / false / empty / null and *ok = false.
    // Numbers convert between each other (a double truncates toward 0 and saturates);
    // text never converts to a number.
    bool AsBool(bool *ok = nullptr) const;
    int AsInt(bool *ok = nullptr) const;
    int64_t AsInt64(bool *ok = nullptr) const;
    unsigned AsUnsignedInt(bool *ok = nullptr) const;
    uint64_t AsUnsignedInt64(bool *ok = nullptr) const;
    double AsDouble(bool *ok = nullptr) const;
    const char *AsCStr(bool *ok = nullptr) const; // kind 9 only
    std::string AsString(bool *ok = nullptr) const;
    ValueArray AsValueArray(bool *ok = nullptr) const; // an empty dictionary reads as an empty array
    ByteArray AsByteArray(bool *ok = nullptr) const;
    Dictionary AsDictionary(bool *ok = nullptr) const;
    std::shared_ptr<const OpaqueValue> AsOpaque() const;
    // Fills `out` from an array, or from an empty dictionary; false otherwise.
    bool ComputeCast(ValueArray &out) const;

    // Same kind: by content. Kinds 2, 3, 4 compare by exact numeric value.
    // An empty array equals an empty dictionary. Invalid equals only invalid.
    bool operator==(const Value &o) const;
    bool operator!=(const Value &o) const { return !(*this == o); }

    // Deterministic UTF-8 text: numbers "%.17g", arrays "{a, b}", dictionaries {["k"] = v}.
    std::string StringRepr() const;

private:
    ValueKind m_kind = kValueKindNone;
    union {
        bool b;
        int64_t i;
        uint64_t u;
        double d;
    } m_num{};
    // Text/bytes: std::string; array: ValueArray; dictionary: Dictionary; other: OpaqueValue.
    std::shared_ptr<const void> m_ptr;
};

class ValueArray
{
public:
    ValueArray() = default;
    ValueArray(std::initializer_list<Value> values) : m_values(values) {}

    void Append(const Value &v) { m_values.push_back(v); }
    size_t Count() const { return m_values.size(); }
    // Invalid out of range.
    const Value &GetValueAtIndex(size_t i) const;
    void RemoveAllValues() { m_values.clear(); }

    bool operator==(const ValueArray &o) const { return m_values == o.m_values; }
    bool operator!=(const ValueArray &o) const { return !(*this == o); }
    std::string StringRepr() const;

    std::vector<Value>::const_iterator begin() const { return m_values.begin(); }
    std::vector<Value>::const_iterator end() const { return m_values.end(); }

private:
    std::vector<Value> m_values;
};

class IReadableDictionary
{
public:
    class Applier
    {
    public:
        virtual ~Applier();
        // Answer false to stop the walk.
        virtual bool ApplyEntry(const std::string &key, const Value &value) = 0;
    };

    virtual ~IReadableDictionary();
    virtual size_t Count() const = 0;
    virtual Value GetValueForKey(const std::string &key, const Value &defaultValue = Value()) const = 0;
    virtual bool HasValueForKey(const std::string &key) const = 0;
    // Visits the entries in key order while the applier answers true; order 0 only.
    virtual void Apply(Applier &applier, int order = 0) const = 0;
};

class IWritableDictionary : public IReadableDictionary
{
public:
    ~IWritableDictionary() override;
    virtual void SetValueForKey(const std::string &key, const Value &value) = 0; // adds or replaces
    virtual void RemoveValueForKey(const std::string &key) = 0;
    virtual void RemoveAllValues() = 0;
};

// Byte-string keys kept sorted. A value type: copies are independent.
class Dictionary : public IWritableDictionary
{
public:
    Dictionary() = default;
    Dictionary(std::initializer_list<std::pair<const std::string, Value>> entries) : m_entries(entries) {}
    // Under ThreadSanitizer a copy announces itself, so that a receiver that
    // gets it through a queue TSan cannot see (Qt's events) can take it over.
    Dictionary(const Dictionary &other) : m_entries(other.m_entries) { OrvaneTsanRelease(this); }
    Dictionary(Dictionary &&) noexcept = default;
    Dictionary &operator=(const Dictionary &) = default;
    Dictionary &operator=(Dictionary &&) noexcept = default;
    ~Dictionary() override;

    size_t Count() const override { return m_entries.size(); }
    Value GetValueForKey(const std::string &key, const Value &defaultValue = Value()) const override;
    bool HasValueForKey(const std::string &key) const override;
    void Apply(Applier &applier, int order = 0) const override;
    void SetValueForKey(const std::string &key, const Value &value) override;
    void RemoveValueForKey(const std::string &key) override;
    void RemoveAllValues() override { m_entries.clear(); }
    // Overwrites existing keys.
    void AddEntriesFromDictionary(const IReadableDictionary &other);

    bool operator==(const Dictionary &o) const { return m_entries == o.m_entries; }
    bool operator!=(const Dictionary &o) const { return !(*this == o); }
    std::string StringRepr() const;

    std::map<std::string, Value>::const_iterator begin() const { return m_entries.begin(); }
    std::map<std::string, Value>::const_iterator end() const { return m_entries.end(); }

private:
    std::map<std::string, Value> m_entries;
};

} // namespace Orvane
