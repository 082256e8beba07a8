/*
 * Checks that LuaSerializer writes a Value as a named Lua assignment, reads it back unchanged, and
 * refuses input outside its subset. Valid values pass through roundTrip, which writes and then
 * reads under one name, while malformed texts go straight to Read and must give an invalid Value
 * plus a LastError. Limits are taken from the serializer's own constants, so the cases move with
 * them.
 */
#include <OrvaneFramework/LuaSerializer.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Orvane;

namespace {

// Both steps use the name "state" because Read rejects an assignment to another name. The checks
// are EXPECT rather than ASSERT, since ASSERT needs a void function; after a failure the caller
// still gets the invalid Value.
Value roundTrip(const Value &v)
{
    LuaSerializer s;
    std::string text;
    EXPECT_TRUE(s.Write("state", v, text));
    const Value back = s.Read(LuaName("state"), text);
    EXPECT_TRUE(back.IsValid()) << text << " -> " << s.LastError();
    return back;
}

std::string allBytes()
{
    std::string b;
    // The counter is an int because an unsigned char would wrap before reaching 256 and loop
    // forever.
    for (int i = 0; i < 256; ++i)
        b += static_cast<char>(i);
    return b;
}

struct TripCase
{
    // Becomes the test name suffix, so it must be unique within the suite and hold only letters,
    // digits or underscores.
    const char *name;
    Value value;
};

class LuaRoundTrip : public ::testing::TestWithParam<TripCase> {};

TEST_P(LuaRoundTrip, ReadsBackEqual)
{
    const Value &v = GetParam().value;
    const Value back = roundTrip(v);
    EXPECT_EQ(back, v) << back.StringRepr() << " vs " << v.StringRepr();
    EXPECT_EQ(back.StringRepr(), v.StringRepr());
}

// The text literal is split after \x9F because the following "e" would otherwise be taken as
// another hex digit.
INSTANTIATE_TEST_SUITE_P(
    All, LuaRoundTrip,
    ::testing::Values(
        TripCase{"boolean", Value(false)}, TripCase{"intMin", Value(std::numeric_limits<long long>::min())},
        TripCase{"intMax", Value(std::numeric_limits<long long>::max())}, TripCase{"tenth", Value(0.1)},
        TripCase{"tiny", Value(5e-324)}, TripCase{"huge", Value(std::numeric_limits<double>::max())},
        TripCase{"wholeDouble", Value(-3.0)}, TripCase{"infinity", Value(-std::numeric_limits<double>::infinity())},
        TripCase{"utf8Text", Value("Gr\xC3\xBC\xC3\x9F" "e \"quoted\" \\ tab\t line\n cr\r bell\a")},
        TripCase{"emptyText", Value("")}, TripCase{"allBytes", Value(ByteArray(allBytes()))},
        TripCase{"points", Value(ValueArray{0.0, 0.0, 1.0, 1.0, 0.25, 0.75000000000000011, 1e-9, 1})},
        TripCase{"nested", Value(Dictionary{{"CropRect", Value(ValueArray{0.1, 0.2, 0.5, 0.5})},
                                            {"Keystoning", Value(Dictionary{{"Active", true}, {"Mode", "Auto"}})},
                                            {"weird \"key\"\n\x01", -1},
                                            {"list", Value(ValueArray{Value(ValueArray{}), Value(Dictionary{})})}})},
        TripCase{"emptyTable", Value(Dictionary())}),
    [](const ::testing::TestParamInfo<TripCase> &i) { return std::string(i.param.name); });

TEST(LuaSerializer, DoublesRoundTripBitForBit)
{
    // memcmp is used because == treats -0.0 and 0.0 as equal and would hide a lost sign.
    const double values[] = {0.1, 1.0 / 3.0, -2.5e-310, 123456789.123456789, 0.30000000000000004, -0.0};
    for (double d : values) {
        const double back = roundTrip(Value(d)).AsDouble();
        EXPECT_EQ(std::memcmp(&back, &d, sizeof d), 0) << d;
    }
    // NaN never equals itself, so only its being NaN is checked, not its bits.
    EXPECT_TRUE(std::isnan(roundTrip(Value(std::nan(""))).AsDouble()));
}

// Empty braces do not show whether a list or a table was meant, so Read picks a dictionary and
// ComputeCast must still yield an array.
TEST(LuaSerializer, EmptyTableReadsAsEmptyArrayToo)
{
    LuaSerializer s;
    const Value v = s.Read(LuaName("x"), "x = {}");
    EXPECT_EQ(v.GetKind(), kValueKindDictionary);
    // Starts with one element so that a count of 0 proves the cast replaced the contents.
    ValueArray a{1};
    EXPECT_TRUE(v.ComputeCast(a));
    EXPECT_EQ(a.Count(), 0u);
}

TEST(LuaSerializer, AcceptsCommentsAndTrailingCommas)
{
    LuaSerializer s;
    // The last comment ends without a newline, so end of text must close it too.
    const Value v = s.Read(LuaName("x"), "-- header\nx = { -- open\n [\"a\"] = {1, 2,}, -- list\n [\"b\"] = b\"\\255\", }\n-- end");
    ASSERT_TRUE(v.IsValid()) << s.LastError();
    EXPECT_EQ(v.AsDictionary().GetValueForKey("a"), Value(ValueArray{1, 2}));
    EXPECT_EQ(v.AsDictionary().GetValueForKey("b").AsByteArray().Bytes()[0], 255);
}

TEST(LuaSerializer, WriteRefusesWhatCannotBeRead)
{
    LuaSerializer s;
    // A sentinel: a refused Write must leave the output string untouched.
    std::string out = "unchanged";
    EXPECT_FALSE(s.Write("1bad", Value(1), out));
    EXPECT_FALSE(s.Write("x", Value(), out));
    Value deep(1);
    for (int i = 0; i < LuaSerializer::kMaxDepth + 1; ++i)
        deep = Value(ValueArray{deep});
    EXPECT_FALSE(s.Write("x", deep, out));
    EXPECT_EQ(out, "unchanged");
}

struct BadCase
{
    const char *name;
    // A std::string rather than a char pointer, so a case can carry an embedded NUL.
    std::string text;
};

class LuaRejects : public ::testing::TestWithParam<BadCase> {};

TEST_P(LuaRejects, InvalidWithAReason)
{
    LuaSerializer s;
    const Value v = s.Read(LuaName("x"), GetParam().text);
    EXPECT_FALSE(v.IsValid());
    EXPECT_FALSE(s.LastError().empty());
}

// Wraps 1 in the given number of braces: nested(2) gives "x = {{1}}". The depth must not be
// negative, as the cast to size_t would make it huge.
std::string nested(int depth)
{
    return "x = " + std::string(static_cast<size_t>(depth), '{') + "1" + std::string(static_cast<size_t>(depth), '}');
}

// Several cases sit just past a boundary: \256 is one above a byte, and -9223372036854775809 is
// one below the smallest long long. In "--1" the dashes open a comment, leaving no value. nulByte
// passes length 6 explicitly, otherwise the string would stop at the NUL and become the valid "x =
// 1".
INSTANTIATE_TEST_SUITE_P(
    All, LuaRejects,
    ::testing::Values(
        BadCase{"empty", ""}, BadCase{"otherName", "y = 1"}, BadCase{"noValue", "x ="},
        BadCase{"trailingText", "x = 1 y = 2"}, BadCase{"twoStatements", "x = 1; x = 2"},
        BadCase{"unterminatedString", "x = \"abc"}, BadCase{"newlineInString", "x = \"a\nb\""},
        BadCase{"unterminatedEscape", "x = \"abc\\"}, BadCase{"badEscape", "x = \"\\q\""},
        BadCase{"escapeTooBig", "x = \"\\256\""}, BadCase{"unterminatedTable", "x = {1, 2"},
        BadCase{"missingComma", "x = {1 2}"}, BadCase{"mixedTable", "x = {1, [\"a\"] = 2}"},
        BadCase{"duplicateKey", "x = {[\"a\"] = 1, [\"a\"] = 2}"}, BadCase{"bareKey", "x = {a = 1}"},
        BadCase{"numberKey", "x = {[1] = 1}"}, BadCase{"functionCall", "x = os.execute(\"rm -rf /\")"},
        BadCase{"identifier", "x = nil"}, BadCase{"function", "x = function() end"},
        BadCase{"longString", "x = [[text]]"}, BadCase{"hugeInteger", "x = 99999999999999999999"},
        BadCase{"hugeNegative", "x = -9223372036854775809"}, BadCase{"hugeFloat", "x = 1e999"},
        BadCase{"hexNumber", "x = 0x10"}, BadCase{"doubleMinus", "x = --1"}, BadCase{"lonePoint", "x = 1.e"},
        BadCase{"depthOverLimit", nested(LuaSerializer::kMaxDepth + 1)}, BadCase{"hostileDepth", nested(1000000)},
        BadCase{"stringOverLimit", "x = \"" + std::string(LuaSerializer::kMaxStringBytes + 1, 'a') + "\""},
        BadCase{"textOverLimit", "x = 1" + std::string(LuaSerializer::kMaxTextBytes, ' ')},
        BadCase{"nulByte", std::string("x = 1\0", 6)}),
    [](const ::testing::TestParamInfo<BadCase> &i) { return std::string(i.param.name); });

// Together with depthOverLimit this pins the boundary: kMaxDepth levels are read, one more is
// refused.
TEST(LuaSerializer, DepthAtTheLimitReads)
{
    LuaSerializer s;
    EXPECT_TRUE(s.Read(LuaName("x"), nested(LuaSerializer::kMaxDepth)).IsValid()) << s.LastError();
}

} // namespace
