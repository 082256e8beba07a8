#include "Codecs.h"
#include "DecodeBudget.h"

#include "OrvaneFramework/Progress.h"

#include "TiffUtil.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Orvane {
namespace Tiff {

namespace {

struct Layout
{
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, spp = 0, photometric = 0, planar = PLANARCONFIG_CONTIG, sampleFormat = SAMPLEFORMAT_UINT;
    uint16_t extraCount = 0;
    uint16_t *extra = nullptr;
    bool tiled = false;
};

bool readLayout(TIFF *tif, Layout &l)
{
    if (TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &l.width) != 1 || TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &l.height) != 1)
        return false;
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &l.bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &l.spp);
    TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &l.planar);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &l.sampleFormat);
    TIFFGetFieldDefaulted(tif, TIFFTAG_EXTRASAMPLES, &l.extraCount, &l.extra);
    if (TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &l.photometric) != 1)
        l.photometric = l.spp >= 3 ? PHOTOMETRIC_RGB : PHOTOMETRIC_MINISBLACK;
    l.tiled = TIFFIsTiled(tif) != 0;
    return l.width > 0 && l.height > 0;
}

int kindOf(const Layout &l)
{
    if (l.sampleFormat != SAMPLEFORMAT_UINT || (l.bits != 8 && l.bits != 16))
        return 8; // float, signed, 32-bit, 1/2/4-bit
    const bool wide = l.bits == 16;
    switch (l.photometric) {
    case PHOTOMETRIC_YCBCR:
        // libtiff converts (and upsamples) YCbCr at 8 bits only.
        if (wide)
            return 8;
        [[fallthrough]];
    case PHOTOMETRIC_RGB:
        if (l.spp == 3)
            return wide ? 3 : 1;
        if (l.spp >= 4)
            return wide ? 7 : 6;
        return 8;
    case PHOTOMETRIC_MINISBLACK:
    case PHOTOMETRIC_MINISWHITE:
        if (l.spp == 1)
            return wide ? 5 : 4;
        if (l.spp == 2)
            return 2;
        return 8;
    default:
        return 8; // palette, CMYK, Lab, CFA
    }
}

// RGB whose fourth sample is an unassociated alpha: its colour is multiplied by the alpha, as
// libtiff's RGBA reader does, at both depths, so the transparent part is black. (An associated
// alpha is multiplied in already; the colour samples are taken as they are.)
bool multipliesAlpha(const Layout &l)
{
    return l.photometric == PHOTOMETRIC_RGB && l.spp > 3 && l.extraCount >= 1 && l.extra &&
           l.extra[0] == EXTRASAMPLE_UNASSALPHA;
}

// 8-bit RGB or grey whose samples reach the output as stored, or with an unassociated alpha
// multiplied in (no YCbCr, no palette): read line by line or tile by tile, like 16-bit, rather
// than through libtiff's RGBA reader, which decodes a strip from its start on each read and needs
// a band of RGBA rows.
bool plainSamples8(const Layout &l)
{
    if (l.bits != 8 || l.sampleFormat != SAMPLEFORMAT_UINT)
        return false;
    if (l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE)
        return l.spp == 1;
    return l.photometric == PHOTOMETRIC_RGB && l.spp >= 3;
}

// Rows the 8-bit RGBA reader converts at a time: whole strips or rows of tiles, at least 64 rows where
// they are shorter. libtiff decodes a strip from its start on every read, so a band that ended
// inside a strip would have it decoded again for the next one: a picture in one strip would be
// decoded once per band.
uint32_t rgbaBandRows(TIFF *tif, const Layout &l)
{
    const uint32_t kMinRows = 64;
    uint32_t unitRows = 0;
    if (l.tiled)
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &unitRows);
    else
        TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &unitRows);
    unitRows = std::min(std::max<uint32_t>(unitRows, 1), l.height);
    const uint32_t band = unitRows >= kMinRows ? unitRows : unitRows * (kMinRows / unitRows);
    return std::min(band, l.height);
}

