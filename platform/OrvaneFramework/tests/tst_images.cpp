/*
 * Takes pictures through loading and saving and checks sizes, pixels, metadata and colour profiles
 * on the way. Images::make writes a fixture with known tags; the tests load it at info, small or
 * full level, copy and edit its EXIF record, save new pixels with that copy and read the result
 * back. Saved files are mostly judged by the exiv2 command as well as by the framework's own
 * loader, so an error shared by reader and writer still shows. The tests of a suite share one
 * folder, made before the first of them runs, so their file names must differ.
 */
#include "TestFiles.h"

#include <OrvaneFramework/ColorSpace.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/Logging.h>
#include <OrvaneFramework/Progress.h>

#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

using namespace Orvane;

namespace {

// Built on first use and shared. Tests that need an option to be missing pass a smaller Dictionary
// of their own.
const Dictionary &fullOptions()
{
    static const Dictionary d{{kImageLoadOptionEXIFData, true},
                              {kImageLoadOptionEXIFMakerNote, true},
                              {kImageLoadOptionXMPSidecar, true},
                              {kImageLoadOptionConvertYToRGB, true}};
    return d;
}

// The tags make() puts into a fixture, under their Exiv2 names. Several tests rely on the values:
// Orientation 6 differs from the 1 written on save, and 1/250 has to come out as 0.004.
const std::map<std::string, std::string> &cameraTags()
{
    static const std::map<std::string, std::string> tags = {
        {"Exif.Image.Make", "Acme"},
        {"Exif.Image.Model", "Pro 1"},
        {"Exif.Image.Orientation", "6"},
        {"Exif.Image.Software", "Acme firmware 1.2"},
        {"Exif.Photo.DateTimeOriginal", "2024:05:06 07:08:09"},
        {"Exif.Photo.FocalLength", "35/1"},
        {"Exif.Photo.FNumber", "28/10"},
        {"Exif.Photo.ExposureTime", "1/250"},
        {"Exif.Photo.ISOSpeedRatings", "200"},
        {"Exif.Photo.LensModel", "Acme 35mm F2"},
        {"Exif.Photo.LensSpecification", "35/1 35/1 2/1 2/1"},
        {"Xmp.dc.title", "lang=\"x-default\" Harbour at dawn"},
        {"Xmp.xmp.Rating", "4"},
        {"Xmp.photoshop.City", "Kiel"},
    };
    return tags;
}

struct Fixture
{
    std::string path;
    // Chooses the writer and, in make(), whether `type` matters: a JPEG is written without it.
    FileFormat format;
    SampleType type;
    int w, h;
};

class Images : public ::testing::Test
{
protected:
    // Runs once for each suite derived from this class, before its first test, and make() depends
    // on both strings.
    static void SetUpTestSuite()
    {
        s_dir = TestFiles::tempDir("images");
        s_icc = TestFiles::srgbProfile();
    }
    static std::string s_dir;
    static std::string s_icc;

