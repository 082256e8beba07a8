/*
 * Checks the value types, reference counting and pixel buffers on which the rest of the framework
 * rests. Tables of named cases feed parameterised tests for kinds and text, equality, and buffer
 * sizes, so a new case usually needs only one more row. Single tests cover number conversion,
 * dictionary copying and iteration, lifetimes, and copies made on several threads. They share no
 * state, so their order does not matter.
 */
#include <OrvaneFramework/Object.h>
#include <OrvaneFramework/PixelData.h>
#include <OrvaneFramework/Value.h>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <thread>

using namespace Orvane;

namespace {

// One row of the table below. The name becomes part of the test's name, so it must be unique
// within the table and hold only characters GoogleTest accepts there.
struct KindCase
{
    const char *name;
    Value value;
    ValueKind kind;
    const char *repr;
};

class ValueKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(ValueKinds, KindAndText)
{
    const KindCase &c = GetParam();
    EXPECT_EQ(c.value.GetKind(), c.kind);
    EXPECT_EQ(c.value.StringRepr(), c.repr);
    // Validity is tied to the kind: a value is invalid exactly when its kind is none.
    EXPECT_EQ(c.value.IsValid(), c.kind != kValueKindNone);
}

// Some rows guard exact text. -9007199254740993 lies just past 2^53, so a detour through double
// would change its last digit; 0.1 needs 17 significant digits to read back as the same double. A
// whole double prints as "1" yet keeps its double kind, a null C string becomes an invalid value,
// and dictionary keys come out sorted whatever order they were given in.
INSTANTIATE_TEST_SUITE_P(
    All, ValueKinds,
    ::testing::Values(KindCase{"none", Value(), kValueKindNone, "nil"},
                      KindCase{"bool", Value(true), kValueKindBool, "true"},
                      KindCase{"int", Value(-1), kValueKindInt, "-1"},
                      KindCase{"int64", Value(static_cast<long long>(-9007199254740993LL)), kValueKindInt, "-9007199254740993"},
                      KindCase{"unsigned", Value(7u), kValueKindUnsigned, "7"},
                      KindCase{"double", Value(0.1), kValueKindDouble, "0.10000000000000001"},
                      KindCase{"wholeDouble", Value(1.0), kValueKindDouble, "1"},
                      KindCase{"text", Value("a\"b"), kValueKindText, "\"a\\\"b\""},
                      KindCase{"nullText", Value(static_cast<const char *>(nullptr)), kValueKindNone, "nil"},
                      KindCase{"bytes", Value(ByteArray("\x01z", 2)), kValueKindBytes, "b\"\\001z\""},
                      KindCase{"array", Value(ValueArray{0, 0, 1, 1}), kValueKindArray, "{0, 0, 1, 1}"},
                      KindCase{"mixedArray", Value(ValueArray{0.5, "x", true}), kValueKindArray, "{0.5, \"x\", true}"},
                      KindCase{"dict", Value(Dictionary{{"b", 2}, {"a", 1.5}}), kValueKindDictionary, "{[\"a\"] = 1.5, [\"b\"] = 2}"}),
    [](const ::testing::TestParamInfo<KindCase> &i) { return std::string(i.param.name); });

// Conversion to an integer cuts towards zero, so 2.9 gives 2 and -2.9 gives -2. Out-of-range input
// is clamped to the nearest limit: 2^40 read as int gives the largest int, and -5 read as unsigned
// gives 0. NaN has no nearest limit, so it gives 0 and clears the flag.
TEST(Value, NumbersConvertBothWaysAndSaturate)
{
    bool ok = false;
    EXPECT_DOUBLE_EQ(Value(-1).AsDouble(&ok), -1.0);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Value(2.9).AsInt(&ok), 2);
    EXPECT_TRUE(ok);
    EXPECT_EQ(Value(-2.9).AsInt(), -2);
    EXPECT_EQ(Value(1e300).AsInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(-1e300).AsInt64(), std::numeric_limits<int64_t>::min());
    EXPECT_EQ(Value(-5).AsUnsignedInt(), 0u);
    EXPECT_EQ(Value(static_cast<long long>(1) << 40).AsInt(), std::numeric_limits<int>::max());
    EXPECT_EQ(Value(std::nan("")).AsInt(&ok), 0);
    EXPECT_FALSE(ok);
    EXPECT_TRUE(Value(0.5).AsBool());
    EXPECT_FALSE(Value(0).AsBool());
    EXPECT_DOUBLE_EQ(Value(true).AsDouble(), 1.0);
}