// What the decoders below hold besides their output, from the sizes libtiff reports for this
// layout: read by samples (16-bit, plain 8-bit), one line or tile and a band of RGB rows
// (separate planes: the whole picture); otherwise libtiff's RGBA reader keeps one strip or tile
// of each plane it reads, beside our band of RGBA rows (rgbaBandRows). 0 when libtiff cannot
// size the layout (its sizes overflow).
unsigned long long workingBytes(TIFF *tif, const Layout &l)
{
    const bool separate = l.planar == PLANARCONFIG_SEPARATE;
    const unsigned long long width = l.width;
    if (l.bits == 16 || plainSamples8(l)) {
        uint32_t th = 0;
        if (l.tiled)
            TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        const unsigned long long unit = l.tiled ? TIFFTileSize64(tif) : TIFFScanlineSize64(tif);
        const unsigned long long bandRows = separate ? l.height : l.tiled ? std::min(th, l.height) : 1;
        const unsigned long long bandSamples = multipliesAlpha(l) ? 4 : 3;
        return unit ? unit + width * bandSamples * (l.bits / 8) * bandRows : 0;
    }
    const unsigned long long unit = l.tiled ? TIFFTileSize64(tif) : TIFFStripSize64(tif);
    const unsigned planes = separate ? std::min<unsigned>(l.spp, 4) : 1;
    return unit ? unit * planes + width * rgbaBandRows(tif, l) * 4 + width * 3 : 0;
}

// A genuine file's line, strip or tile holds a part of its picture: at most all of it, with a few
// extra channels or a tile's padding. One that needs far more than the whole picture (a header
// claiming thousands of samples a pixel, or tiles larger than the picture by gigabytes) is
// damaged; it is refused before anything is allocated.
const unsigned long long kSmallestDamagedLayout = 64ull << 20;
const unsigned long long kLayoutToPictureRatio = 16;

bool layoutInRange(TIFF *tif, const Layout &l, unsigned long long &working, std::string &error)
{
    working = workingBytes(tif, l);
    const unsigned long long picture = 1ull * l.width * l.height * (l.bits == 16 ? 6 : 3);
    if (working == 0 || (working > kSmallestDamagedLayout && working / kLayoutToPictureRatio > picture)) {
        error = "the TIFF layout is damaged: its buffers do not match a " + std::to_string(l.width) + " x " +
                std::to_string(l.height) + " picture of " + std::to_string(l.spp) + " samples";
        return false;
    }
    return true;
}

// Takes the decoded RGB rows in order and writes them to the output, reduced by an integer
// factor in both directions (box average, as reduceToFit) when the output is smaller: a small
// level then never holds the full-size picture.
class RowSink
{
public:
    RowSink(PixelData &out, uint32_t width, uint32_t height, int factor, bool wide)
        : m_out(out), m_width(width), m_height(height), m_factor(static_cast<uint32_t>(factor)), m_wide(wide)
    {
        if (m_factor > 1)
            m_sums.assign(static_cast<size_t>(out.GetWidth()) * 3, 0);
    }

    // Row `y` of the source, `width` RGB samples of the output's sample type.
    void row(uint32_t y, const void *rgb)
    {
        unsigned char *base = static_cast<unsigned char *>(m_out.Buffer(0));
        const size_t sampleBytes = m_wide ? 2 : 1;
        if (m_factor == 1) {
            std::memcpy(base + m_out.GetBytesPerRow() * y, rgb, static_cast<size_t>(m_width) * 3 * sampleBytes);
            return;
        }
        for (uint32_t x = 0; x < m_width; ++x) {
            uint64_t *sum = &m_sums[static_cast<size_t>(x / m_factor) * 3];
            for (int c = 0; c < 3; ++c)
                sum[c] += m_wide ? static_cast<const uint16_t *>(rgb)[3 * x + c]
                                 : static_cast<const unsigned char *>(rgb)[3 * x + c];
        }
        if ((y + 1) % m_factor != 0 && y + 1 != m_height)
            return;
        const uint32_t oy = y / m_factor;
        const uint32_t rows = y + 1 - oy * m_factor;
        unsigned char *dst = base + m_out.GetBytesPerRow() * oy;
        for (int ox = 0; ox < m_out.GetWidth(); ++ox) {
            const uint32_t cols = std::min(m_width, (ox + 1) * m_factor) - ox * m_factor;
            const uint64_t n = static_cast<uint64_t>(rows) * cols;
            for (int c = 0; c < 3; ++c) {
                uint64_t &sum = m_sums[static_cast<size_t>(ox) * 3 + c];
                const uint64_t v = (sum + n / 2) / n;
                if (m_wide)
                    reinterpret_cast<uint16_t *>(dst)[3 * ox + c] = static_cast<uint16_t>(v);
                else
                    dst[3 * ox + c] = static_cast<unsigned char>(v);
                sum = 0;
            }
        }
    }

private:
    PixelData &m_out;
    uint32_t m_width, m_height, m_factor;
    bool m_wide;
    std::vector<uint64_t> m_sums;
};

