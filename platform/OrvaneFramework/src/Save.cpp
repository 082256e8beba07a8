#include "OrvaneFramework/Image.h"

#include "OrvaneFramework/Exif.h"
#include "OrvaneFramework/Logging.h"
#include "OrvaneFramework/PixelData.h"
#include "OrvaneFramework/Progress.h"

#include "Codecs.h"
#include "ExifPrivate.h"
#include "FileUtil.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>

namespace Orvane {

namespace {

// The input's XMP with its orientation and dimensions kept in step with the EXIF written. A
// packet Exiv2 cannot parse (other writers' packets often repeat a property) is carried over
// byte for byte, those fields as they were: the picture keeps the metadata it came with.
void setXmp(Exiv2::Image &image, const std::string &packet, const Exiv2::ExifData &data, int width, int height)
{
    Exiv2::XmpData xmp;
    if (Exiv2::XmpParser::decode(xmp, packet) != 0) {
        Log("OrvaneFramework", kLogLevelWarning,
            "the XMP packet does not parse; written unchanged, its orientation and size not updated");
        image.clearXmpData();
        image.xmpPacket() = packet;
        image.writeXmpFromPacket(true);
        // TIFF writes the packet the XMP data holds.
        image.xmpData().setPacket(packet);
        image.xmpData().usePacket(true);
        return;
    }
    const auto orientation = data.findKey(Exiv2::ExifKey("Exif.Image.Orientation"));
    if (orientation != data.end() && xmp.findKey(Exiv2::XmpKey("Xmp.tiff.Orientation")) != xmp.end())
        xmp["Xmp.tiff.Orientation"] = std::to_string(orientation->toLong());
    for (const char *k : {"Xmp.exif.PixelXDimension", "Xmp.tiff.ImageWidth"}) {
        if (xmp.findKey(Exiv2::XmpKey(k)) != xmp.end())
            xmp[k] = std::to_string(width);
    }
    for (const char *k : {"Xmp.exif.PixelYDimension", "Xmp.tiff.ImageLength"}) {
        if (xmp.findKey(Exiv2::XmpKey(k)) != xmp.end())
            xmp[k] = std::to_string(height);
    }
    image.setXmpData(xmp);
}

// Writes the record into the freshly encoded file: EXIF (changes applied, dimensions set), the
// input's IPTC datasets unchanged, its XMP. IPTC that Exiv2 cannot write is left out (logged):
// it never costs the save.
bool writeMetadata(const std::string &file, const Exif &exif, int width, int height, std::string &error)
{
    ExifIo::initialize();
    const Exif::Private &d = ExifAccess::d(exif);
    bool withIptc = d.iptc && !d.iptc->empty();
    for (;;) {
        try {
            Exiv2::Image::AutoPtr image = Exiv2::ImageFactory::open(file);
            if (!image.get())
                return error = "cannot reopen the saved file", false;
            image->readMetadata(); // keeps the ICC profile the encoder wrote
            Exiv2::ExifData data = ExifIo::buildForSave(exif, width, height);
            image->setExifData(data);
            if (withIptc)
                image->setIptcData(*d.iptc);
            if (!d.xmpPacket.empty())
                setXmp(*image, d.xmpPacket, data, width, height);
            image->writeMetadata();
            return true;
        } catch (const std::exception &e) {
            if (!withIptc) {
                error = std::string("cannot write the metadata: ") + e.what();
                return false;
            }
            Log("OrvaneFramework", kLogLevelWarning, "the IPTC record cannot be written (%s); saved without it", e.what());
            withIptc = false;
        }
    }
}

// The numbers of one datum of the record a save writes, or none.
std::vector<double> numbersOf(const Exiv2::ExifData &data, const char *key)
{
    std::vector<double> numbers;
    const auto it = data.findKey(Exiv2::ExifKey(key));
    if (it != data.end()) {
        for (long i = 0; i < it->count(); ++i)
            numbers.push_back(it->toFloat(i));
    }
    return numbers;
}

// The input's pixel density, for the encoders: Exiv2 leaves these tags of a TIFF, and the JFIF
// header of a JPEG, as the encoder wrote them. The EXIF's first, else the input's JFIF header's.
Resolution resolutionOf(const Exif *exif, const Exiv2::ExifData &data)
{
    Resolution resolution;
    if (!exif)
        return resolution;
    const std::vector<double> x = numbersOf(data, "Exif.Image.XResolution");
    const std::vector<double> y = numbersOf(data, "Exif.Image.YResolution");
    const std::vector<double> unit = numbersOf(data, "Exif.Image.ResolutionUnit");
    if (x.empty() && y.empty() && unit.empty())
        return ExifAccess::d(*exif).jfif;
    resolution.x = x.empty() ? 0 : x.front();
    resolution.y = y.empty() ? 0 : y.front();
    // TIFF's default unit is the inch.
    resolution.unit = unit.empty() ? 2 : static_cast<int>(unit.front());
    return resolution;
}

// The input's white point and primaries, which Exiv2 leaves to the TIFF encoder too.
Tiff::Chromaticities chromaticitiesOf(const Exiv2::ExifData &data)
{
    Tiff::Chromaticities c;
    for (double v : numbersOf(data, "Exif.Image.WhitePoint"))
        c.whitePoint.push_back(static_cast<float>(v));
    for (double v : numbersOf(data, "Exif.Image.PrimaryChromaticities"))
        c.primaries.push_back(static_cast<float>(v));
    return c;
}

} // namespace

bool SavePixelDataWithExif(const PixelData &pixels, std::shared_ptr<Exif> exif, FileFormat format, const char *utf8Path,
                           const Dictionary &options, Status &status, Progress *progress)
{
    status = Status();
    const char *ctx = "SavePixelDataWithExif";
    if (!utf8Path || !*utf8Path) {
        status.set(1, ctx, "no file path");
        return false;
    }
    if (format != kFileFormatJPEG && format != kFileFormatTIFF) {
        status.set(1, ctx, "only JPEG and TIFF files can be saved");
        return false;
    }
    if (!pixels.IsOK() || pixels.GetSampleLayout() != kSampleLayoutRGB) {
        status.set(1, ctx, "the pixel data is not usable");
        return false;
    }
    const std::string path(utf8Path);

    // The profile named by the options when readable, else the record's, else none.
    std::string icc;
    const char *iccPath = options.GetValueForKey(kImageSaveOptionOutputICCProfile).AsCStr();
    if (iccPath && *iccPath && !File::readAll(iccPath, icc, 64u << 20))
        icc.clear();
    if (icc.empty() && exif)
        icc = exif->GetICCProfileBytes();

    // The record as it will be written: the encoders carry the parts of it that it cannot.
    Exiv2::ExifData record;
    if (exif) {
        ExifIo::initialize();
        try {
            record = ExifIo::buildForSave(*exif, pixels.GetWidth(), pixels.GetHeight());
        } catch (const std::exception &e) {
            // The metadata writer reports it; the pixels are saved without these tags.
            Log("OrvaneFramework", kLogLevelWarning, "the metadata does not convert: %s", e.what());
        }
    }
    const Resolution resolution = resolutionOf(exif.get(), record);

    // A fresh, exclusively created temporary: a link planted under a guessable name would make
    // the save overwrite whatever it points to.
    File::TempFile tmp;
    std::string error;
    bool ok = File::createTempFor(path, tmp);
    if (!ok)
        error = std::string("cannot create a file next to the target: ") + std::strerror(errno);
    if (ok && format == kFileFormatJPEG) {
        bool qOk = false;
        int quality = options.GetValueForKey(kImageSaveOptionJPEGQuality).AsInt(&qOk);
        if (!qOk)
            quality = 100;
        ok = Jpeg::encode(pixels, tmp.fd, quality, icc, progress, error, resolution);
    } else if (ok) {
        ok = Tiff::encode(pixels, tmp.fd, tmp.path, options.GetValueForKey(kImageSaveOptionTIFFCompression).AsBool(),
                          options.GetValueForKey(kImageSaveOptionTIFFForce8bits).AsBool(), icc, progress, error,
                          resolution, chromaticitiesOf(record));
    }
    // Through the descriptor's own path, so the metadata goes into the very file created above.
    if (ok && exif && options.GetValueForKey(kImageSaveOptionEXIFData).AsBool())
        ok = writeMetadata(File::descriptorPath(tmp.fd), *exif, pixels.GetWidth(), pixels.GetHeight(), error);
    if (ok && progress && progress->TestCancel()) {
        ok = false;
        error = "cancelled";
    }
    const bool keepExisting = options.GetValueForKey(kImageSaveOptionKeepExistingFile).AsBool();
    bool targetTaken = false;
    if (ok && !File::commitTemp(tmp, path, -1, !keepExisting)) {
        ok = false;
        targetTaken = keepExisting && errno == EEXIST;
        error = targetTaken ? "a file stands at the target" : "cannot replace the target file";
    }
    if (!ok) {
        File::discardTemp(tmp);
        status.set(targetTaken ? kSaveStatusTargetExists : error == "cancelled" ? 3 : 4, ctx, error + ": " + path);
        Log("OrvaneFramework", kLogLevelError, "save failed: %s", status.message.c_str());
        return false;
    }
    return true;
}

int RemoveSaveTemporaries(const char *utf8Path, long pid)
{
    if (!utf8Path || !*utf8Path || pid < 0)
        return 0;
    return File::removeTempsFor(utf8Path, pid);
}

} // namespace Orvane
