#pragma once
// What the application shell needs of the process engine: the image it has
// open and whether the user changed it. The engine itself lives elsewhere;
// the application object owns its one instance.
#include <QtCore/QPointF>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QRectF>
#include <QtCore/QSharedPointer>
#include <QtCore/QVector>

class CCEDualString;
class COrvaneImageWrapper;
class QObject;

class IProcessEngine
{
public:
    virtual ~IProcessEngine() = default;
    // The path of the opened image; empty when none.
    virtual QString openedImagePath() const = 0;
    virtual bool hasOpenedImage() const = 0;
    // True while the opened image's corrections equal its state when opened.
    virtual bool isInInitialState() const = 0;
    virtual bool hasUnsavedCorrections() const = 0;

    // For the keystoning point conversions; the defaults stand for "no image open".
    // Size in pixels of the open image; invalid when none.
    virtual QSize imageSize() const { return QSize(-1, -1); }
    // Quarter turns of the open image.
    virtual int rotation() const { return 0; }
    // One point per input point through the engine's converters (kind 0
    // "BeforeToInitial", 1 "AfterToInitial"); empty when no image is open.
    virtual QVector<QPointF> convertPoints(const QVector<QPointF> &points, int kind)
    {
        Q_UNUSED(points);
        Q_UNUSED(kind);
        return QVector<QPointF>();
    }

    // The process engine's own operations. The defaults stand for an engine
    // that holds no image and changes nothing.
    virtual void setZoomFactor(double /*zoomFactor*/) {}
    virtual bool changeCEPropertyInt(const CCEDualString &/*propertyName*/, int /*val*/) { return false; }
    virtual bool changeCEPropertyFloat(const CCEDualString &/*propertyName*/, double /*val*/) { return false; }
    virtual bool changeCEPropertyString(const CCEDualString &/*propertyName*/, const CCEDualString &/*val*/)
    {
        return false;
    }
    virtual bool changePropertyBool(const CCEDualString &/*propertyName*/, bool /*val*/) { return false; }
    virtual bool removeCEProperty(const CCEDualString &/*propertyName*/) { return false; }
    virtual void forceProcessImage() {}
    virtual bool setNormalizedKeystoningPointsOnOriginalImage(const QVector<QPointF> &/*points*/) { return false; }
    virtual QVector<QPointF> getNormalizedKeystoningPointsOnOriginalImage() const { return QVector<QPointF>(); }
    virtual void resetBeforeOpen() {}
    // mode: 1 Standalone, 2 Photoshop, 3 Lightroom, 4 Aperture.
    virtual bool openImage(const QSharedPointer<COrvaneImageWrapper> &/*ptr*/, int /*mode*/) { return false; }
    virtual const COrvaneImageWrapper *image() const { return nullptr; }
    virtual void setCurrentDictionaryAsSaveDictionary() {}
    virtual bool hasTasksForProcessing() const { return false; }
    virtual void processLoResInitialImage() {}
    virtual void processLoResResultImage() {}
    virtual void calculateImageSize() {}
    virtual QSize getSizeOfProcessedInitialImage() { return QSize(0, 0); }
    virtual QSize getSizeOfProcessedResultImage() { return QSize(0, 0); }
    virtual QSize cachedSizeOfProcessedResultImage() { return QSize(0, 0); }
    virtual void setCropRectOnRotatedImage(const QRectF &/*rect*/) {}
    virtual void clearAllParameters() {}
    virtual void resetResultParameters(bool /*resetCrop*/) {}
    virtual bool isPictureChanged() const { return false; }
    virtual bool hasCorrections(bool /*ignoreRotation*/) const { return false; }
    virtual bool isPictureLoaded() const { return false; }
    virtual bool isProcessingActive() const { return false; }
    virtual QObject *asQObject() { return nullptr; }
};