// 16-bit or plain 8-bit (plainSamples8), contiguous or separate, stripped or tiled: samples are
// copied to RGB with grey replicated, an unassociated alpha multiplied in (multipliesAlpha) and
// other extra channels dropped, a band of rows at a time (one line of strips, one row of tiles;
// separate planes need the whole picture). Lines are read in order, so libtiff goes on decoding a
// strip where the line before ended.
template <typename Sample>
bool decodeSamples(TIFF *tif, const Layout &l, RowSink &sink, Progress *progress, bool &cancelled,
                   std::string &error)
{
    const Sample maxValue = static_cast<Sample>(~Sample(0));
    const bool grey = l.photometric == PHOTOMETRIC_MINISBLACK || l.photometric == PHOTOMETRIC_MINISWHITE;
    const bool invert = l.photometric == PHOTOMETRIC_MINISWHITE;
    const bool alpha = multipliesAlpha(l);
    // Samples read a pixel: the colour, and the alpha after it.
    const int channels = grey ? 1 : alpha ? 4 : 3;
    const int planes = l.planar == PLANARCONFIG_SEPARATE ? channels : 1;
    const int perPixel = l.planar == PLANARCONFIG_SEPARATE ? 1 : l.spp;
    if (l.photometric != PHOTOMETRIC_RGB && !grey)
        return error = "the TIFF pixel layout is not supported", false;
    if (l.planar != PLANARCONFIG_SEPARATE && perPixel < channels)
        return error = "the TIFF pixel layout is not supported", false;

    uint32_t tw = 0, th = 0;
    if (l.tiled) {
        TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
        if (!tw || !th)
            return error = "the TIFF tiles are damaged", false;
    }
    const uint32_t bandRows = planes > 1 ? l.height : l.tiled ? std::min(th, l.height) : 1;
    std::vector<Sample> band(static_cast<size_t>(l.width) * 3 * bandRows);
    std::vector<Sample> alphas(alpha ? static_cast<size_t>(l.width) * bandRows : 0);
    uint32_t bandStart = 0;
    auto put = [&](uint32_t x, uint32_t y, int channel, Sample v) {
        if (x >= l.width || y < bandStart || y - bandStart >= bandRows)
            return;
        const size_t at = static_cast<size_t>(y - bandStart) * l.width + x;
        Sample *px = &band[at * 3];
        if (invert)
            v = static_cast<Sample>(maxValue - v);
        if (grey)
            px[0] = px[1] = px[2] = v;
        else if (channel == 3)
            alphas[at] = v;
        else
            px[channel] = v;
    };
    auto flush = [&](uint32_t rows) {
        for (uint32_t y = 0; y < rows; ++y) {
            Sample *row = &band[static_cast<size_t>(y) * l.width * 3];
            if (alpha) {
                // Rounded as libtiff's RGBA reader rounds.
                const Sample *a = &alphas[static_cast<size_t>(y) * l.width];
                for (uint32_t x = 0; x < l.width; ++x)
                    for (int c = 0; c < 3; ++c)
                        row[3 * x + c] = static_cast<Sample>(
                            (static_cast<uint64_t>(row[3 * x + c]) * a[x] + maxValue / 2) / maxValue);
            }
            sink.row(bandStart + y, row);
        }
    };

    if (!l.tiled) {
        // Sized from what the loop below reads; libtiff must agree that a line holds that much.
        const size_t lineSamples = static_cast<size_t>(l.width) * static_cast<size_t>(perPixel);
        const tmsize_t scanline = TIFFScanlineSize(tif);
        if (scanline <= 0 || static_cast<size_t>(scanline) < lineSamples * sizeof(Sample))
            return error = "the TIFF pixel layout is not supported", false;
        std::vector<Sample> line(static_cast<size_t>(scanline) / sizeof(Sample) + 1);
        for (int plane = 0; plane < planes; ++plane) {
            for (uint32_t y = 0; y < l.height; ++y) {
                if ((y & 15) == 0 && progress && progress->TestCancel())
                    return cancelled = true, false;
                if (TIFFReadScanline(tif, line.data(), y, static_cast<uint16_t>(plane)) < 0)
                    return error = "the TIFF strips are damaged", false;
                if (planes == 1)
                    bandStart = y;
                for (uint32_t x = 0; x < l.width; ++x) {
                    for (int c = 0; c < (planes > 1 ? 1 : channels); ++c)
                        put(x, y, planes > 1 ? plane : c, line[static_cast<size_t>(x) * perPixel + c]);
                }
                if (planes == 1)
                    flush(1);
            }
        }
        if (planes > 1)
            flush(l.height);
        return true;
    }
    const unsigned long long tileSamples = static_cast<unsigned long long>(tw) * th * static_cast<unsigned>(perPixel);
    const tmsize_t tileBytes = TIFFTileSize(tif);
    if (tileBytes <= 0 || static_cast<unsigned long long>(tileBytes) < tileSamples * sizeof(Sample))
        return error = "the TIFF tiles are damaged", false;
    std::vector<Sample> tile(static_cast<size_t>(tileBytes) / sizeof(Sample) + 1);
    for (int plane = 0; plane < planes; ++plane) {
        for (uint32_t ty = 0; ty < l.height; ty += th) {
            if (progress && progress->TestCancel())
                return cancelled = true, false;
            if (planes == 1)
                bandStart = ty;
            for (uint32_t tx = 0; tx < l.width; tx += tw) {
                if (TIFFReadTile(tif, tile.data(), tx, ty, 0, static_cast<uint16_t>(plane)) < 0)
                    return error = "the TIFF tiles are damaged", false;
                for (uint32_t y = 0; y < th; ++y) {
                    for (uint32_t x = 0; x < tw; ++x) {
                        const size_t i = (static_cast<size_t>(y) * tw + x) * perPixel;
                        for (int c = 0; c < (planes > 1 ? 1 : channels); ++c)
                            put(tx + x, ty + y, planes > 1 ? plane : c, tile[i + c]);
                    }
                }
            }
            if (planes == 1)
                flush(std::min(th, l.height - ty));
        }
    }
    if (planes > 1)
        flush(l.height);
    return true;
}

