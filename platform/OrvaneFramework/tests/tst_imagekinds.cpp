/*
 * Writes small TIFF and JPEG files and checks what the loaders report about them and which pixels
 * they decode. A test builds its input with libtiff or the TestFiles helpers, or wraps a buffer in
 * memory, then loads it, looks at kind, size, EXIF and pixels, and gives the image back with
 * Release. Decoding happens in GetPixelData, after the load, so a load can succeed where the
 * pixels are refused or cancelled. The layout test works by comparison: writeLayout stores one
 * scene in several ways and decodedRows strips the row padding, so that the results can be
 * compared byte for byte.
 */
#include "TestFiles.h"

#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/Progress.h>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstring>
#include <vector>

using namespace Orvane;

namespace {

// One row of the kinds table: the tags the file is written with, then what the loader has to make
// of them.
struct TiffKind
{
    // Serves as file name and as test name, so it must be unique in the table and made of letters
    // and digits, which is what gtest accepts.
    const char *name;
    int photometric;
    int samples;
    int bits;
    int sampleFormat;
    // The expected GetKind, kept apart from `pixels` because a kind can be recognised and still
    // not decode, as greyAlpha shows.
    int kind;
    bool pixels;
};

// Writes an uncompressed, interleaved TIFF from the row's tags. The expected kind and `pixels` are
// not looked at, so a caller that only needs a file can put anything there.
bool writeRawTiff(const std::string &path, const TiffKind &k, int w, int h)
{
    TIFF *t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, k.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, k.samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, k.photometric);
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, k.sampleFormat);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // A sample beyond the colour channels has to be declared: the fourth of RGB, the second of
    // grey. CMYK also has four samples, but all four are inks, so it must not get the tag.
    if ((k.photometric == PHOTOMETRIC_RGB && k.samples == 4) || (k.photometric == PHOTOMETRIC_MINISBLACK && k.samples == 2)) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // A palette file needs a colour map with 2^bits entries for each of red, green and blue, 256
    // at the table's 8 bits. One black map serves for all three because these pixels are never
    // decoded. libtiff copies the entries, so the local vector may go.
    if (k.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> map(256, 0);
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    // Multiplying before dividing keeps the size exact: 20 pixels of 3 samples at 16 bits are 20 *
    // 3 * 16 / 8 = 120 bytes.
    std::vector<unsigned char> row(static_cast<size_t>(w) * k.samples * k.bits / 8);
    // A byte ramp that wraps at 256: 0, 7, 14 and so on, with index 37 giving 259 - 256 = 3.
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<unsigned char>(i * 7);
    for (int y = 0; y < h; ++y)
        TIFFWriteScanline(t, row.data(), y, 0);
    // Closing also writes the directory, so a file of one page needs no TIFFWriteDirectory.
    TIFFClose(t);
    return true;
}

class TiffKinds : public ::testing::TestWithParam<TiffKind> {};

// An unsupported kind is still a successful load: the image must exist and name its kind, and only
// GetPixelData answers with null.
TEST_P(TiffKinds, KindAndPixels)
{
    const TiffKind &k = GetParam();
    const std::string path = TestFiles::tempDir("kinds") + "/" + k.name + ".tif";
    ASSERT_TRUE(writeRawTiff(path, k, 20, 10));
    Status st;
    // The option asks for grey as RGB, so that one layout check can serve the grey and the colour
    // rows.
    Image *img = LoadFullImage(path.c_str(), -1, Dictionary{{kImageLoadOptionConvertYToRGB, true}}, st);
    ASSERT_NE(img, nullptr) << st.message;
    EXPECT_EQ(img->GetKind(), k.kind);
    const PixelData *px = img->GetPixelData();
    EXPECT_EQ(px != nullptr, k.pixels);
    if (px) {
        EXPECT_EQ(px->GetSampleLayout(), kSampleLayoutRGB); // grey becomes RGB, alpha is dropped
        // Decoding keeps the depth. The 32-bit rows never get here, since they have no pixels, so
        // "not 16" means 8.
        EXPECT_EQ(px->GetSampleType(), k.bits == 16 ? kSampleTypeUInt16 : kSampleTypeUInt8);
        // Grey spread over RGB must give three equal samples. The first pixel's first sample is
        // compared with its second and third: with 2-byte samples, bytes 0-1 against 2-3 and 4-5.
        if (k.photometric == PHOTOMETRIC_MINISBLACK) {
            const unsigned char *b = static_cast<const unsigned char *>(px->ConstBuffer(0));
            const int bps = PixelData::BytesPerSample(px->GetSampleType());
            EXPECT_EQ(std::memcmp(b, b + bps, static_cast<size_t>(bps)), 0);
            EXPECT_EQ(std::memcmp(b, b + 2 * bps, static_cast<size_t>(bps)), 0);
        }
    }
    // The pixel data belongs to the image, so the release comes after the last look at it.
    img->Release();
}

