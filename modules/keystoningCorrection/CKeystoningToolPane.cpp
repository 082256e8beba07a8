/*
 * Builds the tool strip by hand, keeps the two line colours and turns clicks on its swatches into
 * colour changes. A left press on a swatch reaches the pane through its event filter, which runs a
 * modal dialog, stores and paints the accepted colour, and only then emits the matching signal.
 * The public setters share the storing and painting but emit nothing, so code can push colours in
 * without an echo. Page, tool icon and the Preview button's enabled state can be saved to a map
 * and restored from it; the colours are not part of that map.
 */
#include "CKeystoningToolPane.h"

#include "IconViewer.h"

#include <QtCore/QEvent>
#include <QtGui/QMouseEvent>
#include <QtGui/QPixmap>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedWidget>

using ORVANE_NAMESPACE::CIconViewer;

namespace {

// These keys are shared by the saving and the restoring method below. Changing one makes entries
// saved under the old key be skipped on restore.
const QString kPreviewButtonEnabled = QStringLiteral("PreviewButtonEnabled");
const QString kCorrectionIcon = QStringLiteral("correctionIcon");
const QString kToolStackWidget = QStringLiteral("toolStackWidget");

// "textLabel_2" needs room beside the two swatches.
constexpr int kLabelMinimumWidth = 820;
constexpr int kSwatchSize = 18;

// One set of options for all panes, created on first use and returned by reference so that the
// setter can overwrite it.
QColorDialog::ColorDialogOptions &dialogOptions()
{
    static QColorDialog::ColorDialogOptions options;
    return options;
}

// A new pixmap has undefined content, so it is always filled; an invalid colour gives a
// transparent square.
QPixmap swatch(const QColor &color)
{
    QPixmap pixmap(kSwatchSize, kSwatchSize);
    pixmap.fill(color.isValid() ? color : QColor(Qt::transparent));
    return pixmap;
}

QLabel *swatchLabel(QWidget *parent, const char *name)
{
    auto *label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setFixedSize(20, 20);
    return label;
}

CIconViewer *iconViewer(QWidget *parent, const char *name)
{
    auto *viewer = new CIconViewer(parent);
    viewer->setObjectName(QLatin1String(name));
    viewer->setFixedSize(24, 24);
    return viewer;
}

// With focus false the button can't take keyboard focus, neither by click nor by Tab, so pressing
// it leaves the focus where it was.
QPushButton *button(QWidget *parent, const char *name, bool focus)
{
    auto *b = new QPushButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setFixedSize(130, 32);
    if (!focus)
        b->setFocusPolicy(Qt::NoFocus);
    return b;
}

QHBoxLayout *pageLayout(QWidget *page, const char *name)
{
    auto *layout = new QHBoxLayout(page);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(14);
    layout->setContentsMargins(17, 0, 9, 0);
    return layout;
}

} // namespace

