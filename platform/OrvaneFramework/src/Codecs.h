#pragma once
// JPEG (libjpeg-turbo) and TIFF (libtiff) reading and writing.

#include "OrvaneFramework/OrvaneTypes.h"
#include "OrvaneFramework/PixelData.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvane {

class Progress;

struct ImageHeader
{
    int width = 0;
    int height = 0;
    int kind = 0;         // ImageKind
    int bitsPerSample = 8;
    int samplesPerPixel = 3;
    bool tiled = false;
    bool progressive = false;
    // What the decoder holds besides the output, at any scale: a progressive JPEG keeps every
    // coefficient of the picture; a TIFF decoder a line, strip or tile and a band of rows.
    unsigned long long decoderBytes = 0;
};

// The most pixels a header may claim, so that counts stay within an int; whether a picture of
// that size can be opened depends on the machine's memory (fitsInMemory). The largest camera
// and scanner files are a few hundred megapixels.
const unsigned long long kMaxDecodedPixels = (1ull << 31) - 1;
// The same for a single side, so that one row stays addressable.
const unsigned long long kMaxDecodedSide = 1ull << 20;
// False, with "the image is too large" in `error`, when width x height is beyond the limits.
bool sizeAllowed(unsigned long long width, unsigned long long height, std::string &error);

// The pixel density of a picture, in EXIF terms; 0 where unknown. A TIFF carries it in its own
// image tags and a JPEG in its JFIF header, both of which the metadata writer leaves to the encoder.
struct Resolution
{
    double x = 0;
    double y = 0;
    int unit = 0; // 1 none, 2 inch, 3 centimetre
};

// A side reduced by 1/denom, rounded up (as libjpeg's DCT scaling and reduceToFit round).
inline int scaledSide(int side, int denom) { return (side + denom - 1) / denom; }

namespace Jpeg {

// Header only (reads as little of the file as it needs).
bool readHeader(const std::string &path, ImageHeader &header, std::string &error);
// Walks the markers to EOI: detects truncated files without decoding.
bool validate(const std::string &bytes, std::string &error);
// RGB 8-bit, reduced by 1/denom in the DCT domain (denom 1, 2, 4, 8). Null with `error` set.
// The output and the decoder's buffers together stay within maxBytes (0: decodeMemoryLimit());
// a file whose data ends early or runs into a marker is refused as truncated as soon as the
// decoder meets the end.
std::unique_ptr<PixelData> decode(const std::string &bytes, int denom, Progress *progress, std::string &error,
                                  bool &cancelled, unsigned long long maxBytes = 0);
// The same, reading the file as it decodes.
std::unique_ptr<PixelData> decodeFile(const std::string &path, int denom, Progress *progress, std::string &error,
                                      bool &cancelled, unsigned long long maxBytes = 0);

// Writes 8-bit RGB to the open file `fd` (left open); 16-bit input is reduced. `icc` may be empty;
// the JFIF header carries `resolution` when it is known.
bool encode(const PixelData &pixels, int fd, int quality, const std::string &icc, Progress *progress,
            std::string &error, const Resolution &resolution = Resolution());
// The density of a JFIF header at the start of `head` (the file's first bytes); false when there
// is none or it says nothing beyond the aspect ratio.
bool jfifResolution(const unsigned char *head, size_t size, Resolution &resolution);

} // namespace Jpeg

namespace Tiff {

bool readHeader(const std::string &path, ImageHeader &header, std::string &error);
// Checks that every strip or tile lies inside the file.
bool validate(const std::string &path, std::string &error);
// RGB, 8- or 16-bit as stored (grey becomes RGB, alpha dropped). With maxSide > 0, reduced
// while decoding as reduceToFit(maxSide) would, without holding the full-size picture. The output
// and the decoder's buffers together stay within maxBytes (0: decodeMemoryLimit()); a layout
// whose buffers are out of proportion to its picture is refused as damaged.
std::unique_ptr<PixelData> decode(const std::string &path, Progress *progress, std::string &error, bool &cancelled,
                                  int maxSide = 0, unsigned long long maxBytes = 0);
// The colour tags of a TIFF's own that the metadata writer leaves to the encoder; empty when unknown.
struct Chromaticities
{
    std::vector<float> whitePoint; // x, y
    std::vector<float> primaries;  // red x, y, green x, y, blue x, y
};
// Writes to the open, empty file `fd` (left open); `name` is for messages.
bool encode(const PixelData &pixels, int fd, const std::string &name, bool lzw, bool force8, const std::string &icc,
            Progress *progress, std::string &error, const Resolution &resolution = Resolution(),
            const Chromaticities &chromaticities = Chromaticities());
// More than one full-size picture (pages) in the file.
bool hasExtraFrames(const std::string &path);
// Size of the main (full-resolution) image of a DNG.
bool readDngMainSize(const std::string &path, int &width, int &height);

} // namespace Tiff

// Box reduction so that the longer side is <= maxSide (same sample type).
std::unique_ptr<PixelData> reduceToFit(const PixelData &src, int maxSide);

} // namespace Orvane
