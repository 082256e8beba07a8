/*
 * Builds the preferences form in code, fills it from the caller's values and the stored settings,
 * and applies or drops the user's choices. setupUi creates the widgets and their texts; the
 * constructor then adds Cancel and Save, sets ranges and values and connects the signals. While
 * the dialog is open, slider moves go out as background previews, and an event filter makes two
 * rich-text labels act as captions of their check boxes. Two flags settle whether a click on such
 * a label toggles its box or follows its link. accept() stores or emits the choices, reject()
 * sends the initial background back.
 */
#include "PreferencesDlg.h"

#include <AboutDlg.h>
#include <CInternalSlider.h>
#include <ColorBubbleCESlider.h>
#include <LanguageManager.h>
#include <Log.h>
#include <RedirectionLinks.h>
#include <Settings.h>
#include <SharedUtils.h>
#include <StyledComboBox.h>
#include <posix/PosixCrashWatcherImplementation.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStyledItemDelegate>

using namespace ORVANE_NAMESPACE;

namespace {

const QString kGridSizeKey = QStringLiteral("gridOverlay.size");
const QString kShowImageSizeKey = QStringLiteral("showImageSize");
constexpr int kGridSizeMin = 5;
constexpr int kGridSizeMax = 200;
constexpr int kGridSizeDefault = 50;
// The same 27 is the fallback in CMainWindow::onPreferences and the initial value of
// m_initialBackgroundColor; change all three together. Here it is the slider's default position,
// not the value shown at opening.
constexpr int kBackgroundDefault = 27;

// The form's texts keep the context of the form they were drawn in.
struct Form
{
    Q_DECLARE_TR_FUNCTIONS(preferencesDlg)
};

// "text" followed by an underlined dark link.
QString linkParagraph(const QString &text, const QString &href, const QString &linkText)
{
    // text goes in as markup, so the update label can pass &nbsp; and the statistics label escapes
    // its text first; address and link text are escaped here. The three-argument arg() fills the
    // places in one pass, so a %2 inside text stays as it is.
    return QStringLiteral("<p>%1<a href=\"%2\"><span style=\"text-decoration: underline; color:#222222;\">%3"
                          "</span></a></p>")
        .arg(text, href.toHtmlEscaped(), linkText.toHtmlEscaped());
}

CIntegerBubbleCESlider *newSlider(QWidget *parent, const char *name)
{
    auto *slider = new CIntegerBubbleCESlider(parent);
    slider->setObjectName(QString::fromLatin1(name));
    slider->setMinimumSize(190, 30);
    slider->setMaximumWidth(190);
    return slider;
}

// Positions and values share one range, so position 50 means value 50 and a single step changes
// the value by 1. The constructor calls this before it gives the slider a value.
void setRange(CIntegerBubbleCESlider *slider, int from, int to, int defaultValue, QWidget *bubbleHost,
              int bubbleMode)
{
    SliderSetup<int> setup;
    setup.positionFrom = from;
    setup.positionTo = to;
    setup.defaultPosition = defaultValue;
    setup.singleStep = 1;
    setup.valueFrom = from;
    setup.valueTo = to;
    slider->sliderData()->setSliderData(setup);
    if (auto *inner = qobject_cast<CInternalSlider *>(slider->innerSlider())) {
        inner->setBubbleHost(bubbleHost);
        inner->setBubbleMode(bubbleMode);
    }
}

QSpacerItem *fixedRow(int height)
{
    return new QSpacerItem(20, height, QSizePolicy::Minimum, QSizePolicy::Fixed);
}

} // namespace

