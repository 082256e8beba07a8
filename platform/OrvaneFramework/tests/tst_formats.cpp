/*
 * Writes small sample files and checks which format number the library gives them, once from the
 * path alone and once with the file's content at hand. Each row of the table holds a function that
 * creates its file and the two expected answers, with -1 for no known format. Two further tests
 * cover paths without a usable file and damaged files, which must fail to load with a clear
 * status.
 */
#include "TestFiles.h"

#include <OrvaneFramework/Image.h>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <functional>

using namespace Orvane;

namespace {

// The folder is made on the first call and then shared, so the file names used in these tests must
// all differ.
std::string dir() { static const std::string d = TestFiles::tempDir("formats"); return d; }

// The file is written and read back once; later calls reuse the cached bytes.
std::string tiffBytes()
{
    static std::string bytes;
    if (bytes.empty()) {
        const std::string p = dir() + "/plain.tif";
        TestFiles::writeTiff(p, kSampleTypeUInt8, 8, 6);
        bytes = TestFiles::readFile(p);
    }
    return bytes;
}

std::string jpegBytes()
{
    static std::string bytes;
    if (bytes.empty()) {
        const std::string p = dir() + "/plain.jpg";
        TestFiles::writeJpeg(p, 16, 16);
        bytes = TestFiles::readFile(p);
    }
    return bytes;
}

// Takes a std::string because some signatures contain zero bytes; those cases pass an explicit
// length, or the text would end at the first zero.
std::string withZeros(const std::string &magic) { return magic + std::string(64, '\0'); }

struct FormatCase
{
    const char *name;
    const char *file;
    std::function<bool(const std::string &)> make;
    FileFormat byPath;
    FileFormat byContent;
};

// Turns a generator of content into a function that writes a file. The generator runs only when a
// test calls it, so building the table touches no files.
auto bytes(std::function<std::string()> b)
{
    return [b](const std::string &p) { return TestFiles::writeFile(p, b()); };
}

class FormatDetection : public ::testing::TestWithParam<FormatCase> {};

TEST_P(FormatDetection, PathAndContentEachGiveTheirAnswer)
{
    const FormatCase &c = GetParam();
    const std::string path = dir() + "/" + c.file;
    ASSERT_TRUE(c.make(path));
    EXPECT_EQ(GetFileFormatFromPath(path.c_str()), c.byPath);
    EXPECT_EQ(GetFileFormat(path.c_str()), c.byContent);
}

// Content does not always decide alone: the same TIFF bytes give 1 as a.tif, 7 as a.nef and 9 as
// a.ARW, and a .cfa file is known by its extension whatever it holds. A JPEG named .tif is still 0
// by content. Half a JPEG also keeps its format, because its start is intact.
INSTANTIATE_TEST_SUITE_P(
    All, FormatDetection,
    ::testing::Values(
        FormatCase{"jpeg", "a.jpg", bytes(jpegBytes), 0, 0},
        FormatCase{"jpegUpperExt", "b.JPEG", bytes(jpegBytes), 0, 0},
        FormatCase{"jpe", "c.jpe", bytes(jpegBytes), 0, 0},
        FormatCase{"tiff", "a.tif", bytes(tiffBytes), 1, 1},
        FormatCase{"bigTiff", "big.tiff",
                   [](const std::string &p) {
                       // Mode "w8" makes libtiff write a BigTIFF, which the path cannot tell from
                       // a plain TIFF.
                       TIFF *t = TIFFOpen(p.c_str(), "w8");
                       TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 4);
                       TIFFSetField(t, TIFFTAG_IMAGELENGTH, 1);
                       TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
                       TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
                       TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
                       unsigned char row[4] = {0};
                       TIFFWriteScanline(t, row, 0, 0);
                       TIFFClose(t);
                       return true;
                   },
                   1, 2},
        FormatCase{"dngRaw", "raw.dng", [](const std::string &p) { return TestFiles::writeDng(p, "Acme", 32803, 4, 4); }, 3, 3},
        FormatCase{"dngLinear", "linear.dng", [](const std::string &p) { return TestFiles::writeDng(p, "Acme", 2, 4, 4); }, 3, 4},
        FormatCase{"orvane", "x.orvane", [](const std::string &p) { return TestFiles::writeDng(p, "ORVANE", 32803, 4, 4); }, 24, 24},
        FormatCase{"cr2", "a.cr2", bytes([] { return withZeros(std::string("II*\0\x10\0\0\0CR\x02\0", 12)); }), 5, 5},
        FormatCase{"crw", "a.crw", bytes([] { return withZeros(std::string("II\x1a\0\0\0HEAPCCDR", 14)); }), 6, 6},
        FormatCase{"nefByTiffAndExtension", "a.nef", bytes(tiffBytes), 7, 7},
        FormatCase{"arw", "a.ARW", bytes(tiffBytes), 9, 9},
        FormatCase{"mrw", "a.mrw", bytes([] { return withZeros(std::string("\0MRM", 4)); }), 8, 8},
        FormatCase{"raf", "a.raf", bytes([] { return withZeros("FUJIFILMCCD-RAW 0201"); }), 10, 10},
        FormatCase{"orf", "a.orf", bytes([] { return withZeros("IIRO"); }), 12, 12},
        FormatCase{"ori", "a.ori", bytes([] { return withZeros("IIRS"); }), 12, 12},
        FormatCase{"rw2", "a.rw2", bytes([] { return withZeros(std::string("IIU\0", 4)); }), 13, 13},
        FormatCase{"bmp", "a.bmp", bytes([] { return withZeros("BM"); }), 17, 17},
        FormatCase{"png", "a.png", bytes([] { return withZeros("\x89PNG\r\n\x1a\n"); }), 22, 22},
        FormatCase{"cfaByExtension", "a.cfa", bytes([] { return std::string("anything"); }), 18, 18},
        FormatCase{"mcrByExtension", "a.mcr", bytes([] { return std::string("anything"); }), 21, 21},
        FormatCase{"thm", "a.thm", bytes(jpegBytes), 23, 23},
        FormatCase{"renamedJpeg", "renamed.tif", bytes(jpegBytes), 1, 0},
        FormatCase{"truncatedJpeg", "cut.jpg", bytes([] { return jpegBytes().substr(0, jpegBytes().size() / 2); }), 0, 0},
        FormatCase{"zeroBytes", "empty.jpg", bytes([] { return std::string(); }), 0, -1},
        FormatCase{"textFile", "notes.txt", bytes([] { return std::string("hello"); }), -1, -1},
        FormatCase{"truncatedTiffHeader", "cut.tif", bytes([] { return std::string("II*\0\x08\0", 6); }), 1, -1}),
    [](const ::testing::TestParamInfo<FormatCase> &i) { return std::string(i.param.name); });

