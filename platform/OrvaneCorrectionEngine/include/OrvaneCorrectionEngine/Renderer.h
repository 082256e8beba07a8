#pragma once

// Inverse-mapping renderer: every output pixel is traced back through a chain
// to the input and sampled there. Source coordinates are computed exactly on a
// sparse grid and interpolated between its nodes; where the local reduction is
// 2x or more the sample comes from a box-filtered level of the image's pyramid,
// so a small preview of a large image never reads the full resolution.
// 8-bit sources are sampled in fixed point (positions to 1/256 px, SIMD), within
// about one output step of exact weights.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace Orvane {
namespace Geometry {
class Stage;
}

namespace Render {

// Interleaved R, G, B; 1 or 2 bytes per sample (16-bit in host byte order).
struct ImageView
{
    const std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t rowBytes = 0;
    int bytesPerSample = 1;
};

enum class OutputFormat {
    RGB8,                 // black outside the content
    RGB16,
    ARGB32Premultiplied   // 32-bit host words 0xAARRGGBB, transparent outside
};

struct OutputView
{
    std::uint8_t* data = nullptr;
    int width = 0;
    int height = 0;
    std::size_t rowBytes = 0;
    OutputFormat format = OutputFormat::RGB8;
};

// Box-filtered half-size levels of one image, built on first use and shared by
// every render of that image. Level 0 is the borrowed image itself.
class Pyramid
{
public:
    explicit Pyramid(const ImageView& level0);
    ~Pyramid();
    Pyramid(const Pyramid&) = delete;
    Pyramid& operator=(const Pyramid&) = delete;

    // Builds the level (and those below it) when needed; thread-safe. Levels
    // beyond the last (1 x 1) give the last one.
    ImageView Level(int n) const;
    int MaxLevel() const { return m_maxLevel; }
    // Bytes held by the built levels (level 0 excluded: it is borrowed).
    std::size_t MemoryBytes() const;
    // Drops the built levels; the next Level() call rebuilds them.
    void Trim();

private:
    ImageView m_level0;
    int m_maxLevel = 0;
    mutable std::mutex m_mutex;
    mutable std::vector<std::unique_ptr<std::vector<std::uint8_t>>> m_storage;
    mutable std::vector<ImageView> m_views;
};

enum class Interpolation { Bilinear, Bicubic };

// Output pixel (i, j) traces the point (originX + (i + 0.5) stepX,
// originY + (j + 0.5) stepY) of the chain's output frame back to the input.
struct RenderRequest
{
    const Geometry::Stage* chain = nullptr;  // input -> output frame
    double originX = 0.0, originY = 0.0;
    double stepX = 1.0, stepY = 1.0;
    Interpolation interpolation = Interpolation::Bilinear;
    int threads = 0;  // 0 = every core
    // Called on the calling thread only, at least every 20 ms; true cancels.
    std::function<bool()> isCancelled;
    // Called on the calling thread with the fraction done, in 0..1.
    std::function<void(double)> progress;
};

// Renders into the caller's buffer. False when cancelled or given bad views.
bool RenderImage(const Pyramid& source, const RenderRequest& request, const OutputView& out);

// Runs fn(index) for index in [0, count) on `threads` threads (0 = every core).
// The calling thread takes part and polls `isCancelled` between items; false
// when cancelled. The other threads come from a pool started on first use and
// kept for the run; a call made while they are busy (nested, or beside another
// render) gets fewer of them, down to the calling thread alone.
bool ParallelFor(int count, int threads, const std::function<void(int)>& fn,
                 const std::function<bool()>& isCancelled = {}, const std::function<void(double)>& progress = {});

int DefaultThreadCount();

// Called first on every thread the renderer starts (e.g. to give it an alternate signal
// stack for crash reports); null for none.
void SetThreadStartHook(void (*hook)());

} // namespace Render
} // namespace Orvane
