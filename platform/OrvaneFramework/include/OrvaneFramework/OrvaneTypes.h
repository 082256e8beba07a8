#pragma once
// Small shared types of the framework: formats, sample codes, status records.

#include <exception>
#include <string>

namespace Orvane {

// File formats (int codes; -1 = none). The program opens and saves 0 and 1 only.
typedef int FileFormat;
enum : int {
    kFileFormatNone = -1,
    kFileFormatJPEG = 0,
    kFileFormatTIFF = 1,
    kFileFormatBigTIFF = 2,
    kFileFormatDNGRaw = 3,
    kFileFormatDNGLinear = 4,
    kFileFormatCR2 = 5,
    kFileFormatCRW = 6,
    kFileFormatNEF = 7,
    kFileFormatMRW = 8,
    kFileFormatARW = 9,
    kFileFormatRAF = 10,
    kFileFormatPEF = 11,
    kFileFormatORF = 12,
    kFileFormatRW2 = 13,
    kFileFormatNRW = 14,
    kFileFormatSRW = 15,
    kFileFormatBMP = 17,
    kFileFormatCFA = 18,
    kFileFormatDRF = 19,
    kFileFormatOVR = 20,
    kFileFormatMCR = 21,
    kFileFormatPNG = 22,
    kFileFormatTHM = 23,
    kFileFormatOrvane = 24,
    kFileFormatRWL = 25
};

// Sample types: 1 = 8-bit, 2 = 16-bit (0-65535, host order), 4 = 16-bit host buffer (same storage as 2).
typedef int SampleType;
enum : int { kSampleTypeUInt8 = 1, kSampleTypeUInt16 = 2, kSampleTypeUInt16Host = 4 };

// Sample layouts: 9 = interleaved R, G, B (packed rows); 13 = 32-bit ARGB word in host order,
// premultiplied (8-bit only).
typedef int SampleLayout;
enum : int { kSampleLayoutRGB = 9, kSampleLayoutARGB32Premultiplied = 13 };

typedef int LogLevel;
enum : int { kLogLevelDebug = 1, kLogLevelInfo = 2, kLogLevelWarning = 3, kLogLevelError = 4 };

typedef int LuaSyntaxMode;
enum : int { kLuaSyntaxModeDefault = 0 };

typedef int CorrectionMode;
enum : int { kCorrectionModeBest = 1, kCorrectionModePreview = 2, kCorrectionModeFast = 3 };

typedef int KeystoningMode;
enum : int {
    kKeystoningModeEightPoints = 0,
    kKeystoningModeRectangle = 1,
    kKeystoningModeHorizontalLines = 2,
    kKeystoningModeVerticalLines = 3
};

enum class ImageOrientation : int { kNone = 0, kRotate90 = 1, kRotate180 = 2, kRotate270 = 3 };

// Outcome of a load, save or EXIF read; code 0 = no error.
struct Status
{
    std::string domain;
    std::string context;
    std::string message;
    int code = 0;

    bool ok() const { return code == 0; }
    void set(int c, const std::string &ctx, const std::string &msg)
    {
        domain = "OrvaneFramework";
        context = ctx;
        message = msg;
        code = c;
    }
};

struct Error
{
    std::string domain;
    std::string function;
    std::string message;
    int code = 0;
};

struct Rect
{
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;

    Rect() = default;
    Rect(int l, int t, int w, int h) : left(l), top(t), width(w), height(h) {}
    bool IsEmpty() const { return width <= 0 || height <= 0; }
    // Empty (0, 0, 0, 0) when the two do not overlap.
    Rect Intersect(const Rect &other) const;
    bool operator==(const Rect &o) const
    {
        return left == o.left && top == o.top && width == o.width && height == o.height;
    }
    bool operator!=(const Rect &o) const { return !(*this == o); }
};

// Two texts: what failed and why. The framework itself returns false/null instead of throwing.
class Exception : public std::exception
{
public:
    Exception(std::string where, std::string what) : m_where(std::move(where)), m_what(std::move(what)) {}
    const char *what() const noexcept override { return m_what.c_str(); }
    const char *where() const noexcept { return m_where.c_str(); }

private:
    std::string m_where;
    std::string m_what;
};

} // namespace Orvane
