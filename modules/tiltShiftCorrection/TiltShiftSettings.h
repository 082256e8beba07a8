/*
 * Declares two widgets that stand between the user and the miniature effect. The settings pane is
 * built over a CTiltShiftCorrection: its slots take the changes of its tool button, check boxes
 * and shape list, while modulesStateWasChanged() brings the button back in line with the host. It
 * can also save and restore its own form state. The tool pane is given the module host and a
 * correction id instead, and keeps the line colour in m_color. Both hand out child widgets through
 * accessors, so callers act on the live controls.
 */
#pragma once
// The miniature effect's settings pane (tool button, blur shape, symmetries)
// and its tool pane (icon, line colour, Reset and Apply). GUI thread only.
#include "CBaseCorrectionSettings.h"
#include "CBaseCorrectionToolPane.h"
#include "CEDualString.h"
#include "SerializableUiImpl.h"

#include <QtGui/QColor>

class CHiDpiPaletteToolButton;
namespace OrvaneUtils {
class CIconViewer;
}
class CStyledComboBox;
class CTiltShiftCorrection;
class QCheckBox;
class QFrame;
class QLabel;
class QPushButton;

class CTiltShiftSettings : public CBaseCorrectionSettings, public SerializableUiImpl
{
    Q_OBJECT
    Q_INTERFACES(ISerializableInterface ISerializableUiInterface SerializableUiImpl)
public:
    // module: not owned.
    CTiltShiftSettings(CTiltShiftCorrection *module, QWidget *parent = nullptr);
    ~CTiltShiftSettings() override;

    void resetControls() override;
    QByteArray serializeOwnState() override;
    // An out-of-range shape index in the state leaves the list with no current entry. Restoring
    // asks for no undo step and reports no activity.
    void deserializeOwnState(const QByteArray &state, bool flag, const QString &text) override;
    QWidget *widget() override { return this; }
    const QWidget *widget() const override { return this; }

    void fillBlurShapes();
    // Makes the entry with that key current; signals blocked unless notify.
    void selectBlurShape(const CCEDualString &key, bool notify);
    // The current entry's key; empty when there is none.
    CCEDualString currentBlurShape() const;

    CStyledComboBox *blurShapeCombo() const { return m_cbBlurShape; }
    CHiDpiPaletteToolButton *toolButton() const { return m_tiltshiftTool; }
    QCheckBox *posSymmetricBox() const { return m_tiltShiftPosSymmetric; }
    QCheckBox *blurSymmetricBox() const { return m_tiltShiftBlurSymmetric; }

public slots:
    void onShowAdditionalOptions(bool show) override;
    bool isAdditionalOptionsShown() const;
    void setPosSymmetric(bool symmetric);
    void setBlurSymmetric(bool symmetric);
    // Without a loaded picture the button goes back to unchecked and nothing is reported.
    void onActivateTiltshiftTool(bool checked);
    // Clearing the box while the tool is off switches the tool on first, so two undo steps are
    // asked for: activation, then the box.
    void onBlurSymmetricityChanged(bool checked);
    void onPosSymmetricitychanged(bool checked);
    void onBlurShapeChanged(QString label);
    void modulesStateWasChanged() override;

protected:
    void changeEvent(QEvent *event) override;

private:
    void retranslateUi();
    void activity(const QString &name);

    CTiltShiftCorrection *m_module;
    CHiDpiPaletteToolButton *m_tiltshiftTool = nullptr;
    QLabel *m_lbBlurShape = nullptr;
    CStyledComboBox *m_cbBlurShape = nullptr;
    QCheckBox *m_tiltShiftPosSymmetric = nullptr;
    QCheckBox *m_tiltShiftBlurSymmetric = nullptr;
    QWidget *m_additional = nullptr;
    QFrame *m_line = nullptr;
};

class TiltShiftToolPane : public CBaseCorrectionToolPane
{
    Q_OBJECT
public:
    TiltShiftToolPane(QWidget *parent, ICorrectionModuleHost *host, const QString &correctionId);
    ~TiltShiftToolPane() override;

    void setColor(const QColor &colour);
    QColor color() const { return m_color; }
    OrvaneUtils::CIconViewer *correctionIcon() const { return m_correctionIcon; }
    QLabel *colorPicker() const { return m_colorPicker; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;

private slots:
    void selectToolColor(QColor currentColor);

private:
    void retranslateUi();

    // Default-constructed, hence an invalid colour until one is set.
    QColor m_color;
    OrvaneUtils::CIconViewer *m_correctionIcon = nullptr;
    QLabel *m_label = nullptr;
    QLabel *m_colorPicker = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_applyButton = nullptr;
};
