/*
 * Makes picture files for tests and reads results back. A computed RGB scene is saved through the
 * Orvane writers, or a flat image is written directly with libtiff, and Exiv2 can then add tags to
 * the finished file. Scene pixels come from one sample function, so a test can calculate the
 * expected value at a position without a stored reference picture. The metadata functions rewrite
 * an existing file, so the picture has to be written first.
 */
#include "TestFiles.h"

#include <OrvaneFramework/Image.h>

#include <exiv2/exiv2.hpp>
#include <lcms2.h>
#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <algorithm>
#include <vector>

namespace TestFiles {

std::string tempDir(const std::string &name)
{
    const char *base = std::getenv("TMPDIR");
    // An unset or empty TMPDIR falls back to /tmp, and the process id keeps test processes running
    // at the same time apart.
    std::string dir = std::string(base && *base ? base : "/tmp") + "/orvfw-" + name + "-" + std::to_string(::getpid());
    ::mkdir(dir.c_str(), 0700);
    return dir;
}

uint16_t sceneSample(int w, int h, int x, int y, int c)
{
    // The gradients run from 0 at the first pixel to 1 at the last; the lower bound of 1 avoids
    // dividing by zero when a side is one pixel long.
    const double fx = static_cast<double>(x) / std::max(1, w - 1);
    const double fy = static_cast<double>(y) / std::max(1, h - 1);
    const double dx = x - w * 0.5, dy = y - h * 0.4;
    // In a 100 by 100 scene the disc is centred on (50, 40) with radius 20, and the bar covers
    // columns 71 to 79.
    const bool disc = dx * dx + dy * dy < (h * 0.2) * (h * 0.2);
    const bool bar = x > w * 0.7 && x < w * 0.8;
    double v;
    switch (c) {
    // The disc shows in red and blue with different levels and the bar in green alone, so swapped
    // channels become visible. At (50, 40) in a 100 by 100 scene, green is 40/99 of full scale,
    // 26479, and blue is 0.2 of it, 13107.
    case 0: v = disc ? 0.9 : fx; break;
    case 1: v = bar ? 0.1 : fy; break;
    default: v = disc ? 0.2 : 0.5 * (1.0 - fx) + 0.25;
    }
    return static_cast<uint16_t>(std::lround(v * 65535.0));
}

Orvane::PixelDataPtr drawScene(Orvane::SampleType type, int w, int h)
{
    Orvane::PixelDataPtr p(new Orvane::PixelData(type, Orvane::kSampleLayoutRGB, w, h, "scene"));
    unsigned char *base = static_cast<unsigned char *>(p->Buffer(0));
    for (int y = 0; y < h; ++y) {
        // Rows are stepped by the buffer's own stride, which may be larger than the pixels need.
        unsigned char *row = base + p->GetBytesPerRow() * y;
        for (int x = 0; x < w; ++x) {
            for (int c = 0; c < 3; ++c) {
                const uint16_t v = sceneSample(w, h, x, y, c);
                // Adding 32767, half the divisor, rounds to the nearest 8-bit level: 65535 becomes
                // 255 and 13107 becomes 51. Any other sample type is written as 16-bit, so the
                // buffer must have room for that.
                if (type == Orvane::kSampleTypeUInt8)
                    row[3 * x + c] = static_cast<unsigned char>((v * 255u + 32767u) / 65535u);
                else
                    reinterpret_cast<uint16_t *>(row)[3 * x + c] = v;
            }
        }
    }
    return p;
}

std::string srgbProfile()
{
    cmsHPROFILE h = cmsCreate_sRGBProfile();
    cmsUInt32Number n = 0;
    // The first call has no buffer and just reports the size; the second fills a string of that
    // length.
    cmsSaveProfileToMem(h, nullptr, &n);
    std::string bytes(n, '\0');
    cmsSaveProfileToMem(h, &bytes[0], &n);
    cmsCloseProfile(h);
    return bytes;
}

bool writeJpeg(const std::string &path, int w, int h, int quality)
{
    auto p = drawScene(Orvane::kSampleTypeUInt8, w, h);
    Orvane::Dictionary options{{Orvane::kImageSaveOptionJPEGQuality, quality}};
    Orvane::Status st;
    return Orvane::SavePixelDataWithExif(*p, nullptr, Orvane::kFileFormatJPEG, path.c_str(), options, st);
}

bool writeTiff(const std::string &path, Orvane::SampleType type, int w, int h, bool lzw)
{
    auto p = drawScene(type, w, h);
    Orvane::Dictionary options{{Orvane::kImageSaveOptionTIFFCompression, lzw}};
    Orvane::Status st;
    return Orvane::SavePixelDataWithExif(*p, nullptr, Orvane::kFileFormatTIFF, path.c_str(), options, st);
}

bool writeDng(const std::string &path, const std::string &make, int photometric, int w, int h)
{
    TIFF *tif = TIFFOpen(path.c_str(), "w");
    if (!tif)
        return false;
    const bool cfa = photometric == 32803;
    const unsigned char version[4] = {1, 4, 0, 0};
    TIFFSetField(tif, TIFFTAG_SUBFILETYPE, 0);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, cfa ? 1 : 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_MAKE, make.c_str());
    TIFFSetField(tif, TIFFTAG_MODEL, "Test Body");
    TIFFSetField(tif, TIFFTAG_DNGVERSION, version);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, h);
    // The buffer must follow the samples-per-pixel choice above, because libtiff reads a whole
    // scanline from it: for width 4 that is 4 values with photometric 32803 and 12 otherwise.
    std::vector<uint16_t> row(static_cast<size_t>(w) * (cfa ? 1 : 3), 1000);
    for (int y = 0; y < h; ++y)
        TIFFWriteScanline(tif, row.data(), y, 0);
    // Closing also writes out the directory holding the tags set above.
    TIFFClose(tif);
    return true;
}

