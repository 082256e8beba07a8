/*
 * Loads pictures at three depths: header and size only, a small picture decoded at once, or a full
 * picture whose pixels are decoded on first use. The public loaders go through load, which turns
 * an allocation failure into a status, to loadImpl, which checks format, header, metadata and
 * memory need and fills an Image::Private. For a full picture loadImpl stores the size and
 * reduction it expects; GetPixelData later decodes from the path under a lock and refuses a result
 * of another size. CreateImageFromPixelData skips the file and wraps pixels that a host already
 * holds.
 */
#include "OrvaneFramework/Image.h"

#include "OrvaneFramework/Exif.h"
#include "OrvaneFramework/Logging.h"
#include "OrvaneFramework/PixelData.h"
#include "OrvaneFramework/Progress.h"

#include "Codecs.h"
#include "DecodeBudget.h"
#include "ExifPrivate.h"
#include "FileUtil.h"
#include "FormatDetect.h"

#include <mutex>
#include <new>

namespace Orvane {

// Keys of the options dictionary. Of these, loadImpl itself looks up only the EXIF data and
// reduce-to-side keys; the whole dictionary is also passed on to Exif::Load.
const char *const kImageLoadOptionEXIFData = "EXIFData";
const char *const kImageLoadOptionEXIFMakerNote = "EXIFMakerNote";
const char *const kImageLoadOptionXMPSidecar = "XMPSidecar";
const char *const kImageLoadOptionConvertYToRGB = "ConvertYToRGB";
// Integer, read by full loads only; 0 or less leaves the picture at its own size.
const char *const kImageLoadOptionReduceToSide = "ReduceToSide";
const char *const kImageSaveOptionEXIFData = "SaveEXIFData";
const char *const kImageSaveOptionJPEGQuality = "JPEGQuality";
const char *const kImageSaveOptionTIFFCompression = "TIFFCompression";
const char *const kImageSaveOptionTIFFForce8bits = "TIFFForce8bits";
const char *const kImageSaveOptionOutputICCProfile = "OutputICCProfile";
const char *const kImageSaveOptionKeepExistingFile = "KeepExistingFile";

// A small load uses the embedded thumbnail from this size on, else a reduced decode.
static const int kSmallThumbnailMinSide = 320;
// Upper bound of the longer side after a small load; the memory need of a small TIFF decode is
// computed from it too.
static const int kSmallMaxSide = 1024;

struct Image::Private
{
    std::string path;
    FileFormat format = kFileFormatNone;
    int level = kImageLevelInfo;
    int kind = kImageKindNotDecodable;
    // The size the pixels have or will have. A reduced full load and a small load overwrite the
    // header's values, so this can be less than the size in the file.
    int width = 0;
    int height = 0;
    SampleType sampleType = kSampleTypeUInt8;
    // A full level reduced while it decodes: 1/jpegDenom in the DCT domain, a TIFF to tiffMaxSide.
    int jpegDenom = 1;
    // 0 means no reduction. Set by reduceWhileDecoding and handed to Tiff::decode when the pixels
    // are first asked for.
    int tiffMaxSide = 0;
    std::shared_ptr<Exif> exif = std::make_shared<Exif>();

