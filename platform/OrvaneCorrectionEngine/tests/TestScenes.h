#pragma once
// Pictures drawn by the tests, and small measurements on rendered pixels.

#include "OrvaneCorrectionEngine/Renderer.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace TestScenes {

struct Rgb8Image
{
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;  // packed R, G, B

    Rgb8Image() = default;
    Rgb8Image(int w, int h, std::uint8_t fill = 0) : width(w), height(h), pixels(std::size_t(w) * h * 3, fill) {}
    Orvane::Render::ImageView View() const { return {pixels.data(), width, height, std::size_t(width) * 3, 1}; }
    Orvane::Render::OutputView Output() { return {pixels.data(), width, height, std::size_t(width) * 3, Orvane::Render::OutputFormat::RGB8}; }
    std::uint8_t Grey(int x, int y) const { return pixels[(std::size_t(y) * width + x) * 3 + 1]; }
    void Set(int x, int y, std::uint8_t v)
    {
        std::uint8_t* p = &pixels[(std::size_t(y) * width + x) * 3];
        p[0] = p[1] = p[2] = v;
    }
};

// Every pixel gets intensity(x + 0.5, y + 0.5) in 0..1, supersampled 4x4.
Rgb8Image Draw(int w, int h, const std::function<double(double, double)>& intensity);

// Gaussian profile of the distance to the nearest multiple of `spacing` from `origin`.
double LineProfile(double v, double origin, double spacing, double sigma = 1.0);

// Intensity-weighted centroid of the pixels above `threshold` within radius of (x, y).
bool Centroid(const Rgb8Image& img, double x, double y, double radius, double& cx, double& cy, int threshold = 40);

} // namespace TestScenes