// 8-bit of any other photometric libtiff can convert (YCbCr), through its RGBA reader.
bool decode8(TIFF *tif, const Layout &l, RowSink &sink, Progress *progress, bool &cancelled, std::string &error)
{
    char emsg[1024] = {0};
    if (!TIFFRGBAImageOK(tif, emsg))
        return error = std::string("the TIFF image cannot be decoded: ") + emsg, false;
    TIFFRGBAImage img;
    if (!TIFFRGBAImageBegin(&img, tif, 0, emsg))
        return error = std::string("the TIFF image cannot be decoded: ") + emsg, false;
    img.req_orientation = img.orientation; // stored order: libtiff must not flip by the Orientation tag
    // Counted in workingBytes, which the caller checked against the budget.
    const uint32_t band = rgbaBandRows(tif, l);
    std::vector<uint32_t> raster(static_cast<size_t>(l.width) * band);
    std::vector<unsigned char> rgb(static_cast<size_t>(l.width) * 3);
    bool ok = true;
    for (uint32_t y0 = 0; y0 < l.height && ok; y0 += band) {
        if (progress && progress->TestCancel()) {
            cancelled = true;
            ok = false;
            break;
        }
        const uint32_t rows = std::min(band, l.height - y0);
        img.row_offset = static_cast<int>(y0);
        img.col_offset = 0;
        if (!TIFFRGBAImageGet(&img, raster.data(), l.width, rows)) {
            error = "the TIFF data is damaged";
            ok = false;
            break;
        }
        for (uint32_t y = 0; y < rows; ++y) {
            const uint32_t *src = raster.data() + static_cast<size_t>(y) * l.width;
            for (uint32_t x = 0; x < l.width; ++x) {
                rgb[3 * x] = static_cast<unsigned char>(TIFFGetR(src[x]));
                rgb[3 * x + 1] = static_cast<unsigned char>(TIFFGetG(src[x]));
                rgb[3 * x + 2] = static_cast<unsigned char>(TIFFGetB(src[x]));
            }
            sink.row(y0 + y, rgb.data());
        }
    }
    TIFFRGBAImageEnd(&img);
    return ok;
}

} // namespace

