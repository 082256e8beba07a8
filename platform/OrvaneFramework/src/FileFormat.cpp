/*
 * Tells image formats apart, from the extension alone or from a file's first bytes with the
 * extension as a hint. GetFileFormat reads the head and hands it to detectFormatFromHead, which
 * settles a few formats by extension, then compares magic numbers. A classic TIFF header is shared
 * by several formats, so unless a CR2 mark follows it, classifyTiff opens the file again through
 * libtiff and decides by its tags. Whatever can't be read or recognised comes back as
 * kFileFormatNone.
 */
#include "OrvaneFramework/Image.h"

#include "FileUtil.h"
#include "FormatDetect.h"
#include "TextUtil.h"
#include "TiffUtil.h"

#include <cstring>
#include <map>
#include <algorithm>
#include <memory>

namespace Orvane {

namespace {

// DNG LinearRaw (libtiff has no name for it).
const uint16_t kPhotometricLinearRaw = 34892;

// Keys are lower case and have no dot, the form File::extension returns; a key written otherwise
// would never match.
const std::map<std::string, FileFormat> &extensionTable()
{
    static const std::map<std::string, FileFormat> table = {
        {"jpg", kFileFormatJPEG},  {"jpeg", kFileFormatJPEG}, {"jpe", kFileFormatJPEG},
        {"tif", kFileFormatTIFF},  {"tiff", kFileFormatTIFF}, {"dng", kFileFormatDNGRaw},
        {"orvane", kFileFormatOrvane},
        {"cr2", kFileFormatCR2},   {"crw", kFileFormatCRW},   {"nef", kFileFormatNEF},
        {"mrw", kFileFormatMRW},   {"arw", kFileFormatARW},   {"raf", kFileFormatRAF},
        {"pef", kFileFormatPEF},   {"orf", kFileFormatORF},   {"ori", kFileFormatORF},
        {"rw2", kFileFormatRW2},   {"nrw", kFileFormatNRW},   {"srw", kFileFormatSRW},
        {"rwl", kFileFormatRWL},   {"bmp", kFileFormatBMP},   {"png", kFileFormatPNG},
        {"cfa", kFileFormatCFA},   {"drf", kFileFormatDRF},   {"ovr", kFileFormatOVR},
        {"mcr", kFileFormatMCR},   {"thm", kFileFormatTHM},
    };
    return table;
}

// The length is passed in because several magics contain zero bytes, where strlen would stop
// early. The size test comes first so that memcmp can't read past a short head.
bool startsWith(const std::string &head, const char *magic, size_t n, size_t offset = 0)
{
    return head.size() >= offset + n && std::memcmp(head.data() + offset, magic, n) == 0;
}

// Raw formats that may carry a plain TIFF header, so that only the extension separates them from
// an ordinary TIFF.
bool isTiffBasedRaw(FileFormat f)
{
    switch (f) {
    case kFileFormatCR2:
    case kFileFormatNEF:
    case kFileFormatARW:
    case kFileFormatPEF:
    case kFileFormatNRW:
    case kFileFormatSRW:
    case kFileFormatRWL:
    case kFileFormatORF:
    case kFileFormatRW2:
        return true;
    default:
        return false;
    }
}

// Looks at IFD0 and its sub-IFDs through libtiff: DNG version, Make, main-image photometric.
FileFormat classifyTiff(const std::string &path, FileFormat byExtension)
{
    TiffFile tf;
    if (!tf.open(path, "rm")) // "m": no memory mapping, we only read a few tags
        return kFileFormatNone;
    TIFF *tif = tf.get();
    void *dngVersion = nullptr; // fixed count of 4 bytes: no count argument
    const bool isDng = TIFFGetField(tif, TIFFTAG_DNGVERSION, &dngVersion) == 1;
    if (isDng) {
        char *make = nullptr;
        if (TIFFGetField(tif, TIFFTAG_MAKE, &make) == 1 && make && Text::sameName(make, "Orvane"))
            return kFileFormatOrvane;
        // The main image is the IFD (IFD0 or a sub-IFD) whose NewSubFileType is 0.
        auto photometricOfMain = [&](uint16_t &photo) -> bool {
            uint32_t subType = 0;
            TIFFGetFieldDefaulted(tif, TIFFTAG_SUBFILETYPE, &subType);
            // Only the reduced-image bit counts, and a missing tag reads as 0, so an IFD without
            // NewSubFileType passes as the main image.
            if ((subType & FILETYPE_REDUCEDIMAGE) == 0 && TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo) == 1)
                return true;
            uint16_t nSub = 0;
            uint64_t *subs = nullptr;
            if (TIFFGetField(tif, TIFFTAG_SUBIFD, &nSub, &subs) != 1 || !subs)
                return false;
            // The array belongs to the current directory: copy it before moving on.
            std::unique_ptr<uint64_t[]> offsets(new uint64_t[nSub]);
            std::copy(subs, subs + nSub, offsets.get());
            for (uint16_t i = 0; i < nSub; ++i) {
                const uint64_t off = offsets[i];
                // An unreadable sub-IFD is skipped, since a later one may still hold the main
                // image.
                if (!TIFFSetSubDirectory(tif, off))
                    continue;
                subType = 0;
                TIFFGetFieldDefaulted(tif, TIFFTAG_SUBFILETYPE, &subType);
                if ((subType & FILETYPE_REDUCEDIMAGE) == 0 && TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &photo) == 1)
                    return true;
            }
            return false;
        };
        uint16_t photo = 0;
        if (photometricOfMain(photo) && (photo == PHOTOMETRIC_RGB || photo == kPhotometricLinearRaw ||
                                         photo == PHOTOMETRIC_MINISBLACK || photo == PHOTOMETRIC_YCBCR))
            return kFileFormatDNGLinear;
        // Reached for any other photometric, such as a colour filter array, and also when no main
        // image was found.
        return kFileFormatDNGRaw;
    }
    // Without a DNGVersion tag the name decides: a.nef gives NEF, while a.dng, not being in that
    // list, gives TIFF.
    if (isTiffBasedRaw(byExtension))
        return byExtension;
    return kFileFormatTIFF;
}

} // namespace

