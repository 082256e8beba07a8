#pragma once

// Values that travel between the process engine, its tasks and its
// listeners. The result types cross threads in queued signals; pixels travel
// as a QImage and become a pixmap only on the receiving (GUI) thread, since
// pixmaps belong there.

#include "CETypedef.h"

#include <OrvaneFramework/Value.h>

#include <QtCore/QMetaType>
#include <QtCore/QRectF>
#include <QtCore/QSize>
#include <QtGui/QImage>
#include <QtGui/QPixmap>

// Quarter turns of the displayed image: 0 none, 1 right, 2 reverse, 3 left.
typedef int RotationDirection;
// 1 Standalone, 2 Photoshop, 3 Lightroom, 4 Aperture.
typedef int ApplicationMode;
// 1 full, 2 horizontal, 3 vertical keystoning, 4 horizon.
typedef int AutoValueType;

// A pixmap with the full-resolution size of the processed image it shows,
// and the parameter generation it was rendered for (0: not known).
class CProcessedImagePixmap : public QPixmap
{
public:
    CProcessedImagePixmap() = default;
    CProcessedImagePixmap(const QPixmap &pixmap, const QSize &processedSize, quint64 generation = 0)
        : QPixmap(pixmap), m_processedSize(processedSize), m_generation(generation)
    {
    }
    QSize processedSize() const { return m_processedSize; }
    quint64 generation() const { return m_generation; }

private:
    QSize m_processedSize{-1, -1};
    quint64 m_generation = 0;
};

class ImageProcessingResult
{
public:
    ImageProcessingResult() = default;
    // The pixels are copied out of the engine buffer, so the result owns them.
    ImageProcessingResult(const PixelDataPtr &pixels, const Orvane::Dictionary &parameters, const QSize &fullSize,
                          quint64 imageSerial, quint64 generation);
    ImageProcessingResult(const ImageProcessingResult &other);
    ImageProcessingResult &operator=(const ImageProcessingResult &other) = default;
    virtual ~ImageProcessingResult();

    bool isNull() const { return m_pixels.isNull(); }
    // Call on the GUI thread only.
    CProcessedImagePixmap image() const;
    QSize fullSize() const { return m_fullSize; }
    QSize pixelSize() const { return m_pixels.size(); }
    Orvane::Dictionary parameters() const { return m_parameters; }
    // The open-image counter and parameter generation the task rendered for.
    quint64 imageSerial() const { return m_imageSerial; }
    quint64 generation() const { return m_generation; }

private:
    QImage m_pixels;
    QSize m_fullSize{-1, -1};
    Orvane::Dictionary m_parameters;
    quint64 m_imageSerial = 0;
    quint64 m_generation = 0;
};

// Each class announces its copies itself: its own part (the vtable pointer
// included) is written after the base's.
class ImageLowResProcessingResult : public ImageProcessingResult
{
public:
    using ImageProcessingResult::ImageProcessingResult;
    ImageLowResProcessingResult() = default;
    ImageLowResProcessingResult(const ImageLowResProcessingResult &other) : ImageProcessingResult(other)
    {
        OrvaneTsanRelease(this);
    }
    ImageLowResProcessingResult &operator=(const ImageLowResProcessingResult &other) = default;
};

class ImageHiResProcessingResult : public ImageProcessingResult
{
public:
    using ImageProcessingResult::ImageProcessingResult;
    ImageHiResProcessingResult() = default;
    ImageHiResProcessingResult(const ImageHiResProcessingResult &other)
        : ImageProcessingResult(other), regionSize(other.regionSize), region(other.region)
    {
        OrvaneTsanRelease(this);
    }
    ImageHiResProcessingResult &operator=(const ImageHiResProcessingResult &other) = default;
    QSize regionSize;
    QRectF region;
};

// Results reach the GUI thread through Qt's event queue, whose locks
// ThreadSanitizer cannot see (Debian's Qt is not built for it). Each copy of
// a result or dictionary announces itself (a no-op without TSan) and the
// receiving slot takes the copy it was handed over first.
inline void markResultTakeOver(const void *payload)
{
    OrvaneTsanAcquire(payload);
}

// Registers every type above (and the engine types the signals carry) once.
void registerProcessEngineMetaTypes();

Q_DECLARE_METATYPE(CProcessedImagePixmap)
Q_DECLARE_METATYPE(ImageLowResProcessingResult)
Q_DECLARE_METATYPE(ImageHiResProcessingResult)
Q_DECLARE_METATYPE(Orvane::Dictionary)
