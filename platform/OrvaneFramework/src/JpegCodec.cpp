/*
 * Reads, checks, decodes and writes JPEG data through libjpeg, on streams made from checked
 * descriptors or on bytes in memory. readHeader and decodeFrom share decodeImpl, which stops after
 * the header when DecodeState::header is set and otherwise decodes to 8-bit RGB within a memory
 * limit. Errors from libjpeg jump back to the setjmp in decodeImpl or encodeImpl, which frees the
 * libjpeg object and returns false; the text waits in ErrorManager for the caller. validate walks
 * the marker structure without decoding, and jfifDensity and jfifResolution convert the resolution
 * in opposite directions.
 */
#include "Codecs.h"
#include "DecodeBudget.h"

#include "OrvaneFramework/Progress.h"

#include "FileUtil.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include <jpeglib.h>
#include <jerror.h>

namespace Orvane {
namespace Jpeg {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return: we longjmp back to
// the frame that called setjmp. Those frames hold only trivially destructible locals.
struct ErrorManager
{
    // Must stay the first member: libjpeg knows only this part, and the callbacks cast its address
    // back to ErrorManager.
    jpeg_error_mgr pub;
    jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
    bool prematureEnd;
};

void onErrorExit(j_common_ptr cinfo)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, err->message);
    // The value 1 makes setjmp return a second time as non-zero, which leads into the cleanup
    // branch.
    longjmp(err->jump, 1);
}

void onEmitMessage(j_common_ptr cinfo, int level)
{
    auto *err = reinterpret_cast<ErrorManager *>(cinfo->err);
    // Negative levels are warnings. Those other than the two below are only counted and decoding
    // goes on; trace messages of level 0 and up are dropped.
    if (level < 0) {
        cinfo->err->num_warnings++;
        // The data ends early, or runs into a marker (a damaged or cut file followed by other
        // bytes): the decoder would fill the rest with grey. The file is truncated; stop here
        // instead of decoding a picture that is mostly made up.
        if (cinfo->err->msg_code == JWRN_JPEG_EOF || cinfo->err->msg_code == JWRN_HIT_MARKER) {
            err->prematureEnd = true;
            std::strcpy(err->message, "the JPEG file is truncated");
            longjmp(err->jump, 1);
        }
    }
}

// jpeg_std_error fills in the default handlers, so our own must be set after it.
void initError(ErrorManager &err)
{
    jpeg_std_error(&err.pub);
    err.pub.error_exit = onErrorExit;
    err.pub.emit_message = onEmitMessage;
    err.message[0] = 0;
    err.prematureEnd = false;
}

// The result becomes ImageHeader::kind and then the kind of the Image, which decides whether its
// pixels may be decoded.
int kindOf(const jpeg_decompress_struct &c)
{
    switch (c.jpeg_color_space) {
    case JCS_GRAYSCALE: return 4;
    case JCS_RGB:
    case JCS_YCbCr: return 1;
    default: return 8; // CMYK, YCCK
    }
}

// Reads the header from a file (`file`) or decodes from memory (`bytes`) into `*out`.
struct DecodeState
{
    // When this is null the data comes from bytes, which must then be set and outlive the decode.
    FILE *file;
    const std::string *bytes;
    int denom;
    ImageHeader *header; // header only when set
    Progress *progress;
    bool cancelled;
    unsigned long long maxBytes; // output and decoder buffers; 0 for the header
};

// Coefficient arrays of a progressive (or multi-scan) decode: every block of every component.
unsigned long long coefficientBytes(const jpeg_decompress_struct &c)
{
    // A sequential file whose first scan holds all components is decoded band by band and needs no
    // coefficient arrays.
    if (!c.progressive_mode && c.comps_in_scan >= c.num_components)
        return 0;
    // For 6000 x 4000 with chroma halved both ways: 750 x 500 luma blocks plus twice 375 x 250
    // chroma blocks make 562,500 blocks, each of 64 two-byte coefficients, so 72,000,000 bytes.
    unsigned long long total = 0;
    for (int i = 0; i < c.num_components; ++i)
        total += static_cast<unsigned long long>(c.comp_info[i].width_in_blocks) * c.comp_info[i].height_in_blocks *
                 DCTSIZE2 * sizeof(JCOEF);
    return total;
}