// The float and int32 rows differ only in sample format: 32 bits are refused either way. To add a
// kind, add a row; the last argument turns its name into the test's name.
INSTANTIATE_TEST_SUITE_P(
    All, TiffKinds,
    ::testing::Values(TiffKind{"rgb8", PHOTOMETRIC_RGB, 3, 8, SAMPLEFORMAT_UINT, kImageKindRGB8, true},
                      TiffKind{"rgb16", PHOTOMETRIC_RGB, 3, 16, SAMPLEFORMAT_UINT, kImageKindRGB16, true},
                      TiffKind{"grey8", PHOTOMETRIC_MINISBLACK, 1, 8, SAMPLEFORMAT_UINT, kImageKindGrey8, true},
                      TiffKind{"grey16", PHOTOMETRIC_MINISBLACK, 1, 16, SAMPLEFORMAT_UINT, kImageKindGrey16, true},
                      TiffKind{"rgba8", PHOTOMETRIC_RGB, 4, 8, SAMPLEFORMAT_UINT, kImageKindRGBA8, true},
                      TiffKind{"rgba16", PHOTOMETRIC_RGB, 4, 16, SAMPLEFORMAT_UINT, kImageKindRGBA16, true},
                      TiffKind{"greyAlpha", PHOTOMETRIC_MINISBLACK, 2, 8, SAMPLEFORMAT_UINT, kImageKindGreyAlpha, false},
                      TiffKind{"cmyk", PHOTOMETRIC_SEPARATED, 4, 8, SAMPLEFORMAT_UINT, kImageKindUnsupported, false},
                      TiffKind{"palette", PHOTOMETRIC_PALETTE, 1, 8, SAMPLEFORMAT_UINT, kImageKindUnsupported, false},
                      TiffKind{"float", PHOTOMETRIC_RGB, 3, 32, SAMPLEFORMAT_IEEEFP, kImageKindUnsupported, false},
                      TiffKind{"int32", PHOTOMETRIC_RGB, 3, 32, SAMPLEFORMAT_UINT, kImageKindUnsupported, false}),
    [](const ::testing::TestParamInfo<TiffKind> &i) { return std::string(i.param.name); });

// Answers every cancel question with `cancel`, so a Progress built on it counts as cancelled
// before the work starts.
struct Cancelled : Testable
{
    bool cancel = true;
    bool isCancelled() override { return cancel; }
};

// Cancelling is tried at both places where work is done, in the loaders and in the later decode.
// Both must give null and status code 3.
TEST(ImageLoading, CancelledLoadsGiveNullAndALaterDecodeWorks)
{
    const std::string dir = TestFiles::tempDir("cancel");
    const std::string path = dir + "/c.jpg";
    ASSERT_TRUE(TestFiles::writeJpeg(path, 64, 64));
    Cancelled test;
    Progress cancelled(&test);
    Status st;
    EXPECT_EQ(LoadFullImage(path.c_str(), -1, Dictionary(), st, &cancelled), nullptr);
    EXPECT_EQ(st.code, 3);
    EXPECT_EQ(LoadSmallImage(path.c_str(), -1, Dictionary(), st, &cancelled), nullptr);

    // Loaded without a Progress, so the image exists and only its decode is cancelled below.
    Image *img = LoadFullImage(path.c_str(), -1, Dictionary(), st);
    ASSERT_NE(img, nullptr);
    Progress stillCancelled(&test);
    EXPECT_EQ(img->GetPixelData(&st, &stillCancelled), nullptr);
    EXPECT_EQ(st.code, 3);
    EXPECT_NE(img->GetPixelData(&st), nullptr); // the cancelled decode left nothing behind
    img->Release();

    Progress p;
    // Progress adds up but stops at one: 0.7 + 0.7 would be 1.4 and must read 1.0.
    p.AddCurrentProgress(0.7);
    p.AddCurrentProgress(0.7);
    EXPECT_DOUBLE_EQ(p.ProgressValue(), 1.0);
    // With no Testable behind it, a Progress is cancelled only by its own Cancel call.
    EXPECT_FALSE(p.TestCancel());
    p.Cancel();
    EXPECT_TRUE(p.TestCancel());
}

