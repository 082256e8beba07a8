#pragma once
// EXIF records. Keys are "<IFD>:<tag>" with the tag in decimal; IFD prefixes:
// 0 = IFD0, 1 = IFD1, E = EXIF, G = GPS, M = maker note, O = pseudo keys (memory only, never
// written). Tags whose count can exceed 1 are always a ValueArray; ASCII comes as text (kind 9)
// without trailing NULs, undecoded bytes as kind 7.

#include "OrvaneTypes.h"
#include "Value.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvane {

class ColorSpace;
class Progress;

class Exif
{
public:
    static constexpr const char *kMetaDataMakerKey = "0:271";
    static constexpr const char *kMetaDataModelKey = "0:272";
    static constexpr const char *kMetaDataOrientationKey = "0:274";
    static constexpr const char *kMetaDataSoftwareKey = "0:305";
    static constexpr const char *kMetaDataDateTimeKey = "0:306";
    static constexpr const char *kMetaDataBitsPerSampleKey = "0:258";
    static constexpr const char *kMetaDataExposureTimeKey = "E:33434";
    static constexpr const char *kMetaDataApertureKey = "E:33437";
    static constexpr const char *kMetaDataExposureProgramKey = "E:34850";
    static constexpr const char *kMetaDataIsoSpeedRatingKey = "E:34855";
    static constexpr const char *kMetaDataDateTimeOriginalKey = "E:36867";
    static constexpr const char *kMetaDataDateTimeDigitalizedKey = "E:36868";
    static constexpr const char *kMetaDataExposureBiasKey = "E:37380";
    static constexpr const char *kMetaDataMeteringModeKey = "E:37383";
    static constexpr const char *kMetaDataFocalLengthKey = "E:37386";
    static constexpr const char *kMetaDataExifImageWidthKey = "E:40962";
    static constexpr const char *kMetaDataExifImageHeightKey = "E:40963";
    static constexpr const char *kMetaDataExifFocalPlaneXResolutionKey = "E:41486";
    static constexpr const char *kMetaDataExifFocalPlaneYResolutionKey = "E:41487";
    static constexpr const char *kMetaDataExifFocalPlaneResolutionUnitKey = "E:41488";
    static constexpr const char *kMetaDataExifDigitalZoomRatioKey = "E:41988";
    static constexpr const char *kMetaDataExifFocalLengthIn35mmFilmKey = "E:41989";
    static constexpr const char *kMetaDataExifSceneCaptureTypeKey = "E:41990";
    static constexpr const char *kMetaDataLensSpecificationKey = "E:42034";
    static constexpr const char *kMetaDataLensModelKey = "E:42036";
    static constexpr const char *kMetaDataSceneModeKey = "M:16";
    static constexpr const char *kMetaDataOrvaneLensInfoKey = "O:LensInfo";
    static constexpr const char *kMetaDataOrvaneIsRawKey = "O:IsRaw";
    static constexpr const char *kMetaDataOrvaneIsSRawKey = "O:IsSRaw";
    static constexpr const char *kMetaDataOrvaneIsCRawKey = "O:IsCRaw";
    static constexpr const char *kMetaDataHasExtraFramesKey = "O:HasExtraFrames";
    static constexpr const char *kMetaDataOrvaneImageWidthKey = "O:ImageWidth";
    static constexpr const char *kMetaDataOrvaneImageHeightKey = "O:ImageHeight";

    Exif();
    Exif(const Exif &other); // deep
    Exif &operator=(const Exif &other);
    ~Exif();

    // Reads the EXIF, XMP and ICC profile of a file (format -1: detect). Options are the
    // kImageLoadOption... keys of Image.h. Replaces the current content.
    bool Load(const char *utf8Path, FileFormat format, const Dictionary &options, Status &status,
              Progress *progress = nullptr);

    int GetCount() const;
    // Invalid when absent.
    Value GetValue(const std::string &key) const;
    void SetValue(const std::string &key, const Value &value); // an invalid value removes the key
    void RemoveValue(const std::string &key);
    std::vector<std::string> GetKeys() const;
    const Dictionary &GetValues() const;

    // Copies the bytes; does not retain.
    void SetICCProfile(const ColorSpace *profile);
    void SetICCProfileBytes(const std::string &bytes);
    // +1 or null.
    ColorSpace *GetICCProfileCopy() const;
    const std::string &GetICCProfileBytes() const;

    // The XMP packet read with the record ("" when none); saved files carry it.
    const std::string &GetXmpPacket() const;
    void SetXmpPacket(const std::string &packet);

    struct Private;

private:
    friend struct ExifAccess;
    std::unique_ptr<Private> d;
};

bool ORVANEExif_IsRaw(const Exif *exif);
bool ORVANEExif_IsSRaw(const Exif *exif);
bool ORVANEExif_IsCRaw(const Exif *exif);

class CameraBody
{
public:
    // Make, Model and DateTimeOriginal present; a maker note or a raw file; Software names no editor.
    static bool IsOriginalFromCamera(const Exif &exif);
    // FocalLengthIn35mm > 0; or FocalLength with focal-plane resolution and unit; or the loaded
    // module list knows the body's sensor.
    static bool IsFieldOfViewWellEstimated(const Exif &exif);
};

class XmpMeta
{
public:
    // Parses an XMP packet into the EXIF keys it carries plus O:ImageWidth/Height and the ICC
    // profile. False for an empty or unparsable packet.
    static bool CreateFakeExifFromBuffer(const char *xmp, size_t xmpLength, const void *icc, size_t iccLength,
                                         int width, int height, Exif &exif);
};

} // namespace Orvane
