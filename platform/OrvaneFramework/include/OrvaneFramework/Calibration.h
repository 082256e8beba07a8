#pragma once
// Calibration-module services: the module list ("CAFList1010.db", SQLite), the module
// database (the same file) and the modules (".caf", JSON; format in README.md).
//
// Module ids: "C<number><letters>_<version>", e.g. "C36841a_000"; a list entry's raw id is
// "<cid>@<n>". Ids are validated before they become a path or a URL.

#include "Object.h"
#include "Value.h"

#include <memory>
#include <string>
#include <vector>

namespace Orvane {

class Exif;
class Image;

// Text entries of CalibrationModuleDatabase::GetModuleInfo.
extern const char *const kModuleBodyBrand;
extern const char *const kModuleBodyName;
extern const char *const kModuleLensName;
extern const char *const kModuleDescription;

class CAFList
{
public:
    // A list named "probe" never becomes the process-wide list (version probes of downloads).
    explicit CAFList(const char *name = "");
    CAFList(CAFList &&other) noexcept;
    CAFList &operator=(CAFList &&other) noexcept;
    CAFList(const CAFList &) = delete;
    CAFList &operator=(const CAFList &) = delete;
    ~CAFList();

    // Opens read-only and checks the file; a failed open leaves an empty list. The list loaded
    // last (not named "probe") feeds the blacklist and the calibrated-body test.
    bool LoadDB(const char *utf8Path);
    void UnloadDB();
    bool IsLoaded() const;

    // meta.version ("a.b.c.d"), "" when not loaded.
    std::string GetVersion() const;
    // Raw ids of the entries for this EXIF (trimmed, case-insensitive Make+Model; lens when the
    // entry names one; focal length within the range when both are known), in list order.
    bool GetMatchingModules(const Exif &exif, std::vector<std::string> &rawIds) const;
    // {"cid": text}; empty for an unknown raw id.
    Dictionary GetModuleInfo(const std::string &rawId) const;
    // A newer version of the same number and letters exists.
    bool IsProfileOutOfDate(const std::string &cid) const;
    bool IsBlacklisted(const std::string &make, const std::string &model) const;
    bool HasBody(const std::string &make, const std::string &model) const;
    // Crop factor of the body's sensor, 0 when unknown.
    double GetBodyCropFactor(const std::string &make, const std::string &model) const;

    // `letters` is a caller's zero-filled buffer of 100 bytes.
    static bool ParseCAFId(const std::string &id, unsigned &number, char letters[100], unsigned &version);
    // Trims, strips ".caf" and "@n", lower-cases the letters, pads the version to 3 digits;
    // "" when the id does not parse. The result is safe as a file name and a URL segment.
    static std::string NormalizeCAFId(const std::string &id);
    static bool IsValidModuleId(const std::string &cid);

    // Queries on the process-wide list (false / 0 when none is loaded). Thread-safe.
    static bool IsBodyBlacklistedInLoadedList(const std::string &make, const std::string &model);
    static bool IsBodyCalibratedInLoadedList(const std::string &make, const std::string &model);
    static double GetBodyCropFactorInLoadedList(const std::string &make, const std::string &model);

    struct Private;

private:
    std::unique_ptr<Private> d;
};

class CalibrationModuleDatabase
{
public:
    CalibrationModuleDatabase();
    CalibrationModuleDatabase(CalibrationModuleDatabase &&) noexcept;
    CalibrationModuleDatabase &operator=(CalibrationModuleDatabase &&) noexcept;
    ~CalibrationModuleDatabase();

    // Reads the module table of a list file. False on failure.
    bool Load(const char *utf8Path);
    // Fills the kModule... texts of a module; false for an unknown id.
    bool GetModuleInfo(const std::string &cid, Dictionary &info) const;

    struct Private;

private:
    std::unique_ptr<Private> d;
};

// One calibration module: body, lens and a radial distortion model over the focal length:
// r_src = r (1 + k1 r^2 + k2 r^4 + k3 r^6), r relative to the half-diagonal.
class CalibrationModule : public Object
{
public:
    struct DistortionSample
    {
        double focal = 0.0;
        double k1 = 0.0;
        double k2 = 0.0;
        double k3 = 0.0;
    };

    explicit CalibrationModule(const char *utf8Path);

    // Reads and checks the file; false when it is not a valid module (count 1 either way).
    bool Load();
    bool IsLoaded() const;
    std::string GetModuleID() const;
    const std::string &GetPath() const;

    const std::string &GetBodyMake() const;
    const std::string &GetBodyModel() const;
    const std::string &GetLensModel() const; // "" when any lens (fixed-lens bodies)
    double GetSensorWidthMm() const;         // 0 when unknown
    double GetFocalMin() const;
    double GetFocalMax() const;
    const std::vector<DistortionSample> &GetDistortionSamples() const;
    // Coefficients at a focal length, interpolated linearly and clamped at the ends.
    DistortionSample GetDistortionAt(double focal) const;

    // Make+Model match, the lens when the module names one, focal length within range +-1 mm.
    bool ValidateImage(const Exif &exif, const Image *image = nullptr) const;

    // Parses module text (JSON); false with a reason when invalid. `expectedId` "" skips the
    // id check. Used by Load and by the fuzz target.
    bool LoadFromText(const std::string &text, const std::string &expectedId, std::string *error = nullptr);

    struct Private;

protected:
    ~CalibrationModule() override;

private:
    std::unique_ptr<Private> d;
};

} // namespace Orvane