CKeystoningToolPane::CKeystoningToolPane(QWidget *parent, ICorrectionModuleHost *host)
    : CBaseCorrectionToolPane(parent, host, QStringLiteral("Keystoning"))
{
    setObjectName(QStringLiteral("CKeystoningToolPane"));
    resize(790, 50);
    setMinimumSize(0, 0);
    setFrameShape(QFrame::NoFrame);
    setFrameShadow(QFrame::Sunken);

    auto *layout = new QHBoxLayout(this);
    layout->setObjectName(QStringLiteral("horizontalLayout"));
    layout->setSpacing(0);
    layout->setContentsMargins(3, 0, 18, 0);

    m_correctionIcon = iconViewer(this, "correctionIcon");
    layout->addWidget(m_correctionIcon);
    layout->addItem(new QSpacerItem(13, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("verticalLine"));
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
    layout->addWidget(line);

    m_toolStack = new QStackedWidget(this);
    m_toolStack->setObjectName(QStringLiteral("keystoningToolStackWidget"));
    auto *page = new QWidget(m_toolStack);
    page->setObjectName(QStringLiteral("page"));
    QHBoxLayout *single = pageLayout(page, "horizontalLayout_2");
    m_textLabel = new QLabel(page);
    m_textLabel->setObjectName(QStringLiteral("textLabel"));
    single->addWidget(m_textLabel);
    m_colorPicker = swatchLabel(page, "colorPicker");
    single->addWidget(m_colorPicker);
    single->addItem(new QSpacerItem(613, 18, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_toolStack->addWidget(page);

    auto *page2 = new QWidget(m_toolStack);
    page2->setObjectName(QStringLiteral("page_2"));
    QHBoxLayout *two = pageLayout(page2, "horizontalLayout_3");
    m_textLabel2 = new QLabel(page2);
    m_textLabel2->setObjectName(QStringLiteral("textLabel_2"));
    two->addWidget(m_textLabel2);
    m_verticalLinesImage = iconViewer(page2, "verticalLinesColorImage");
    two->addWidget(m_verticalLinesImage);
    m_verticalColorPicker = swatchLabel(page2, "verticalColorPicker");
    two->addWidget(m_verticalColorPicker);
    m_horizontalLinesImage = iconViewer(page2, "horizontalLinesColorImage");
    two->addWidget(m_horizontalLinesImage);
    m_horizontalColorPicker = swatchLabel(page2, "horizontalColorPicker");
    two->addWidget(m_horizontalColorPicker);
    two->addItem(new QSpacerItem(512, 18, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_toolStack->addWidget(page2);
    // The strip starts on the two-colour page; setToolPage(0) is needed to get the single swatch.
    m_toolStack->setCurrentIndex(1);
    layout->addWidget(m_toolStack);

    m_previewButton = button(this, "previewButton", true);
    layout->addWidget(m_previewButton);
    layout->addItem(new QSpacerItem(9, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_resetButton = button(this, "resetButton", false);
    layout->addWidget(m_resetButton);
    layout->addItem(new QSpacerItem(9, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_applyButton = button(this, "applyButton", false);
    layout->addWidget(m_applyButton);

    // Must come after all labels and buttons have been created, because it dereferences each of
    // them.
    retranslateForm();
    connect(m_applyButton, &QPushButton::clicked, this, &CKeystoningToolPane::apply);
    connect(m_resetButton, &QPushButton::clicked, this, &CKeystoningToolPane::reset);
    connect(m_previewButton, &QPushButton::clicked, this, &CKeystoningToolPane::preview);

    // A QLabel has no clicked signal, so the pane watches the swatches' events itself; see
    // eventFilter.
    for (QLabel *picker : {m_colorPicker, m_verticalColorPicker, m_horizontalColorPicker})
        picker->installEventFilter(this);
    // Hidden and disabled are separate states: making Preview visible later doesn't enable it, so
    // both slots are needed before it can be clicked.
    m_previewButton->hide();
    m_previewButton->setEnabled(false);
    m_verticalLinesImage->setIcon(QIcon(QStringLiteral(":/icons/perspective/perspective_verticals_idle.svg")));
    m_horizontalLinesImage->setIcon(QIcon(QStringLiteral(":/icons/perspective/perspective_horizontals_idle.svg")));
}

CKeystoningToolPane::~CKeystoningToolPane() = default;

// Runs at construction and again on each language change. A visible text set elsewhere would keep
// its old language after a switch.
void CKeystoningToolPane::retranslateForm()
{
    setWindowTitle(tr("Form"));
    m_textLabel->setText(tr("Line Color"));
    m_colorPicker->setToolTip(tr("Line Color"));
    m_textLabel2->setText(tr("Line Color"));
    m_verticalColorPicker->setToolTip(tr("Vertical lines"));
    m_horizontalColorPicker->setToolTip(tr("Horizontal lines"));
    m_previewButton->setText(tr("Preview"));
    m_resetButton->setText(tr("Reset"));
    m_applyButton->setText(tr("Apply"));
}

// Static, so it affects every pane, but only dialogs opened afterwards: pickColor reads the
// options each time.
void CKeystoningToolPane::setColorDialogOptions(QColorDialog::ColorDialogOptions options)
{
    dialogOptions() = options;
}

// The same colour feeds the single swatch and the vertical one, so both pages agree whichever is
// showing. An invalid colour is stored as it is and leaves both swatches transparent.
void CKeystoningToolPane::setLineColor(const QColor &color)
{
    m_lineColor = color;
    m_colorPicker->setPixmap(swatch(color));
    m_verticalColorPicker->setPixmap(swatch(color));
}

void CKeystoningToolPane::setHorizontalLineColor(const QColor &color)
{
    m_horizontalLineColor = color;
    m_horizontalColorPicker->setPixmap(swatch(color));
}

// Anything but 1 selects page 0, for example -1 or 7, so a bad restored number can't reach the
// stack as an index.
void CKeystoningToolPane::setToolPage(int page)
{
    m_toolStack->setCurrentIndex(page == 1 ? 1 : 0);
}

int CKeystoningToolPane::toolPage() const
{
    return m_toolStack->currentIndex();
}

void CKeystoningToolPane::setToolIcon(const QIcon &icon)
{
    m_correctionIcon->setIcon(icon);
}

QIcon CKeystoningToolPane::toolIcon() const
{
    return m_correctionIcon->icon();
}

// Blocks in the dialog's own event loop until it is closed. Callers detect a cancel by testing the
// result with isValid().
QColor CKeystoningToolPane::pickColor(const QColor &initial)
{
    QColorDialog dialog(initial, this);
    dialog.setOptions(dialogOptions());
    dialog.setModal(true);
    if (dialog.exec() != QDialog::Accepted)
        return QColor();
    return dialog.selectedColor();
}

bool CKeystoningToolPane::eventFilter(QObject *watched, QEvent *event)
{
    // The type is tested first because the cast to QMouseEvent is valid only for mouse events; the
    // short circuit keeps other events away from it.
    if (event->type() != QEvent::MouseButtonPress || static_cast<QMouseEvent *>(event)->button() != Qt::LeftButton)
        return CBaseCorrectionToolPane::eventFilter(watched, event);
    if (watched == m_colorPicker || watched == m_verticalColorPicker) {
        const QColor chosen = pickColor(m_lineColor);
        if (chosen.isValid()) {
            // Stored before the signal goes out, so a receiver that calls lineColor() already gets
            // the new value.
            setLineColor(chosen);
            emit onColorChanged(chosen);
        }
        // The press is consumed even when the dialog was cancelled, so the label itself doesn't
        // handle it.
        return true;
    }
    if (watched == m_horizontalColorPicker) {
        const QColor chosen = pickColor(m_horizontalLineColor);
        if (chosen.isValid()) {
            setHorizontalLineColor(chosen);
            emit horizontalColorChanged(chosen);
        }
        return true;
    }
    return CBaseCorrectionToolPane::eventFilter(watched, event);
}

void CKeystoningToolPane::onSetPreviewButtonEnabled(bool enabled)
{
    m_previewButton->setEnabled(enabled);
}

void CKeystoningToolPane::onSetPreviewButtonVisible(bool visible)
{
    m_previewButton->setVisible(visible);
}

// Whether Preview is visible is not saved, so whoever restores the pane has to set that
// separately.
void CKeystoningToolPane::onSerializeToolPaneData(QMap<QString, QVariant> &serializingMap)
{
    serializingMap.insert(kPreviewButtonEnabled, m_previewButton->isEnabled());
    serializingMap.insert(kCorrectionIcon, m_correctionIcon->icon());
    serializingMap.insert(kToolStackWidget, m_toolStack->currentIndex());
}

// Each entry is optional, and a missing key leaves the current state alone. The page goes through
// setToolPage, so a value that doesn't convert to a number becomes 0 and shows the single-colour
// page.
void CKeystoningToolPane::onDeserializeToolPaneData(QMap<QString, QVariant> serializingMap)
{
    if (serializingMap.contains(kPreviewButtonEnabled))
        m_previewButton->setEnabled(serializingMap.value(kPreviewButtonEnabled).toBool());
    if (serializingMap.contains(kCorrectionIcon))
        m_correctionIcon->setIcon(serializingMap.value(kCorrectionIcon).value<QIcon>());
    if (serializingMap.contains(kToolStackWidget))
        setToolPage(serializingMap.value(kToolStackWidget).toInt());
}

void CKeystoningToolPane::resizeEvent(QResizeEvent *event)
{
    CBaseCorrectionToolPane::resizeEvent(event);
    // The comparison is strict: at 820 pixels the label is hidden, at 821 it shows. The first
    // page's label is not affected.
    m_textLabel2->setVisible(width() > kLabelMinimumWidth);
}

void CKeystoningToolPane::changeEvent(QEvent *event)
{
    CBaseCorrectionToolPane::changeEvent(event);
    if (event->type() == QEvent::LanguageChange)
        retranslateForm();
}
