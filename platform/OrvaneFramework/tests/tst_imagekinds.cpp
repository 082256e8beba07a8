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

struct TiffKind
{
    const char *name;
    int photometric;
    int samples;
    int bits;
    int sampleFormat;
    int kind;
    bool pixels;
};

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
    if ((k.photometric == PHOTOMETRIC_RGB && k.samples == 4) || (k.photometric == PHOTOMETRIC_MINISBLACK && k.samples == 2)) {
        uint16_t extra = EXTRASAMPLE_UNASSALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    if (k.photometric == PHOTOMETRIC_PALETTE) {
        std::vector<uint16_t> map(256, 0);
        TIFFSetField(t, TIFFTAG_COLORMAP, map.data(), map.data(), map.data());
    }
    std::vector<unsigned char> row(static_cast<size_t>(w) * k.samples * k.bits / 8);
    for (size_t i = 0; i < row.size(); ++i)
        row[i] = static_cast<unsigned char>(i * 7);
    for (int y = 0; y < h; ++y)
        TIFFWriteScanline(t, row.data(), y, 0);
    TIFFClose(t);
    return true;
}

class TiffKinds : public ::testing::TestWithParam<TiffKind> {};

TEST_P(TiffKinds, KindAndPixels)
{
    const TiffKind &k = GetParam();
    const std::string path = TestFiles::tempDir("kinds") + "/" + k.name + ".tif";
    ASSERT_TRUE(writeRawTiff(path, k, 20, 10));
    Status st;
    Image *img = LoadFullImage(path.c_str(), -1, Dictionary{{kImageLoadOptionConvertYToRGB, true}}, st);
    ASSERT_NE(img, nullptr) << st.message;
    EXPECT_EQ(img->GetKind(), k.kind);
    const PixelData *px = img->GetPixelData();
    EXPECT_EQ(px != nullptr, k.pixels);
    if (px) {
        EXPECT_EQ(px->GetSampleLayout(), kSampleLayoutRGB); // grey becomes RGB, alpha is dropped
        EXPECT_EQ(px->GetSampleType(), k.bits == 16 ? kSampleTypeUInt16 : kSampleTypeUInt8);
        if (k.photometric == PHOTOMETRIC_MINISBLACK) {
            const unsigned char *b = static_cast<const unsigned char *>(px->ConstBuffer(0));
            const int bps = PixelData::BytesPerSample(px->GetSampleType());
            EXPECT_EQ(std::memcmp(b, b + bps, static_cast<size_t>(bps)), 0);
            EXPECT_EQ(std::memcmp(b, b + 2 * bps, static_cast<size_t>(bps)), 0);
        }
    }
    img->Release();
}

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

struct Cancelled : Testable
{
    bool cancel = true;
    bool isCancelled() override { return cancel; }
};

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

    Image *img = LoadFullImage(path.c_str(), -1, Dictionary(), st);
    ASSERT_NE(img, nullptr);
    Progress stillCancelled(&test);
    EXPECT_EQ(img->GetPixelData(&st, &stillCancelled), nullptr);
    EXPECT_EQ(st.code, 3);
    EXPECT_NE(img->GetPixelData(&st), nullptr); // the cancelled decode left nothing behind
    img->Release();

    Progress p;
    p.AddCurrentProgress(0.7);
    p.AddCurrentProgress(0.7);
    EXPECT_DOUBLE_EQ(p.ProgressValue(), 1.0);
    EXPECT_FALSE(p.TestCancel());
    p.Cancel();
    EXPECT_TRUE(p.TestCancel());
}

TEST(ImageLoading, HostBuffersAreWrappedNotCopied)
{
    std::vector<uint16_t> host(16 * 8 * 3, 4242);
    PixelDataPtr desc(PixelData::CreateNoOwnership(host.data(), kSampleTypeUInt16Host, kSampleLayoutRGB, 16, 8));
    Image *img = CreateImageFromPixelData(*desc);
    ASSERT_NE(img, nullptr);
    desc.reset(); // the image keeps its own descriptor
    EXPECT_EQ(img->GetWidth(), 16);
    EXPECT_EQ(img->GetSampleType(), kSampleTypeUInt16Host);
    EXPECT_EQ(img->GetKind(), kImageKindRGB16);
    ASSERT_NE(img->GetPixelData(), nullptr);
    EXPECT_EQ(img->GetPixelData()->ConstBuffer(0), host.data());
    EXPECT_EQ(img->GetExif()->GetCount(), 0);
    img->Release();

    PixelDataPtr bad(PixelData::CreateNoOwnership(host.data(), kSampleTypeUInt8, 13, 16, 8));
    EXPECT_EQ(CreateImageFromPixelData(*bad), nullptr);
}

TEST(ImageLoading, MultiPageTiffHasExtraFrames)
{
    const std::string dir = TestFiles::tempDir("pages");
    const TiffKind rgb{"rgb8", PHOTOMETRIC_RGB, 3, 8, SAMPLEFORMAT_UINT, kImageKindRGB8, true};
    const std::string single = dir + "/single.tif";
    ASSERT_TRUE(writeRawTiff(single, rgb, 8, 8));
    const std::string multi = dir + "/multi.tif";
    TIFF *t = TIFFOpen(multi.c_str(), "w");
    ASSERT_NE(t, nullptr);
    for (int page = 0; page < 2; ++page) {
        TIFFSetField(t, TIFFTAG_IMAGEWIDTH, 8);
        TIFFSetField(t, TIFFTAG_IMAGELENGTH, 8);
        TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
        TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
        std::vector<unsigned char> row(8, 100);
        for (int y = 0; y < 8; ++y)
            TIFFWriteScanline(t, row.data(), y, 0);
        TIFFWriteDirectory(t);
    }
    TIFFClose(t);
    const Dictionary exifOnly{{kImageLoadOptionEXIFData, true}};
    Status st;
    for (const auto &c : {std::make_pair(single, false), std::make_pair(multi, true)}) {
        Image *img = LoadInfoImage(c.first.c_str(), -1, exifOnly, st);
        ASSERT_NE(img, nullptr) << st.message;
        EXPECT_EQ(img->GetExif()->GetValue(Exif::kMetaDataHasExtraFramesKey).AsBool(), c.second) << c.first;
        img->Release();
    }
}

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