    // A picture with EXIF, XMP and an ICC profile, written by an independent writer.
    Fixture make(const std::string &name, FileFormat format, SampleType type, int w, int h, const std::string &thumb = "")
    {
        // The name must bring its own extension; nothing is added here.
        Fixture f{s_dir + "/" + name, format, type, w, h};
        // 16-bit TIFFs are written with LZW and 8-bit ones without, so the fixtures cover both.
        const bool ok = format == kFileFormatJPEG ? TestFiles::writeJpeg(f.path, w, h)
                                                  : TestFiles::writeTiff(f.path, type, w, h, type == kSampleTypeUInt16);
        // EXPECT and not ASSERT, because gtest's ASSERT macros return without a value and cannot
        // be used in a function that returns one.
        EXPECT_TRUE(ok);
        EXPECT_TRUE(TestFiles::addMetadata(f.path, cameraTags(), s_icc, thumb));
        return f;
    }
};

std::string Images::s_dir;
std::string Images::s_icc;

// One load: which file to write and at which level to read it.
struct LevelCase
{
    const char *name;
    FileFormat format;
    SampleType type;
    int level; // 0 info, 1 small, 2 full
};

class ImageLevels : public Images, public ::testing::WithParamInterface<LevelCase> {};

// What the levels have in common, size, kind and EXIF, is checked for each of them; pixels are
// expected from small and full only. At 120 by 80 the small level has no reason to reduce.
TEST_P(ImageLevels, SizeKindExifAndPixels)
{
    const LevelCase &c = GetParam();
    const Fixture f = make(std::string(c.name) + (c.format == kFileFormatJPEG ? ".jpg" : ".tif"), c.format, c.type, 120, 80);
    Status st;
    Image *img = c.level == 0   ? LoadInfoImage(f.path.c_str(), -1, fullOptions(), st)
                 : c.level == 1 ? LoadSmallImage(f.path.c_str(), -1, fullOptions(), st)
                                : LoadFullImage(f.path.c_str(), -1, fullOptions(), st);
    ASSERT_NE(img, nullptr) << st.message;
    EXPECT_EQ(st.code, 0);
    // The caller holds the only reference, so the one Release at the end is enough.
    EXPECT_EQ(img->RetainCount(), 1);
    int w = 0, h = 0;
    EXPECT_TRUE(img->GetSize(w, h));
    // Orientation 6 stands for a quarter turn; had it been applied, the size would be 80 by 120.
    EXPECT_EQ(w, 120);
    EXPECT_EQ(h, 80);
    EXPECT_EQ(img->GetSampleType(), c.type);
    EXPECT_EQ(img->GetKind(), c.type == kSampleTypeUInt16 ? kImageKindRGB16 : kImageKindRGB8);

    auto exif = img->GetExif();
    ASSERT_TRUE(exif);
    EXPECT_STREQ(exif->GetValue(Exif::kMetaDataMakerKey).AsCStr(), "Acme");
    EXPECT_EQ(exif->GetValue(Exif::kMetaDataOrientationKey).AsUnsignedInt(), 6u);
    EXPECT_DOUBLE_EQ(exif->GetValue(Exif::kMetaDataFocalLengthKey).AsDouble(), 35.0);
    EXPECT_DOUBLE_EQ(exif->GetValue(Exif::kMetaDataExposureTimeKey).AsDouble(), 0.004);
    // The lens specification is four rationals: shortest and longest focal length, then the
    // f-number at each.
    EXPECT_EQ(exif->GetValue(Exif::kMetaDataOrvaneLensInfoKey).AsValueArray().Count(), 4u);
    EXPECT_FALSE(ORVANEExif_IsRaw(exif.get()));
    EXPECT_EQ(exif->GetICCProfileBytes(), s_icc);
    EXPECT_FALSE(exif->GetXmpPacket().empty());

    const PixelData *px = img->GetPixelData();
    EXPECT_EQ(px != nullptr, c.level != 0);
    if (px) {
        // Stored order (the orientation is never applied) and the scene's values.
        ASSERT_EQ(px->GetWidth(), 120);
        // JPEG is lossy, so its samples may be off by 12 of 255. A TIFF must match exactly.
        const int tolerance = c.format == kFileFormatJPEG ? 12 : 0;
        // Nine points near the edges and in the middle, enough to notice a swapped axis, a wrong
        // stride or mixed-up channels.
        for (int y : {5, 40, 75}) {
            for (int x : {3, 60, 110}) {
                for (int ch = 0; ch < 3; ++ch) {
                    const unsigned char *row = static_cast<const unsigned char *>(px->ConstBuffer(0)) + px->GetBytesPerRow() * y;
                    const uint16_t expect16 = TestFiles::sceneSample(120, 80, x, y, ch);
                    if (c.type == kSampleTypeUInt16) {
                        EXPECT_EQ(reinterpret_cast<const uint16_t *>(row)[3 * x + ch], expect16);
                    } else {
                        // The scene is defined in 16 bits and scaled to 8 with rounding: 32768
                        // gives (32768 * 255 + 32767) / 65535 = 128. The product stays below 2^24,
                        // so int is wide enough.
                        EXPECT_NEAR(row[3 * x + ch], (expect16 * 255 + 32767) / 65535, tolerance) << x << "," << y;
                    }
                }
            }
        }
        EXPECT_EQ(img->GetPixelData(), px); // decoded once, shared
    }
    img->Release();
}

// Format and type are given as plain numbers: 0 is JPEG and 1 TIFF, then 1 is 8-bit and 2 is
// 16-bit, then comes the level. They have to follow the constants if those change.
INSTANTIATE_TEST_SUITE_P(All, ImageLevels,
                         ::testing::Values(LevelCase{"jpegInfo", 0, 1, 0}, LevelCase{"jpegSmall", 0, 1, 1},
                                           LevelCase{"jpegFull", 0, 1, 2}, LevelCase{"tiff8Info", 1, 1, 0},
                                           LevelCase{"tiff8Small", 1, 1, 1}, LevelCase{"tiff8Full", 1, 1, 2},
                                           LevelCase{"tiff16Info", 1, 2, 0}, LevelCase{"tiff16Small", 1, 2, 1},
                                           LevelCase{"tiff16Full", 1, 2, 2}),
                         [](const ::testing::TestParamInfo<LevelCase> &i) { return std::string(i.param.name); });

TEST_F(Images, SmallLevelReducesLargeJpegInTheDctDomain)
{
    // No thumbnail is embedded, so the small level has to come from the picture itself. Half of
    // 2400 is 1200, still over 1024; a quarter gives 600 by 250.
    const Fixture f = make("large.jpg", kFileFormatJPEG, kSampleTypeUInt8, 2400, 1000);
    Status st;
    Image *img = LoadSmallImage(f.path.c_str(), -1, fullOptions(), st);
    ASSERT_NE(img, nullptr) << st.message;
    EXPECT_EQ(img->GetWidth(), 600); // 1/4 scale: the longer side fits 1024
    EXPECT_EQ(img->GetHeight(), 250);
    // The tags are those of the file, although the pixels were reduced.
    EXPECT_STREQ(img->GetExif()->GetValue(Exif::kMetaDataModelKey).AsCStr(), "Pro 1");
    img->Release();
}

// A TIFF's small level is reduced while it is decoded (never held at full size) and comes out
// as the full level's box average, up to the last partial row and column.
TEST_F(Images, SmallLevelOfATiffIsReducedWhileDecoding)
{
    struct Case
    {
        const char *name;
        SampleType type;
        bool lzw;
    };
    // Uncompressed at both depths, and LZW at 16 bits.
    for (const Case c : {Case{"small8.tif", kSampleTypeUInt8, false}, Case{"small16.tif", kSampleTypeUInt16, false},
                         Case{"small16lzw.tif", kSampleTypeUInt16, true}}) {
        const std::string path = s_dir + "/" + c.name;
        ASSERT_TRUE(TestFiles::writeTiff(path, c.type, 2050, 700, c.lzw));
        Status st;
        Image *small = LoadSmallImage(path.c_str(), -1, Dictionary(), st);
        ASSERT_NE(small, nullptr) << st.message;
        Image *full = LoadFullImage(path.c_str(), -1, Dictionary(), st);
        ASSERT_NE(full, nullptr) << st.message;
        // By 2 the width would be 1025, one too many; by 3 it is (2050 + 2) / 3 = 684. The height
        // becomes 702 / 3 = 234.
        const int f = 3; // 2050 / 3 rounded up is the first width that fits 1024
        EXPECT_EQ(small->GetWidth(), (2050 + f - 1) / f) << c.name;
        EXPECT_EQ(small->GetHeight(), (700 + f - 1) / f) << c.name;
        const PixelData *sp = small->GetPixelData();
        const PixelData *fp = full->GetPixelData();
        ASSERT_TRUE(sp && fp);
        const bool wide = c.type == kSampleTypeUInt16;
        // Reads one channel from either level, using that buffer's own stride.
        auto sample = [wide](const PixelData *p, int x, int y, int ch) -> unsigned {
            const unsigned char *row = static_cast<const unsigned char *>(p->ConstBuffer(0)) + p->GetBytesPerRow() * y;
            return wide ? reinterpret_cast<const uint16_t *>(row)[3 * x + ch] : row[3 * x + ch];
        };
        // The points cover each kind of box: (0, 0) and (341, 117) average nine pixels, (100, 233)
        // lies in the last row and (683, 5) in the last column with three, and (683, 233) is the
        // corner with one.
        for (const auto &at : {std::pair<int, int>{0, 0}, {341, 117}, {683, 233}, {100, 233}, {683, 5}}) {
            for (int ch = 0; ch < 3; ++ch) {
                uint64_t sum = 0, n = 0;
                // The box is cut off at the picture's edge, and `n` counts what is left: column
                // 683 starts at 2049, so only one source column remains. Dividing by 9 there would
                // give too dark a value.
                for (int y = at.second * f; y < std::min(700, (at.second + 1) * f); ++y)
                    for (int x = at.first * f; x < std::min(2050, (at.first + 1) * f); ++x, ++n)
                        sum += sample(fp, x, y, ch);
                // Adding n / 2 rounds to the nearest: with nine pixels a sum of 41 gives 45 / 9 =
                // 5, and 40 gives 44 / 9 = 4.
                EXPECT_EQ(sample(sp, at.first, at.second, ch), (sum + n / 2) / n)
                    << c.name << " at " << at.first << "," << at.second;
            }
        }
        small->Release();
        full->Release();
    }
}

// With ReduceToSide the full level decodes reduced, never below the side asked for, and the
// image's size is that of its pixels; the EXIF keeps the file's own size.
TEST_F(Images, FullLevelReducedWhileDecoding)
{
    // The side asked for, and the size that must come out of a 3000 by 2000 picture.
    struct Case
    {
        const char *name;
        FileFormat format;
        int side, width, height;
    };
    // The limit is for the longer side: 750 by 500 satisfies 700 although its height is below it.
    // For the TIFF, 5 would give 600, so 4 is the largest whole factor. Asking for 3000 leaves the
    // picture as it is.
    for (const Case c : {Case{"reduce.jpg", kFileFormatJPEG, 700, 750, 500}, // 1/4: 1/8 would be 375
                         Case{"reduce.tif", kFileFormatTIFF, 700, 750, 500},   // by 4
                         Case{"keep.jpg", kFileFormatJPEG, 3000, 3000, 2000}}) {
        const Fixture f = make(c.name, c.format, kSampleTypeUInt8, 3000, 2000);
        Dictionary options = fullOptions();
        options.SetValueForKey(kImageLoadOptionReduceToSide, Value(c.side));
        Status st;
        Image *img = LoadFullImage(f.path.c_str(), -1, options, st);
        ASSERT_NE(img, nullptr) << c.name << ": " << st.message;
        // The image must already give the reduced size before its pixels are asked for; the
        // decoded buffer has to agree with it below.
        EXPECT_EQ(img->GetWidth(), c.width) << c.name;
        EXPECT_EQ(img->GetHeight(), c.height) << c.name;
        Status decode;
        const PixelData *px = img->GetPixelData(&decode);
        ASSERT_NE(px, nullptr) << c.name << ": " << decode.message;
        EXPECT_EQ(px->GetWidth(), c.width) << c.name;
        EXPECT_EQ(px->GetHeight(), c.height) << c.name;
        // The EXIF width is the place to learn the original size once the image reports the
        // reduced one.
        EXPECT_EQ(img->GetExif()->GetValue(Exif::kMetaDataOrvaneImageWidthKey).AsInt(), 3000) << c.name;
        img->Release();
    }
}

TEST_F(Images, SmallLevelUsesALargeEmbeddedThumbnail)
{
    const std::string thumbPath = s_dir + "/thumb-src.jpg";
    ASSERT_TRUE(TestFiles::writeJpeg(thumbPath, 400, 300, 80));
    // The thumbnail is handed over as JPEG bytes and embedded by make().
    const Fixture f = make("withthumb.jpg", kFileFormatJPEG, kSampleTypeUInt8, 1600, 1200, TestFiles::readFile(thumbPath));
    Status st;
    Image *img = LoadSmallImage(f.path.c_str(), -1, fullOptions(), st);
    ASSERT_NE(img, nullptr) << st.message;
    // Reducing the picture itself would give 800 by 600, since half of 1600 already fits 1024. So
    // 400 by 300 can only be the thumbnail.
    EXPECT_EQ(img->GetWidth(), 400);
    EXPECT_EQ(img->GetHeight(), 300);
    img->Release();
}

// The file does carry tags, as make() adds them; the record must exist all the same and be empty,
// not null.
TEST_F(Images, WithoutTheExifOptionTheRecordIsEmpty)
{
    const Fixture f = make("noexif.jpg", kFileFormatJPEG, kSampleTypeUInt8, 32, 32);
    Status st;
    Image *img = LoadInfoImage(f.path.c_str(), -1, Dictionary(), st);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->GetExif()->GetCount(), 0);
    img->Release();
}

