#pragma once
// The process engine as the rest of the program sees it: the open image, its
// corrections and the requests that render it. The engine itself lives in
// processEngine-6.0; the application object owns its one instance. Its
// signals are reached through asQObject().
//
// The defaults stand for an engine that holds no image and changes nothing.
#include "ISerializableInterface.h"

#include <OrvaneFramework/OrvaneTypes.h>
#include <OrvaneFramework/Value.h>

#include <QtCore/QPointF>
#include <QtCore/QRect>
#include <QtCore/QRectF>
#include <QtCore/QSharedPointer>
#include <QtCore/QSize>
#include <QtCore/QString>
#include <QtCore/QVariant>
#include <QtCore/QVector>

class CBackgroundSaver;
class CCEDualString;
class COrvaneImageWrapper;
class QObject;

namespace Orvane {
class CalibrationModule;
class PixelData;
} // namespace Orvane

// Which images a point conversion goes between ("Initial" is the original image).
enum PointsConversionType : int {
    BeforeToAfter = 0,
    AfterToBefore = 1,
    BeforeToInitial = 2,
    InitialToBefore = 3,
    AfterToInitial = 4,
    InitialToAfter = 5
};

class IProcessEngine : public ISerializableInterface
{
public:
    ~IProcessEngine() override = default;

    QByteArray serialize() override { return QByteArray(); }
    void deserialize(const QByteArray &, bool, const QString &) override {}
    QString key() const override { return QStringLiteral("ProcessEngine"); }

    // The path the opened image was opened from (its stored path, not the
    // file whose EXIF is in use); empty when none.
    virtual QString openedImagePath() const = 0;
    virtual bool hasOpenedImage() const = 0;
    // True while the opened image's corrections equal its state when opened.
    virtual bool isInInitialState() const = 0;
    virtual bool hasUnsavedCorrections() const = 0;

    // Size in pixels of the open image; invalid when none.
    virtual QSize imageSize() const { return QSize(-1, -1); }
    // Quarter turns of the open image.
    virtual int rotation() const { return 0; }
    // One point per input point through the engine's converters (a
    // PointsConversionType); the input unchanged when no image is open, empty
    // when the conversion fails.
    virtual QVector<QPointF> convertPoints(const QVector<QPointF> &points, int type) { return points; }
    virtual QPointF convertPoint(const QPointF &point, int type) { return point; }