// An image made from memory points at the caller's samples, so the buffer has to outlive the
// image.
TEST(ImageLoading, HostBuffersAreWrappedNotCopied)
{
    // 16 by 8 pixels of three samples, 384 values.
    std::vector<uint16_t> host(16 * 8 * 3, 4242);
    PixelDataPtr desc(PixelData::CreateNoOwnership(host.data(), kSampleTypeUInt16Host, kSampleLayoutRGB, 16, 8));
    Image *img = CreateImageFromPixelData(*desc);
    ASSERT_NE(img, nullptr);
    desc.reset(); // the image keeps its own descriptor
    EXPECT_EQ(img->GetWidth(), 16);
    EXPECT_EQ(img->GetSampleType(), kSampleTypeUInt16Host);
    EXPECT_EQ(img->GetKind(), kImageKindRGB16);
    ASSERT_NE(img->GetPixelData(), nullptr);
    // The same address, not just equal values, is what proves that nothing was copied.
    EXPECT_EQ(img->GetPixelData()->ConstBuffer(0), host.data());
    // No file stands behind this image, yet GetExif still gives a record, an empty one.
    EXPECT_EQ(img->GetExif()->GetCount(), 0);
    img->Release();

    // 13 stands where the layout belongs; a descriptor with it can be made, but no image comes of
    // it.
    PixelDataPtr bad(PixelData::CreateNoOwnership(host.data(), kSampleTypeUInt8, 13, 16, 8));
    EXPECT_EQ(CreateImageFromPixelData(*bad), nullptr);
}

// The extra-frames flag must be true for a file of two pages and false, not merely absent from the
// test, for a file of one.
TEST(ImageLoading, MultiPageTiffHasExtraFrames)
{
    const std::string dir = TestFiles::tempDir("pages");
    const TiffKind rgb{"rgb8", PHOTOMETRIC_RGB, 3, 8, SAMPLEFORMAT_UINT, kImageKindRGB8, true};
    const std::string single = dir + "/single.tif";
    ASSERT_TRUE(writeRawTiff(single, rgb, 8, 8));
    const std::string multi = dir + "/multi.tif";
    TIFF *t = TIFFOpen(multi.c_str(), "w");
    ASSERT_NE(t, nullptr);
    // Each page is a directory of its own and starts without the previous page's tags, so they are
    // all set again inside the loop.
    for (int page = 0; page < 2; ++page) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 8);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        std::vector<unsigned char> row(8, 100);
        for (int y = 0; y < 8; ++y)
            TIFFWriteScanline(t, row.data(), y, 0);
        // Ends this page and begins the next; without it the second round would write over the
        // first page's rows.
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    // The flag is read from the EXIF record, which is filled only when this option asks for it.
    const Dictionary exifOnly{{kImageLoadOptionEXIFData, true}};
    Status st;
    for (const auto &c : {std::make_pair(single, false), std::make_pair(multi, true)}) {
        Image *img = LoadInfoImage(c.first.c_str(), -1, exifOnly, st);
        ASSERT_NE(img, nullptr) << st.message;
        EXPECT_EQ(img->GetExif()->GetValue(Exif::kMetaDataHasExtraFramesKey).AsBool(), c.second) << c.first;
        img->Release();
    }
}

// One picture's samples stored in a given strip or tile layout, LZW with the horizontal predictor:
// grey is the scene's first channel, the fourth sample an unassociated alpha of its own pattern.
struct StoredLayout
{
    // Goes into the file name and the failure messages, not into a test name, so spaces are fine
    // here.
    const char *name;
    bool separate;
    uint32_t rowsPerStrip; // 0: the whole picture in one strip (one a plane when separate)
    uint32_t tileWidth, tileHeight; // 0: stripped
};

