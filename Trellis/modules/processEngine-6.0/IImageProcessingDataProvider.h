#pragma once

// What the process engine's tasks read back from the engine. Tasks call it on
// the engine's thread when they are made and keep a snapshot of the answers,
// so nothing here is read from the worker thread while the engine changes it.

#include "OrvaneImageWrapper.h"

#include <QtCore/QSize>

namespace Orvane {
class Dictionary;
class ValueArray;
} // namespace Orvane

class IImageProcessingDataProvider
{
public:
    virtual const QSize &previewSizeLimit() const = 0;
    virtual const QSize &originalImageSize() const = 0;
    virtual QSize cachedSizeOfProcessedResultImage() = 0;
    virtual const void *initialImagePtr() const = 0;
    virtual Orvane::Dictionary initialDictionary() const = 0;
    virtual Orvane::Dictionary processingResultDictionary() const = 0;
    virtual Orvane::ValueArray initialCropRect() const = 0;
    virtual Orvane::ValueArray resultCropRect() const = 0;
    virtual int currentImageRotation() const = 0;
    virtual int initialImageCameraOrientation() const = 0;
    virtual int imageFeatures() const = 0;
    virtual int imageRawKind() const = 0;
    virtual double zoomFactor() const = 0;
    virtual Orvane::Dictionary resolveAutoValues(const Orvane::Dictionary &dictionary, int flags) = 0;
    virtual int roundingPrecision() const = 0;

    // The open image itself, so that a task keeps it alive while it renders.
    virtual COrvaneImageWrapperPtr imageHandle() const = 0;
    // Counts opened images; a report carries it besides the image pointer,
    // which a later image may reuse.
    virtual quint64 imageSerial() const = 0;
    // Bumped on every change of the initial or the result dictionary.
    virtual quint64 parameterGeneration(bool isInitial) const = 0;

protected:
    ~IImageProcessingDataProvider() = default;
};
