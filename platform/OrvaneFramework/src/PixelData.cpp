#include "OrvaneFramework/PixelData.h"

#include <cstdlib>
#include <limits>
#include <new>

namespace Orvane {

int PixelData::BytesPerSample(SampleType type)
{
    switch (type) {
    case kSampleTypeUInt8: return 1;
    case kSampleTypeUInt16:
    case kSampleTypeUInt16Host: return 2;
    default: return 0;
    }
}

int PixelData::ChannelCount(SampleLayout layout)
{
    switch (layout) {
    case kSampleLayoutRGB: return 3;
    case kSampleLayoutARGB32Premultiplied: return 4;
    default: return 0;
    }
}

size_t PixelData::PackedRowBytes(SampleType type, SampleLayout layout, int width)
{
    const int bps = BytesPerSample(type);
    const int ch = ChannelCount(layout);
    if (!bps || !ch || width <= 0)
        return 0;
    if (layout == kSampleLayoutARGB32Premultiplied && type != kSampleTypeUInt8)
        return 0;
    return static_cast<size_t>(width) * static_cast<size_t>(bps * ch);
}

// Guards every size computation: the image must stay addressable with int offsets per row
// and size_t overall.
static bool sizeFits(size_t rowBytes, int height)
{
    if (rowBytes == 0 || height <= 0)
        return false;
    if (rowBytes > static_cast<size_t>(std::numeric_limits<int>::max()))
        return false;
    return static_cast<unsigned long long>(rowBytes) * static_cast<unsigned long long>(height) <=
           static_cast<unsigned long long>(std::numeric_limits<std::ptrdiff_t>::max() / 2);
}

PixelData::PixelData(SampleType type, SampleLayout layout, int width, int height, const char *name)
    : m_type(type), m_layout(layout), m_width(width), m_height(height), m_name(name ? name : "")
{
    const size_t row = PackedRowBytes(type, layout, width);
    if (!sizeFits(row, height))
        return;
    m_owned.reset(static_cast<unsigned char *>(std::calloc(row * static_cast<size_t>(height), 1)));
    if (!m_owned) {
        m_status = kOutOfMemory;
        return;
    }
    m_data = m_owned.get();
    m_bytesPerRow = row;
    m_status = kOK;
}

PixelData::~PixelData() = default;

void PixelData::FreeBuffer::operator()(unsigned char *p) const { std::free(p); }

PixelData *PixelData::CreateNoOwnership(void *plane0, SampleType type, SampleLayout layout, int width, int height,
                                        size_t rowBytes)
{
    PixelData *p = new PixelData();
    p->m_type = type;
    p->m_layout = layout;
    p->m_width = width;
    p->m_height = height;
    const size_t packed = PackedRowBytes(type, layout, width);
    if (rowBytes == 0)
        rowBytes = packed;
    if (plane0 && sizeFits(packed, height) && rowBytes >= packed && sizeFits(rowBytes, height)) {
        p->m_data = static_cast<unsigned char *>(plane0);
        p->m_bytesPerRow = rowBytes;
        p->m_status = kOK;
    }
    return p;
}

const void *PixelData::ConstBuffer(int plane) const { return plane == 0 && m_status == kOK ? m_data : nullptr; }
void *PixelData::Buffer(int plane) { return plane == 0 && m_status == kOK ? m_data : nullptr; }

} // namespace Orvane