// On failure *out may already hold a PixelData; the caller owns it in either case.
bool decodeImpl(ErrorManager &err, DecodeState &st, PixelData **out)
{
    jpeg_decompress_struct cinfo;
    cinfo.err = jpeg_std_error(&err.pub);
    initError(err);
    *out = nullptr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    jpeg_create_decompress(&cinfo);
    if (st.file)
        jpeg_stdio_src(&cinfo, st.file);
    else
        jpeg_mem_src(&cinfo, reinterpret_cast<const unsigned char *>(st.bytes->data()),
                     static_cast<unsigned long>(st.bytes->size()));
    jpeg_read_header(&cinfo, TRUE);
    std::string tooLarge;
    // Checked before any buffer is sized from these dimensions, and for header reads too.
    if (!sizeAllowed(cinfo.image_width, cinfo.image_height, tooLarge)) {
        std::snprintf(err.message, sizeof err.message, "%s", tooLarge.c_str());
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // The decoderBytes of a sequential three-component file 6000 wide are 6000 x 3 x 64 +
    // 1,048,576 = 2,200,576. loadImpl adds the output size to this for a small load.
    if (st.header) {
        ImageHeader &h = *st.header;
        h.width = static_cast<int>(cinfo.image_width);
        h.height = static_cast<int>(cinfo.image_height);
        h.samplesPerPixel = cinfo.num_components;
        h.bitsPerSample = cinfo.data_precision;
        h.kind = cinfo.data_precision == 8 ? kindOf(cinfo) : 8;
        h.progressive = cinfo.progressive_mode;
        // Coefficients (progressive), plus a band of rows for the colour conversion and upsampling.
        h.decoderBytes = (cinfo.progressive_mode ? coefficientBytes(cinfo) : 0) +
                         static_cast<unsigned long long>(cinfo.image_width) * cinfo.num_components * 64 + (1u << 20);
        jpeg_destroy_decompress(&cinfo);
        return true;
    }
    // libjpeg has no conversion from these colour spaces to RGB. A header read has already
    // returned above, so it still succeeds for such a file.
    if (cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK) {
        std::strcpy(err.message, "CMYK JPEG images are not supported");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // Set after jpeg_read_header, which puts its own defaults into these fields. Grey files also
    // come out as three samples per pixel.
    cinfo.out_color_space = JCS_RGB;
    cinfo.scale_num = 1;
    cinfo.scale_denom = static_cast<unsigned>(st.denom);
    // Gives the scaled size before decoding starts, so that the limit is tested first. 6000 x 4000
    // at denominator 4 becomes 1500 x 1000, or 4,500,000 bytes.
    jpeg_calc_output_dimensions(&cinfo);
    const unsigned long long outBytes = static_cast<unsigned long long>(cinfo.output_width) * cinfo.output_height * 3;
    const unsigned long long maxBytes = st.maxBytes ? st.maxBytes : decodeMemoryLimit();
    // Equality is refused as well, so the unsigned difference maxBytes - outBytes below is at
    // least 1 and cannot wrap.
    if (outBytes >= maxBytes) {
        std::strcpy(err.message, "the image is too large");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    // The decoder's own share: beyond it the coefficient arrays of a progressive file would need
    // a backing store, which this build has not, so the decode fails instead of taking the memory.
    cinfo.mem->max_memory_to_use = static_cast<long>(std::min<unsigned long long>(maxBytes - outBytes, LONG_MAX));
    // For a multi-scan file libjpeg reads all scans here, so a truncated one fails before the
    // pixel buffer exists, and a cancel is noticed only once the rows begin.
    jpeg_start_decompress(&cinfo);
    // Stored in *out before the next libjpeg call: if that jumps away, decodeFrom still receives
    // the buffer and frees it.
    PixelData *pd = new PixelData(kSampleTypeUInt8, kSampleLayoutRGB, static_cast<int>(cinfo.output_width),
                                  static_cast<int>(cinfo.output_height), "jpeg");
    *out = pd;
    if (!pd->IsOK()) {
        std::strcpy(err.message, "not enough memory for the image");
        jpeg_destroy_decompress(&cinfo);
        return false;
    }
    unsigned char *base = static_cast<unsigned char *>(pd->Buffer(0));
    const size_t rowBytes = pd->GetBytesPerRow();
    while (cinfo.output_scanline < cinfo.output_height) {
        // Polled once every 16 rows, starting with the first.
        if ((cinfo.output_scanline & 15) == 0 && st.progress && st.progress->TestCancel()) {
            st.cancelled = true;
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        JSAMPROW row = base + rowBytes * cinfo.output_scanline;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    // Reads on to the end marker. When the data stops before it, onEmitMessage jumps out, so the
    // picture is refused even though its rows were all read.
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    if (err.prematureEnd) {
        std::strcpy(err.message, "the JPEG file is truncated");
        return false;
    }
    return true;
}

struct EncodeState
{
    const PixelData *pixels;
    int quality;
    const std::string *icc;
    Progress *progress;
    bool cancelled;
    // Owned outside encodeImpl because a longjmp runs no destructors there.
    unsigned char *row; // one 8-bit row, caller-owned
    const Resolution *resolution;
};

// JFIF counts dots per inch (1) or per centimetre (2) in 16 bits; 0 gives only the aspect ratio.
bool jfifDensity(const Resolution &r, UINT8 &unit, UINT16 &x, UINT16 &y)
{
    // Written as a negated range test so that NaN is refused too. The bounds are those that round
    // to 1 and to 65535.
    if (!(r.x >= 0.5 && r.y >= 0.5 && r.x < 65535.5 && r.y < 65535.5) || r.unit < 1 || r.unit > 3)
        return false;
    // Units 1 to 3 of Resolution become 0 to 2 in the file: 300.4 per inch, unit 2, is stored as
    // unit 1 and density 300.
    unit = static_cast<UINT8>(r.unit - 1);
    x = static_cast<UINT16>(r.x + 0.5);
    y = static_cast<UINT16>(r.y + 0.5);
    return true;
}

// Needs RGB pixels, which encode checks. After a failure or cancel, part of a file may already be
// written; the caller has to discard it.
bool encodeImpl(FILE *f, ErrorManager &err, EncodeState &st)
{
    jpeg_compress_struct cinfo;
    cinfo.err = jpeg_std_error(&err.pub);
    initError(err);
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&cinfo);
        return false;
    }
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, f);
    const PixelData &p = *st.pixels;
    cinfo.image_width = static_cast<JDIMENSION>(p.GetWidth());
    cinfo.image_height = static_cast<JDIMENSION>(p.GetHeight());
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // Needs in_color_space to be set and overwrites the other parameters, so quality, density and
    // sampling have to follow it.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, st.quality, TRUE);
    // The result can be ignored: for an unusable resolution nothing is written and the defaults
    // stay.
    jfifDensity(*st.resolution, cinfo.density_unit, cinfo.X_density, cinfo.Y_density);
    // The defaults store luma at 2 x 2 against chroma at 1 x 1; equal factors keep the chroma at
    // full resolution.
    if (st.quality >= 90) {
        // No chroma subsampling at high quality.
        cinfo.comp_info[0].h_samp_factor = cinfo.comp_info[0].v_samp_factor = 1;
    }
    jpeg_start_compress(&cinfo, TRUE);
    // libjpeg accepts the profile only between jpeg_start_compress and the first row.
    if (!st.icc->empty())
        jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET *>(st.icc->data()),
                               static_cast<unsigned>(st.icc->size()));
    const unsigned char *base = static_cast<const unsigned char *>(p.ConstBuffer(0));
    const bool wide = PixelData::BytesPerSample(p.GetSampleType()) == 2;
    const size_t n = static_cast<size_t>(p.GetWidth()) * 3;
    while (cinfo.next_scanline < cinfo.image_height) {
        if ((cinfo.next_scanline & 15) == 0 && st.progress && st.progress->TestCancel()) {
            st.cancelled = true;
            jpeg_destroy_compress(&cinfo);
            return false;
        }
        const unsigned char *src = base + p.GetBytesPerRow() * cinfo.next_scanline;
        JSAMPROW row;
        if (wide) {
            const uint16_t *s16 = reinterpret_cast<const uint16_t *>(src);
            // Scales with rounding: 65535 gives 255, 32768 gives 128 and 257 gives 1. The largest
            // intermediate value, 16,744,192, fits in 32 bits.
            for (size_t i = 0; i < n; ++i)
                st.row[i] = static_cast<unsigned char>((static_cast<uint32_t>(s16[i]) * 255u + 32767u) / 65535u);
            row = st.row;
        } else {
            row = const_cast<JSAMPROW>(src);
        }
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    // Writes the buffered rest and the end marker; the cancel path above skips this, so its output
    // is incomplete.
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return true;
}

} // namespace

// A stream on the checked file, or null.
FILE *openStream(const std::string &path)
{
    // After a successful fdopen the stream owns the descriptor and fclose closes it; only a failed
    // fdopen leaves it to be closed here.
    const int fd = File::openForReading(path);
    FILE *f = fd < 0 ? nullptr : ::fdopen(fd, "rb");
    if (!f && fd >= 0)
        ::close(fd);
    return f;
}

bool readHeader(const std::string &path, ImageHeader &header, std::string &error)
{
    FILE *f = openStream(path);
    if (!f) {
        error = "cannot open the file";
        return false;
    }
    ErrorManager err;
    // Because header is set, decodeImpl returns before it allocates pixels, and none stays null.
    DecodeState st{f, nullptr, 1, &header, nullptr, false, 0};
    PixelData *none = nullptr;
    const bool ok = decodeImpl(err, st, &none);
    std::fclose(f);
    if (!ok)
        error = err.message[0] ? err.message : "not a JPEG file";
    else if (header.width <= 0 || header.height <= 0)
        return error = "the JPEG file has no size", false;
    return ok;
}

// Goes from marker to marker and accepts the file at the first end marker that follows a frame
// header and a scan; bytes after it are not looked at. A thumbnail inside a metadata segment is
// skipped with its segment, so its own end marker does not count.
bool validate(const std::string &b, std::string &error)
{
    const size_t n = b.size();
    const auto u = [&](size_t i) { return static_cast<unsigned char>(b[i]); };
    if (n < 4 || u(0) != 0xFF || u(1) != 0xD8) {
        error = "not a JPEG file";
        return false;
    }
    size_t i = 2;
    bool inScan = false;
    bool sawFrame = false;
    while (i + 1 < n) {
        // Inside a scan such bytes are compressed data. Between segments a marker must follow
        // directly.
        if (u(i) != 0xFF) {
            if (!inScan) {
                error = "the JPEG file is corrupt";
                return false;
            }
            ++i;
            continue;
        }
        const unsigned char m = u(i + 1);
        if (m == 0xFF) { // fill byte
            ++i;
            continue;
        }
        if (inScan && (m == 0x00 || (m >= 0xD0 && m <= 0xD7))) { // stuffing, restart markers
            i += 2;
            continue;
        }
        if (m == 0xD9) {
            if (!sawFrame || !inScan) {
                error = "the JPEG file has no image data";
                return false;
            }
            return true;
        }
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7)) {
            i += 2;
            continue;
        }
        if (i + 3 >= n)
            break;
        // The length counts its own two bytes but not the marker: a segment at 2 with length 16 is
        // followed by the next marker at 20. A length below 2, or one past the end, is reported as
        // truncated.
        const size_t len = (static_cast<size_t>(u(i + 2)) << 8) | u(i + 3);
        if (len < 2 || i + 2 + len > n)
            break;
        // The frame headers. C4, C8 and CC lie in the same range but are no frames: C4 and CC hold
        // tables and C8 is reserved.
        if ((m >= 0xC0 && m <= 0xC3) || (m >= 0xC5 && m <= 0xC7) || (m >= 0xC9 && m <= 0xCB) || (m >= 0xCD && m <= 0xCF))
            sawFrame = true;
        // Any other segment ends the scan state, such as a table between progressive scans; the
        // next DA turns it on again.
        inScan = m == 0xDA;
        i += 2 + len;
    }
    error = "the JPEG file is truncated";
    return false;
}

