#include "CETypedef.h"

#include "Log.h"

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

void releasePixelData(void *info)
{
    delete static_cast<PixelDataPtr *>(info);
}

} // namespace

namespace CETypedef {

Orvane::SampleLayout sampleLayoutFor(int layoutCode)
{
    switch (layoutCode) {
    case kLayoutDisplay:
        return displayIs32Bit() ? Orvane::kSampleLayoutARGB32Premultiplied : Orvane::kSampleLayoutRGB;
    case kLayoutRGB24:
        return Orvane::kSampleLayoutRGB;
    case kLayoutARGB32:
        return Orvane::kSampleLayoutARGB32Premultiplied;
    default:
        ASSERT(false);
        return 0;
    }
}

QImage pixelDataToImage(const PixelDataPtr &pixels)
{
    if (!pixels)
        return QImage();
    QImage::Format format = QImage::Format_Invalid;
    switch (pixels->GetSampleLayout()) {
    case Orvane::kSampleLayoutRGB:
        format = QImage::Format_RGB888;
        break;
    case Orvane::kSampleLayoutARGB32Premultiplied:
        format = QImage::Format_ARGB32_Premultiplied;
        break;
    default:
        ASSERT(false);
        ASSERT(false);
        return QImage();
    }
    // Both views read one byte per channel: 16-bit rows would show as garbage.
    ASSERT_X_RETURN_VALUE(pixels->GetSampleType() == Orvane::kSampleTypeUInt8,
                          QStringLiteral("only 8-bit pixel data can be shown"), QImage());
    const uchar *buffer = static_cast<const uchar *>(pixels->ConstBuffer(0));
    ASSERT_X_RETURN_VALUE(buffer && pixels->GetWidth() > 0 && pixels->GetHeight() > 0,
                          QStringLiteral("pixel data without a buffer"), QImage());
    // The hook holds a handle of its own, whatever the layout: the image (or a
    // pixmap made from it in place) may outlive every other handle.
    auto *keepAlive = new PixelDataPtr(pixels);
    QImage image(buffer, pixels->GetWidth(), pixels->GetHeight(), int(pixels->GetBytesPerRow()), format,
                 releasePixelData, keepAlive);
    if (image.isNull()) // Qt calls no hook for an image it did not create
        delete keepAlive;
    return image;
}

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
    PixelDataPtr pixels(new Orvane::PixelData(sampleType, layout, width, height));
    // The caller sees the status and renders nothing into a bad buffer.
    ASSERT(pixels->IsOK());
    return pixels;
}

} // namespace CETypedef
