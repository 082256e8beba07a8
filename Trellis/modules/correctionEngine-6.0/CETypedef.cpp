#include "CETypedef.h"

#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace {

const int s_registered = qRegisterMetaType<PixelDataPtr>("PixelDataPtr");

bool displayIs32Bit()
{
    const QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen()
                                : nullptr;
    return screen && screen->depth() == 32;
}

} // namespace

namespace CETypedef {

PixelDataPtr createPixelData(int width, int height, int sampleType, int layoutCode)
{
    if (width <= 0 || height <= 0)
        return PixelDataPtr();
    bool fourChannels = false;
    switch (layoutCode) {
    case kLayoutDisplay:
        fourChannels = displayIs32Bit();
        break;
    case kLayoutRGB24:
        break;
    case kLayoutARGB32:
        fourChannels = true;
        break;
    default:
        return PixelDataPtr();
    }
    // Four channels exist for eight-bit samples only.
    const Orvane::SampleLayout layout = fourChannels && sampleType == Orvane::kSampleTypeUInt8
                                            ? Orvane::kSampleLayoutARGB32Premultiplied
                                            : Orvane::kSampleLayoutRGB;
    return PixelDataPtr(new Orvane::PixelData(sampleType, layout, width, height));
}

} // namespace CETypedef