namespace {

std::unique_ptr<PixelData> decodeFrom(FILE *file, const std::string *bytes, int denom, Progress *progress,
                                      std::string &error, bool &cancelled, unsigned long long maxBytes)
{
    ErrorManager err;
    DecodeState st{file, bytes, denom, nullptr, progress, false, maxBytes};
    PixelData *raw = nullptr;
    const bool ok = decodeImpl(err, st, &raw);
    // Takes ownership before the result is looked at, so a partly filled picture is freed on each
    // failure path.
    std::unique_ptr<PixelData> out(raw);
    cancelled = st.cancelled;
    if (!ok) {
        error = cancelled ? "cancelled" : (err.message[0] ? err.message : "the JPEG data does not decode");
        // Running into the memory limit is reported as a picture that is too large, in place of
        // libjpeg's own text.
        if (err.pub.msg_code == JERR_NO_BACKING_STORE || err.pub.msg_code == JERR_OUT_OF_MEMORY)
            error = "the image is too large";
        return nullptr;
    }
    return out;
}

} // namespace

std::unique_ptr<PixelData> decode(const std::string &bytes, int denom, Progress *progress, std::string &error,
                                  bool &cancelled, unsigned long long maxBytes)
{
    return decodeFrom(nullptr, &bytes, denom, progress, error, cancelled, maxBytes);
}