    // Full level: decoded on first use. Small level and host images: set at creation.
    mutable std::mutex decodeLock;
    // Set at most once and never replaced, so a pointer given out by GetPixelData stays valid
    // until the Image is destroyed.
    mutable std::unique_ptr<PixelData> pixels;
};

Image::Image(std::unique_ptr<Private> p) : d(std::move(p)) {}
Image::~Image() = default;

// Writes both values even when it returns false, which happens when the size is unknown, as for a
// raw file whose size was not found.
bool Image::GetSize(int &width, int &height) const
{
    width = d->width;
    height = d->height;
    return d->width > 0 && d->height > 0;
}

int Image::GetWidth() const { return d->width; }
int Image::GetHeight() const { return d->height; }
SampleType Image::GetSampleType() const { return d->sampleType; }
int Image::GetKind() const { return d->kind; }
int Image::GetLevel() const { return d->level; }
FileFormat Image::GetFileFormat() const { return d->format; }
const std::string &Image::GetPath() const { return d->path; }
std::shared_ptr<Exif> Image::GetExif() const { return d->exif; }
// A null argument becomes an empty Exif, so GetExif never returns null.
void Image::SetExif(std::shared_ptr<Exif> exif) { d->exif = exif ? std::move(exif) : std::make_shared<Exif>(); }

static bool decodableKind(int kind)
{
    return kind != kImageKindNotDecodable && kind != kImageKindGreyAlpha && kind != kImageKindUnsupported;
}

// Tells whether pixels can be had, not whether they are decoded yet: a full level image answers
// true before its first decode, which may still fail.
bool Image::HasPixels() const { return d->level != kImageLevelInfo && decodableKind(d->kind); }

// The returned pixels belong to the Image. On null the status holds 1 (no pixels at this level), 3
// (cancelled) or 4 (decode failed).
const PixelData *Image::GetPixelData(Status *status, Progress *progress) const
{
    Status local;
    Status &st = status ? *status : local;
    st = Status();
    if (!HasPixels()) {
        st.set(1, "Image::GetPixelData", "the image has no pixels at this load level");
        return nullptr;
    }
    // Held during the whole decode, so a second thread waits and then gets the stored pixels
    // instead of decoding the same file again.
    std::lock_guard<std::mutex> lock(d->decodeLock);
    if (d->pixels)
        return d->pixels.get();
    std::string error;
    bool cancelled = false;
    std::unique_ptr<PixelData> px;
    // An allocation failure is reported like any other decode error. Since nothing is stored on
    // failure, a later call tries again.
    try {
        if (d->format == kFileFormatJPEG)
            px = Jpeg::decodeFile(d->path, d->jpegDenom, progress, error, cancelled);
        else
            px = Tiff::decode(d->path, progress, error, cancelled, d->tiffMaxSide);
    } catch (const std::bad_alloc &) {
        px.reset();
        error = "not enough memory for the image";
    }
    // The file is opened again by path, perhaps long after the load. The decoder's size must equal
    // the one predicted by the load, so the arithmetic in reduceWhileDecoding has to match the
    // decoders exactly or each reduced decode fails here.
    if (px && (px->GetWidth() != d->width || px->GetHeight() != d->height)) {
        error = "the file changed since it was opened";
        px.reset();
    }
    if (!px) {
        st.set(cancelled ? 3 : 4, "Image::GetPixelData", error + ": " + d->path);
        if (!cancelled)
            Log("OrvaneFramework", kLogLevelError, "decode failed: %s", st.message.c_str());
        return nullptr;
    }
    d->pixels = std::move(px);
    return d->pixels.get();
}

// ---- loading ----

namespace {

// The values index the kCtx tables in loadImpl and load, so their order must stay the same.
enum LoadLevel { kInfo, kSmall, kFull };

bool cancelledNow(Progress *p, Status &st, const char *ctx)
{
    if (p && p->TestCancel()) {
        st.set(3, ctx, "cancelled");
        return true;
    }
    return false;
}

// The EXIF IFD1 thumbnail of a JPEG, when there is one.
std::string embeddedThumbnail(const Exif &exif)
{
    const Exif::Private &p = ExifAccess::d(exif);
    if (!p.original)
        return std::string();
    try {
        Exiv2::ExifThumbC thumb(*p.original);
        // The result is passed to Jpeg::decode, so a thumbnail in another encoding counts as none.
        if (std::string(thumb.mimeType()) != "image/jpeg")
            return std::string();
        Exiv2::DataBuf buf = thumb.copy();
        return std::string(reinterpret_cast<const char *>(buf.pData_), static_cast<size_t>(buf.size_));
    } catch (const std::exception &) {
        return std::string();
    }
}

// The largest reduction that keeps the longer side at `side` or more.
void reduceWhileDecoding(Image::Private &p, int side)
{
    // Both branches update width and height too, because GetPixelData compares them with the
    // decoded size. The caller ensures that side is above 0, as it is a divisor below.
    const int longer = std::max(p.width, p.height);
    if (p.format == kFileFormatJPEG) {
        // For a longer side of 6000 and side 1000, the halvings give 3000 and 1500 but 750 would
        // be too small, so the denominator stops at 4.
        while (p.jpegDenom < 8 && scaledSide(longer, p.jpegDenom * 2) >= side)
            p.jpegDenom *= 2;
        p.width = scaledSide(p.width, p.jpegDenom);
        p.height = scaledSide(p.height, p.jpegDenom);
    } else if (longer / side > 1) {
        // As reduceToFit(tiffMaxSide) divides.
        const int factor = longer / side;
        // For 6000 x 3000 and side 1000 the factor is 6 and tiffMaxSide 1000; the loop below then
        // ends at f = 6 with 1000 x 500. A picture less than twice as long as side never gets
        // here, because the integer quotient is 1.
        p.tiffMaxSide = scaledSide(longer, factor);
        int f = 1;
        while (scaledSide(p.width, f) > p.tiffMaxSide || scaledSide(p.height, f) > p.tiffMaxSide)
            ++f;
        p.width = scaledSide(p.width, f);
        p.height = scaledSide(p.height, f);
    }
}

// Returns a new Image that the caller owns, or null with the reason in st. The steps run from
// cheap to costly, with cancel checks between them.
Image *loadImpl(const char *utf8Path, FileFormat fmt, const Dictionary &options, Status &st, Progress *progress,
                LoadLevel level)
{
    static const char *const kCtx[] = {"LoadInfoImage", "LoadSmallImage", "LoadFullImage"};
    const char *ctx = kCtx[level];
    st = Status();
    if (!utf8Path || !*utf8Path) {
        st.set(1, ctx, "no file path");
        return nullptr;
    }
    const std::string path(utf8Path);
    if (cancelledNow(progress, st, ctx))
        return nullptr;
    // A negative format asks for detection; one that is still negative afterwards means that
    // nothing usable was found.
    if (fmt < 0)
        fmt = GetFileFormat(utf8Path);
    if (fmt < 0) {
        st.set(2, ctx, (File::exists(path) ? "unknown or unreadable file format: " : "the file does not exist: ") + path);
        return nullptr;
    }
    auto p = std::make_unique<Image::Private>();
    p->path = path;
    p->format = fmt;
    p->level = level == kInfo ? kImageLevelInfo : level == kSmall ? kImageLevelSmall : kImageLevelFull;

    std::string error;
    ImageHeader header;
    const bool raw = isRawFormat(fmt) || fmt == kFileFormatDNGLinear;
    if (fmt == kFileFormatJPEG || fmt == kFileFormatTHM) {
        if (!Jpeg::readHeader(path, header, error)) {
            st.set(4, ctx, error + ": " + path);
            return nullptr;
        }
        // A THM file is handled as JPEG from here on, so later branches, and GetPixelData, need to
        // test for one format only.
        p->format = kFileFormatJPEG;
    } else if (fmt == kFileFormatTIFF || fmt == kFileFormatBigTIFF) {
        if (!Tiff::readHeader(path, header, error)) {
            st.set(4, ctx, error + ": " + path);
            return nullptr;
        }
        p->sampleType = header.bitsPerSample == 16 ? kSampleTypeUInt16 : kSampleTypeUInt8;
    } else if (raw) {
        // Raw pixels are not decoded: size and EXIF only.
        if (level != kInfo) {
            st.set(6, ctx, "raw pixels are not decoded: " + path);
            return nullptr;
        }
        header.kind = kImageKindNotDecodable;
        if (fmt == kFileFormatDNGRaw || fmt == kFileFormatDNGLinear || fmt == kFileFormatOrvane)
            Tiff::readDngMainSize(path, header.width, header.height);
    } else {
        st.set(6, ctx, "the file format is not supported: " + path);
        return nullptr;
    }
    p->kind = header.kind;
    p->width = header.width;
    p->height = header.height;

    if (cancelledNow(progress, st, ctx))
        return nullptr;
    // Without this option p->exif stays empty, and a small load then finds no embedded thumbnail
    // and decodes the main picture.
    if (options.GetValueForKey(kImageLoadOptionEXIFData).AsBool()) {
        auto exif = std::make_shared<Exif>();
        Status exifStatus;
        if (!exif->Load(utf8Path, fmt, options, exifStatus, progress)) {
            // Only a cancel ends the load. Other metadata errors are logged and the picture is
            // still delivered.
            if (exifStatus.code == 3) {
                st = exifStatus;
                return nullptr;
            }
            // Damaged metadata does not make the picture unreadable.
            Log("OrvaneFramework", kLogLevelWarning, "EXIF not read: %s", exifStatus.message.c_str());
        }
        // Fallback for raw files whose header step above gave no width; it works only when EXIF
        // loading was asked for.
        if (raw && p->width <= 0) {
            p->width = exif->GetValue(Exif::kMetaDataOrvaneImageWidthKey).AsInt();
            p->height = exif->GetValue(Exif::kMetaDataOrvaneImageHeightKey).AsInt();
        }
        p->exif = std::move(exif);
    }

    if (level == kFull) {
        // The file contents serve only the structure check and are freed at the end of this block.
        // The size limit for a JPEG here is 2 GiB.
        std::string bytes;
        const bool ok = p->format == kFileFormatJPEG
                            ? (File::readAll(path, bytes, static_cast<size_t>(1) << 31) && Jpeg::validate(bytes, error))
                            : Tiff::validate(path, error);
        if (!ok) {
            st.set(4, ctx, (error.empty() ? std::string("cannot read the file") : error) + ": " + path);
            return nullptr;
        }
        const int reduceTo = options.GetValueForKey(kImageLoadOptionReduceToSide).AsInt();
        if (reduceTo > 0 && decodableKind(p->kind))
            reduceWhileDecoding(*p, reduceTo);
        const unsigned bytesPerPixel = p->sampleType == kSampleTypeUInt16 ? 6 : 3;
        // A TIFF decoder's line, strip or tile buffers come on top of the picture's own peak.
        const unsigned long long decoderBytes = p->format == kFileFormatJPEG ? 0 : header.decoderBytes;
        // Tested after the reduction, so a huge picture can pass when it is asked for at a smaller
        // side. With 8-bit samples, 6000 x 4000 counts as 72,000,000 bytes.
        if (decodableKind(p->kind) && !fitsInMemory(p->width, p->height, bytesPerPixel, error, decoderBytes)) {
            st.set(4, ctx, error + ": " + path);
            return nullptr;
        }
    } else if (level == kSmall && decodableKind(p->kind)) {
        std::unique_ptr<PixelData> px;
        bool cancelled = false;
        if (p->format == kFileFormatJPEG) {
            const std::string thumb = embeddedThumbnail(*p->exif);
            if (!thumb.empty()) {
                // An embedded thumbnail that does not decode is no error: its message is dropped
                // and the main picture is decoded instead.
                std::string unused;
                px = Jpeg::decode(thumb, 1, progress, unused, cancelled);
                if (px && std::max(px->GetWidth(), px->GetHeight()) < kSmallThumbnailMinSide)
                    px.reset();
            }
            if (!px && !cancelled) {
                // A longer side of 6000 goes through 3000 and 1500 to 750 at denominator 8. At
                // 12000 the limit of 8 leaves 1500, and reduceToFit below does the rest.
                int denom = 1;
                while (denom < 8 && scaledSide(std::max(p->width, p->height), denom) > kSmallMaxSide)
                    denom *= 2;
                // DCT scaling shrinks the output, never a progressive file's coefficients.
                const unsigned long long need =
                    3ull * scaledSide(p->width, denom) * scaledSide(p->height, denom) + header.decoderBytes;
                if (need > DecodeBudget::kPerDecode) {
                    error = "the image is too large for a thumbnail";
                } else {
                    // Lives until the decode in this block returns. The same need is passed to the
                    // decoder as its limit, which keeps it within what was reserved.
                    DecodeBudget::Reservation reserved(static_cast<size_t>(need));
                    px = Jpeg::decodeFile(path, denom, progress, error, cancelled, need);
                }
            }
        } else {
            // Rows are reduced as they are read: the decoder's buffers and the small output.
            const unsigned bytes = header.bitsPerSample == 16 ? 6 : 3;
            // With 8-bit samples the output share is 3 x 1024 x 1024 = 3,145,728 bytes, the most a
            // picture within kSmallMaxSide can take.
            const unsigned long long need = header.decoderBytes + 1ull * bytes * kSmallMaxSide * kSmallMaxSide;
            if (need > DecodeBudget::kPerDecode) {
                error = "the image is too large for a thumbnail";
            } else {
                DecodeBudget::Reservation reserved(static_cast<size_t>(need));
                px = Tiff::decode(path, progress, error, cancelled, kSmallMaxSide, need);
            }
        }
        if (px) {
            // A null result leaves px as it was decoded.
            if (auto reduced = reduceToFit(*px, kSmallMaxSide))
                px = std::move(reduced);
        }
        if (!px) {
            st.set(cancelled ? 3 : 4, ctx, (cancelled ? std::string("cancelled") : error) + ": " + path);
            return nullptr;
        }
        p->width = px->GetWidth();
        p->height = px->GetHeight();
        p->pixels = std::move(px);
    }
    if (cancelledNow(progress, st, ctx))
        return nullptr;
    return new Image(std::move(p));
}

// Allocation failure is the file's fault (a header that claims a huge picture), never the
// program's end.
Image *load(const char *utf8Path, FileFormat fmt, const Dictionary &options, Status &st, Progress *progress,
            LoadLevel level)
{
    // By the time the handler runs, the half-built Image::Private has been freed by its
    // unique_ptr.
    try {
        return loadImpl(utf8Path, fmt, options, st, progress, level);
    } catch (const std::bad_alloc &) {
        static const char *const kCtx[] = {"LoadInfoImage", "LoadSmallImage", "LoadFullImage"};
        st.set(4, kCtx[level], std::string("not enough memory for the image: ") + (utf8Path ? utf8Path : ""));
        Log("OrvaneFramework", kLogLevelError, "load failed: %s", st.message.c_str());
        return nullptr;
    }
}

} // namespace

Image *LoadInfoImage(const char *utf8Path, FileFormat format, const Dictionary &options, Status &status, Progress *progress)
{
    return load(utf8Path, format, options, status, progress, kInfo);
}

Image *LoadSmallImage(const char *utf8Path, FileFormat format, const Dictionary &options, Status &status, Progress *progress)
{
    return load(utf8Path, format, options, status, progress, kSmall);
}

Image *LoadFullImage(const char *utf8Path, FileFormat format, const Dictionary &options, Status &status, Progress *progress)
{
    return load(utf8Path, format, options, status, progress, kFull);
}

Image *CreateImageFromPixelData(const PixelData &pixels)
{
    if (!pixels.IsOK() || pixels.GetSampleLayout() != kSampleLayoutRGB)
        return nullptr;
    const SampleType t = pixels.GetSampleType();
    auto p = std::make_unique<Image::Private>();
    // The format stays kFileFormatNone and the path empty, so the pixels must be set here:
    // GetPixelData could not decode them later.
    p->level = kImageLevelHost;
    p->width = pixels.GetWidth();
    p->height = pixels.GetHeight();
    p->sampleType = t;
    p->kind = t == kSampleTypeUInt8 ? kImageKindRGB8 : kImageKindRGB16;
    // Passes the address of the host's own buffer with its row stride; no pixels are copied in
    // this function.
    p->pixels.reset(PixelData::CreateNoOwnership(const_cast<void *>(pixels.ConstBuffer(0)), t, kSampleLayoutRGB,
                                                 pixels.GetWidth(), pixels.GetHeight(), pixels.GetBytesPerRow()));
    if (!p->pixels->IsOK())
        return nullptr;
    return new Image(std::move(p));
}

} // namespace Orvane
