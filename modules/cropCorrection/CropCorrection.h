#pragma once
// The crop correction: a crop rectangle on the corrected image that keeps a
// free, the image's own, a fixed or a typed aspect ratio, may be held inside
// the content the other corrections left, or follows the engine's automatic
// crop rectangle. It writes "CropActive", "CropAuto", "CropRect" and
// "CropRatio". GUI thread only.
#include "CBaseCorrectionModule.h"

#include <QtCore/QByteArray>
#include <QtCore/QPointF>
#include <QtCore/QPointer>
#include <QtCore/QRectF>
#include <QtCore/QString>

class CCropGraphicsRect;
class CCropOverlayRect;
class CCropSizeLabel;
class CCropToolPane;
class IProcessEngine;

// The crop's tool modes and controls, sent as the argument of
// "SpecificCorrectionActivated" ("manualCrop", "noneCrop") or of
// "AdditionalControlTouched" (the other three). Exact, case-sensitive.
namespace CropMode {
inline QString manualCrop() { return QStringLiteral("manualCrop"); }
inline QString autoCrop() { return QStringLiteral("autoCrop"); }
inline QString noneCrop() { return QStringLiteral("noneCrop"); }
inline QString constrainToImage() { return QStringLiteral("constrainToImage"); }
inline QString freeToImage() { return QStringLiteral("freeToImage"); }
} // namespace CropMode

class CCropCorrection : public CBaseCorrectionModule
{
    Q_OBJECT
public:
    enum CropType { NoCrop = 0, AutoCrop = 1, ManualCrop = 2 };

    CCropCorrection();
    ~CCropCorrection() override;

    // ISerializableInterface
    QByteArray serialize() override;
    // With `deferred` (the restore also changes the engine) the geometry is
    // applied at the next transformOutParamsChanged; the newest restore wins.
    void deserialize(const QByteArray &state, bool deferred, const QString &text = QString()) override;
    QString key() const override;

    // ICorrectionModuleInterface
    QWidget *createToolPane(QWidget *parent) override;
    void updateToolPaneIcon() override {}
    void setEnabled(bool enabled, const QStringList &reason) override;
    void activateSpecificCorrection(const QString &argument) override;
    void additionalControlTouched(const QString &argument) override;
    void resetForNewImage() override;
    void resetModule(bool resetAll) override;
    void resetCorrection() override;
    void applyCorrection(bool *applied = nullptr) override;
    QWidget *createSettingsWidget(QWidget *parent) override;
    QString title() const override;

    void attachToHost(ICorrectionModuleHost *host) override;

    // The full restore of a state taken by serialize().
    void applySerializedState(const QByteArray &state);

    // Ratio rules: 0 is the image's own ratio, -1 free, > 0 fixed.
    void applyRatio(double ratio);
    // The engine's "CropRatio", with the image's own ratio (either way up) as 0.
    double ratioFromEngine() const;
    bool isSameRatio(double a, double b) const;
    // Opened width / height; 0 without an image.
    double imageRatio() const;

    int cropType() const { return m_cropType; }
    bool constrainToImage() const { return m_constrainToImage; }
    QRectF lastUsedManualCropRect() const { return m_lastUsedManualCropRect; }
    QRectF lastUsedAutoCropRect() const { return m_lastUsedAutoCropRect; }
    bool hasPendingState() const { return m_hasPendingState; }
    bool isCropRectMovingIgnored() const { return m_ignoreCropRectMoving; }
    CCropGraphicsRect *cropGraphicsRect() const { return m_cropGraphicsRect; }
    CCropOverlayRect *overlayRect() const { return m_overlayRect; }
    CCropSizeLabel *cropSizeLabel() const { return m_cropSizeLabel; }
    IProcessEngine *engine() const;
    ICorrectionModuleHost *host() const { return m_host; }

    // Intersects the automatic rectangle with the whole image; false (and
    // `rect` untouched) when nothing with an area is left.
    static bool cleanAutoCropRect(QRectF *rect);
    // max(32, 2 % of the smaller side, truncated); 32 without a size.
    static int minimumCropSize(const QSize &openedImageSize);

signals:
    void cropShowGridChanged(bool show);
    void resetModuleUI();

private slots:
    void onCropRectMoved();
    void setShowGrid(bool show);
    void setRatio(double ratio);
    void transformOutParamsChanged();
    void updateParametersInCE();
    void onUpdateCropSizeLabelUnits();
    void updateCropConstrains();
    void onStepAboutToBeRecorded();

private:
    void switchToAutoCrop();
    // In automatic crop: the rectangle and the frame take the automatic
    // rectangle of the engine's latest output.
    void followAutoCropRect();
    // The rectangle a manual crop chosen just now starts from: the first
    // after a new image takes the automatic one, later ones the last manual one.
    void takeManualCropStart();
    // The crop tool closes before the rendering that lays its frame out (a
    // second C, or Return, at once): the crop is the rectangle that layout
    // starts from, kept inside the picture as updateCropConstrains keeps the
    // frame. The engine judges it: the view may still show the output from
    // before the tool.
    void placeManualCropBeforeItsLayout();
    // The manual rectangle lies on the picture's pixels.
    bool isManualCropOnThePicture() const;
    void handRatioToRect(double ratio);
    void applyRatioText(const QString &text);
    void giveRectToCropRect(const QRectF &rect, bool relayoutWhenUnchanged);
    QRectF wholeImageRect() const;
    void clearCropFocus();
    double displayRatio(double engineRatio) const;
    bool engineRatio(double *ratio) const;

    const QRectF m_defaultCropRect{0, 0, 1, 1};
    bool m_ignoreCropRectMoving = false;
    int m_cropType = NoCrop;
    bool m_initialSetupPending = false;
    QPointF m_delta;
    CCropGraphicsRect *m_cropGraphicsRect = nullptr;
    QRectF m_lastUsedManualCropRect;
    QRectF m_lastUsedAutoCropRect;
    CCropOverlayRect *m_overlayRect = nullptr;
    CCropSizeLabel *m_cropSizeLabel = nullptr;
    bool m_hasPendingState = false;
    QByteArray m_pendingState;
    QPointer<QWidget> m_toolPane;
    bool m_constrainToImage = false;
    bool m_manualCropJustActivated = false;
    bool m_manualCropWasActivatedAfterReset = false;
    // The engine's outline parameters at the last history step that had the
    // manual crop (empty otherwise); part of the state, so undo, redo and
    // cancel bring it back with the crop.
    QByteArray m_outlineOfLastStep;
};