// Writes the scene with the given sample count and layout. A failure to open, to write any strip
// or tile, or to write the directory gives false.
bool writeLayout(const std::string &path, const PixelData &scene, int bits, int samples, const StoredLayout &l)
{
    const uint32_t w = static_cast<uint32_t>(scene.GetWidth()), h = static_cast<uint32_t>(scene.GetHeight());
    TIFF *t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, samples == 1 ? PHOTOMETRIC_MINISBLACK : PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, l.separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    // The predictor belongs to the codec, so it can be set only once the compression is chosen. It
    // stores differences between neighbouring samples, which a decoder must undo separately for
    // each strip, tile and plane layout.
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    if (samples == 4) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    // A tile width decides for tiles, and rowsPerStrip is then ignored. TIFF wants both tile sides
    // to be multiples of 16.
    if (l.tileWidth) {
        TIFFSetField(t, TIFFTAG_TILEWIDTH, l.tileWidth);
        TIFFSetField(t, TIFFTAG_TILELENGTH, l.tileHeight);
    } else {
        TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip ? l.rowsPerStrip : h);
    }
    const bool wide = bits == 16;
    // Sample s of pixel (x, y). The alpha ramp is made in 8 bits and spread by 257 for 16, so 255
    // becomes 65535: x = 60, y = 0 gives 300 % 256 = 44, or 44 * 257 = 11308 when wide.
    auto sample = [&](uint32_t x, uint32_t y, int s) -> uint16_t {
        if (s == 3)
            return static_cast<uint16_t>(((x * 5 + y * 3) % 256) * (wide ? 257 : 1));
        // Rows are found through the scene's own stride, and `3 * x` holds because the scene is
        // RGB whatever the file's sample count.
        const unsigned char *row = static_cast<const unsigned char *>(scene.ConstBuffer(0)) + scene.GetBytesPerRow() * y;
        return wide ? reinterpret_cast<const uint16_t *>(row)[3 * x + s] : row[3 * x + s];
    };
    // Fills `n` samples a pixel (1 for a plane) of the rectangle; outside the picture stays 0.
    std::vector<uint16_t> buffer;
    std::vector<unsigned char> bytes;
    // The pointer returned leads into `buffer` or `bytes` and holds only until the next call.
    // Zeroing first pads the tiles at the edge: at width 301 the last 32-wide tile starts at 288,
    // with 13 columns of picture and 19 of zeros.
    auto fill = [&](uint32_t x0, uint32_t y0, uint32_t cw, uint32_t ch, int plane) -> void * {
        const int n = l.separate ? 1 : samples;
        buffer.assign(static_cast<size_t>(cw) * ch * n, 0);
        for (uint32_t y = 0; y < ch && y0 + y < h; ++y)
            for (uint32_t x = 0; x < cw && x0 + x < w; ++x)
                for (int s = 0; s < n; ++s)
                    buffer[(static_cast<size_t>(y) * cw + x) * n + s] = sample(x0 + x, y0 + y, l.separate ? plane : s);
        if (wide)
            return buffer.data();
        // Narrowing loses nothing here, since 8-bit samples were put into the 16-bit buffer
        // unscaled.
        bytes.assign(buffer.begin(), buffer.end());
        return bytes.data();
    };
    bool ok = true;
    // Separate planes are written one after the other, each complete; interleaved data takes a
    // single pass as plane 0.
    for (int plane = 0; plane < (l.separate ? samples : 1) && ok; ++plane) {
        if (l.tileWidth) {
            for (uint32_t ty = 0; ty < h && ok; ty += l.tileHeight)
                for (uint32_t tx = 0; tx < w && ok; tx += l.tileWidth)
                    ok = TIFFWriteTile(t, fill(tx, ty, l.tileWidth, l.tileHeight, plane), tx, ty, 0,
                                       static_cast<uint16_t>(plane)) > 0;
        } else {
            // The row is built anew for each call, which matters because the predictor may work in
            // the buffer it is handed.
            for (uint32_t y = 0; y < h && ok; ++y)
                ok = TIFFWriteScanline(t, fill(0, y, w, 1, plane), y, static_cast<uint16_t>(plane)) >= 0;
        }
    }
    // Writing the directory here, not leaving it to TIFFClose, lets its failure reach the result.
    // The file is closed in either case.
    ok = ok && TIFFWriteDirectory(t);
    TIFFClose(t);
    return ok;
}

// Rows of decoded RGB, without any row padding.
std::vector<unsigned char> decodedRows(const std::string &path, const Dictionary &options, std::string &error)
{
    // An empty result means failure, and only then is `error` set.
    Status st;
    Image *img = LoadFullImage(path.c_str(), -1, options, st);
    const PixelData *px = img ? img->GetPixelData(&st) : nullptr;
    std::vector<unsigned char> rows;
    if (px) {
        // Only the samples are copied, not the stride, so buffers with different padding can still
        // be compared.
        const size_t rowBytes = static_cast<size_t>(px->GetWidth()) * 3 * PixelData::BytesPerSample(px->GetSampleType());
        for (int y = 0; y < px->GetHeight(); ++y) {
            const unsigned char *row = static_cast<const unsigned char *>(px->ConstBuffer(0)) + px->GetBytesPerRow() * y;
            rows.insert(rows.end(), row, row + rowBytes);
        }
    } else {
        error = st.message;
    }
    if (img)
        img->Release();
    return rows;
}

