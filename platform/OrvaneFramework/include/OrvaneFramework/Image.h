#pragma once
// Images: format detection, loading at three levels, saving.

#include "Object.h"
#include "OrvaneTypes.h"
#include "Value.h"

#include <memory>
#include <string>

namespace Orvane {

class Exif;
class PixelData;
class Progress;

// Load options (bool values).
extern const char *const kImageLoadOptionEXIFData;
extern const char *const kImageLoadOptionEXIFMakerNote;
extern const char *const kImageLoadOptionXMPSidecar;
extern const char *const kImageLoadOptionConvertYToRGB;
// Int: the full level decodes reduced (a JPEG by 1/2, 1/4 or 1/8 in the DCT domain, a TIFF row
// by row) as long as the longer side stays at this value or more; the image then has the
// reduced size, its EXIF the file's own. For previews and thumbnails of huge pictures.
extern const char *const kImageLoadOptionReduceToSide;

// Save options.
extern const char *const kImageSaveOptionEXIFData;        // bool
extern const char *const kImageSaveOptionJPEGQuality;     // int 0-100
extern const char *const kImageSaveOptionTIFFCompression; // bool (LZW)
extern const char *const kImageSaveOptionTIFFForce8bits;  // bool
extern const char *const kImageSaveOptionOutputICCProfile; // "OutputICCProfile": ICC file path
// Bool: a file at the target is never replaced, not even one that appears while the file is
// written; the save then fails with kSaveStatusTargetExists.
extern const char *const kImageSaveOptionKeepExistingFile;
// The status code of a save refused because a file stands at its target.
constexpr int kSaveStatusTargetExists = 5;

// Image kinds.
enum ImageKind : int {
    kImageKindNotDecodable = 0,
    kImageKindRGB8 = 1,
    kImageKindGreyAlpha = 2,
    kImageKindRGB16 = 3,
    kImageKindGrey8 = 4,
    kImageKindGrey16 = 5,
    kImageKindRGBA8 = 6,
    kImageKindRGBA16 = 7,
    kImageKindUnsupported = 8
};

enum ImageLevel : int { kImageLevelInfo = 0, kImageLevelSmall = 1, kImageLevelFull = 2, kImageLevelHost = 3 };

// By extension only, case-insensitive; never touches the disk.
FileFormat GetFileFormatFromPath(const char *utf8Path);
// By content (reads at most 64 KiB of header); -1 for an unreadable or unknown file.
FileFormat GetFileFormat(const char *utf8Path);

// An image: size, kind, EXIF and (for the small and full levels, and host buffers) pixels.
// Immutable after creation and safe for concurrent readers; SetExif only before sharing.
// Pixels are in stored order: the EXIF orientation is never applied.
class Image : public Object
{
public:
    bool GetSize(int &width, int &height) const;
    int GetWidth() const;
    int GetHeight() const;
    // 1 = 8-bit, 2 = 16-bit from a file, 4 = 16-bit host buffer.
    SampleType GetSampleType() const;
    int GetKind() const;
    int GetLevel() const;
    FileFormat GetFileFormat() const;
    const std::string &GetPath() const;

    std::shared_ptr<Exif> GetExif() const;
    void SetExif(std::shared_ptr<Exif> exif);

    // Whether this image can give pixels (small/full levels of a decodable kind, host buffers).
    bool HasPixels() const;
    // The pixels (layout 9, type 1, 2 or 4), decoded on first use under a once-lock and shared
    // by every caller; null when the image has none, the decode fails or it is cancelled (a
    // later call tries again). Owned by the image.
    const PixelData *GetPixelData(Status *status = nullptr, Progress *progress = nullptr) const;

    struct Private;
    explicit Image(std::unique_ptr<Private> d);

protected:
    ~Image() override;

private:
    std::unique_ptr<Private> d;
};

// A new image (count 1) or null with status.code != 0 and status.message set.
Image *LoadInfoImage(const char *utf8Path, FileFormat format, const Dictionary &options, Status &status,
                     Progress *progress = nullptr);
Image *LoadSmallImage(const char *utf8Path, FileFormat format, const Dictionary &options, Status &status,
                      Progress *progress = nullptr);
Image *LoadFullImage(const char *utf8Path, FileFormat format, const Dictionary &options, Status &status,
                     Progress *progress = nullptr);
// Copies the descriptor only: the host memory must outlive the image. Null for a bad descriptor.
Image *CreateImageFromPixelData(const PixelData &pixels);

// Writes `pixels` as JPEG (0) or TIFF (1) through a temporary file in the target folder and a
// rename: on failure the target is unchanged and no temporary file remains. Status codes: 1 bad
// arguments, 3 cancelled, 4 not written, kSaveStatusTargetExists (see the options).
bool SavePixelDataWithExif(const PixelData &pixels, std::shared_ptr<Exif> exif, FileFormat format,
                           const char *utf8Path, const Dictionary &options, Status &status,
                           Progress *progress = nullptr);

// A save's temporary is named after its target and the saving process: ".<name>.<pid>.XXXXXX".
// A process killed while it saved leaves its temporary behind. Removes those that process `pid`
// left for the target `utf8Path`, or with pid 0 those of every process no longer running; only
// plain files of this user, never a link. Gives how many were removed.
int RemoveSaveTemporaries(const char *utf8Path, long pid);

} // namespace Orvane
