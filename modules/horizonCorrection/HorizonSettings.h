#pragma once
// The horizon correction's panes. CHorizonSettings, in the settings column:
// the horizontal and vertical line tools, the automatic levelling and the
// angle slider; it turns presses into user activities and mirrors the
// module's state back. CHorizonToolPane, shown while a line tool is open:
// the tool's icon, the line colour and Preview, Reset and Apply.
// Neither computes geometry. GUI thread only.
#include "CBaseCorrectionSettings.h"
#include "CBaseCorrectionToolPane.h"
#include "SerializableUiImpl.h"

#include <QtCore/QMap>
#include <QtCore/QPointer>
#include <QtCore/QVariant>
#include <QtGui/QColor>
#include <QtGui/QIcon>

class CFloatBubbleCESlider;
class CHiDpiPaletteToolButton;
class CHorizonCorrection;
namespace OrvaneUtils {
class CIconViewer;
}
class QLabel;
class QPushButton;
class QToolButton;

class CHorizonSettings : public CBaseCorrectionSettings, public SerializableUiImpl
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface ISerializableUiInterface SerializableUiImpl)
public:
    // module: not owned; the pane reads its mode, angle and host.
    CHorizonSettings(CHorizonCorrection *module, QWidget *parent = nullptr);
    ~CHorizonSettings() override;

    void resetControls() override;

    // The pane keeps no state of its own; the slider keeps its own.
    QByteArray serializeOwnState() override { return QByteArray(); }
    void deserializeOwnState(const QByteArray &, bool, const QString &) override {}
    QWidget *widget() override { return this; }
    const QWidget *widget() const override { return this; }

    // The slider position of an angle (10 x angle, halves up); outside
    // -900..900 for an angle outside -90..90.
    static int anglePosition(double angle);

public slots:
    void modulesStateWasChanged() override;
    bool isAdditionalOptionsShown() const;
    void activateHorizontalTool(bool checked);
    void activateVerticalTool(bool checked);
    void activateAutoTool(bool checked);
    void rotationAngleChanged(CCEDualString parameter, double angle);
    // Moves the slider to the angle without emitting anything.
    void setRotationAngle(double angle);
    void onShowAdditionalOptions(bool show) override;

protected:
    void changeEvent(QEvent *event) override;

private:
    // The common part of the two line tools.
    void activateLineTool(bool checked, QToolButton *own, QToolButton *other, const QString &mode,
                          const QString &activateText, const QString &applyText);
    bool hasEngine() const;
    void setButtonsBlocked(bool blocked);
    void setLineToolIcons(bool horizontalActive, bool verticalActive);
    void retranslateUi();

    CHorizonCorrection *m_module;
    QToolButton *m_autoTool = nullptr;
    CHiDpiPaletteToolButton *m_hTool = nullptr;
    CHiDpiPaletteToolButton *m_vTool = nullptr;
    QWidget *m_sliderArea = nullptr;
    CFloatBubbleCESlider *m_angleSlider = nullptr;
};

class CHorizonToolPane : public CBaseCorrectionToolPane
{
    Q_OBJECT
public:
    CHorizonToolPane(QWidget *parent, ICorrectionModuleHost *host, const QString &correctionId);
    ~CHorizonToolPane() override;

    void setCorrectionIcon(const QIcon &icon);
    // The colour the swatch shows; does not emit onColorChanged.
    void setLineColor(const QColor &color);
    QColor lineColor() const { return m_lineColor; }

public slots:
    // Asks the user for a colour, starting from `initial`.
    void selectToolColor(QColor initial);
    void onSetPreviewButtonEnabled(bool enable);
    void onSetPreviewButtonVisible(bool visible);
    void onSerializeToolPaneData(QMap<QString, QVariant> &serializingMap);
    void onDeserializeToolPaneData(QMap<QString, QVariant> serializingMap);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();

    OrvaneUtils::CIconViewer *m_correctionIcon = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_colorPicker = nullptr;
    QPushButton *m_previewButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_applyButton = nullptr;
    QColor m_lineColor;
};
