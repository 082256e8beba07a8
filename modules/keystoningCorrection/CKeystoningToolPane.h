#pragma once
// The strip shown while a manual perspective tool is in use: the tool's
// icon, the swatches of its line colours (one, or for the eight-point tool
// one for the vertical and one for the horizontal lines) and Preview, Reset
// and Apply. A click on a swatch opens a colour dialog; the chosen colour is
// reported by signal and the module recolours and stores it.
// GUI thread only; owned by its Qt parent.
#include "CBaseCorrectionToolPane.h"

#include <QtCore/QMap>
#include <QtCore/QVariant>
#include <QtWidgets/QColorDialog>

namespace OrvaneUtils {
class CIconViewer;
}
class QLabel;
class QPushButton;
class QStackedWidget;

class CKeystoningToolPane : public CBaseCorrectionToolPane
{
    Q_OBJECT
public:
    CKeystoningToolPane(QWidget *parent, ICorrectionModuleHost *host);
    ~CKeystoningToolPane() override;

    // The single colour, also the eight-point tool's vertical lines.
    void setLineColor(const QColor &color);
    void setHorizontalLineColor(const QColor &color);
    QColor lineColor() const { return m_lineColor; }
    QColor horizontalLineColor() const { return m_horizontalLineColor; }

    // 0: one colour; 1: the eight-point tool's two colours.
    void setToolPage(int page);
    int toolPage() const;
    void setToolIcon(const QIcon &icon);
    QIcon toolIcon() const;

    // Options of the colour dialog (tests use DontUseNativeDialog).
    static void setColorDialogOptions(QColorDialog::ColorDialogOptions options);

    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void horizontalColorChanged(QColor color);

public slots:
    void onSetPreviewButtonEnabled(bool enabled);
    void onSetPreviewButtonVisible(bool visible);
    void onSerializeToolPaneData(QMap<QString, QVariant> &serializingMap);
    void onDeserializeToolPaneData(QMap<QString, QVariant> serializingMap);

protected:
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void retranslateForm();
    // The dialog's accepted, valid colour; invalid when cancelled.
    QColor pickColor(const QColor &initial);

    QColor m_lineColor;
    QColor m_horizontalLineColor;
    OrvaneUtils::CIconViewer *m_correctionIcon = nullptr;
    QStackedWidget *m_toolStack = nullptr;
    QLabel *m_textLabel = nullptr;
    QLabel *m_colorPicker = nullptr;
    QLabel *m_textLabel2 = nullptr;
    OrvaneUtils::CIconViewer *m_verticalLinesImage = nullptr;
    QLabel *m_verticalColorPicker = nullptr;
    OrvaneUtils::CIconViewer *m_horizontalLinesImage = nullptr;
    QLabel *m_horizontalColorPicker = nullptr;
    QPushButton *m_previewButton = nullptr;
    QPushButton *m_resetButton = nullptr;
    QPushButton *m_applyButton = nullptr;
};