bool readHeader(const std::string &path, ImageHeader &header, std::string &error)
{
    TiffFile tf;
    if (!tf.open(path, "rm"))
        return error = tf.lastError(), false;
    Layout l;
    if (!readLayout(tf.get(), l))
        return error = "the TIFF file has no image size", false;
    if (!sizeAllowed(l.width, l.height, error))
        return false;
    const int kind = kindOf(l);
    if (kind != 0 && kind != 2 && kind != 8 && !layoutInRange(tf.get(), l, header.decoderBytes, error))
        return false;
    header.width = static_cast<int>(l.width);
    header.height = static_cast<int>(l.height);
    header.bitsPerSample = l.bits;
    header.samplesPerPixel = l.spp;
    header.tiled = l.tiled;
    header.kind = kind;
    return true;
}

bool validate(const std::string &path, std::string &error)
{
    TiffFile tf;
    if (!tf.open(path, "rm"))
        return error = tf.lastError(), false;
    TIFF *tif = tf.get();
    struct stat st;
    if (::fstat(TIFFFileno(tif), &st) != 0)
        return error = "cannot read the file", false;
    const uint32_t n = TIFFNumberOfStrips(tif) ? static_cast<uint32_t>(TIFFNumberOfStrips(tif)) : 0;
    const uint32_t count = TIFFIsTiled(tif) ? TIFFNumberOfTiles(tif) : n;
    if (count == 0)
        return error = "the TIFF file has no image data", false;
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    for (uint32_t i = 0; i < count; ++i) {
        int err = 0;
        const uint64_t off = TIFFGetStrileOffsetWithErr(tif, i, &err);
        const uint64_t len = TIFFGetStrileByteCountWithErr(tif, i, &err);
        if (err || off > size || len > size - off)
            return error = "the TIFF file is truncated", false;
    }
    return true;
}

std::unique_ptr<PixelData> decode(const std::string &path, Progress *progress, std::string &error, bool &cancelled,
                                  int maxSide, unsigned long long maxBytes)
{
    cancelled = false;
    TiffFile tf;
    if (!tf.open(path, "r"))
        return error = tf.lastError(), nullptr;
    Layout l;
    if (!readLayout(tf.get(), l))
        return error = "the TIFF file has no image size", nullptr;
    const int kind = kindOf(l);
    if (kind == 0 || kind == 2 || kind == 8)
        return error = "the TIFF pixel format is not supported", nullptr;
    if (!sizeAllowed(l.width, l.height, error))
        return nullptr;
    const bool wide = l.bits == 16;
    // The same factor as reduceToFit, applied while decoding.
    int factor = 1;
    while (maxSide > 0 && ((l.width + factor - 1) / factor > static_cast<uint32_t>(maxSide) ||
                           (l.height + factor - 1) / factor > static_cast<uint32_t>(maxSide)))
        ++factor;
    const uint32_t f = static_cast<uint32_t>(factor);
    // The file is read again here: what it says now is checked again, before any allocation.
    unsigned long long working = 0;
    if (!layoutInRange(tf.get(), l, working, error))
        return nullptr;
    const unsigned long long outBytes =
        1ull * ((l.width + f - 1) / f) * ((l.height + f - 1) / f) * (wide ? 6 : 3);
    if (outBytes + working > (maxBytes ? maxBytes : decodeMemoryLimit()))
        return error = "the image is too large", nullptr;
    auto out = std::make_unique<PixelData>(wide ? kSampleTypeUInt16 : kSampleTypeUInt8, kSampleLayoutRGB,
                                           static_cast<int>((l.width + f - 1) / f),
                                           static_cast<int>((l.height + f - 1) / f), "tiff");
    if (!out->IsOK())
        return error = "not enough memory for the image", nullptr;
    RowSink sink(*out, l.width, l.height, factor, wide);
    const bool ok = wide              ? decodeSamples<uint16_t>(tf.get(), l, sink, progress, cancelled, error)
                    : plainSamples8(l) ? decodeSamples<uint8_t>(tf.get(), l, sink, progress, cancelled, error)
                                       : decode8(tf.get(), l, sink, progress, cancelled, error);
    if (!ok) {
        if (cancelled)
            error = "cancelled";
        else if (error.empty())
            error = tf.lastError();
        return nullptr;
    }
    if (!tf.lastError().empty()) {
        error = tf.lastError(); // libtiff reported a read error (truncated strip) while decoding
        return nullptr;
    }
    return out;
}