std::unique_ptr<PixelData> decodeFile(const std::string &path, int denom, Progress *progress, std::string &error,
                                      bool &cancelled, unsigned long long maxBytes)
{
    // Set here because a failed open returns before decodeFrom writes it.
    cancelled = false;
    FILE *f = openStream(path);
    if (!f) {
        error = "cannot read the file";
        return nullptr;
    }
    std::unique_ptr<PixelData> out = decodeFrom(f, nullptr, denom, progress, error, cancelled, maxBytes);
    std::fclose(f);
    return out;
}

bool encode(const PixelData &pixels, int fd, int quality, const std::string &icc, Progress *progress,
            std::string &error, const Resolution &resolution)
{
    if (!pixels.IsOK() || pixels.GetSampleLayout() != kSampleLayoutRGB) {
        error = "the pixel data cannot be saved as JPEG";
        return false;
    }
    // The caller's descriptor therefore stays open after encode, for a later sync or rename,
    // though both share one file position.
    const int own = ::fcntl(fd, F_DUPFD_CLOEXEC, 0); // fclose closes the one it is given
    FILE *f = own < 0 ? nullptr : ::fdopen(own, "wb");
    if (!f) {
        error = std::string("cannot write the file: ") + std::strerror(errno);
        if (own >= 0)
            ::close(own);
        return false;
    }
    std::unique_ptr<unsigned char[]> row(new unsigned char[static_cast<size_t>(pixels.GetWidth()) * 3]);
    ErrorManager err;
    EncodeState st{&pixels, quality < 0 ? 0 : quality > 100 ? 100 : quality, &icc, progress, false, row.get(),
                   &resolution};
    bool ok = encodeImpl(f, err, st);
    // Small outputs may sit in the stream's buffer until now, so a full disk can show up only here
    // or at fclose.
    if (std::fflush(f) != 0 || std::ferror(f))
        ok = false;
    if (std::fclose(f) != 0)
        ok = false;
    if (!ok)
        error = st.cancelled ? "cancelled" : (err.message[0] ? err.message : "cannot write the JPEG file");
    return ok;
}

bool jfifResolution(const unsigned char *head, size_t size, Resolution &resolution)
{
    // SOI, then APP0: length, "JFIF\0", version, units, X and Y density.
    static const unsigned char kStart[] = {0xFF, 0xD8, 0xFF, 0xE0};
    // 18 bytes reach to the end of the Y density at offsets 16 and 17. A file that begins with
    // another segment, such as EXIF, gives false, and resolution is left alone.
    if (size < 18 || std::memcmp(head, kStart, 4) != 0 || std::memcmp(head + 6, "JFIF", 5) != 0)
        return false;
    const int unit = head[13];
    // Big-endian: the bytes 01 and 2C give 300.
    const unsigned x = (unsigned(head[14]) << 8) | head[15];
    const unsigned y = (unsigned(head[16]) << 8) | head[17];
    // Unit 0 states only an aspect ratio, so there is no resolution to report.
    if (unit < 1 || unit > 2 || x == 0 || y == 0)
        return false;
    resolution.x = x;
    resolution.y = y;
    // The reverse of jfifDensity: file units 1 and 2 become 2 and 3.
    resolution.unit = unit + 1;
    return true;
}

} // namespace Jpeg
} // namespace Orvane
