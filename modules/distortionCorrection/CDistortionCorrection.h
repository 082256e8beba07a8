#pragma once
// The lens-distortion correction: on/off, automatic (from the calibration
// module loaded for the image), manual or none, and the manual shape. It
// writes "DistortionActive" and "DistortionType" to the process engine; the
// intensity is the pane's, which writes it straight to the engine. No scene
// items, no tool pane. GUI thread only; owned by the host once registered.
#include "CBaseCorrectionModule.h"

class CDistortionCorrection : public CBaseCorrectionModule
{
    Q_OBJECT
    Q_INTERFACES(ICorrectionModuleInterface ISerializableInterface)
public:
    // Stored as plain ints; a stored value outside these is kept and dealt
    // with where it is used.
    enum DistortionMode { Auto = 0, Manual = 1, None = 2 };
    enum ManualDistortionType { Barrel = 0, Pincushion = 1, FishEye = 2 };

    CDistortionCorrection();
    ~CDistortionCorrection() override;

    // {"baseCorrection", "selectedDistortionType", "selectedDistortionMode"}.
    QByteArray serialize() override;
    // Keys present are taken; damaged bytes change nothing and are logged. A
    // mode of Auto without a loaded calibration module, or out of range,
    // becomes None and clears the engine.
    void deserialize(const QByteArray &state, bool deferred, const QString &text = QString()) override;
    QString key() const override;

    void attachToHost(ICorrectionModuleHost *host) override;
    QWidget *createToolPane(QWidget *parent) override;
    COutsidePanelWidget *createOutsidePanelWidget(QWidget *parent) override;
    void updateToolPaneIcon() override;
    void setEnabled(bool enabled, const QStringList &reason) override;
    // "AutoDistortion" or "ManualDistortion".
    void activateSpecificCorrection(const QString &argument) override;
    // "Barrel", "Pincushion", "FishEye" choose the manual type; "slider" only
    // re-applies.
    void additionalControlTouched(const QString &argument) override;
    void resetForNewImage() override;
    void resetModule(bool resetAll) override;
    void resetCorrection() override;
    // Closes the mode (None); nothing is pending, so *applied is false.
    void applyCorrection(bool *applied = nullptr) override;
    QWidget *createSettingsWidget(QWidget *parent) override;
    QString title() const override;
    bool isCancelable() const override;

    ICorrectionModuleHost *host() const { return m_host; }
    // True while resetForNewImage runs: the pane's reset then belongs to the
    // image being closed.
    bool isResettingForNewImage() const { return m_resettingForNewImage; }
    int selectedDistortionMode() const { return m_selectedDistortionMode; }
    int selectedDistortionType() const { return m_selectedDistortionType; }

    // The module's only writer of engine parameters: the two keys from
    // (enabled, mode, type).
    void applyToEngine();

signals:
    void resetModuleUI();

private:
    int m_selectedDistortionType = Barrel;
    int m_selectedDistortionMode = None;
    bool m_resettingForNewImage = false;
};