bool encode(const PixelData &pixels, int fd, const std::string &name, bool lzw, bool force8, const std::string &icc,
            Progress *progress, std::string &error, const Resolution &resolution, const Chromaticities &chromaticities)
{
    if (!pixels.IsOK() || pixels.GetSampleLayout() != kSampleLayoutRGB)
        return error = "the pixel data cannot be saved as TIFF", false;
    const bool wideIn = PixelData::BytesPerSample(pixels.GetSampleType()) == 2;
    const bool wideOut = wideIn && !force8;
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0); // libtiff closes the one it is given
    TiffFile tf;
    if (own < 0 || !tf.openDescriptor(own, name, "w"))
        return error = own < 0 ? std::string("cannot write the TIFF file") : tf.lastError(), false;
    TIFF *tif = tf.get();
    const uint32_t w = static_cast<uint32_t>(pixels.GetWidth());
    const uint32_t h = static_cast<uint32_t>(pixels.GetHeight());
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, wideOut ? 16 : 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, lzw ? COMPRESSION_LZW : COMPRESSION_NONE);
    if (lzw)
        TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
    if (!icc.empty())
        TIFFSetField(tif, TIFFTAG_ICCPROFILE, static_cast<uint32_t>(icc.size()), icc.data());
    if (resolution.x > 0 && resolution.y > 0) {
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(resolution.x));
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(resolution.y));
    }
    if (resolution.unit >= RESUNIT_NONE && resolution.unit <= RESUNIT_CENTIMETER)
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, static_cast<uint16_t>(resolution.unit));
    if (chromaticities.whitePoint.size() == 2)
        TIFFSetField(tif, TIFFTAG_WHITEPOINT, chromaticities.whitePoint.data());
    if (chromaticities.primaries.size() == 6)
        TIFFSetField(tif, TIFFTAG_PRIMARYCHROMATICITIES, chromaticities.primaries.data());
    const size_t outRow = static_cast<size_t>(w) * 3 * (wideOut ? 2 : 1);
    std::vector<unsigned char> row(outRow);
    const unsigned char *base = static_cast<const unsigned char *>(pixels.ConstBuffer(0));
    for (uint32_t y = 0; y < h; ++y) {
        if ((y & 15) == 0 && progress && progress->TestCancel())
            return error = "cancelled", false;
        const unsigned char *src = base + pixels.GetBytesPerRow() * y;
        if (wideIn && !wideOut) {
            const uint16_t *s16 = reinterpret_cast<const uint16_t *>(src);
            for (size_t i = 0; i < static_cast<size_t>(w) * 3; ++i)
                row[i] = static_cast<unsigned char>((static_cast<uint32_t>(s16[i]) * 255u + 32767u) / 65535u);
        } else {
            std::memcpy(row.data(), src, outRow);
        }
        if (TIFFWriteScanline(tif, row.data(), y, 0) < 0)
            return error = tf.lastError().empty() ? "cannot write the TIFF file" : tf.lastError(), false;
    }
    if (!TIFFWriteDirectory(tif))
        return error = tf.lastError().empty() ? "cannot write the TIFF file" : tf.lastError(), false;
    tf.close();
    if (!tf.lastError().empty())
        return error = tf.lastError(), false;
    return true;
}