// Call once on a fresh dialog, before any use of the form's pointers. The widgets and layouts end
// up in the dialog's object tree, which deletes them; the struct's raw pointers own nothing.
// pushButtonCancel and pushButtonSave stay null here, as the constructor creates them.
void Ui_preferencesDlg::setupUi(QDialog *preferencesDlg)
{
    preferencesDlg->setObjectName(QStringLiteral("preferencesDlg"));
    preferencesDlg->setFixedSize(648, 512);
    preferencesDlg->setCursor(Qt::ArrowCursor);
    preferencesDlg->setFocusPolicy(Qt::ClickFocus);
    preferencesDlg->setWindowModality(Qt::ApplicationModal);

    verticalLayout = new QVBoxLayout(preferencesDlg);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);
    wRoundedFrame = new QWidget(preferencesDlg);
    wRoundedFrame->setObjectName(QStringLiteral("wRoundedFrame"));
    roundedFrameVerticalLayout = new QVBoxLayout(wRoundedFrame);
    roundedFrameVerticalLayout->setObjectName(QStringLiteral("roundedFrameVerticalLayout"));
    roundedFrameVerticalLayout->setSpacing(0);
    roundedFrameVerticalLayout->setContentsMargins(0, 0, 0, 0);
    verticalLayout->addWidget(wRoundedFrame);

    wHeader = new QWidget(wRoundedFrame);
    wHeader->setObjectName(QStringLiteral("wHeader"));
    wHeader->setFixedHeight(46);
    horizontalLayout_2 = new QHBoxLayout(wHeader);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(0, 0, 0, 0);
    horizontalLayout_2->addItem(new QSpacerItem(18, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    lbTop = new QLabel(wHeader);
    lbTop->setObjectName(QStringLiteral("lbTop"));
    horizontalLayout_2->addWidget(lbTop);
    horizontalLayout_2->addItem(new QSpacerItem(18, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    verticalLayout_5 = new QVBoxLayout();
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setSpacing(0);
    // The right margin of 7 and the fixed 7-pixel spacer above the button keep it 7 pixels from
    // both edges. In the 46-pixel header that leaves 46 - 7 - 16 = 23 pixels for the stretch
    // below.
    verticalLayout_5->setContentsMargins(0, 0, 7, 0);
    verticalLayout_5->addItem(new QSpacerItem(20, 7, QSizePolicy::Minimum, QSizePolicy::Fixed));
    pbCloseDialog = new QPushButton(wHeader);
    pbCloseDialog->setObjectName(QStringLiteral("pbCloseDialog"));
    pbCloseDialog->setFlat(true);
    pbCloseDialog->setFixedSize(16, 16);
    pbCloseDialog->setIconSize(QSize(16, 16));
    pbCloseDialog->setAutoDefault(false);
    verticalLayout_5->addWidget(pbCloseDialog);
    verticalLayout_5->addItem(new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Expanding));
    horizontalLayout_2->addLayout(verticalLayout_5);
    roundedFrameVerticalLayout->addWidget(wHeader);

    wContent = new QWidget(wRoundedFrame);
    wContent->setObjectName(QStringLiteral("wContent"));
    gridLayout = new QGridLayout(wContent);
    gridLayout->setObjectName(QStringLiteral("gridLayout"));
    gridLayout->setHorizontalSpacing(20);
    gridLayout->setVerticalSpacing(6);
    gridLayout->setContentsMargins(14, 0, 4, 0);
    roundedFrameVerticalLayout->addWidget(wContent);

    gridLayout->addItem(fixedRow(22), 0, 1);
    languageLabel = new QLabel(wContent);
    languageLabel->setObjectName(QStringLiteral("languageLabel"));
    gridLayout->addWidget(languageLabel, 1, 0);
    languageComboBox = new CStyledComboBox(wContent);
    languageComboBox->setObjectName(QStringLiteral("languageComboBox"));
    languageComboBox->setFixedSize(220, 40);
    gridLayout->addWidget(languageComboBox, 1, 1);
    gridLayout->addItem(fixedRow(23), 2, 1);
    labelSeparator_1 = new QLabel(wContent);
    labelSeparator_1->setObjectName(QStringLiteral("labelSeparator_1"));
    labelSeparator_1->setMaximumHeight(3);
    gridLayout->addWidget(labelSeparator_1, 5, 0, 1, 4);
    gridLayout->addItem(fixedRow(13), 7, 0);

    label_3 = new QLabel(wContent);
    label_3->setObjectName(QStringLiteral("label_3"));
    gridLayout->addWidget(label_3, 8, 0);
    colorSlider = newSlider(wContent, "colorSlider");
    gridLayout->addWidget(colorSlider, 8, 1);
    label_2 = new QLabel(wContent);
    label_2->setObjectName(QStringLiteral("label_2"));
    gridLayout->addWidget(label_2, 9, 0, 2, 1);
    gridOverlaySizeSlider = newSlider(wContent, "gridOverlaySizeSlider");
    gridOverlaySizeSlider->setProperty("FocusOrder", QStringLiteral("16,17"));
    gridLayout->addWidget(gridOverlaySizeSlider, 9, 1, 2, 1);
    gridLayout->addItem(fixedRow(7), 11, 0);
    labelSeparator_6 = new QLabel(wContent);
    labelSeparator_6->setObjectName(QStringLiteral("labelSeparator_6"));
    labelSeparator_6->setFrameShape(QFrame::HLine);
    labelSeparator_6->setFrameShadow(QFrame::Sunken);
    labelSeparator_6->setMaximumHeight(3);
    gridLayout->addWidget(labelSeparator_6, 12, 0, 1, 4);
    gridLayout->addItem(fixedRow(18), 13, 0);

    checkBoxShowImageSize = new QCheckBox(wContent);
    checkBoxShowImageSize->setObjectName(QStringLiteral("checkBoxShowImageSize"));
    gridLayout->addWidget(checkBoxShowImageSize, 14, 0, 1, 2);
    gridLayout->addItem(fixedRow(3), 15, 0);

    horizontalLayout_21 = new QHBoxLayout();
    horizontalLayout_21->setObjectName(QStringLiteral("horizontalLayout_21"));
    horizontalLayout_21->setSpacing(0);
    // The box has no text of its own: QCheckBox shows plain text only, and the caption needs a
    // link. The label beside it carries the caption, and eventFilter() passes its clicks on to the
    // box.
    autoCheckForUpdate = new QCheckBox(wContent);
    autoCheckForUpdate->setObjectName(QStringLiteral("autoCheckForUpdate"));
    horizontalLayout_21->addWidget(autoCheckForUpdate);
    checkForUpdateLabel = new QLabel(wContent);
    checkForUpdateLabel->setObjectName(QStringLiteral("checkForUpdateLabel"));
    checkForUpdateLabel->setTextFormat(Qt::RichText);
    checkForUpdateLabel->setMinimumWidth(600);
    checkForUpdateLabel->setMaximumWidth(600);
    horizontalLayout_21->addWidget(checkForUpdateLabel);
    gridLayout->addLayout(horizontalLayout_21, 16, 0, 1, 2);
    gridLayout->addItem(fixedRow(3), 17, 0);

    horizontalLayout_22 = new QHBoxLayout();
    horizontalLayout_22->setObjectName(QStringLiteral("horizontalLayout_22"));
    horizontalLayout_22->setSpacing(0);
    sendStatisticsCheckbox = new QCheckBox(wContent);
    sendStatisticsCheckbox->setObjectName(QStringLiteral("sendStatisticsCheckbox"));
    sendStatisticsCheckbox->setFocusPolicy(Qt::StrongFocus);
    horizontalLayout_22->addWidget(sendStatisticsCheckbox);
    sendStatisticsLabel = new QLabel(wContent);
    sendStatisticsLabel->setObjectName(QStringLiteral("sendStatisticsLabel"));
    sendStatisticsLabel->setTextFormat(Qt::RichText);
    sendStatisticsLabel->setMinimumWidth(600);
    sendStatisticsLabel->setMaximumWidth(600);
    horizontalLayout_22->addWidget(sendStatisticsLabel);
    gridLayout->addLayout(horizontalLayout_22, 18, 0, 1, 3);
    gridLayout->addItem(fixedRow(3), 19, 0);

    sendCrashLogCheckbox = new QCheckBox(wContent);
    sendCrashLogCheckbox->setObjectName(QStringLiteral("sendCrashLogCheckbox"));
    gridLayout->addWidget(sendCrashLogCheckbox, 20, 0, 1, 3);
    gridLayout->addItem(fixedRow(40), 21, 0);

    horizontalLayout = new QHBoxLayout();
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(0);
    horizontalLayout->setContentsMargins(0, 0, 6, 0);
    horizontalLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    gridLayout->addLayout(horizontalLayout, 22, 0, 1, 4);
    gridLayout->addItem(fixedRow(11), 23, 0);

    // Each call places its second widget right after the first, so the pairs must stay in chain
    // order.
    QWidget::setTabOrder(languageComboBox, colorSlider);
    QWidget::setTabOrder(colorSlider, gridOverlaySizeSlider);
    QWidget::setTabOrder(gridOverlaySizeSlider, autoCheckForUpdate);
    QWidget::setTabOrder(autoCheckForUpdate, checkForUpdateLabel);
    QWidget::setTabOrder(checkForUpdateLabel, sendCrashLogCheckbox);

    retranslateUi(preferencesDlg);
}

void Ui_preferencesDlg::retranslateUi(QDialog *preferencesDlg)
{
    preferencesDlg->setWindowTitle(Form::tr("Preferences"));
    lbTop->setText(Form::tr("Preferences"));
    languageLabel->setText(Form::tr("Language:"));
    label_3->setText(Form::tr("Background color"));
    label_2->setText(Form::tr("Overlay grid size"));
    checkBoxShowImageSize->setText(Form::tr("Display image size / Unit"));
    // The address is just a link target for the label: openExternalLinks stays off, and the slot
    // for this label ignores the address and asks for an update check.
    checkForUpdateLabel->setText(linkParagraph(Form::tr("Automatically check for updates every 24h")
                                                   + QStringLiteral("&nbsp;&nbsp;"),
                                               CRedirectionLinks::get(CRedirectionLinks::linkHome, false),
                                               Form::tr("Check now")));
    sendStatisticsLabel->setText(
        linkParagraph(Form::tr("I agree to participate anonymously in the ").toHtmlEscaped(),
                      CRedirectionLinks::get(CRedirectionLinks::linkImprovementProgram, false),
                      Form::tr("Product Improvement Program")));
    sendCrashLogCheckbox->setText(Form::tr("Send crash reports"));
}

CPreferencesDlg::CPreferencesDlg(QWidget *parent, bool autoCheckForUpdate, int backgroundColor)
    : CBaseDialog(parent)
{
    CLanguageManager *languages = CLanguageManager::instance();
    m_languageIndex = languages->currentLanguageIndex();
    setWindowModality(Qt::ApplicationModal);
    ui.setupUi(this);

    // These two texts use the context "preferences", not the form's "preferencesDlg", and
    // retranslateUi() does not touch them: a later call of it would leave them in the old
    // language.
    ui.pushButtonCancel = new QPushButton(QCoreApplication::translate("preferences", "Cancel"), ui.wContent);
    ui.pushButtonCancel->setObjectName(QStringLiteral("pushButtonCancel"));
    ui.pushButtonCancel->setMinimumSize(80, 36);
    ui.pushButtonCancel->setAutoDefault(false);
    ui.pushButtonSave = new QPushButton(QCoreApplication::translate("preferences", "Save"), ui.wContent);
    ui.pushButtonSave->setObjectName(QStringLiteral("pushButtonSave"));
    ui.pushButtonSave->setMinimumSize(80, 36);
    // Enter triggers Save: it is the default button, and autoDefault is off on Cancel and the
    // close button so that neither takes that role when focused.
    ui.pushButtonSave->setDefault(true);
    ui.pushButtonSave->setAutoDefault(true);
    ui.horizontalLayout->addWidget(ui.pushButtonCancel);
    ui.horizontalLayout->addSpacing(11);
    ui.horizontalLayout->addWidget(ui.pushButtonSave);
    ui.pushButtonSave->setFocus();
    connect(ui.pushButtonSave, &QPushButton::clicked, this, &CPreferencesDlg::accept);
    connect(ui.pbCloseDialog, &QPushButton::clicked, this, &CPreferencesDlg::reject);
    connect(ui.pushButtonCancel, &QPushButton::clicked, this, &CPreferencesDlg::reject);

    ui.languageComboBox->setModel(languages->model());
    ui.languageComboBox->setCurrentIndex(m_languageIndex);
    ui.languageComboBox->setItemDelegate(new QStyledItemDelegate(ui.languageComboBox));

    ui.autoCheckForUpdate->setChecked(autoCheckForUpdate);
    ui.sendStatisticsCheckbox->setChecked(isStatisticSent());
    ui.sendCrashLogCheckbox->setChecked(crashReportSendingAllowed());
    // The filter sees a label's events before the label does, so a release is handled there before
    // the label emits linkActivated; both link slots rely on that order.
    ui.checkForUpdateLabel->installEventFilter(this);
    ui.sendStatisticsLabel->installEventFilter(this);

    // Kept as received, without the clamp below, so reject() gives back exactly the caller's
    // value. With 300 passed in, the slider is set to 255 and Cancel emits 300.
    m_initialBackgroundColor = backgroundColor;
    setRange(ui.colorSlider, 0, 255, kBackgroundDefault, this, CInternalSlider::ColorSwatch);
    ui.colorSlider->setOrvaneIntegerValue(qBound(0, backgroundColor, 255), false);
    // Connected after the start value is set, so opening the dialog emits no preview.
    connect(ui.colorSlider, qOverload<CCEDualString, int>(&CESlider::parameterChanged), this,
            &CPreferencesDlg::onColorSliderChanged);

    const CSettings settings;
    setRange(ui.gridOverlaySizeSlider, kGridSizeMin, kGridSizeMax, kGridSizeDefault, this, CInternalSlider::BrightText);
    ui.gridOverlaySizeSlider->setOrvaneIntegerValue(
        clampedGridSize(settings.value(kGridSizeKey, kGridSizeDefault).toInt()), false);
    ui.checkBoxShowImageSize->setChecked(settings.value(kShowImageSizeKey, true).toBool());

    connect(ui.sendStatisticsLabel, &QLabel::linkActivated, this, &CPreferencesDlg::onSendStatisticsLabelLinkActivated);
    connect(ui.checkForUpdateLabel, &QLabel::linkActivated, this, &CPreferencesDlg::onCheckForUpdateLabelLinkActivated);
    // Valid before the first layout pass, because setupUi gave the header a fixed height of 46.
    m_dragAreaHeight = ui.wHeader->height();
}

CPreferencesDlg::~CPreferencesDlg() = default;

int CPreferencesDlg::clampedGridSize(int stored)
{
    // Keeps a stored value within the slider's range: 3 becomes 5, 120 stays, 500 becomes 200.
    // Text that is no number arrives from toInt() as 0 and so becomes 5, while a missing key
    // arrives as the default 50.
    return qBound(kGridSizeMin, stored, kGridSizeMax);
}

void CPreferencesDlg::onCheckForUpdateRequestCompleted(SCheckForUpdateData)
{
    // Until this runs, a used link stays off for the rest of the dialog's life; a new dialog
    // starts with it armed.
    m_checkNowArmed = true;
}

bool CPreferencesDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == ui.checkForUpdateLabel) {
        // While a check is pending, clicks on the label do nothing: if the release still toggled
        // the box, onCheckForUpdateLabelLinkActivated() would return early and not toggle it back.
        // When armed, a click on the link flips a ticked box off here and on again there; a click
        // elsewhere on the label flips it once.
        if (event->type() == QEvent::MouseButtonRelease && m_checkNowArmed
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            ui.autoCheckForUpdate->toggle();
    } else if (watched == ui.sendStatisticsLabel) {
        const QEvent::Type type = event->type();
        const bool leftPress = type == QEvent::MouseButtonPress
            && (static_cast<QMouseEvent *>(event)->buttons() & Qt::LeftButton);
        const bool spacePress = type == QEvent::KeyPress && static_cast<QKeyEvent *>(event)->key() == Qt::Key_Space;
        if (leftPress || spacePress) {
            // Marks a press that may become a toggle. The box is only drawn pressed for now; its
            // state changes after the release.
            m_statisticsLabelPressed = true;
            ui.sendStatisticsCheckbox->setDown(true);
        } else if ((type == QEvent::MouseButtonRelease || type == QEvent::KeyRelease) && m_statisticsLabelPressed) {
            ui.sendStatisticsCheckbox->setDown(false);
            // After the label's own handling: a link activation in between cancels the toggle.
            QTimer::singleShot(0, this, &CPreferencesDlg::onStatisticsLabelClicked);
        }
    }
    // Neither branch consumes the event, so unless the base class does, the label goes on to
    // handle it and can still activate its link.
    return CBaseDialog::eventFilter(watched, event);
}

void CPreferencesDlg::onStatisticsLabelClicked()
{
    if (!m_statisticsLabelPressed)
        return;
    // Cleared before the toggle, so one press gives at most one toggle even when two releases have
    // queued two calls.
    m_statisticsLabelPressed = false;
    ui.sendStatisticsCheckbox->toggle();
}

void CPreferencesDlg::onSendStatisticsLabelLinkActivated(QString url)
{
    // Cleared before the address is checked, so a link click leaves the consent box alone even if
    // the link is then refused.
    m_statisticsLabelPressed = false;
    // Only a well-formed web address with a host is handed to the browser.
    const QUrl target(url, QUrl::StrictMode);
    // isValid() also accepts relative addresses, hence the separate tests for scheme and host.
    // QUrl stores the scheme in lower case, so HTTPS passes as well.
    if (!target.isValid() || target.scheme() != QLatin1String("https") || target.host().isEmpty()) {
        logLine('W', QStringLiteral("Preferences: link not opened: ") + url);
        return;
    }
    QDesktopServices::openUrl(target);
}

void CPreferencesDlg::onCheckForUpdateLabelLinkActivated(QString)
{
    if (!m_checkNowArmed)
        return;
    // The release that activated the link toggled the box: toggle it back.
    ui.autoCheckForUpdate->toggle();
    // Disarmed before the signal: a receiver that completes at once arms the link again inside the
    // emit, and disarming afterwards would leave it off.
    m_checkNowArmed = false;
    emit requestCheckForUpdate();
}

void CPreferencesDlg::onColorSliderChanged(CCEDualString, int val)
{
    emit backgroundChanged(val, false);
}

void CPreferencesDlg::onAbout()
{
    auto *about = new CAboutDlg(this);
    about->setAttribute(Qt::WA_DeleteOnClose);
    about->show();
}

void CPreferencesDlg::accept()
{
    setStatisticSent(ui.sendStatisticsCheckbox->isChecked());
    CLanguageManager::instance()->changeLanguage(ui.languageComboBox->currentIndex());
    emit autoCheckForUpdateChanged(ui.autoCheckForUpdate->isChecked());

    const bool crashReports = ui.sendCrashLogCheckbox->isChecked();
    CPosixCrashWatcherImplementation &crashWatcher = CPosixCrashWatcherImplementation::instance();
    if (crashReports)
        crashWatcher.enableCrashReporter();
    else
        logLine('D', QStringLiteral("The crash reporter cannot be uninstalled: it stays installed and sends nothing"));
    // Stored before updateCrashReportPermission() below runs, so that call can see the withdrawn
    // permission.
    allowCrashReportSending(crashReports);
    if (!crashReports)
        crashWatcher.updateCrashReportPermission();

    // Sent even if the slider was not moved, so a start value outside 0 to 255 is replaced by the
    // clamped one on Save.
    emit backgroundChanged(ui.colorSlider->sliderData()->value(), true);
    CSettings settings;
    // Must be stored before exec() returns, because CMainWindow::onPreferences reloads the grid
    // overlays and refreshes the image-size display right after it.
    settings.setValue(kGridSizeKey, ui.gridOverlaySizeSlider->sliderData()->value());
    settings.setValue(kShowImageSizeKey, ui.checkBoxShowImageSize->isChecked());
    QDialog::accept();
}

void CPreferencesDlg::reject()
{
    // Undoes the previews: opened with 40 and dragged to 90, the window is sent 40 again. The
    // other choices are written or emitted in accept(), so they need no undoing here.
    emit backgroundChanged(m_initialBackgroundColor, false);
    QDialog::reject();
}