bool addMetadata(const std::string &path, const std::map<std::string, std::string> &tags, const std::string &icc,
                 const std::string &thumbnailJpeg)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        // Existing metadata is loaded first so that writing back adds to it instead of replacing
        // it.
        image->readMetadata();
        Exiv2::ExifData &exif = image->exifData();
        Exiv2::XmpData &xmp = image->xmpData();
        for (const auto &t : tags) {
            // The key's prefix picks the store; keys without "Xmp." go to EXIF.
            if (t.first.compare(0, 4, "Xmp.") == 0)
                xmp[t.first] = t.second;
            else
                exif[t.first] = t.second;
        }
        if (!thumbnailJpeg.empty()) {
            // The thumbnail is stored within the same EXIF data, so it must be set before
            // writeMetadata.
            Exiv2::ExifThumb thumb(exif);
            thumb.setJpegThumbnail(reinterpret_cast<const Exiv2::byte *>(thumbnailJpeg.data()),
                                   static_cast<long>(thumbnailJpeg.size()));
        }
        if (!icc.empty()) {
            Exiv2::DataBuf buf(reinterpret_cast<const Exiv2::byte *>(icc.data()), static_cast<long>(icc.size()));
            image->setIccProfile(buf);
        }
        image->writeMetadata();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "addMetadata: %s\n", e.what());
        return false;
    }
}

bool addIptc(const std::string &path, const std::vector<std::pair<std::string, std::string>> &datasets)
{
    try {
        Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(path);
        image->readMetadata();
        Exiv2::IptcData &iptc = image->iptcData();
        for (const auto &d : datasets) {
            Exiv2::Iptcdatum datum{Exiv2::IptcKey(d.first)};
            datum.setValue(d.second);
            // Adding appends a dataset, where assigning by key would overwrite the earlier one, so
            // repeated keywords all stay.
            iptc.add(datum);
        }
        image->writeMetadata();
        return true;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "addIptc: %s\n", e.what());
        return false;
    }
}

std::string readFile(const std::string &path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    // A missing file and an empty one both give an empty string.
    ss << f.rdbuf();
    return ss.str();
}

bool writeFile(const std::string &path, const std::string &bytes)
{
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return static_cast<bool>(f);
}

std::string run(const std::string &command)
{
    std::string out;
    FILE *p = ::popen(command.c_str(), "r");
    if (!p)
        return out;
    char buf[4096];
    size_t n;
    // Reading by blocks with an explicit length keeps zero bytes in the output.
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0)
        out.append(buf, n);
    ::pclose(p);
    return out;
}

// Sorting makes listings comparable between runs, and -mindepth 1 leaves out the folder itself.
std::string listTree(const std::string &dir) { return run("find '" + dir + "' -mindepth 1 | sort"); }

} // namespace TestFiles