TEST(Value, IncompatibleReadsFailWithZero)
{
    // The flag is set to true before each read, so a false afterwards must come from that call and
    // not from the one before.
    bool ok = true;
    EXPECT_EQ(Value("12").AsInt(&ok), 0); // text never converts to a number
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(Value(12).AsCStr(&ok), nullptr);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(Value().AsDouble(&ok), 0.0);
    EXPECT_FALSE(ok);
    ok = true;
    // A failed container read still yields something that can be used, an empty array or
    // dictionary, so callers may count it without checking the flag first.
    EXPECT_EQ(Value(3).AsValueArray(&ok).Count(), 0u);
    EXPECT_FALSE(ok);
    ok = true;
    EXPECT_EQ(Value(ValueArray{1}).AsDictionary(&ok).Count(), 0u);
    EXPECT_FALSE(ok);
}

// Two values and whether they should compare equal; the test tries them in both orders, so a row
// need not be repeated with its sides swapped.
struct EqCase
{
    const char *name;
    Value a, b;
    bool equal;
};

class ValueEquality : public ::testing::TestWithParam<EqCase> {};

TEST_P(ValueEquality, Symmetric)
{
    const EqCase &c = GetParam();
    EXPECT_EQ(c.a == c.b, c.equal);
    EXPECT_EQ(c.b == c.a, c.equal);
}

// Numbers compare by mathematical value across kinds, which rules out plain casts. Cast to
// unsigned, -1 would equal ~0ull; cast to double, 9007199254740993 would round to 9007199254740992
// and match it. Bools are not numbers here and text is not bytes, but an empty array equals an
// empty dictionary. NaN differs even from itself, while two invalid values are equal.
INSTANTIATE_TEST_SUITE_P(
    All, ValueEquality,
    ::testing::Values(EqCase{"intDouble", Value(-1), Value(-1.0), true},
                      EqCase{"intFraction", Value(1), Value(1.5), false},
                      EqCase{"unsignedInt", Value(5u), Value(5), true},
                      EqCase{"unsignedNegative", Value(~0ull), Value(-1), false},
                      EqCase{"hugeIntDouble", Value(static_cast<long long>(9007199254740993LL)), Value(9007199254740992.0), false},
                      EqCase{"nan", Value(std::nan("")), Value(std::nan("")), false},
                      EqCase{"boolInt", Value(true), Value(1), false},
                      EqCase{"text", Value("a"), Value(std::string("a")), true},
                      EqCase{"textBytes", Value("a"), Value(ByteArray("a", 1)), false},
                      EqCase{"emptyArrayEmptyDict", Value(ValueArray()), Value(Dictionary()), true},
                      EqCase{"arrayCrossKind", Value(ValueArray{0, 1}), Value(ValueArray{0.0, 1.0}), true},
                      EqCase{"arrayLength", Value(ValueArray{0}), Value(ValueArray{0, 0}), false},
                      EqCase{"dictDeep", Value(Dictionary{{"k", Value(Dictionary{{"x", 1}})}}),
                             Value(Dictionary{{"k", Value(Dictionary{{"x", 1.0}})}}), true},
                      EqCase{"dictKeys", Value(Dictionary{{"a", 1}}), Value(Dictionary{{"b", 1}}), false},
                      EqCase{"invalid", Value(), Value(), true},
                      EqCase{"invalidZero", Value(), Value(0), false}),
    [](const ::testing::TestParamInfo<EqCase> &i) { return std::string(i.param.name); });