bool hasExtraFrames(const std::string &path)
{
    TiffFile tf;
    if (!tf.open(path, "rm"))
        return false;
    int frames = 0;
    // Bounded: a looping IFD chain is refused by libtiff, a very long one is not worth walking.
    for (int n = 0; n < 64; ++n) {
        uint32_t sub = 0;
        TIFFGetFieldDefaulted(tf.get(), TIFFTAG_SUBFILETYPE, &sub);
        if ((sub & FILETYPE_REDUCEDIMAGE) == 0 && ++frames > 1)
            return true;
        if (!TIFFReadDirectory(tf.get()))
            break;
    }
    return false;
}

bool readDngMainSize(const std::string &path, int &width, int &height)
{
    TiffFile tf;
    if (!tf.open(path, "rm"))
        return false;
    TIFF *tif = tf.get();
    auto mainSize = [&]() -> bool {
        uint32_t sub = 0, w = 0, h = 0;
        TIFFGetFieldDefaulted(tif, TIFFTAG_SUBFILETYPE, &sub);
        if ((sub & FILETYPE_REDUCEDIMAGE) == 0 && TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &w) == 1 &&
            TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &h) == 1 && w > 0 && h > 0 && w <= 0x7fffffffu && h <= 0x7fffffffu) {
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            return true;
        }
        return false;
    };
    if (mainSize())
        return true;
    uint16_t nSub = 0;
    uint64_t *subs = nullptr;
    if (TIFFGetField(tif, TIFFTAG_SUBIFD, &nSub, &subs) != 1 || !subs)
        return false;
    const std::vector<uint64_t> offsets(subs, subs + nSub);
    for (uint64_t off : offsets) {
        if (TIFFSetSubDirectory(tif, off) && mainSize())
            return true;
    }
    return false;
}

} // namespace Tiff

bool sizeAllowed(unsigned long long width, unsigned long long height, std::string &error)
{
    if (width > kMaxDecodedSide || height > kMaxDecodedSide || width * height > kMaxDecodedPixels) {
        error = "the image is too large";
        return false;
    }
    return true;
}

std::unique_ptr<PixelData> reduceToFit(const PixelData &src, int maxSide)
{
    const int w = src.GetWidth(), h = src.GetHeight();
    int f = 1;
    while ((w + f - 1) / f > maxSide || (h + f - 1) / f > maxSide)
        ++f;
    if (f == 1)
        return nullptr;
    const int ow = (w + f - 1) / f, oh = (h + f - 1) / f;
    auto out = std::make_unique<PixelData>(src.GetSampleType(), kSampleLayoutRGB, ow, oh, src.GetName().c_str());
    if (!out->IsOK())
        return nullptr;
    const bool wide = PixelData::BytesPerSample(src.GetSampleType()) == 2;
    const unsigned char *sb = static_cast<const unsigned char *>(src.ConstBuffer(0));
    unsigned char *db = static_cast<unsigned char *>(out->Buffer(0));
    for (int oy = 0; oy < oh; ++oy) {
        for (int ox = 0; ox < ow; ++ox) {
            uint64_t sum[3] = {0, 0, 0};
            int n = 0;
            for (int y = oy * f; y < std::min(h, (oy + 1) * f); ++y) {
                const unsigned char *row = sb + src.GetBytesPerRow() * static_cast<size_t>(y);
                for (int x = ox * f; x < std::min(w, (ox + 1) * f); ++x) {
                    for (int c = 0; c < 3; ++c)
                        sum[c] += wide ? reinterpret_cast<const uint16_t *>(row)[3 * x + c] : row[3 * x + c];
                    ++n;
                }
            }
            unsigned char *drow = db + out->GetBytesPerRow() * static_cast<size_t>(oy);
            for (int c = 0; c < 3; ++c) {
                const uint64_t v = (sum[c] + n / 2) / n;
                if (wide)
                    reinterpret_cast<uint16_t *>(drow)[3 * ox + c] = static_cast<uint16_t>(v);
                else
                    drow[3 * ox + c] = static_cast<unsigned char>(v);
            }
        }
    }
    return out;
}

} // namespace Orvane
