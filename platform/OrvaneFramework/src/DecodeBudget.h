#pragma once
// Memory for decodes: what the machine lets a full open take, and one budget that every
// thumbnail decode of the process shares.

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>

namespace Orvane {

// Bytes a full open may use: the smallest of the machine's memory, the process's address-space
// and data limits and its control group's limit, less a quarter for the rest of the program.
// Read at each call: limits can change while the program runs.
unsigned long long decodeMemoryLimit();

// A full open peaks at the decoded pixels, the decoder's own buffers (a progressive JPEG keeps
// every coefficient) and the renderer's first level: measured at 1.4 to 2.2 times the pixels.
const double kFullOpenPeakFactor = 2.5;
// False, with "the image is too large" in `error`, when a full open of width x height pixels of
// `bytesPerPixel`, with a decoder that holds `decoderBytes` besides, would not fit
// decodeMemoryLimit().
bool fitsInMemory(unsigned long long width, unsigned long long height, unsigned bytesPerPixel, std::string &error,
                  unsigned long long decoderBytes = 0);

// Thumbnails are decoded by several threads (the browser's tasks, a scanner's): together they
// never hold more than kBytes. A request waits until the bytes are free; one larger than the
// whole budget is refused at once, and the file gets the broken-file icon.
class DecodeBudget
{
public:
    static const size_t kBytes = 192u << 20;
    // What one thumbnail decode may take, so that a few run side by side.
    static const size_t kPerDecode = 64u << 20;

    // Holds `bytes` of the process's budget until destroyed; ok() is false when it cannot.
    class Reservation
    {
    public:
        explicit Reservation(size_t bytes);
        ~Reservation();
        Reservation(const Reservation &) = delete;
        Reservation &operator=(const Reservation &) = delete;
        bool ok() const { return m_bytes != 0 || m_empty; }

    private:
        size_t m_bytes = 0;
        bool m_empty = false;
    };

    static size_t inUse();

private:
    static DecodeBudget &instance();
    std::mutex m_lock;
    std::condition_variable m_freed;
    size_t m_used = 0;
};

} // namespace Orvane