TEST(Dictionary, ValueSemanticsAndApplyOrder)
{
    Dictionary d;
    d.SetValueForKey("b", Value(1));
    d.SetValueForKey("a", Value("x"));
    d.SetValueForKey("b", Value(2)); // replaces
    EXPECT_EQ(d.Count(), 2u);
    // Taken while both keys are present; the removal below must leave it with two entries.
    const Dictionary copy = d;
    d.RemoveValueForKey("a");
    EXPECT_EQ(copy.Count(), 2u);
    // The second argument is the fallback for a missing key, so the removed "a" now gives 9.
    EXPECT_EQ(d.GetValueForKey("a", Value(9)).AsInt(), 9);

    Dictionary other{{"b", 3}, {"c", 4}};
    Dictionary merged = copy;
    // On a shared key the incoming entry wins, so "b" goes from 2 to 3; "c" is added and "a"
    // stays.
    merged.AddEntriesFromDictionary(other);
    EXPECT_EQ(merged.GetValueForKey("b").AsInt(), 3);

    // Records the keys it is given. It appends before it returns false at "b", so "b" is still in
    // the result and "c" is never visited.
    struct Collect : IReadableDictionary::Applier
    {
        std::string keys;
        bool ApplyEntry(const std::string &k, const Value &) override
        {
            keys += k;
            return k != "b";
        }
    } collect;
    merged.Apply(collect);
    EXPECT_EQ(collect.keys, "ab"); // key order, stops when the applier says so
}

TEST(Value, TextOutlivesTheDictionaryItCameFrom)
{
    const char *text = nullptr;
    Value kept;
    {
        Dictionary d{{"k", Value(std::string(100, 'z'))}};
        // kept must hold its own claim on the text, because d is destroyed at the closing brace
        // before the pointer is read. A hundred characters are too many for the small-string
        // buffers of the common standard libraries, so the text lives on the heap and a dangling
        // pointer is likelier to show.
        kept = d.GetValueForKey("k");
        text = kept.AsCStr();
    }
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::string(text), std::string(100, 'z'));
}

TEST(Value, CopiesOnManyThreadsDoNotRace)
{
    Dictionary shared;
    // Each value nests text and a dictionary inside an array, so the copies made by the threads
    // reach several levels deep.
    for (int i = 0; i < 50; ++i)
        shared.SetValueForKey("k" + std::to_string(i), Value(ValueArray{i, "t", Value(Dictionary{{"n", i}})}));
    const Value root(shared);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&root, t] {
            for (int n = 0; n < 200; ++n) {
                Dictionary mine = root.AsDictionary();
                // Replaces an entry in the thread's own copy. The count stays at 50 because "k0"
                // already exists, and the shared original must keep its three-element array, which
                // is checked after the joins.
                mine.SetValueForKey("k0", Value(t));
                EXPECT_EQ(mine.Count(), 50u);
                EXPECT_EQ(Value(mine).StringRepr().empty(), false);
            }
        });
    }
    for (auto &th : threads)
        th.join();
    EXPECT_EQ(root.AsDictionary().GetValueForKey("k0").AsValueArray().Count(), 3u);
}

// ---- reference counts and pixel data ----

struct Tracked : Object
{
    // The flag belongs to the caller and must outlive the object, since the destructor writes
    // through the pointer.
    explicit Tracked(bool *gone) : m_gone(gone) {}
    ~Tracked() override { *m_gone = true; }
    bool *m_gone;
};

// A new object starts with one reference, owned by its creator. Retain makes it two, the first
// Release one, and the second deletes it, so o must not be used after that; only the outside flag
// can still be read.
TEST(Object, ReleaseAtZeroDeletes)
{
    bool gone = false;
    auto *o = new Tracked(&gone);
    EXPECT_EQ(o->RetainCount(), 1);
    o->Retain();
    o->Release();
    EXPECT_FALSE(gone);
    o->Release();
    EXPECT_TRUE(gone);
}

