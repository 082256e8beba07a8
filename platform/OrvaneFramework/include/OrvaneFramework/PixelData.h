#pragma once

#include "OrvaneTypes.h"

#include <cstddef>
#include <memory>
#include <string>

namespace Orvane {

// A plane of pixels: layout 9 (R, G, B interleaved, rows packed: w x 3 x bytes per sample) with
// sample type 1, 2 or 4, or layout 13 (ARGB32 premultiplied, type 1). Either owns its buffer or
// wraps host memory it never frees. An impossible size or a failed allocation sets the status;
// nothing throws.
class PixelData
{
public:
    enum Status : int { kOK = 0, kInvalidParameters = 1, kOutOfMemory = 2 };

    PixelData(SampleType type, SampleLayout layout, int width, int height, const char *name = nullptr);
    ~PixelData();
    PixelData(const PixelData &) = delete;
    PixelData &operator=(const PixelData &) = delete;

    // Wraps host memory (owned by the caller, must outlive every user). rowBytes 0 = packed.
    static PixelData *CreateNoOwnership(void *plane0, SampleType type, SampleLayout layout,
                                        int width, int height, size_t rowBytes = 0);

    int GetStatus() const { return m_status; }
    bool IsOK() const { return m_status == kOK; }
    SampleType GetSampleType() const { return m_type; }
    SampleLayout GetSampleLayout() const { return m_layout; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    size_t GetBytesPerRow() const { return m_bytesPerRow; }
    const std::string &GetName() const { return m_name; }
    bool OwnsBuffer() const { return m_owned != nullptr; }

    // Plane 0 only; null for other planes or a bad status.
    const void *ConstBuffer(int plane = 0) const;
    void *Buffer(int plane = 0);

    // Bytes per sample of a type (1 or 2), 0 for an unknown type.
    static int BytesPerSample(SampleType type);
    // Channels of a layout (3 or 4), 0 for an unknown layout.
    static int ChannelCount(SampleLayout layout);
    // Bytes per packed row, 0 when the combination is invalid or overflows.
    static size_t PackedRowBytes(SampleType type, SampleLayout layout, int width);

private:
    PixelData() = default;

    int m_status = kInvalidParameters;
    SampleType m_type = 0;
    SampleLayout m_layout = 0;
    int m_width = 0;
    int m_height = 0;
    size_t m_bytesPerRow = 0;
    std::string m_name;
    unsigned char *m_data = nullptr;
    // calloc'ed: the system's zero pages cost memory only where they are written, so a decode
    // that stops early (a cut file) never pays for the whole picture.
    struct FreeBuffer
    {
        void operator()(unsigned char *p) const;
    };
    std::unique_ptr<unsigned char[], FreeBuffer> m_owned;
};

struct PixelDataDeleter
{
    void operator()(PixelData *p) const { delete p; }
};
typedef std::unique_ptr<PixelData, PixelDataDeleter> PixelDataPtr;

} // namespace Orvane
