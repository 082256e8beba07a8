#pragma once
// The crop's panes: the settings pane (crop tool, automatic crop, aspect
// ratio, constrain to image) and the tool pane of the manual crop (grid,
// mask opacity, reset, apply). They compute no geometry: controls become user
// activities of the host, and the host's state changes flow back into the
// controls. GUI thread only.
#include "CBaseCorrectionSettings.h"
#include "CBaseCorrectionToolPane.h"
#include "CEDualString.h"
#include "SerializableUiImpl.h"

#include <IconViewer.h>
#include <OrvaneFramework/Value.h>

using ORVANE_NAMESPACE::CIconViewer;

class ARWidget;
class CCropCorrection;
class CHiDpiPaletteToolButton;

class CIntegerBubbleCESlider;
class QCheckBox;
class QLabel;
class QPushButton;
class QToolButton;

// The stored mask opacity, 0..255; 102 when none is stored.
int cropOverlayOpacity();

class CCropSettings : public CBaseCorrectionSettings, public SerializableUiImpl
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface ISerializableUiInterface SerializableUiImpl)
public:
    // module: not owned; its host is the pane's host.
    CCropSettings(CCropCorrection *module, ICorrectionModuleHost *host, QWidget *parent = nullptr);
    ~CCropSettings() override;

    // "ui.cropTool", "ui.comboBoxAspectRatio", "ui.cropAutoTool",
    // "ui.cbConstrainToImage"; a missing key leaves its control alone.
    QByteArray serializeOwnState() override;
    void deserializeOwnState(const QByteArray &state, bool flag, const QString &text) override;
    QWidget *widget() override { return this; }
    const QWidget *widget() const override { return this; }

    void resetControls() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

    QToolButton *autoToolButton() const { return m_autoTool; }
    CHiDpiPaletteToolButton *cropToolButton() const { return m_cropTool; }
    ARWidget *aspectRatioChooser() const { return m_aspectRatio; }
    QCheckBox *constrainBox() const { return m_constrain; }

public slots:
    void modulesStateWasChanged() override;
    bool isAdditionalOptionsShown() const { return true; }
    void onActivateCropTool(bool checked);
    void onAspectRatioChangedManually(qreal ratio);
    void onAspectRatioChangedAuto(qreal ratio);
    void onConstrainToImageChangedManually(bool on);
    void onShowAdditionalOptions(bool) override {}
    void activateAutoTool(bool checked);

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void fillAspectRatioList();
    int savedRatioRow() const;
    void selectRatioRow(int row);
    void notify(const QString &activity, const QString &argument = QString());

    CCropCorrection *m_module;
    QToolButton *m_autoTool = nullptr;
    CHiDpiPaletteToolButton *m_cropTool = nullptr;
    QLabel *m_ratioLabel = nullptr;
    ARWidget *m_aspectRatio = nullptr;
    QCheckBox *m_constrain = nullptr;
};

class CCropToolPane : public CBaseCorrectionToolPane
{
    Q_OBJECT
public:
    CCropToolPane(QWidget *parent, ICorrectionModuleHost *host, const QString &correctionId);
    ~CCropToolPane() override;

    CIconViewer *iconViewer() const { return m_icon; }
    QCheckBox *showGridBox() const { return m_showGrid; }
    CIntegerBubbleCESlider *opacitySlider() const { return m_opacity; }
    // The stored "cropPanelShowGrid" (default: the box's state) into the box.
    void restoreShowGrid();

signals:
    void showGrid(bool show);
    void backgroundOpacityChanged(int value);

public slots:
    void setShowGrid(bool show);
    void onBackgroundOpacityChanged(CCEDualString parameter, int value);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    CIconViewer *m_icon = nullptr;
    QCheckBox *m_showGrid = nullptr;
    QLabel *m_showGridLabel = nullptr;
    QWidget *m_spacer = nullptr;
    QLabel *m_opacityLabel = nullptr;
    CIntegerBubbleCESlider *m_opacity = nullptr;
    QPushButton *m_reset = nullptr;
    QPushButton *m_apply = nullptr;
};
