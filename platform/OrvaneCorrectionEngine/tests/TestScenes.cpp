/*
 * Draws grey pictures from a continuous intensity function and measures bright spots in them; both
 * sides put the centre of pixel i at i + 0.5, so drawn and measured coordinates agree.
 */
#include "TestScenes.h"

#include <algorithm>
#include <cmath>

namespace TestScenes {

Rgb8Image Draw(int w, int h, const std::function<double(double, double)>& intensity)
{
    Rgb8Image img(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            double s = 0;
            for (int j = 0; j < 4; ++j)
                for (int i = 0; i < 4; ++i)
                    s += intensity(x + (i + 0.5) / 4, y + (j + 0.5) / 4);
            // Adding 0.5 makes the truncating cast round: a mean of 0.5 gives 127.5, stored as
            // 128.
            img.Set(x, y, std::uint8_t(std::clamp(s / 16 * 255 + 0.5, 0.0, 255.0)));
        }
    return img;
}

double LineProfile(double v, double origin, double spacing, double sigma)
{
    const double t = (v - origin) / spacing;
    // Back in units of v: v = 27, origin 5, spacing 10 give t = 2.2 and d = 2.
    const double d = (t - std::round(t)) * spacing;
    return std::exp(-d * d / (2 * sigma * sigma));
}

bool Centroid(const Rgb8Image& img, double x, double y, double radius, double& cx, double& cy, int threshold)
{
    double sw = 0, sx = 0, sy = 0;
    // The window is a square, not a disc.
    for (int j = int(y - radius); j <= int(y + radius); ++j)
        for (int i = int(x - radius); i <= int(x + radius); ++i) {
            if (i < 0 || j < 0 || i >= img.width || j >= img.height)
                continue;
            const int g = img.Grey(i, j);
            if (g < threshold)
                continue;
            sw += g;
            sx += g * (i + 0.5);
            sy += g * (j + 0.5);
        }
    // Without any weight cx and cy stay untouched, and the division by zero is avoided.
    if (sw <= 0)
        return false;
    cx = sx / sw;
    cy = sy / sw;
    return true;
}

} // namespace TestScenes