// Only the extension of the last path component counts, so folder.jpg lends nothing to the file
// inside it, and ".jpg" is a bare name without an extension.
TEST(FormatDetection, PathCheckNeverTouchesTheDisk)
{
    EXPECT_EQ(GetFileFormatFromPath("/does/not/exist/photo.NEF"), 7);
    EXPECT_EQ(GetFileFormatFromPath("/folder.jpg/file"), -1);
    EXPECT_EQ(GetFileFormatFromPath(".jpg"), -1);
    EXPECT_EQ(GetFileFormatFromPath(nullptr), -1);
    EXPECT_EQ(GetFileFormat((dir() + "/missing.jpg").c_str()), -1);
    EXPECT_EQ(GetFileFormat(dir().c_str()), -1); // a folder
}

TEST(FormatDetection, UnreadableFilesGiveAClearStatus)
{
    const std::string cut = dir() + "/cut2.jpg";
    // Dropping the last 40 bytes leaves the headers readable but removes the end of the picture,
    // so the failure must come from the missing data and say so.
    TestFiles::writeFile(cut, jpegBytes().substr(0, jpegBytes().size() - 40));
    Status st;
    Image *img = LoadFullImage(cut.c_str(), -1, Dictionary(), st);
    EXPECT_EQ(img, nullptr);
    EXPECT_NE(st.code, 0);
    EXPECT_NE(st.message.find("truncated"), std::string::npos) << st.message;

    const std::string empty = dir() + "/empty2.jpg";
    TestFiles::writeFile(empty, "");
    EXPECT_EQ(LoadInfoImage(empty.c_str(), -1, Dictionary(), st), nullptr);
    EXPECT_NE(st.code, 0);
    EXPECT_FALSE(st.message.empty());
}

} // namespace
