#pragma once
// The volume-deformation pane: a horizontal/vertical and a diagonal tool
// button, below them (when the frame's additional options are shown and a
// tool is on) two intensity sliders or one, and an information panel while
// the picture's EXIF does not give a reliable field of view. Tool clicks go
// to the host as user activities; slider moves go to the engine directly.
// GUI thread only.
#include "CBaseCorrectionSettings.h"
#include "SerializableUiImpl.h"

class CAnamorphosisCorrection;
class CHiDpiPaletteToolButton;
class CIntegerBubbleCESlider;
class QVBoxLayout;

class CAnamorphosisSettings : public CBaseCorrectionSettings, public SerializableUiImpl
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface ISerializableUiInterface SerializableUiImpl)
public:
    // module: not owned; read for its enabled flag and host.
    CAnamorphosisSettings(CAnamorphosisCorrection *module, QWidget *parent = nullptr);
    ~CAnamorphosisSettings() override;

    void resetControls() override;
    void createInfoWidget() override;

    // "ui.fisheyeTool", "ui.hvTool" and "ui.widget(Anamorphosis)"; the
    // sliders keep their own states under their GUIDs.
    QByteArray serializeOwnState() override;
    // Damaged bytes change nothing and are logged; sends no activity.
    void deserializeOwnState(const QByteArray &state, bool flag, const QString &text) override;
    QWidget *widget() override { return this; }
    const QWidget *widget() const override { return this; }

public slots:
    void modulesStateWasChanged() override;
    void onHVCorrection(bool checked);
    void onFisheye(bool checked);
    void sliderValueChanged(CCEDualString parameter, int val) override;
    void onShowAdditionalOptions(bool show) override;
    bool isAdditionalOptionsShown() const;

protected:
    void changeEvent(QEvent *event) override;

private:
    // The common part of the two tools.
    void onTool(bool checked, CHiDpiPaletteToolButton *own, CHiDpiPaletteToolButton *other, const QString &argument,
                const QString &enabledText, const QString &disabledText);
    void retranslateUi();
    void retranslateSliderLabels();
    void retranslateInfoWidget();

    CAnamorphosisCorrection *m_module;
    bool m_additionalOptionsShown = false;
    CHiDpiPaletteToolButton *m_hvTool = nullptr;
    CHiDpiPaletteToolButton *m_fisheyeTool = nullptr;
    QWidget *m_infoContainer = nullptr;
    QVBoxLayout *m_infoLayout = nullptr;
    QWidget *m_slidersArea = nullptr;
    QWidget *m_hvSliders = nullptr;
    QWidget *m_fisheyeSliders = nullptr;
    CIntegerBubbleCESlider *m_hSlider = nullptr;
    CIntegerBubbleCESlider *m_vSlider = nullptr;
    CIntegerBubbleCESlider *m_radialSlider = nullptr;
};
