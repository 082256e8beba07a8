/*
 * Holds a rendering's pixels as a QImage, which can cross threads, and makes a pixmap only when
 * image() is called. Registering the metatypes lets queued signals carry these results, so it must
 * happen before such a signal is queued.
 */
#include "ProcessEngineTypes.h"

#include <OrvaneFramework/PixelData.h>

// copy() gives the result its own pixel memory, independent of the lifetime of the buffer behind
// `pixels`.
ImageProcessingResult::ImageProcessingResult(const PixelDataPtr &pixels, const Orvane::Dictionary &parameters,
                                             const QSize &fullSize, quint64 imageSerial, quint64 generation)
    : m_pixels(CETypedef::pixelDataToImage(pixels).copy()), m_fullSize(fullSize), m_parameters(parameters),
      m_imageSerial(imageSerial), m_generation(generation)
{
}

// QImage shares its data implicitly, so copying a result duplicates no pixels.
ImageProcessingResult::ImageProcessingResult(const ImageProcessingResult &other)
    : m_pixels(other.m_pixels), m_fullSize(other.m_fullSize), m_parameters(other.m_parameters),
      m_imageSerial(other.m_imageSerial), m_generation(other.m_generation)
{
    OrvaneTsanRelease(this);
}

ImageProcessingResult::~ImageProcessingResult() = default;

// Call on the GUI thread; each call converts the pixels anew.
CProcessedImagePixmap ImageProcessingResult::image() const
{
    if (m_pixels.isNull())
        return CProcessedImagePixmap();
    return CProcessedImagePixmap(QPixmap::fromImage(m_pixels), m_fullSize, m_generation);
}

void registerProcessEngineMetaTypes()
{
    // The static initializer runs once, so repeated calls are harmless.
    static const bool registered = [] {
        qRegisterMetaType<CProcessedImagePixmap>("CProcessedImagePixmap");
        qRegisterMetaType<ImageLowResProcessingResult>("ImageLowResProcessingResult");
        qRegisterMetaType<ImageHiResProcessingResult>("ImageHiResProcessingResult");
        // Qt looks types up by normalized name, hence no space before the star.
        qRegisterMetaType<const void *>("const void*");
        qRegisterMetaType<PixelDataPtr>("PixelDataPtr");
        qRegisterMetaType<RotationDirection>("RotationDirection");
        qRegisterMetaType<Orvane::Dictionary>("Orvane::Dictionary");
        qRegisterMetaType<Orvane::FileFormat>("Orvane::FileFormat");
        return true;
    }();
    Q_UNUSED(registered);
}