    virtual void setZoomFactor(double /*zoomFactor*/) {}
    virtual bool changeCEPropertyInt(const CCEDualString &/*propertyName*/, int /*val*/) { return false; }
    virtual bool changeCEPropertyFloat(const CCEDualString &/*propertyName*/, double /*val*/) { return false; }
    virtual bool changeCEPropertyString(const CCEDualString &/*propertyName*/, const CCEDualString &/*val*/)
    {
        return false;
    }
    virtual bool changePropertyBool(const CCEDualString &/*propertyName*/, bool /*val*/) { return false; }
    virtual bool changePropertyValueArray(const CCEDualString &/*propertyName*/, const Orvane::ValueArray &/*array*/)
    {
        return false;
    }
    virtual bool removeCEProperty(const CCEDualString &/*propertyName*/) { return false; }
    virtual void forceProcessImage() {}
    virtual bool addCEDictionaryParameters(const Orvane::Dictionary &/*dictionary*/) { return false; }
    virtual bool setNormalizedKeystoningPointsOnOriginalImage(const QVector<QPointF> &/*points*/) { return false; }
    // type: 1 full, 2 horizontal, 3 vertical keystoning, 4 horizon.
    virtual QVariant getAutoValue(int /*type*/, bool *bAvailable = nullptr)
    {
        if (bAvailable)
            *bAvailable = false;
        return QVariant();
    }
    virtual QVector<QPointF> getNormalizedKeystoningPointsOnOriginalImage() const { return QVector<QPointF>(); }
    virtual void resetBeforeOpen() {}
    // mode: 1 Standalone, 2 Photoshop, 3 Lightroom, 4 Aperture.
    virtual bool openImage(const QSharedPointer<COrvaneImageWrapper> &/*ptr*/, int /*mode*/) { return false; }
    virtual const COrvaneImageWrapper *image() const { return nullptr; }
    // The save's id: the background saver's, or one of this process's own
    // (the save is rendered here, without waiting, and ends in
    // localSaveEnded); 0 when it was refused. mayReplaceOutput: the user agreed to replace a file
    // at the path; without it the saver keeps one it finds there, also one that appears meanwhile.
    virtual quint64 saveOpenedFile(const QString &/*path*/, int /*jpgCompression*/, bool /*tiffCompress*/,
                                   bool /*tiffConvert*/, Orvane::FileFormat /*fileFormat*/,
                                   CBackgroundSaver * /*pExternalSaver*/ = nullptr, bool /*mayReplaceOutput*/ = false)
    {
        return 0;
    }
    // A save of the open image has not ended yet.
    virtual bool hasSaveInFlight() const { return false; }
    // How many saves of the open image have ended without their file written
    // (failed or cancelled) since it was opened: a way out that waits for its
    // saves compares it with the count when it began.
    virtual int failedSaveCount() const { return 0; }
    // A save rendered in this process, of any image, has not ended yet.
    virtual bool hasSaveInThisProcess() const { return false; }
    // The same save rendered here, its caller waiting for the outcome; mayReplaceOutput as above.
    virtual bool saveOpenedFileSync(const QString &/*path*/, int /*jpgCompression*/, bool /*tiffCompress*/,
                                    bool /*tiffConvert*/, Orvane::FileFormat /*fileFormat*/,
                                    bool /*mayReplaceOutput*/ = false)
    {
        return false;
    }
    // The background saver reads the opened file, or its original's copy:
    // true when neither still holds the picture shown (gone, or replaced
    // since it was opened), and saves render in this process.
    virtual bool savesInThisProcess() { return false; }
    virtual QSharedPointer<Orvane::PixelData> processOpenedImageForPS() { return {}; }
    virtual void setCurrentDictionaryAsSaveDictionary() {}
    virtual bool isImageProcessingNeeded(const QByteArray &/*oldState*/, const QByteArray &/*newState*/)
    {
        return true;
    }
    // The parameters that shape the corrected picture's outline (lens
    // distortion, anamorphosis, perspective, horizon) in their stored form:
    // equal texts, one outline. Empty when unknown.
    virtual QByteArray outlineParameters() const { return QByteArray(); }
    // Whether a rectangle of the uncropped corrected picture, in fractions of
    // its width and height as the crop keeps it, lies on the picture's pixels
    // under the present corrections, whatever the view shows.
    virtual bool isNormalizedRectOnThePicture(const QRectF &/*rect*/) { return true; }
    // Whether the engine can render the present corrections: 0 when it can,
    // else the error its rendering would report (7: the perspective points
    // cannot be applied).
    virtual int resultRenderingError() { return 0; }
    virtual void processLoResInitialImage() {}
    virtual void processLoResResultImage() {}
    // rect in pixels of the full-resolution processed image.
    virtual void processHiResImage(bool /*isInitial*/, const QString &/*viewID*/, const QRect &/*rect*/) {}
    virtual void processLoupeRect(const QRectF &/*rect*/, bool /*bForceExecInBackground*/,
                                  bool *bStartedInBackground = nullptr)
    {
        if (bStartedInBackground)
            *bStartedInBackground = false;
    }
    virtual void calculateImageSize() {}
    virtual void rotateImageFromInitialState(int /*direction*/, bool /*bCurrentViewInSplitMode*/) {}
    virtual void rotateImageFromCurrentState(int /*direction*/, bool /*bCurrentViewInSplitMode*/) {}
    virtual QSize getSizeOfProcessedInitialImage() { return QSize(0, 0); }
    virtual QSize getSizeOfProcessedResultImage() { return QSize(0, 0); }
    virtual QSize cachedSizeOfProcessedResultImage() { return QSize(0, 0); }
    virtual void setNormalizedCropRect(const Orvane::ValueArray &/*rect*/) {}
    virtual void clearAllParameters() {}
    virtual void resetResultParameters(bool /*resetCrop*/) {}
    virtual void addToReferenceDictionary(const Orvane::Dictionary &/*dictionary*/) {}
    // Work to lose: the edit differs from the edit of the last save that succeeded and from
    // that of every save of this image still in flight.
    virtual bool isPictureChanged() const { return false; }
    // The edit gives the picture that the result dictionary `edit` gives, judged
    // as the edit is judged against a saved one.
    virtual bool isSameEdit(const Orvane::Dictionary &/*edit*/) const { return true; }
    // Two states as serialize() writes them give the same picture, judged as
    // isSameEdit judges; false when either does not read back, and from an
    // engine that cannot tell.
    virtual bool isSameEditInStates(const QByteArray &/*oldState*/, const QByteArray &/*newState*/) const
    {
        return false;
    }
    virtual bool hasCorrections(bool /*ignoreRotation*/) const { return false; }
    virtual bool isPictureLoaded() const { return false; }
    virtual bool isProcessingActive() const { return false; }
    virtual QObject *asQObject() { return nullptr; }
    // Crop rectangles as fractions of the displayed (rotated) image.
    virtual QRectF getEffectiveCropRect() const { return QRectF(); }
    virtual void setCropRectOnRotatedImage(const QRectF &/*rect*/) {}
    // The size of the picture that a crop to `rect` (normalised, on the turned image) gives,
    // `frame` being the turned, uncropped picture's size: the size a save writes.
    virtual QSize croppedSizeOnRotatedImage(const QRectF &/*rect*/, const QSize &/*frame*/) const { return QSize(); }
    virtual int imageFeatures() const { return 0; }
    virtual int imageRawKind() const { return 0; }
    virtual QRectF getCropRect() const { return QRectF(0, 0, 1, 1); }
    virtual QRectF getAutoCropRect(bool /*recompute*/) { return QRectF(0, 0, 1, 1); }
    virtual bool hasTasksForProcessing() const { return false; }
    virtual Orvane::Dictionary resultDictionary() const { return Orvane::Dictionary(); }
    virtual Orvane::Dictionary lastTransformationParameters() const { return Orvane::Dictionary(); }
    virtual const QSize &originalImageSize() const
    {
        static const QSize none(-1, -1);
        return none;
    }
    virtual QPointF constrainResultPoint(const QPointF &p) { return p; }
    virtual int currentImageRotation() const { return 0; }
    virtual int initialImageCameraOrientation() const { return 0; }
    virtual QString imageFilePath() const { return QString(); }
    virtual QString storedImageFilePath() const { return QString(); }
    virtual void setStoredImageFilePath(const QString &/*path*/) {}
    virtual bool isFieldOfViewWellEstimated() const { return false; }
    virtual void setCalibrationModule(const Orvane::CalibrationModule */*module*/) {}
    virtual Orvane::FileFormat inputFormat() const { return Orvane::kFileFormatNone; }
    virtual QString inputMegapixels() const { return QString(); }
    virtual QString bodyMaker() const { return QString(); }
    virtual QString bodyModel() const { return QString(); }
    virtual QString lens() const { return QString(); }
};
