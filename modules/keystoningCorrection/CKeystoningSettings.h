#pragma once
// The perspective correction's pane in the settings column: the automatic
// tool and its mode, the four line tools, the intensity slider and, among
// the additional options, the up/down, left/right and ratio sliders. A tool
// button sends its user activity to the host, a slider writes its engine
// parameter; the buttons are redrawn from the module on every state change.
// Its own form state is the automatic mode ("ui.autoMode").
// GUI thread only; owned by its Qt parent.
#include "CBaseCorrectionSettings.h"
#include "SerializableUiImpl.h"

class CHiDpiPaletteToolButton;
class CIntegerBubbleCESlider;
class CKeystoningCorrection;
class CStyledComboBox;
class QLabel;
class QToolButton;
class QVBoxLayout;

class CKeystoningSettings : public CBaseCorrectionSettings, public SerializableUiImpl
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface ISerializableUiInterface SerializableUiImpl)
public:
    // The module is not owned and outlives the pane.
    CKeystoningSettings(CKeystoningCorrection *correction, QWidget *parent = nullptr);
    ~CKeystoningSettings() override;

    void createInfoWidget() override;
    void resetControls() override;

    // SerializableUiImpl: {"ui.autoMode": combo index}; damaged bytes change
    // nothing and are logged.
    QByteArray serializeOwnState() override;
    void deserializeOwnState(const QByteArray &state, bool flag, const QString &text) override;
    QWidget *widget() override { return this; }
    const QWidget *widget() const override { return this; }

public slots:
    bool isAdditionalOptionsShown() const;
    // Selects the item whose engine value is `mode`; nothing for an unknown
    // or empty value.
    void setCurrentAutoMode(CCEDualString mode, bool bEmitSignals = true);
    void setAutoModeAAT(QString strValue);
    QString getAutoModeAAT() const;

protected slots:
    void sliderValueChanged(CCEDualString parameter, int val) override;
    void modulesStateWasChanged() override;
    void onShowAdditionalOptions(bool show) override;

private slots:
    void activateHorizontalTool(bool activate);
    void activateVerticalTool(bool activate);
    void activateRectTool(bool activate);
    void activate8pointsTool(bool activate);
    void activateAutoTool(bool activate);
    void onAutoModeChanged(QString strAutoModeName);

protected:
    void changeEvent(QEvent *event) override;

private:
    struct LineTool;
    void buildForm();
    void retranslateForm();
    void retranslateSliderLabels();
    void fillAutoModeCombo();
    void activateLineTool(const LineTool &tool, bool activate);
    bool applyAutoCorrection();
    void updateInfoWidgetMessage();
    void setToolButtonsBlocked(bool blocked);
    QList<QToolButton *> toolButtons() const;

    CKeystoningCorrection *m_correction = nullptr;
    QToolButton *m_autoTool = nullptr;
    CHiDpiPaletteToolButton *m_verticalTool = nullptr;
    CHiDpiPaletteToolButton *m_horizontalTool = nullptr;
    CHiDpiPaletteToolButton *m_rectTool = nullptr;
    CHiDpiPaletteToolButton *m_pointTool = nullptr;
    QWidget *m_infoContainer = nullptr;
    QVBoxLayout *m_infoLayout = nullptr;
    CIntegerBubbleCESlider *m_intensity = nullptr;
    QLabel *m_autoModeLabel = nullptr;
    CStyledComboBox *m_autoMode = nullptr;
    QWidget *m_additionalOptions = nullptr;
    CIntegerBubbleCESlider *m_upDown = nullptr;
    CIntegerBubbleCESlider *m_leftRight = nullptr;
    CIntegerBubbleCESlider *m_hvRatio = nullptr;
};