// The value of a key's first line in an exiv2 dump. "Exif.Image.Model   Pro 1" gives "Pro 1": the
// text after the key up to the line's end, without the padding in front.
std::string exivValue(const std::string &dump, const std::string &key)
{
    // The space after the key keeps a longer key that begins the same way from matching.
    const size_t at = dump.find(key + " ");
    if (at == std::string::npos)
        return "<absent>";
    // On a last line without a newline `end` is npos; the length then reaches past the text and
    // substr takes the rest.
    const size_t end = dump.find('\n', at);
    std::string v = dump.substr(at + key.size(), end - at - key.size());
    return v.substr(v.find_first_not_of(' '));
}

// One save. `format` and `type` describe the output and the pixels handed in; the input file
// follows from tiffInput alone.
struct SaveCase
{
    const char *name;
    FileFormat format;
    SampleType type;
    bool force8;
    // True for a 16-bit TIFF as input, false for an 8-bit JPEG.
    bool tiffInput;
};

class ImageSave : public Images, public ::testing::WithParamInterface<SaveCase> {};

// Saves edited metadata with new pixels, then reads the file with exiv2 and with the framework's
// loader.
TEST_P(ImageSave, SeparateReaderSeesTagsChangesAndProfile)
{
    const SaveCase &c = GetParam();
    const Fixture in = c.tiffInput ? make(std::string("in-") + c.name + ".tif", kFileFormatTIFF, kSampleTypeUInt16, 90, 60)
                                   : make(std::string("in-") + c.name + ".jpg", kFileFormatJPEG, kSampleTypeUInt8, 90, 60);
    Status st;
    Image *img = LoadFullImage(in.path.c_str(), -1, fullOptions(), st);
    ASSERT_NE(img, nullptr) << st.message;
    // As the callers do: a copy of the record with Orientation 1 and our Software text.
    auto exif = std::make_shared<Exif>(*img->GetExif());
    exif->SetValue(Exif::kMetaDataOrientationKey, Value(1));
    exif->SetValue(Exif::kMetaDataSoftwareKey, Value("Orvane Lineavo 3"));
    // The record was copied above, so it stays usable after the image is gone.
    img->Release();

    // The input is 90 by 60, so the dimension tags checked below can only be right if they were
    // taken from these pixels.
    auto pixels = TestFiles::drawScene(c.type, 70, 50); // "corrected" pixels of another size
    const std::string out = s_dir + "/out-" + c.name + (c.format == kFileFormatJPEG ? ".jpg" : ".tif");
    Dictionary options{{kImageSaveOptionEXIFData, true}, {kImageSaveOptionJPEGQuality, 90},
                       {kImageSaveOptionTIFFCompression, true}, {kImageSaveOptionTIFFForce8bits, c.force8}};
    ASSERT_TRUE(SavePixelDataWithExif(*pixels, exif, c.format, out.c_str(), options, st)) << st.message;
    EXPECT_EQ(st.code, 0);

    // -PEXkv prints the Exif and XMP entries as key and value, the form exivValue expects.
    const std::string dump = TestFiles::run("exiv2 -q -PEXkv '" + out + "'");
    EXPECT_EQ(exivValue(dump, "Exif.Image.Make"), "Acme");
    EXPECT_EQ(exivValue(dump, "Exif.Image.Model"), "Pro 1");
    EXPECT_EQ(exivValue(dump, "Exif.Image.Orientation"), "1");
    EXPECT_EQ(exivValue(dump, "Exif.Image.Software"), "Orvane Lineavo 3");
    EXPECT_EQ(exivValue(dump, "Exif.Photo.DateTimeOriginal"), "2024:05:06 07:08:09");
    EXPECT_EQ(exivValue(dump, "Exif.Photo.ExposureTime"), "1/250");
    EXPECT_EQ(exivValue(dump, "Exif.Photo.LensModel"), "Acme 35mm F2");
    EXPECT_EQ(exivValue(dump, "Exif.Photo.PixelXDimension"), "70");
    EXPECT_EQ(exivValue(dump, "Exif.Photo.PixelYDimension"), "50");
    EXPECT_EQ(exivValue(dump, "Xmp.dc.title"), "lang=\"x-default\" Harbour at dawn");
    EXPECT_EQ(exivValue(dump, "Xmp.xmp.Rating"), "4");
    EXPECT_EQ(exivValue(dump, "Xmp.photoshop.City"), "Kiel");

    // Each case extracts into a folder of its own, which must exist before exiv2 runs. The profile
    // gets the image's name with .icc as its extension.
    const std::string iccDir = s_dir + "/icc-" + c.name;
    ::mkdir(iccDir.c_str(), 0700);
    TestFiles::run("exiv2 -q -f -eC -l '" + iccDir + "' '" + out + "'");
    const std::string stem = std::string("out-") + c.name;
    // The profile must come through byte for byte, in either format.
    EXPECT_EQ(TestFiles::readFile(iccDir + "/" + stem + ".icc"), s_icc);

    // And our own reader agrees on pixels and depth.
    Image *back = LoadFullImage(out.c_str(), -1, fullOptions(), st);
    ASSERT_NE(back, nullptr) << st.message;
    EXPECT_EQ(back->GetWidth(), 70);
    // 16 bits remain only when 16-bit pixels go into a TIFF without force8; in every other case
    // the file has 8.
    EXPECT_EQ(back->GetSampleType(), c.format == kFileFormatTIFF && c.type == kSampleTypeUInt16 && !c.force8 ? 2 : 1);
    EXPECT_NE(back->GetPixelData(), nullptr);
    if (c.format == kFileFormatTIFF) {
        // The structure tags are the writer's, not the input's.
        const int bits = back->GetSampleType() == 2 ? 16 : 8;
        EXPECT_EQ(back->GetExif()->GetValue(Exif::kMetaDataBitsPerSampleKey), Value(ValueArray{bits, bits, bits}));
        EXPECT_EQ(exivValue(dump, "Exif.Image.ImageWidth"), "70");
    }
    back->Release();
    // A save, successful or not, must leave no temporary file behind. Several tests here end with
    // this check.
    EXPECT_EQ(TestFiles::listTree(s_dir).find(".tmp"), std::string::npos);
}

