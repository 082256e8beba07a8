#pragma once

// The whole geometric pipeline of one parameter set, built once and then used
// for sizes, converters, automatic crop and rendering.
//
// Frames: I (input, stored orientation) -> D (distortion, anamorphosis) ->
// U (perspective and horizon; uncropped, unrotated) -> crop -> quarter turns ->
// output size bound. The converter frame is U turned and scaled, without crop.

#include "OrvaneCorrectionEngine/Geometry.h"

#include <string>
#include <vector>

namespace Orvane {
namespace Geometry {

enum class DistortionType { Auto, Barrel, Pincushion, Fisheye };
enum class AnamorphosisType { Cylindrical, Spherical };
enum class KeystoningTool { None, Parallel, Rectangle, FourLines };

// Plain values, already read and clamped from the parameter dictionary.
struct GeometryParameters
{
    // Stage D
    bool distortionActive = false;
    DistortionType distortionType = DistortionType::Auto;
    double distortionIntensity = 1.0;        // 0..1
    double profileK[3] = {0.0, 0.0, 0.0};    // lens profile for Auto (none = identity)
    bool keepRatio = false;
    bool keepEntireImage = true;
    bool anamorphosisActive = false;
    AnamorphosisType anamorphosisType = AnamorphosisType::Cylindrical;
    double anamorphosisHorizontal = 100.0;  // % 0..200
    double anamorphosisVertical = 0.0;
    double anamorphosisRadial = 150.0;
    double focal35mm = 24.0;                // 35 mm-equivalent focal length

    // Stage K
    bool keystoningActive = false;
    KeystoningTool tool = KeystoningTool::None;
    std::vector<double> points;             // normalised to D
    double upDown = 0.0, leftRight = 0.0;   // -125..125, 0.2° per step
    double hvRatio = 0.0;                   // -100..100
    double scalePercent = 100.0;
    double blendingPercent = 100.0;
    bool keepCenter = true;
    bool keepOriginalSize = false;
    double outputMaxSizePercent = 0.0;      // 0 = only the hard cap
    bool horizonActive = false;
    double horizonDeg = 0.0;

    // Crop, rotation, size
    bool cropActive = false;
    bool cropAuto = false;
    double cropRect[4] = {0.0, 0.0, 1.0, 1.0};  // fractions of U
    double cropRatio = -1.0;                    // -1 free, 0 input aspect
    int outputRotation = 0;
    int outputSizeBound = 0;                    // 0 = none
};

struct RectD
{
    double x = 0, y = 0, w = 0, h = 0;
};

class GeometryModel
{
public:
    // Builds the model; check IsValid() and ErrorMessage().
    GeometryModel(int inputWidth, int inputHeight, const GeometryParameters& p);

    bool IsValid() const { return m_valid; }
    const std::string& ErrorMessage() const { return m_error; }

    int InputWidth() const { return m_w; }
    int InputHeight() const { return m_h; }
    double DWidth() const { return m_dw; }
    double DHeight() const { return m_dh; }
    int UWidth() const { return m_uw; }
    int UHeight() const { return m_uh; }
    // Level-0 output size (cropped, turned, bounded).
    int OutputWidth() const { return m_ow; }
    int OutputHeight() const { return m_oh; }
    // Size of the converter's output frame (uncropped, turned, bounded).
    double ConverterWidth() const { return m_cvw; }
    double ConverterHeight() const { return m_cvh; }

    // Largest rectangle of valid pixels with the crop ratio, fractions of U.
    RectD CropRectAuto() const;
    // The crop in effect, in U pixels.
    RectD CropPixels() const { return m_crop; }

    const Chain& InputToD() const { return m_toD; }
    const Chain& DToU() const { return m_dToU; }
    // I -> level-0 output pixels.
    const Chain& RenderChain() const { return m_render; }
    // U -> level-0 output pixels (crop, turns, size bound).
    const Chain& UToOutput() const { return m_uToOut; }
    // Output pixels per U pixel along the output's axes.
    double OutputScaleX() const { return m_sx; }
    double OutputScaleY() const { return m_sy; }
    // I -> converter output frame.
    const Chain& ConverterChain() const { return m_converter; }
    // The outline of I in U pixels, densely sampled (the valid region).
    const std::vector<Point>& ValidOutline() const { return m_outline; }

    // Perspective of a tool's points (pixels of D) to an upright rectangle.
    static bool PerspectiveFromPoints(KeystoningTool tool, const std::vector<double>& pointsPx,
                                      double dw, double dh, Matrix3& h, std::string& error);

private:
    bool buildD(const GeometryParameters& p);
    bool buildK(const GeometryParameters& p);
    void buildOutput(const GeometryParameters& p);

    int m_w, m_h;
    double m_dw = 0, m_dh = 0;
    int m_uw = 0, m_uh = 0, m_ow = 0, m_oh = 0;
    double m_cvw = 0, m_cvh = 0;
    double m_cropRatio = -1;
    // Only the horizon turns the picture: the automatic crop has a closed form.
    bool m_rotationOnly = false;
    double m_rotationDeg = 0.0;
    RectD m_crop;
    Chain m_toD, m_dToU, m_uToOut, m_render, m_converter;
    double m_sx = 1.0, m_sy = 1.0;
    std::vector<Point> m_outline;
    bool m_valid = false;
    std::string m_error;
};

// The pixels of a width x height frame that a crop keeps (fractions of the frame, clamped to
// it): each edge rounded to the nearest pixel, at least one pixel each way. The output is cut so.
RectD CropToPixels(const RectD& fractions, int width, int height);

// True when the rectangle lies inside the closed polygon within tol pixels.
bool RectInsidePolygon(const RectD& r, const std::vector<Point>& poly, double tol = 0.0);

} // namespace Geometry
} // namespace Orvane