// Scanners and editors store a picture in one compressed strip (one a plane when the planes are
// separate), others in strips or tiles of a few rows: every layout decodes to the same pixels, at
// full size and reduced while decoding, as the picture in 64-row strips, whose RGB is the scene.
TEST(ImageLoading, StripAndTileLayoutsDecodeToTheSamePixels)
{
    const std::string dir = TestFiles::tempDir("layouts");
    const int w = 301, h = 203; // more rows than a band, neither side a multiple of 16
    // The layout the others are measured against. For RGB at full size it is itself checked
    // against the scene first.
    const StoredLayout reference{"64-row strips", false, 64, 0, 0};
    const StoredLayout layouts[] = {
        {"one strip", false, 0, 0, 0},
        {"48-row strips", false, 48, 0, 0},
        {"one strip a plane", true, 0, 0, 0},
        {"16-row strips a plane", true, 16, 0, 0},
        {"tiles of 96 rows", false, 0, 32, 96},
    };
    struct Samples
    {
        const char *name;
        int bits, samples;
    };
    for (const Samples k : {Samples{"rgb8", 8, 3}, Samples{"grey8", 8, 1}, Samples{"rgba8", 8, 4},
                            Samples{"rgb16", 16, 3}, Samples{"grey16", 16, 1}, Samples{"rgba16", 16, 4}}) {
        const PixelDataPtr scene = TestFiles::drawScene(k.bits == 16 ? kSampleTypeUInt16 : kSampleTypeUInt8, w, h);
        const std::string refPath = dir + "/" + k.name + "-reference.tif";
        ASSERT_TRUE(writeLayout(refPath, *scene, k.bits, k.samples, reference)) << k.name;
        // 0 leaves the option out and decodes at full size; 100 takes the path that reduces while
        // decoding.
        for (const int reduceTo : {0, 100}) {
            Dictionary options;
            if (reduceTo)
                options.SetValueForKey(kImageLoadOptionReduceToSide, Value(reduceTo));
            std::string error;
            const std::vector<unsigned char> expected = decodedRows(refPath, options, error);
            // Checked before any comparison, because two failed decodes would both be empty and
            // count as equal.
            ASSERT_FALSE(expected.empty()) << k.name << ": " << error;
            // LZW loses nothing, so three samples at full size must give back the scene's bytes.
            // The reference rows are packed while the scene has its own stride, hence the two row
            // offsets.
            if (k.samples == 3 && !reduceTo) {
                const size_t rowBytes = static_cast<size_t>(w) * 3 * (k.bits / 8);
                for (int y = 0; y < h; ++y)
                    ASSERT_EQ(std::memcmp(expected.data() + rowBytes * y,
                                          static_cast<const unsigned char *>(scene->ConstBuffer(0)) + scene->GetBytesPerRow() * y,
                                          rowBytes),
                              0)
                        << k.name << " row " << y;
            }
            for (const StoredLayout &l : layouts) {
                const std::string path = dir + "/" + k.name + "-" + l.name + ".tif";
                ASSERT_TRUE(writeLayout(path, *scene, k.bits, k.samples, l)) << k.name << ", " << l.name;
                const std::vector<unsigned char> decoded = decodedRows(path, options, error);
                ASSERT_FALSE(decoded.empty()) << k.name << ", " << l.name << ": " << error;
                // Not fatal, so one bad layout does not hide the results of the others.
                EXPECT_TRUE(decoded == expected) << k.name << ", " << l.name << ", reduced to " << reduceTo;
            }
        }
    }
}

// At info level the kind is known, but pixels are refused: HasPixels says so beforehand, and
// GetPixelData gives null with a status that is not 0.
TEST(ImageLoading, InfoLevelHasNoPixels)
{
    const std::string path = TestFiles::tempDir("greyjpeg") + "/rgb.jpg";
    ASSERT_TRUE(TestFiles::writeJpeg(path, 16, 16));
    Status st;
    Image *img = LoadInfoImage(path.c_str(), -1, Dictionary(), st);
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->GetKind(), kImageKindRGB8);
    EXPECT_FALSE(img->HasPixels());
    EXPECT_EQ(img->GetPixelData(&st), nullptr);
    EXPECT_NE(st.code, 0);
    img->Release();
}

} // namespace