// Numbers as in the table for ImageLevels: 0 JPEG, 1 TIFF, then 1 for 8-bit and 2 for 16-bit
// pixels. The two flags are force8 and tiffInput; the last two rows carry metadata over from a
// TIFF.
INSTANTIATE_TEST_SUITE_P(All, ImageSave,
                         ::testing::Values(SaveCase{"jpeg8", 0, 1, false, false}, SaveCase{"jpegFrom16", 0, 2, false, false},
                                           SaveCase{"tiff8", 1, 1, false, false}, SaveCase{"tiff16", 1, 2, false, false},
                                           SaveCase{"tiffForce8", 1, 2, true, false},
                                           SaveCase{"tiffFromTiff", 1, 2, false, true},
                                           SaveCase{"jpegFromTiff", 0, 1, false, true}),
                         [](const ::testing::TestParamInfo<SaveCase> &i) { return std::string(i.param.name); });

// Loads one file with and without the maker-note option, then saves it to see that the block
// survives an edit of another tag.
TEST_F(Images, MakerNotesAreDecodedOnRequestAndKeptOnSave)
{
    const std::string path = s_dir + "/canon.jpg";
    ASSERT_TRUE(TestFiles::writeJpeg(path, 64, 48));
    // Setting a key of the maker's own group makes exiv2 create the maker note that the test
    // needs.
    ASSERT_TRUE(TestFiles::addMetadata(path, {{"Exif.Image.Make", "Canon"}, {"Exif.Image.Model", "Canon PowerShot G12"},
                                              {"Exif.Photo.DateTimeOriginal", "2024:05:06 07:08:09"},
                                              {"Exif.Canon.FirmwareVersion", "Firmware 1.00"}},
                                       ""));
    Status st;
    Image *plain = LoadInfoImage(path.c_str(), -1, Dictionary{{kImageLoadOptionEXIFData, true}}, st);
    ASSERT_NE(plain, nullptr) << st.message;
    // Decoded maker-note values are found under "M:" and the tag number. Without the option the
    // key must be missing.
    EXPECT_FALSE(plain->GetExif()->GetValue("M:7").IsValid());
    EXPECT_TRUE(CameraBody::IsOriginalFromCamera(*plain->GetExif())); // the maker note is there, undecoded
    plain->Release();

    Image *img = LoadInfoImage(path.c_str(), -1, fullOptions(), st);
    ASSERT_NE(img, nullptr) << st.message;
    EXPECT_STREQ(img->GetExif()->GetValue("M:7").AsCStr(), "Firmware 1.00");
    auto exif = std::make_shared<Exif>(*img->GetExif());
    img->Release();
    // The changed tag makes the save write an edited record, not merely repeat the one it read.
    exif->SetValue(Exif::kMetaDataOrientationKey, Value(1));
    auto pixels = TestFiles::drawScene(kSampleTypeUInt8, 64, 48);
    const std::string out = s_dir + "/canon-out.jpg";
    ASSERT_TRUE(SavePixelDataWithExif(*pixels, exif, kFileFormatJPEG, out.c_str(), Dictionary{{kImageSaveOptionEXIFData, true}}, st))
        << st.message;
    const std::string dump = TestFiles::run("exiv2 -q -PEkv '" + out + "'");
    EXPECT_EQ(exivValue(dump, "Exif.Canon.FirmwareVersion"), "Firmware 1.00");
}

