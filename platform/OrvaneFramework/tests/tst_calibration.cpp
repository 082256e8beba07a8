/*
 * Builds a small calibration list and its modules in a temporary folder, then checks that
 * photographs find the right module and that bad data is refused. The Calibration fixture writes
 * the files, and the tests based on it open them through list, database or module objects of their
 * own. The tables for module ids and rejected module text work on strings alone. CAFList also
 * answers static lookups from a loaded list, so the lifetime of list objects matters. The last
 * test reads the calibration data of the build folder instead.
 */
#include "TestFiles.h"

#include <CafWriter.h>
#include <OrvaneFramework/Calibration.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstdlib>

using namespace Orvane;

namespace {

// The two samples sit at the ends of the focal range with different coefficients, so that
// interpolated values can be worked out by hand.
CafWriter::Module module(const std::string &cid, const std::string &make, const std::string &model,
                         const std::string &lens, double fmin, double fmax)
{
    CafWriter::Module m;
    m.cid = cid;
    m.make = make;
    m.model = model;
    m.lens = lens;
    m.focalMin = fmin;
    m.focalMax = fmax;
    m.description = model + " test module";
    m.samples = {{fmin, -0.1, 0.02, 0.0}, {fmax, 0.05, 0.0, 0.001}};
    return m;
}

// An empty lens or a focal length of 0 leaves its key out of the record, which is how the
// lensMissing and focalUnknown cases arise. Make and model are stored even when empty.
Exif record(const std::string &make, const std::string &model, const std::string &lens = "", double focal = 0)
{
    Exif e;
    e.SetValue(Exif::kMetaDataMakerKey, Value(make));
    e.SetValue(Exif::kMetaDataModelKey, Value(model));
    if (!lens.empty())
        e.SetValue(Exif::kMetaDataLensModelKey, Value(lens));
    if (focal > 0)
        e.SetValue(Exif::kMetaDataFocalLengthKey, Value(focal));
    return e;
}

class Calibration : public ::testing::Test
{
protected:
    // GoogleTest calls this once for each suite using the fixture, so Calibration and
    // ModuleMatching each write the files anew. Tests must leave these files unchanged, since
    // later ones in the suite read them too.
    static void SetUpTestSuite()
    {
        s_dir = TestFiles::tempDir("caf");
        CafWriter::List list;
        list.version = "1.2.3.4";
        // The first module names no lens and matches whatever lens a photograph reports. The two
        // D90 modules share a body and differ only in lens and focal range.
        list.modules = {module("C100a_000", "Acme", "Compact 5", "", 5, 25),
                        module("C200a_001", "Nikon", "D90", "Zoom 10-20", 10, 20),
                        module("C201b_000", "Nikon", "D90", "Prime 50", 50, 50)};
        list.blacklist = {{"Acme", "Broken 1"}};
        list.sensors = {{"Acme", "Compact 5", 5.6}};
        // Makes version 2 the newest for number 200 with letter a, so C200a_001 is out of date and
        // C200a_002 is not. C100a has no entry and counts as current.
        list.newest = {{200, "a", 2}};
        std::string error;
        ASSERT_TRUE(CafWriter::writeList(list, s_dir + "/CAFList1010.db", error)) << error;
        for (const auto &m : list.modules)
            ASSERT_TRUE(CafWriter::writeModule(m, s_dir, error)) << error;
    }
    static std::string s_dir;
};
std::string Calibration::s_dir;

struct MatchCase
{
    const char *name;
    Exif exif;
    std::vector<std::string> rawIds;
};

class ModuleMatching : public Calibration, public ::testing::WithParamInterface<MatchCase> {};

TEST_P(ModuleMatching, PicksTheRightModules)
{
    CAFList list("");
    list.LoadDB((s_dir + "/CAFList1010.db").c_str());
    // The leftover entry makes the cases without a match also prove that the call empties its
    // output.
    std::vector<std::string> ids{"stale"};
    list.GetMatchingModules(GetParam().exif, ids);
    EXPECT_EQ(ids, GetParam().rawIds);
}

// A known focal length must lie in the module's range: 35 is outside 10 to 20. A missing one is
// let through, as with Prime 50, but a missing lens is not, because both D90 modules name one.
// Case and outer spaces in make and model do not count.
INSTANTIATE_TEST_SUITE_P(
    All, ModuleMatching,
    ::testing::Values(MatchCase{"fixedLens", record("Acme", "Compact 5", "whatever", 12), {"C100a_000@1"}},
                      MatchCase{"caseAndSpaces", record("  ACME ", "compact 5 "), {"C100a_000@1"}},
                      MatchCase{"exifMakerName", record("NIKON CORPORATION", "D90", "Zoom 10-20", 14), {"C200a_001@1"}},
                      MatchCase{"focalOutsideRange", record("Nikon", "D90", "Zoom 10-20", 35), {}},
                      MatchCase{"focalUnknown", record("Nikon", "D90", "Prime 50"), {"C201b_000@1"}},
                      MatchCase{"lensMissing", record("Nikon", "D90"), {}},
                      MatchCase{"uncalibratedBody", record("Acme", "Compact 6"), {}},
                      MatchCase{"noMake", record("", "Compact 5"), {}}),
    [](const ::testing::TestParamInfo<MatchCase> &i) { return std::string(i.param.name); });

TEST_F(Calibration, ListServesVersionInfoAndNewerVersions)
{
    CAFList list("");
    EXPECT_EQ(list.GetVersion(), "");
    list.LoadDB((s_dir + "/CAFList1010.db").c_str());
    EXPECT_EQ(list.GetVersion(), "1.2.3.4");
    EXPECT_EQ(list.GetModuleInfo("C200a_001@1").GetValueForKey("cid").AsString(), "C200a_001");
    EXPECT_EQ(list.GetModuleInfo("C999a_000@1").Count(), 0u);
    EXPECT_TRUE(list.IsProfileOutOfDate("C200a_001"));
    EXPECT_FALSE(list.IsProfileOutOfDate("C200a_002"));
    EXPECT_FALSE(list.IsProfileOutOfDate("C100a_000"));
    EXPECT_FALSE(list.IsProfileOutOfDate("../etc"));

    // The same file read through the other class, which takes the cid without "@1" and reports an
    // unknown id by returning false.
    CalibrationModuleDatabase db;
    ASSERT_TRUE(db.Load((s_dir + "/CAFList1010.db").c_str()));
    Dictionary info;
    ASSERT_TRUE(db.GetModuleInfo("C200a_001", info));
    EXPECT_EQ(info.GetValueForKey(kModuleBodyBrand).AsString(), "Nikon");
    EXPECT_EQ(info.GetValueForKey(kModuleLensName).AsString(), "Zoom 10-20");
    EXPECT_EQ(info.GetValueForKey(kModuleDescription).AsString(), "D90 test module");
    EXPECT_FALSE(db.GetModuleInfo("C1a_000", info));
}

// The static lookups depend on a list object that is still alive. The inner scope destroys the
// list, after which the same question about Compact 5 turns from true to false.
TEST_F(Calibration, LastLoadedListFeedsBlacklistAndCalibratedBodies)
{
    {
        CAFList list("");
        list.LoadDB((s_dir + "/CAFList1010.db").c_str());
        EXPECT_TRUE(CAFList::IsBodyBlacklistedInLoadedList("ACME", "Broken 1"));
        EXPECT_FALSE(CAFList::IsBodyBlacklistedInLoadedList("Acme", "Compact 5"));
        EXPECT_TRUE(CAFList::IsBodyCalibratedInLoadedList("Acme", "Compact 5"));
        EXPECT_FALSE(CAFList::IsBodyCalibratedInLoadedList("Acme", "Compact 6"));
        EXPECT_DOUBLE_EQ(CAFList::GetBodyCropFactorInLoadedList("acme", "compact 5"), 5.6);
        EXPECT_TRUE(CameraBody::IsFieldOfViewWellEstimated(record("Acme", "Compact 5")));

        // A version probe of a downloaded list does not replace it.
        CAFList probe("probe");
        std::string error;
        CafWriter::List other;
        // Blacklists the very body the first list calibrates, so the static lookup and the probe's
        // own lookup must give opposite answers.
        other.blacklist = {{"Acme", "Compact 5"}};
        ASSERT_TRUE(CafWriter::writeList(other, s_dir + "/TmpCAFList.db", error));
        probe.LoadDB((s_dir + "/TmpCAFList.db").c_str());
        EXPECT_EQ(probe.GetVersion(), "1.0.0.0");
        EXPECT_FALSE(CAFList::IsBodyBlacklistedInLoadedList("Acme", "Compact 5"));
        EXPECT_TRUE(probe.IsBlacklisted("Acme", "Compact 5"));
    }
    EXPECT_FALSE(CAFList::IsBodyCalibratedInLoadedList("Acme", "Compact 5")); // unloaded with its list
}

TEST_F(Calibration, DamagedOrForeignListsLoadEmpty)
{
    const std::string garbage = s_dir + "/garbage.db";
    TestFiles::writeFile(garbage, std::string(4096, 'x'));
    const std::string notOurs = s_dir + "/other.db";
    sqlite3 *db = nullptr;
    ASSERT_EQ(sqlite3_open(notOurs.c_str(), &db), SQLITE_OK);
    // A genuine SQLite database without the calibration tables: it opens normally, so only a look
    // at its contents can refuse it.
    sqlite3_exec(db, "CREATE TABLE t(x);", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    for (const std::string &path : {garbage, notOurs, s_dir + "/missing.db"}) {
        CAFList list("");
        EXPECT_FALSE(list.LoadDB(path.c_str())) << path;
        EXPECT_EQ(list.GetVersion(), "");
        std::vector<std::string> ids;
        EXPECT_FALSE(list.GetMatchingModules(record("Acme", "Compact 5"), ids));
        CalibrationModuleDatabase db;
        EXPECT_FALSE(db.Load(path.c_str()));
    }
}

struct IdCase
{
    const char *name;
    std::string id;
    std::string normalized; // "" = refused
};

class ModuleIds : public ::testing::TestWithParam<IdCase> {};

// Parsing succeeds exactly when normalizing gives a result, but an id is valid only if it is
// already in normalized form: " c36841A_0 " parses and becomes C36841a_000, yet is not itself
// valid.
TEST_P(ModuleIds, NormalizeAndParse)
{
    const IdCase &c = GetParam();
    EXPECT_EQ(CAFList::NormalizeCAFId(c.id), c.normalized);
    unsigned number = 0, version = 0;
    char letters[100] = {0};
    EXPECT_EQ(CAFList::ParseCAFId(c.id, number, letters, version), !c.normalized.empty());
    EXPECT_EQ(CAFList::IsValidModuleId(c.id), !c.normalized.empty() && c.id == c.normalized);
}

// The version is padded to three digits, so C12_7 becomes C12_007, while four digits are refused.
// A trailing "@3" or .CAF is dropped, but both together are refused. The nul case passes its
// length of 8, since the string would otherwise end before the zero byte.
INSTANTIATE_TEST_SUITE_P(
    All, ModuleIds,
    ::testing::Values(IdCase{"canonical", "C36841a_000", "C36841a_000"}, IdCase{"trimmedCase", " c36841A_0 ", "C36841a_000"},
                      IdCase{"rawIdAndSuffix", "C35830a_001.caf@3", ""}, IdCase{"suffixThenRaw", "C35830a_001@3", "C35830a_001"},
                      IdCase{"fileName", "C35830a_001.CAF", "C35830a_001"}, IdCase{"noLetters", "C12_7", "C12_007"},
                      IdCase{"slash", "C1a_000/x", ""}, IdCase{"dotDot", "../C1a_000", ""},
                      IdCase{"dotDotInside", "C1..a_000", ""}, IdCase{"backslash", "C1a\\_000", ""},
                      IdCase{"urlQuery", "C1a_000?x=1", ""}, IdCase{"longVersion", "C1a_0001", ""},
                      IdCase{"noNumber", "Ca_000", ""}, IdCase{"hugeNumber", "C99999999999a_000", ""},
                      IdCase{"empty", "", ""}, IdCase{"nul", std::string("C1a_000\0", 8), ""}),
    [](const ::testing::TestParamInfo<IdCase> &i) { return std::string(i.param.name); });

TEST_F(Calibration, ModuleLoadsValidatesAndInterpolates)
{
    CalibrationModule *m = new CalibrationModule((s_dir + "/C200a_001.caf").c_str());
    ASSERT_TRUE(m->Load());
    EXPECT_EQ(m->GetModuleID(), "C200a_001");
    // The upper limit has some slack: 20.8 passes for a module that ends at 20, while 22 does not.
    EXPECT_TRUE(m->ValidateImage(record("NIKON CORPORATION", "D90", "Zoom 10-20", 20.8)));
    EXPECT_FALSE(m->ValidateImage(record("Nikon", "D90", "Zoom 10-20", 22)));
    EXPECT_FALSE(m->ValidateImage(record("Nikon", "D90", "Prime 50", 15)));
    EXPECT_FALSE(m->ValidateImage(record("Nikon", "D80", "Zoom 10-20", 15)));
    // 15 is halfway between the samples at 10 and 20, so k1 is (-0.1 + 0.05) / 2 = -0.025 and k3
    // is 0.001 / 2 = 0.0005.
    const auto mid = m->GetDistortionAt(15);
    EXPECT_NEAR(mid.k1, -0.025, 1e-12);
    EXPECT_NEAR(mid.k3, 0.0005, 1e-12);
    // Outside the samples the nearest one is used, without extrapolation: 1 gives the sample at
    // 10.
    EXPECT_DOUBLE_EQ(m->GetDistortionAt(1).k1, -0.1);
    EXPECT_DOUBLE_EQ(m->GetDistortionAt(99).k1, 0.05);
    m->Release();
}

std::string validModuleText(const std::string &id) { return CafWriter::moduleJson(module(id, "Acme", "X", "", 5, 25)); }

// Changes only the first occurrence and returns the text unchanged when `from` is absent. The
// cases below therefore depend on how moduleJson writes its values: were "-0.1" written
// differently, that module would stay as it was.
std::string replaced(std::string s, const std::string &from, const std::string &to)
{
    const size_t at = s.find(from);
    return at == std::string::npos ? s : s.replace(at, from.size(), to);
}

struct TextCase
{
    const char *name;
    std::string text;
};

class ModuleRejects : public ::testing::TestWithParam<TextCase> {};

// The id asked for is C1a_000 in each case, so a well-formed module with another id is refused
// too.
TEST_P(ModuleRejects, LoadIsFalse)
{
    CalibrationModule *m = new CalibrationModule("");
    std::string error;
    EXPECT_FALSE(m->LoadFromText(GetParam().text, "C1a_000", &error));
    EXPECT_FALSE(error.empty());
    EXPECT_FALSE(m->IsLoaded());
    m->Release();
}

std::string manySamples(int n)
{
    CafWriter::Module mod = module("C1a_000", "Acme", "X", "", 5, 25);
    mod.samples.clear();
    for (int i = 0; i < n; ++i)
        mod.samples.push_back({5.0 + i, 0.0, 0.0, 0.0});
    return CafWriter::moduleJson(mod);
}

// The padding of tooLarge is white space, which leaves the JSON well formed, so only its size of
// over 1 MiB can refuse it. The 200,000 balanced brackets stay below that size and would exhaust
// the stack of a parser that recurses without limit.
INSTANTIATE_TEST_SUITE_P(
    All, ModuleRejects,
    ::testing::Values(TextCase{"notJson", "{\"format\": "}, TextCase{"array", "[]"},
                      TextCase{"otherFormat", replaced(validModuleText("C1a_000"), "lnvo3-caf", "other")},
                      TextCase{"otherId", validModuleText("C2a_000")},
                      TextCase{"pathId", replaced(validModuleText("C1a_000"), "\"C1a_000\"", "\"../C1a_000\"")},
                      TextCase{"coefficientTooLarge", replaced(validModuleText("C1a_000"), "-0.1", "-2.5")},
                      TextCase{"noSamples", manySamples(0)}, TextCase{"tooManySamples", manySamples(65)},
                      TextCase{"tooLarge", validModuleText("C1a_000") + std::string(1 << 20, ' ')},
                      TextCase{"deepNesting", std::string(100000, '[') + std::string(100000, ']')}),
    [](const ::testing::TestParamInfo<TextCase> &i) { return std::string(i.param.name); });

TEST(ShippedCalibrationData, ARealBodyFindsARealModel)
{
    const char *build = std::getenv("LNVO3_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    const std::string dir = std::string(build) + "/share/lnvo3/caf";
    CAFList list("");
    ASSERT_TRUE(list.LoadDB((dir + "/CAFList1010.db").c_str()));
    EXPECT_EQ(list.GetVersion(), "1.0.1.0");
    std::vector<std::string> ids;
    ASSERT_TRUE(list.GetMatchingModules(record("Canon", "Canon PowerShot G12", "", 6.1), ids));
    EXPECT_EQ(ids, std::vector<std::string>{"C36841a_000@1"});
    for (const char *cid : {"C36841a_000", "C35830a_001"}) {
        CalibrationModule *m = new CalibrationModule((dir + "/" + cid + ".caf").c_str());
        EXPECT_TRUE(m->Load()) << cid;
        EXPECT_FALSE(m->GetDistortionSamples().empty());
        m->Release();
    }
    // A photograph as the camera writes it finds the module through its EXIF.
    const std::string photo = TestFiles::tempDir("shipped") + "/IMG_0001.JPG";
    ASSERT_TRUE(TestFiles::writeJpeg(photo, 64, 48));
    // EXIF stores the focal length as a fraction: 6100/1000 is the 6.1 given by hand above, so the
    // same module must be found.
    ASSERT_TRUE(TestFiles::addMetadata(photo, {{"Exif.Image.Make", "Canon"}, {"Exif.Image.Model", "Canon PowerShot G12"},
                                               {"Exif.Photo.FocalLength", "6100/1000"}},
                                       ""));
    Status st;
    Image *img = LoadInfoImage(photo.c_str(), -1, Dictionary{{kImageLoadOptionEXIFData, true}}, st);
    ASSERT_NE(img, nullptr) << st.message;
    ids.clear();
    EXPECT_TRUE(list.GetMatchingModules(*img->GetExif(), ids));
    EXPECT_EQ(ids, std::vector<std::string>{"C36841a_000@1"});
    CalibrationModule *g12 = new CalibrationModule((dir + "/C36841a_000.caf").c_str());
    ASSERT_TRUE(g12->Load());
    EXPECT_TRUE(g12->ValidateImage(*img->GetExif(), img));
    g12->Release();
    img->Release();

    CalibrationModule *nikon = new CalibrationModule((dir + "/C35830a_001.caf").c_str());
    ASSERT_TRUE(nikon->Load());
    EXPECT_TRUE(nikon->ValidateImage(record("NIKON", "COOLPIX P7000", "", 6.0)));
    nikon->Release();
}

} // namespace
