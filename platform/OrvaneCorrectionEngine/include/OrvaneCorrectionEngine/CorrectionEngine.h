#pragma once
// The correction engine: agents own targets, a target renders one image with
// one parameter dictionary at any scale level and converts points between the
// input image and its output.
//
// Threading: static calls and free functions may run on any thread. One Agent
// may be used from two threads at once; one Target by one thread at a time.

#include <OrvaneFramework/OrvaneTypes.h>
#include <OrvaneFramework/Value.h>

#include <cstdint>
#include <memory>
#include <string>

namespace Orvane {

class CalibrationModule;
class Exif;
class Image;
class PixelData;
class Progress;

// Opaque types of calls nothing uses.
class Filter
{
public:
    // Means "no filter", as does null.
    static const std::shared_ptr<const Filter> IdentityFilter;
};
class Region {};
class ThreadGraph {};

class ICoordConverter
{
public:
    static const char* const kInputImage;   // the input, stored orientation
    static const char* const kOutputImage;  // the turned, uncropped output at level 0

    virtual ~ICoordConverter();
    // False only where the mapping is undefined; points outside the frames extrapolate.
    virtual bool ConvertNormalizedPoint(const char* src, const char* dst, float x, float y, float* ox, float* oy) const = 0;
    virtual bool ConvertImagePoint(const char* src, const char* dst, float x, float y, float* ox, float* oy) const = 0;
};

class Target
{
public:
    const std::string& GetName() const;
    unsigned GetCorrectionMode() const;
    const Dictionary& GetParameters() const;
    // An equal dictionary keeps the prepared state.
    void SetParameters(const Dictionary& parameters);

    // Prepares the geometry and the automatic values; whether the target can render.
    bool EnsurePrepared(unsigned level = 0);
    // False (error code 1) for parameters that cannot be rendered.
    bool ComputeScaledOutputSize(unsigned level, int& width, int& height);
    bool ComputeScaledDownOutputRect(unsigned level, const Rect& full, Rect& scaled);
    // Renders into data of exactly ComputeScaledOutputSize(level).
    bool ComputeScaledOutputImage(PixelData& out, unsigned level, Progress* progress);
    // Renders the full-resolution region into data of ComputeScaledDownOutputRect's size.
    bool ComputeScaledOutputSubImage(PixelData& out, unsigned level, int left, int top, int width, int height,
                                     Progress* progress);
    Error GetError(unsigned level = 0, Progress* progress = nullptr);
    // Valid right after EnsurePrepared, without a render; the same at every level.
    Dictionary GetOutputParams(unsigned level = 0, bool unused = false);
    // Owned by the target; valid until the next SetParameters, call of this, or removal.
    ICoordConverter* GetCoordConverterFromOutputParams(const Dictionary& outputParameters);

    struct Private;

private:
    friend class Agent;
    explicit Target(std::unique_ptr<Private> d);
    ~Target();
    std::unique_ptr<Private> d;
};

class Agent
{
public:
    // Retains the image.
    explicit Agent(Image* image);
    ~Agent();
    Agent(const Agent&) = delete;
    Agent& operator=(const Agent&) = delete;

    // Owned by the agent; null when the image cannot be processed.
    Target* AddTarget(unsigned mode, const Dictionary& parameters, std::shared_ptr<const Filter> filter = nullptr);
    void RemoveTarget(const std::string& name);

    // Borrowed; the one last set, or null.
    CalibrationModule* GetProfile() const;
    bool SetProfile(CalibrationModule* module);
    bool SetProfileWithImageInfo(CalibrationModule* module, const Exif& exif, int orientationMode = 1,
                                 ImageOrientation orientation = ImageOrientation::kNone);
    bool ScheduleProcess(std::string name, unsigned scale, Region* in, Region* out, std::string output, ThreadGraph graph);
    Dictionary GetOutputParameters(const std::string& name, unsigned scale);

    struct Private;

private:
    std::unique_ptr<Private> d;
};

class Engine
{
public:
    struct Configuration
    {
        std::int32_t apiVersion = 2;
        std::string resourcePath1, resourcePath2, resourcePath3, resourcePath4;
        std::string blurShapesPath;
        std::string resourcePath6;
        std::int32_t int8 = 10;
        bool bool9 = false;
        std::uint64_t tileMemoryBytes = 2ull << 30;
        std::uint64_t tempMemoryBytes = 0;
        std::int32_t int12 = 0;
        std::string text13, text14;
        std::int32_t int15 = -1;
        bool bool16 = true;
        bool bool17 = false;
        std::int32_t int18 = 1, int19 = 1;
        Dictionary options;
        bool bool21 = false;
    };

    static bool Initialize(const Configuration& configuration);
    static void Finalize();
    static bool IsInitialized();

    // 0 supported; 1 too small; 2 photometric; 3 grey+alpha; 4 component size; 5 EXIF errors;
    // 6 non-raw DNG; 7 unreadable; 8 not initialised; 9 blacklisted body. Reads headers only.
    static int IsImageSupported(const std::string& utf8Path);
    static int IsBodyCalibrated(const Exif& exif, FileFormat format);

    // No packs exist.
    static void* GetTexturePack() { return nullptr; }
    static void* GetEdgeTexturePack() { return nullptr; }
    static void* GetFramePack() { return nullptr; }
};

// The full-resolution level.
unsigned FullScaleForImage(Image* image);

// The pixels of a frameWidth x frameHeight output frame (unrotated, uncropped) that a crop of
// the fractions x, y, width, height keeps: the rectangle a render with that "CropRect" cuts.
Rect CropPixelRect(double x, double y, double width, double height, int frameWidth, int frameHeight);

// Reference-point tools. Points are normalised to a w x h frame; the engine works in pixels.
bool Convert4To8Points(const double in[8], int w, int h, int mode, double out[16]);
bool Convert8To4Points(const double in[16], int w, int h, int mode, double out[8]);
// tool: 1 Parallel (4 points), 2 FourLines (8 points), 0 Rectangle (4 points); xy in pixels.
bool IsPointsConfigurationValid(int tool, const double* xy, int count, int w, int h);

} // namespace Orvane