// A list and not a map like cameraTags(), because Keywords occurs three times and the order is
// part of the test.
const std::vector<std::pair<std::string, std::string>> &iptcDatasets()
{
    // The caption's literal is split before its last letter: 'e' is a hex digit, and without the
    // break it would be read as part of the escape in front of it.
    static const std::vector<std::pair<std::string, std::string>> d = {
        {"Iptc.Application2.ObjectName", "Rathaus"},
        {"Iptc.Application2.Keywords", "architecture"},
        {"Iptc.Application2.Keywords", "facade"},
        {"Iptc.Application2.Keywords", "Kiel"},
        {"Iptc.Application2.Caption", "Rathaus, Westfassade \xE2\x80\x94 Stra\xC3\x9F" "e"},
        {"Iptc.Application2.Credit", "A. Fotograf"},
    };
    return d;
}

// The IPTC lines of an `exiv2 -PIkv` dump, in the file's order.
std::string iptcLines(const std::string &file)
{
    return TestFiles::run("exiv2 -q -PIkv '" + file + "'");
}

// Log records at warning level and above, for the tests that expect one.
std::vector<std::string> g_warnings;
// The logger takes a plain function, so what it records goes into a global that the test has to
// clear first. A text longer than 1023 characters is cut off.
void recordWarnings(const char *, LogLevel level, const char *format, va_list args)
{
    if (level < kLogLevelWarning)
        return;
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    g_warnings.push_back(text);
}

// Input and output format are chosen separately, so that the block is also carried from one
// container to the other.
struct IptcCase
{
    const char *name;
    bool tiffInput;
    FileFormat output;
};

class IptcSave : public Images, public ::testing::WithParamInterface<IptcCase>
{
protected:
    // The stem keeps the two tests of this suite from writing to the same file, and the case's
    // name does so for the cases.
    Fixture input(const std::string &stem)
    {
        const IptcCase &c = GetParam();
        Fixture f = c.tiffInput ? make(stem + c.name + ".tif", kFileFormatTIFF, kSampleTypeUInt16, 60, 40)
                                : make(stem + c.name + ".jpg", kFileFormatJPEG, kSampleTypeUInt8, 60, 40);
        EXPECT_TRUE(TestFiles::addIptc(f.path, iptcDatasets()));
        return f;
    }
    // Loads, saves corrected pixels in the case's format; the output's path.
    std::string loadAndSave(const Fixture &in, const std::string &stem)
    {
        const IptcCase &c = GetParam();
        Status st;
        Image *img = LoadFullImage(in.path.c_str(), -1, fullOptions(), st);
        EXPECT_NE(img, nullptr) << st.message;
        // Returning by hand replaces an ASSERT, which cannot be used here. The empty path tells
        // the caller that nothing was saved.
        if (!img)
            return std::string();
        auto exif = std::make_shared<Exif>(*img->GetExif());
        img->Release();
        exif->SetValue(Exif::kMetaDataOrientationKey, Value(1));
        auto pixels = TestFiles::drawScene(kSampleTypeUInt8, 50, 30);
        const std::string out = s_dir + "/" + stem + c.name + (c.output == kFileFormatJPEG ? ".jpg" : ".tif");
        EXPECT_TRUE(SavePixelDataWithExif(*pixels, exif, c.output, out.c_str(),
                                          Dictionary{{kImageSaveOptionEXIFData, true}, {kImageSaveOptionJPEGQuality, 90}}, st))
            << st.message;
        return out;
    }
};

TEST_P(IptcSave, KeywordsAndCaptionSurviveTheSave)
{
    const Fixture in = input("iptc-in-");
    const std::string before = iptcLines(in.path);
    // Without this check a fixture that lost its IPTC would pass, since an empty dump equals
    // another empty dump.
    ASSERT_NE(before.find("Iptc.Application2.Keywords"), std::string::npos) << "the fixture has no IPTC";
    const std::string out = loadAndSave(in, "iptc-out-");
    const std::string after = iptcLines(out);
    // Every dataset, repeats and order included, and the UTF-8 bytes of the caption.
    EXPECT_EQ(after, before);
    std::vector<std::string> keywords;
    // exivValue finds only the first match, so it is given the text from each hit onwards. Moving
    // on by one character is enough to get past the current hit.
    for (size_t at = after.find("Iptc.Application2.Keywords "); at != std::string::npos;
         at = after.find("Iptc.Application2.Keywords ", at + 1))
        keywords.push_back(exivValue(after.substr(at), "Iptc.Application2.Keywords"));
    EXPECT_EQ(keywords, (std::vector<std::string>{"architecture", "facade", "Kiel"}));
    EXPECT_EQ(exivValue(after, "Iptc.Application2.Caption"), "Rathaus, Westfassade \xE2\x80\x94 Stra\xC3\x9F" "e");
    // The rest of the record is still there beside it.
    const std::string dump = TestFiles::run("exiv2 -q -PEXkv '" + out + "'");
    EXPECT_EQ(exivValue(dump, "Exif.Image.Make"), "Acme");
    EXPECT_EQ(exivValue(dump, "Xmp.photoshop.City"), "Kiel");
}