FileFormat GetFileFormatFromPath(const char *utf8Path)
{
    if (!utf8Path)
        return kFileFormatNone;
    const std::string ext = File::extension(utf8Path);
    auto it = extensionTable().find(ext);
    return it == extensionTable().end() ? kFileFormatNone : it->second;
}

FileFormat detectFormatFromHead(const std::string &path, const std::string &head)
{
    const FileFormat byExt = GetFileFormatFromPath(path.c_str());
    if (head.empty())
        return kFileFormatNone;
    // This must precede the magic tests: a JPEG named a.thm would otherwise be reported as JPEG.
    switch (byExt) {
    case kFileFormatCFA:
    case kFileFormatDRF:
    case kFileFormatOVR:
    case kFileFormatMCR:
        return byExt; // known by extension only
    case kFileFormatTHM:
        return startsWith(head, "\xFF\xD8\xFF", 3) ? kFileFormatTHM : kFileFormatNone;
    default:
        break;
    }
    if (startsWith(head, "\xFF\xD8\xFF", 3))
        return kFileFormatJPEG;
    if (startsWith(head, "\x89PNG\r\n\x1a\n", 8))
        return kFileFormatPNG;
    // Two letters are a weak signature, so a minimum size is required as well.
    if (startsWith(head, "BM", 2) && head.size() >= 26)
        return kFileFormatBMP;
    if (startsWith(head, "II\x1a\0\0\0HEAPCCDR", 14))
        return kFileFormatCRW;
    if (startsWith(head, "FUJIFILMCCD-RAW", 15))
        return kFileFormatRAF;
    if (startsWith(head, "\0MRM", 4))
        return kFileFormatMRW;
    if (startsWith(head, "IIRO", 4) || startsWith(head, "IIRS", 4) || startsWith(head, "MMOR", 4))
        return kFileFormatORF;
    if (startsWith(head, "IIU\0", 4))
        return kFileFormatRW2;
    if (startsWith(head, "II+\0", 4) || startsWith(head, "MM\0+", 4))
        return kFileFormatBigTIFF;
    if (startsWith(head, "II*\0", 4) || startsWith(head, "MM\0*", 4)) {
        // Checked before classifyTiff, so a CR2 is recognised whatever its extension. The mark
        // sits at bytes 8 and 9, right after the 8-byte TIFF header.
        if (startsWith(head, "CR", 2, 8))
            return kFileFormatCR2;
        return classifyTiff(path, byExt);
    }
    return kFileFormatNone;
}

FileFormat GetFileFormat(const char *utf8Path)
{
    if (!utf8Path)
        return kFileFormatNone;
    std::string head;
    // A file shorter than this limit still succeeds with what it has; an empty one is turned away
    // by detectFormatFromHead.
    if (!File::readHead(utf8Path, head, 64 * 1024))
        return kFileFormatNone;
    return detectFormatFromHead(utf8Path, head);
}

bool isRawFormat(FileFormat f)
{
    switch (f) {
    case kFileFormatDNGRaw:
    case kFileFormatCFA:
    case kFileFormatDRF:
    case kFileFormatOVR:
    case kFileFormatMCR:
    case kFileFormatOrvane:
    case kFileFormatRWL:
        return true;
    default:
        // Relies on the enum order: every value from CR2 to SRW counts as raw, so one inserted
        // between them does too.
        return f >= kFileFormatCR2 && f <= kFileFormatSRW;
    }
}

} // namespace Orvane
