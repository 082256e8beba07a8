// Full decodes of a 6000 x 4000 photograph-like picture stored in LZW with the
// horizontal predictor, in the layouts scanners and editors write: 64-row
// strips, one strip, and separate planes in one strip each or in 64-row strips,
// at 8 and 16 bits. Prints one "name value" line per figure: the best processor
// time of each layout in ms (the decode runs on the calling thread) and each
// one-strip layout's ratio to the same planes in 64-row strips at its depth.
// The one-strip ratios should stay within 1.5.
// Usage: lnvo3_bench_tiffDecode [work folder]

#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <tiffio.h>

#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using namespace Orvane;

namespace {

const uint32_t kW = 6000, kH = 4000;

void print(const std::string &name, double value)
{
    std::printf("%s %.4f\n", name.c_str(), value);
    std::fflush(stdout);
}

// Gradients with a fine texture, so that LZW finds the work a photograph gives it.
uint16_t sample(uint32_t x, uint32_t y, int c)
{
    const uint32_t noise = (x * 7919u + y * 104729u + static_cast<uint32_t>(c) * 15485863u) * 2654435761u >> 27;
    return static_cast<uint16_t>(((x * 40000u / kW + y * 20000u / kH + static_cast<uint32_t>(c) * 5000u) + noise * 97u) & 0xffff);
}

bool write(const std::string &path, int bits, bool separate, uint32_t rowsPerStrip)
{
    TIFF *t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return false;
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kW);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kH);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, separate ? PLANARCONFIG_SEPARATE : PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(t, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip ? rowsPerStrip : kH);
    const int perPixel = separate ? 1 : 3;
    std::vector<uint16_t> wide(static_cast<size_t>(kW) * perPixel);
    std::vector<unsigned char> narrow(wide.size());
    bool ok = true;
    for (int plane = 0; plane < (separate ? 3 : 1) && ok; ++plane) {
        for (uint32_t y = 0; y < kH && ok; ++y) {
            for (uint32_t x = 0; x < kW; ++x) {
                for (int c = 0; c < perPixel; ++c) {
                    const uint16_t v = sample(x, y, separate ? plane : c);
                    wide[static_cast<size_t>(x) * perPixel + c] = v;
                    narrow[static_cast<size_t>(x) * perPixel + c] = static_cast<unsigned char>(v >> 8);
                }
            }
            ok = TIFFWriteScanline(t, bits == 16 ? static_cast<void *>(wide.data()) : narrow.data(), y,
                                   static_cast<uint16_t>(plane)) >= 0;
        }
    }
    ok = ok && TIFFWriteDirectory(t);
    TIFFClose(t);
    return ok;
}

// The process's processor time in ms: on a busy machine the wall clock measures the neighbours.
double cpuMs()
{
    timespec t{};
    ::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

// The best of `runs` full decodes in processor ms; negative when the file does not decode.
double decodeMs(const std::string &path, int runs)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const double start = cpuMs();
        Status st;
        Image *img = LoadFullImage(path.c_str(), -1, Dictionary(), st);
        const PixelData *px = img ? img->GetPixelData(&st) : nullptr;
        const bool ok = px && px->GetWidth() == static_cast<int>(kW);
        if (img)
            img->Release();
        if (!ok) {
            std::fprintf(stderr, "%s: %s\n", path.c_str(), st.message.c_str());
            return -1;
        }
        best = std::min(best, cpuMs() - start);
    }
    return best;
}

} // namespace

int main(int argc, char **argv)
{
    std::string dir = argc > 1 ? argv[1] : std::string();
    if (dir.empty()) {
        char pattern[] = "/tmp/lnvo3-bench-tiff-XXXXXX";
        if (!::mkdtemp(pattern))
            return 1;
        dir = pattern;
    }
    struct Layout
    {
        const char *name;
        bool separate;
        uint32_t rowsPerStrip;
    };
    const Layout layouts[] = {{"strips64", false, 64},
                              {"one_strip", false, 0},
                              {"planar_strips64", true, 64},
                              {"planar_one_strip", true, 0}};
    int failures = 0;
    for (const int bits : {8, 16}) {
        const std::string depth = std::to_string(bits) + "bit";
        double reference[2] = {0, 0}; // the 64-row strips, contiguous and separate
        for (const Layout &l : layouts) {
            const std::string path = dir + "/" + l.name + "_" + depth + ".tif";
            if (!write(path, bits, l.separate, l.rowsPerStrip)) {
                std::fprintf(stderr, "cannot write %s\n", path.c_str());
                return 1;
            }
            const double ms = decodeMs(path, 3);
            std::remove(path.c_str());
            if (ms < 0) {
                ++failures;
                continue;
            }
            print(std::string("decode_") + l.name + "_" + depth + "_ms", ms);
            double &strips64 = reference[l.separate ? 1 : 0];
            if (l.rowsPerStrip == 64)
                strips64 = ms;
            else if (strips64 > 0)
                print(std::string("ratio_") + l.name + "_vs_" + (l.separate ? "planar_" : "") + "strips64_" + depth,
                      ms / strips64);
        }
    }
    if (argc <= 1)
        ::rmdir(dir.c_str());
    return failures == 0 ? 0 : 1;
}