// A broken IPTC block must cost only itself: the load and save go through, a warning names the
// file, and the other metadata arrives.
TEST_P(IptcSave, DamagedBlockIsLoggedAndSkipped)
{
    Fixture in = input("iptc-bad-");
    // Every keyword dataset claims 32767 bytes, more than the block holds.
    std::string bytes = TestFiles::readFile(in.path);
    // The length is given so that the string is exactly these three bytes. In the file the
    // dataset's size follows them, high byte first: 0x7f and 0xff make 127 * 256 + 255 = 32767.
    const std::string marker("\x1c\x02\x19", 3);
    int damaged = 0;
    for (size_t at = bytes.find(marker); at != std::string::npos; at = bytes.find(marker, at + 3)) {
        // Bytes are replaced and none added, so the offsets and lengths around the block still
        // hold.
        bytes[at + 3] = '\x7f';
        bytes[at + 4] = '\xff';
        ++damaged;
    }
    // If the marker were not found, the file would be intact and the rest of the test would prove
    // nothing.
    ASSERT_GT(damaged, 0);
    ASSERT_TRUE(TestFiles::writeFile(in.path, bytes));

    g_warnings.clear();
    // The callback is set only around the load and save, and taken away before the next ASSERT,
    // which could leave the test early with it still in place.
    SetLoggingToUseCallback(&recordWarnings);
    const std::string out = loadAndSave(in, "iptc-bad-out-");
    ResetToDefaultLogger();
    ASSERT_FALSE(out.empty());
    bool logged = false;
    // The warning has to name both the block and the file; other warnings may occur and do not
    // count.
    for (const std::string &w : g_warnings)
        logged = logged || (w.find("IPTC") != std::string::npos && w.find(in.path) != std::string::npos);
    EXPECT_TRUE(logged);
    // The block is dropped whole: the caption and the credit were not damaged, but they must not
    // appear either.
    EXPECT_EQ(iptcLines(out).find("Iptc."), std::string::npos);
    const std::string dump = TestFiles::run("exiv2 -q -PEXkv '" + out + "'");
    EXPECT_EQ(exivValue(dump, "Exif.Image.Model"), "Pro 1");
    EXPECT_EQ(exivValue(dump, "Xmp.xmp.Rating"), "4");
}

INSTANTIATE_TEST_SUITE_P(All, IptcSave,
                         ::testing::Values(IptcCase{"jpegToJpeg", false, kFileFormatJPEG},
                                           IptcCase{"jpegToTiff", false, kFileFormatTIFF},
                                           IptcCase{"tiffToTiff", true, kFileFormatTIFF},
                                           IptcCase{"tiffToJpeg", true, kFileFormatJPEG}),
                         [](const ::testing::TestParamInfo<IptcCase> &i) { return std::string(i.param.name); });

// The sidecar disagrees with the file about the maker and adds a focal length that the file lacks.
// The first must lose and the second must be taken over.
TEST_F(Images, XmpSidecarFillsGapsButExifWins)
{
    // The sidecar is found by the picture's base name, so no other fixture in the shared folder
    // may be called "sidecar".
    const Fixture f = make("sidecar.jpg", kFileFormatJPEG, kSampleTypeUInt8, 32, 24);
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
        "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" tiff:Make=\"Other\" exif:FocalLengthIn35mmFilm=\"50\"/>"
        "</rdf:RDF></x:xmpmeta>";
    TestFiles::writeFile(s_dir + "/sidecar.xmp", packet); // <basename>.xmp
    Status st;
    Image *img = LoadInfoImage(f.path.c_str(), -1, fullOptions(), st);
    ASSERT_NE(img, nullptr);
    EXPECT_STREQ(img->GetExif()->GetValue(Exif::kMetaDataMakerKey).AsCStr(), "Acme");
    EXPECT_EQ(img->GetExif()->GetValue(Exif::kMetaDataExifFocalLengthIn35mmFilmKey).AsInt(), 50);
    img->Release();
    // The same file without the sidecar option: the missing value shows that it came from the
    // sidecar and not from the picture.
    Image *without = LoadInfoImage(f.path.c_str(), -1, Dictionary{{kImageLoadOptionEXIFData, true}}, st);
    ASSERT_NE(without, nullptr);
    EXPECT_FALSE(without->GetExif()->GetValue(Exif::kMetaDataExifFocalLengthIn35mmFilmKey).IsValid());
    without->Release();
}

TEST_F(Images, SaveToAnImpossibleTargetFailsCleanly)
{
    // The target's folder lies under a regular file: not even root can create it.
    const std::string blocker = s_dir + "/blocker";
    TestFiles::writeFile(blocker, "x");
    const std::string target = blocker + "/sub/out.jpg";
    auto pixels = TestFiles::drawScene(kSampleTypeUInt8, 8, 8);
    Status st;
    EXPECT_FALSE(SavePixelDataWithExif(*pixels, nullptr, kFileFormatJPEG, target.c_str(), Dictionary(), st));
    EXPECT_NE(st.code, 0);
    // The message must name the target, so that a user who saves many files can tell which one
    // failed.
    EXPECT_NE(st.message.find(target), std::string::npos) << st.message;
    EXPECT_EQ(TestFiles::listTree(s_dir).find(".tmp"), std::string::npos);
}