// rowBytes is compared only when the expected status is kOK; failing rows carry 0 there.
struct PixelCase
{
    const char *name;
    SampleType type;
    SampleLayout layout;
    int w, h;
    int status;
    size_t rowBytes;
};

class PixelDataSizes : public ::testing::TestWithParam<PixelCase> {};

TEST_P(PixelDataSizes, StatusAndPackedRows)
{
    const PixelCase &c = GetParam();
    // The constructor reports bad parameters through the status and not by failing, so there is an
    // object to query in every row.
    PixelDataPtr p(new PixelData(c.type, c.layout, c.w, c.h, "test"));
    EXPECT_EQ(p->GetStatus(), c.status);
    if (c.status == PixelData::kOK) {
        EXPECT_EQ(p->GetBytesPerRow(), c.rowBytes);
        EXPECT_NE(p->ConstBuffer(0), nullptr);
        // These layouts have a single plane, so index 1 must give null and not a pointer past the
        // buffer.
        EXPECT_EQ(p->ConstBuffer(1), nullptr);
    } else {
        EXPECT_EQ(p->ConstBuffer(0), nullptr);
    }
}

// Rows are packed without padding: 5 pixels of 3 one-byte samples make 15 bytes, two-byte samples
// make 30, and 4 one-byte samples make 20. In the overflow row each side fits an int, but
// 2000000000 x 2000000000 x 6 bytes is 2.4e19, more than 64 bits can hold, so the size must be
// checked and not just multiplied.
INSTANTIATE_TEST_SUITE_P(
    All, PixelDataSizes,
    ::testing::Values(PixelCase{"rgb8", 1, 9, 5, 3, PixelData::kOK, 15}, PixelCase{"rgb16", 2, 9, 5, 3, PixelData::kOK, 30},
                      PixelCase{"host16", 4, 9, 5, 3, PixelData::kOK, 30}, PixelCase{"argb", 1, 13, 5, 3, PixelData::kOK, 20},
                      PixelCase{"argb16", 2, 13, 5, 3, PixelData::kInvalidParameters, 0},
                      PixelCase{"badLayout", 1, 7, 5, 3, PixelData::kInvalidParameters, 0},
                      PixelCase{"zero", 1, 9, 0, 3, PixelData::kInvalidParameters, 0},
                      PixelCase{"negative", 1, 9, 5, -3, PixelData::kInvalidParameters, 0},
                      PixelCase{"overflow", 2, 9, 2000000000, 2000000000, PixelData::kInvalidParameters, 0}),
    [](const ::testing::TestParamInfo<PixelCase> &i) { return std::string(i.param.name); });

TEST(PixelData, NoOwnershipWrapsHostMemory)
{
    // Declared before the wrapper, so it is destroyed after it; the wrapper only borrows this
    // memory. 4 x 2 pixels of 3 samples need 24 elements, and a row takes 4 x 3 x 2 = 24 bytes.
    std::vector<uint16_t> host(4 * 2 * 3, 7);
    PixelDataPtr p(PixelData::CreateNoOwnership(host.data(), kSampleTypeUInt16Host, kSampleLayoutRGB, 4, 2));
    ASSERT_TRUE(p->IsOK());
    EXPECT_EQ(p->GetBytesPerRow(), 4u * 3 * 2);
    EXPECT_EQ(p->ConstBuffer(0), host.data());
    EXPECT_FALSE(p->OwnsBuffer());
    // A null buffer still yields an object, one whose status is not OK, so the result can be asked
    // without a null check.
    PixelDataPtr bad(PixelData::CreateNoOwnership(nullptr, kSampleTypeUInt8, kSampleLayoutRGB, 4, 2));
    EXPECT_FALSE(bad->IsOK());
}

} // namespace
