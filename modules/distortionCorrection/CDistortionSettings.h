#pragma once
// The distortion correction's pane: the Auto and Manual tool buttons, their
// intensity sliders, the manual shapes, the camera, lens and EXIF file names
// of the automatic correction, and the calibration-module status panel with
// its actions (asking for a module, the offer at a new image's first
// preview, deleting the module in use as an undoable step). The buttons send
// user activities for "Distortion" through the host and are redrawn from the
// module on every announced change; the sliders write "DistortionIntensity"
// straight to the engine. Its own form state is the five buttons' checked
// states. GUI thread only; owned by its Qt parent.
#include "CBaseCorrectionSettings.h"
#include "SerializableUiImpl.h"

class CDistortionCorrection;
class CHiDpiPaletteToolButton;
class CIntegerBubbleCESlider;
class CorrectionInfoWidget;
class QLabel;
class QToolButton;

class CDistortionSettings : public CBaseCorrectionSettings, public SerializableUiImpl
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface ISerializableUiInterface SerializableUiImpl)
public:
    // The module is not owned and outlives the pane.
    CDistortionSettings(CDistortionCorrection *module, QWidget *parent = nullptr);
    ~CDistortionSettings() override;

    QWidget *infoWidget() const override;
    // The base's condition, and not while the status panel is closed.
    bool isInfoWidgetWanted() const override;
    void resetControls() override;

    // {"autoDistortion", "manualDistortion", "toolButtonBarrel",
    // "toolButtonPincushion", "toolButtonFishEye"}: checked states.
    QByteArray serializeOwnState() override;
    void deserializeOwnState(const QByteArray &state, bool flag, const QString &text) override;
    QWidget *widget() override { return this; }
    const QWidget *widget() const override { return this; }

public slots:
    bool isAdditionalOptionsShown() const;
    void onToolWasActivated(bool act) override;
    // Deletes the calibration module in use, as an undoable step.
    void onAdditionalHeaderButtonClicked() override;
    QString getFileNameInDistortionPalette() const;
    void onResetForNewImage() override;
    void moduleReseted() override;

protected slots:
    void modulesStateWasChanged() override;
    void onInfoLinkWasClicked() override;

private slots:
    void activateAutoTool(bool activate);
    void activateManualTool(bool activate);
    void onBarrel();
    void onPincushion();
    void onFishEye();
    void onShowAdditionalOptions(bool show) override;
    void sliderValueChanged(CCEDualString parameter, int val) override;
    void onSliderValueChangedManually(CCEDualString parameter) override;
    void enableDisableAdditionalHeaderControl();
    void showHideWarningMessageForCaf();
    void onNewImageOpened();
    void onLoResResultImageProcessed();

protected:
    void changeEvent(QEvent *event) override;

private:
    enum class PanelState { NoOriginalData, NoModule, Update, Download, Choose };

    void buildForm();
    void retranslateForm();
    void updateToolWidgets();
    void setButtonsBlocked(bool blocked);
    QList<QToolButton *> buttons() const;
    void setPanelState(PanelState state);
    void shapeClicked(QToolButton *button, const QString &argument, const QString &undoText);
    void send(const QString &activity, const QString &argument = QString());
    bool imageQualifiesForModuleOffer() const;

    CDistortionCorrection *m_module = nullptr;
    bool m_additionalOptionsShown = false;
    bool m_statusPanelClosed = false;
    bool m_moduleChosenAtFirstResult = false;
    bool m_firstResultPending = false;

    QToolButton *m_autoDistortion = nullptr;
    CHiDpiPaletteToolButton *m_manualDistortion = nullptr;
    CorrectionInfoWidget *m_infoWidget = nullptr;
    QWidget *m_options = nullptr;
    QWidget *m_autoWidget = nullptr;
    CIntegerBubbleCESlider *m_autoIntensity = nullptr;
    QLabel *m_bodyImage = nullptr;
    QLabel *m_bodyInfo = nullptr;
    QLabel *m_lensImage = nullptr;
    QLabel *m_lensInfo = nullptr;
    QLabel *m_pathToExifImage = nullptr;
    QLabel *m_pathToExifInfo = nullptr;
    QWidget *m_manualWidget = nullptr;
    CIntegerBubbleCESlider *m_manualIntensity = nullptr;
    QToolButton *m_barrel = nullptr;
    QToolButton *m_pincushion = nullptr;
    QToolButton *m_fishEye = nullptr;
};