// Each way to fail is tried on an existing file, whose bytes must be the same afterwards.
TEST_F(Images, FailedOrCancelledSaveKeepsTheOriginal)
{
    const Fixture f = make("keep.jpg", kFileFormatJPEG, kSampleTypeUInt8, 40, 30);
    // Read before the first attempt; the comparison at the end covers all the failures in between.
    const std::string before = TestFiles::readFile(f.path);
    auto pixels = TestFiles::drawScene(kSampleTypeUInt8, 40, 30);
    Status st;

    // Cancelled from the first question on, so the save must give up before it replaces the
    // target.
    struct Cancelled : Testable
    {
        bool isCancelled() override { return true; }
    } cancelled;
    Progress progress(&cancelled);
    EXPECT_FALSE(SavePixelDataWithExif(*pixels, nullptr, kFileFormatJPEG, f.path.c_str(), Dictionary(), st, &progress));
    EXPECT_EQ(TestFiles::readFile(f.path), before);

    // A picture of 0 by 0 pixels can be described but not saved.
    PixelDataPtr broken(new PixelData(kSampleTypeUInt8, kSampleLayoutRGB, 0, 0, "broken"));
    EXPECT_FALSE(SavePixelDataWithExif(*broken, nullptr, kFileFormatJPEG, f.path.c_str(), Dictionary(), st));
    // The pixels are good this time; the save has no PNG writer and must refuse with a message.
    EXPECT_FALSE(SavePixelDataWithExif(*pixels, nullptr, kFileFormatPNG, f.path.c_str(), Dictionary(), st));
    EXPECT_FALSE(st.message.empty());

    // A folder where the file should go: the rename fails, the folder stays.
    const std::string folder = s_dir + "/afolder.jpg";
    ::mkdir(folder.c_str(), 0700);
    // A file inside makes the folder more than an empty one, which could be removed without anyone
    // noticing.
    TestFiles::writeFile(folder + "/inside", "keep");
    EXPECT_FALSE(SavePixelDataWithExif(*pixels, nullptr, kFileFormatJPEG, folder.c_str(), Dictionary(), st));
    EXPECT_EQ(TestFiles::readFile(folder + "/inside"), "keep");
    EXPECT_EQ(TestFiles::readFile(f.path), before);
    EXPECT_EQ(TestFiles::listTree(s_dir).find(".tmp"), std::string::npos);
}

// Kept files: whatever stands at the target (a file, a dangling link) stays and the save says so;
// a free name is written.
TEST_F(Images, SaveThatKeepsExistingFilesNeverReplacesOne)
{
    auto pixels = TestFiles::drawScene(kSampleTypeUInt8, 16, 12);
    const Dictionary keep{{kImageSaveOptionKeepExistingFile, true}};
    Status st;
    const std::string taken = s_dir + "/taken.jpg";
    TestFiles::writeFile(taken, "someone else's");
    EXPECT_FALSE(SavePixelDataWithExif(*pixels, nullptr, kFileFormatJPEG, taken.c_str(), keep, st));
    // A code of its own lets the caller tell a taken name from other failures and, for instance,
    // try another name.
    EXPECT_EQ(st.code, kSaveStatusTargetExists) << st.message;
    EXPECT_EQ(TestFiles::readFile(taken), "someone else's");

    const std::string dangling = s_dir + "/dangling.jpg";
    // The link leads nowhere, so a check that follows links would call the name free.
    ASSERT_EQ(::symlink((s_dir + "/nowhere").c_str(), dangling.c_str()), 0);
    EXPECT_FALSE(SavePixelDataWithExif(*pixels, nullptr, kFileFormatJPEG, dangling.c_str(), keep, st));
    EXPECT_EQ(st.code, kSaveStatusTargetExists) << st.message;
    struct stat st2;
    // Must fail: a save that wrote through the link would have created this file.
    EXPECT_NE(::stat((s_dir + "/nowhere").c_str(), &st2), 0);

    const std::string free = s_dir + "/free.jpg";
    ASSERT_TRUE(SavePixelDataWithExif(*pixels, nullptr, kFileFormatJPEG, free.c_str(), keep, st)) << st.message;
    Image *img = LoadInfoImage(free.c_str(), -1, Dictionary(), st);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->GetWidth(), 16);
    img->Release();
    // Without the option the same target is replaced.
    ASSERT_TRUE(SavePixelDataWithExif(*pixels, nullptr, kFileFormatJPEG, taken.c_str(), Dictionary(), st)) << st.message;
    EXPECT_NE(TestFiles::readFile(taken), "someone else's");
    EXPECT_EQ(TestFiles::listTree(s_dir).find(".tmp"), std::string::npos);
}

// A profile named in the options beats the one in the record, and it is written although the EXIF
// option is not given.
TEST_F(Images, OutputProfileOptionWinsOverTheRecord)
{
    // Four more bytes at the end are enough to tell the two profiles apart when reading back.
    const std::string other = s_icc + std::string(4, '\0'); // different bytes, same use
    const std::string iccPath = s_dir + "/other.icc";
    TestFiles::writeFile(iccPath, other);
    auto exif = std::make_shared<Exif>();
    exif->SetICCProfileBytes(s_icc);
    auto pixels = TestFiles::drawScene(kSampleTypeUInt8, 16, 16);
    const std::string out = s_dir + "/profiled.tif";
    Status st;
    ASSERT_TRUE(SavePixelDataWithExif(*pixels, exif, kFileFormatTIFF, out.c_str(),
                                      Dictionary{{kImageSaveOptionOutputICCProfile, iccPath}}, st)) << st.message;
    Image *back = LoadInfoImage(out.c_str(), -1, fullOptions(), st);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->GetExif()->GetICCProfileBytes(), other);
    back->Release();
}

// GetICCProfilePath stores the profile as a file and gives its path. Asked twice, it must name the
// same file, with the profile's exact bytes in it.
TEST_F(Images, ColorSpaceWritesItsProfileOnceToTheCache)
{
    // Reference counted like the images: Release takes the place of delete.
    ColorSpace *cs = new ColorSpace(s_icc.data(), s_icc.size());
    EXPECT_TRUE(cs->IsValidProfile());
    const std::string path = cs->GetICCProfilePath();
    ASSERT_FALSE(path.empty());
    EXPECT_EQ(path, cs->GetICCProfilePath());
    EXPECT_EQ(TestFiles::readFile(path), s_icc);
    struct stat st;
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the permission bits are compared: the owner may read and write, and nobody else has
    // access.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    auto exif = std::make_shared<Exif>();
    exif->SetICCProfile(cs);
    cs->Release(); // the record keeps its own copy
    // Gives the caller a reference of its own, which has to be released as well.
    ColorSpace *copy = exif->GetICCProfileCopy();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetICCProfileSize(), s_icc.size());
    copy->Release();
}

// `make` and `photometric` go into the file; `format` and `raw` are what the framework must
// conclude from them.
struct DngCase
{
    const char *name;
    const char *make;
    int photometric;
    FileFormat format;
    bool raw;
};

class RawExif : public Images, public ::testing::WithParamInterface<DngCase> {};

// A DNG gives size and EXIF at info level, but it is not a picture that can be decoded here.
TEST_P(RawExif, InfoLoadGivesExifAndSizeOnly)
{
    const DngCase &c = GetParam();
    const std::string path = s_dir + "/" + c.name + ".dng";
    ASSERT_TRUE(TestFiles::writeDng(path, c.make, c.photometric, 24, 16));
    ASSERT_TRUE(TestFiles::addMetadata(path, {{"Exif.Photo.DateTimeOriginal", "2023:01:02 03:04:05"},
                                              {"Exif.Photo.FocalLength", "50/1"}}, ""));
    // The three files share an extension, so the format must come from what is inside them.
    EXPECT_EQ(GetFileFormat(path.c_str()), c.format);
    Status st;
    Image *img = LoadInfoImage(path.c_str(), -1, fullOptions(), st);
    ASSERT_NE(img, nullptr) << st.message;
    EXPECT_EQ(img->GetWidth(), 24);
    EXPECT_EQ(img->GetHeight(), 16);
    EXPECT_EQ(img->GetKind(), kImageKindNotDecodable);
    auto exif = img->GetExif();
    EXPECT_STREQ(exif->GetValue(Exif::kMetaDataMakerKey).AsCStr(), c.make);
    EXPECT_STREQ(exif->GetValue(Exif::kMetaDataDateTimeOriginalKey).AsCStr(), "2023:01:02 03:04:05");
    EXPECT_DOUBLE_EQ(exif->GetValue(Exif::kMetaDataFocalLengthKey).AsDouble(), 50.0);
    EXPECT_EQ(ORVANEExif_IsRaw(exif.get()), c.raw);
    EXPECT_FALSE(ORVANEExif_IsSRaw(exif.get()));
    EXPECT_FALSE(ORVANEExif_IsCRaw(exif.get()));
    EXPECT_EQ(CameraBody::IsOriginalFromCamera(*exif), c.raw); // no maker note: only a raw file counts
    img->Release();
    // Here the load itself fails with a status, not just a later request for pixels.
    EXPECT_EQ(LoadFullImage(path.c_str(), -1, fullOptions(), st), nullptr);
    EXPECT_NE(st.code, 0);

    // A record can also be filled straight from the file, without an image around it.
    Exif direct;
    EXPECT_TRUE(direct.Load(path.c_str(), -1, fullOptions(), st));
    EXPECT_STREQ(direct.GetValue(Exif::kMetaDataModelKey).AsCStr(), "Test Body");
}

// The first and last rows differ only in the maker, which alone changes the format; both count as
// raw. The middle row has another photometric value and is not raw.
INSTANTIATE_TEST_SUITE_P(All, RawExif,
                         ::testing::Values(DngCase{"cfa", "Acme", 32803, kFileFormatDNGRaw, true},
                                           DngCase{"linear", "Acme", 34892, kFileFormatDNGLinear, false},
                                           DngCase{"ours", "Orvane", 32803, kFileFormatOrvane, true}),
                         [](const ::testing::TestParamInfo<DngCase> &i) { return std::string(i.param.name); });

// Starts from a record that counts as an original and breaks one condition at a time.
TEST(CameraBodyTest, EditedFilesAreNotOriginals)
{
    Exif e;
    e.SetValue(Exif::kMetaDataMakerKey, Value("Acme"));
    e.SetValue(Exif::kMetaDataModelKey, Value("Pro 1"));
    e.SetValue(Exif::kMetaDataDateTimeOriginalKey, Value("2024:01:01 00:00:00"));
    e.SetValue("M:1", Value(1));
    EXPECT_TRUE(CameraBody::IsOriginalFromCamera(e));
    // An editor's name as Software is enough to rule a file out, even with the maker note and date
    // in place.
    e.SetValue(Exif::kMetaDataSoftwareKey, Value("Adobe Photoshop 25.0"));
    EXPECT_FALSE(CameraBody::IsOriginalFromCamera(e));
    // Taken away again, so that the missing date is the only reason for the next answer.
    e.RemoveValue(Exif::kMetaDataSoftwareKey);
    e.RemoveValue(Exif::kMetaDataDateTimeOriginalKey);
    EXPECT_FALSE(CameraBody::IsOriginalFromCamera(e));

    // The field of view counts as well estimated once the 35 mm focal length is known; an empty
    // record does not qualify.
    Exif fov;
    EXPECT_FALSE(CameraBody::IsFieldOfViewWellEstimated(fov));
    fov.SetValue(Exif::kMetaDataExifFocalLengthIn35mmFilmKey, Value(28));
    EXPECT_TRUE(CameraBody::IsFieldOfViewWellEstimated(fov));
}

// Builds an EXIF record from an XMP packet alone, for pictures whose size and profile the caller
// supplies.
TEST(XmpMetaTest, FakeExifFromAPacket)
{
    const std::string packet =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
        "<rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" "
        "xmlns:exif=\"http://ns.adobe.com/exif/1.0/\" tiff:Make=\"Acme\" tiff:Model=\"Pro 1\" "
        "exif:FocalLength=\"35/1\"/></rdf:RDF></x:xmpmeta>";
    const std::string icc = TestFiles::srgbProfile();
    Exif e;
    ASSERT_TRUE(XmpMeta::CreateFakeExifFromBuffer(packet.data(), packet.size(), icc.data(), icc.size(), 640, 480, e));
    EXPECT_STREQ(e.GetValue(Exif::kMetaDataMakerKey).AsCStr(), "Acme");
    EXPECT_DOUBLE_EQ(e.GetValue(Exif::kMetaDataFocalLengthKey).AsDouble(), 35.0);
    // The packet says nothing about the size, so 640 can only be the width passed in.
    EXPECT_EQ(e.GetValue(Exif::kMetaDataOrvaneImageWidthKey).AsInt(), 640);
    EXPECT_EQ(e.GetICCProfileBytes(), icc);
    // An empty buffer and a text that is no XMP must both be refused. The 8 is the exact length of
    // the second text.
    EXPECT_FALSE(XmpMeta::CreateFakeExifFromBuffer("", 0, nullptr, 0, 1, 1, e));
    EXPECT_FALSE(XmpMeta::CreateFakeExifFromBuffer("<not xmp", 8, nullptr, 0, 1, 1, e));
}

} // namespace
