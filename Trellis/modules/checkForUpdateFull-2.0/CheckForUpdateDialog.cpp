/*
 * Shows release notes in an application-modal window of fixed size and turns the user's choice
 * into a dialog result. The constructor runs setupUi first, because filling in the notes,
 * measuring the buttons and wiring the signals all need the finished widgets. The caller learns
 * the outcome through accept or reject. Clicking a link in the notes takes a separate path through
 * onAnchorClicked and leaves the dialog open.
 */
#include "CheckForUpdateDialog.h"

#include "DrawingUtils.h"
#include "IconViewer.h"
#include "Log.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QUrl>
#include <QtGui/QDesktopServices>
#include <QtGui/QPixmap>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStyle>
#include <QtWidgets/QTextBrowser>

namespace {
const char kInfoIcon[] = ":/icons/messagebox/info_icon_black.svg";
}

CCheckForUpdateDialog::CCheckForUpdateDialog(QWidget *parent, const QString &releaseNotes)
    : ORVANE_NAMESPACE::CBaseDialog(parent)
{
    setWindowModality(Qt::ApplicationModal);
    setupUi();

    description->document()->setDocumentMargin(10);
    // setText detects whether the notes are HTML or plain text, so either kind can be passed in.
    description->setText(releaseNotes);

    wUpdateIcon->setMandatoryImageSize(QSize(34, 34));
    wUpdateIcon->setIcon(QString::fromLatin1(kInfoIcon));

    ORVANE_NAMESPACE::setWidgetFullTransparency(description);

    // setupUi has already set the captions, so sizeHint reflects the translated text. A fixed
    // width replaces both limits, so the minimum of 80 from setupUi no longer applies: a hint of
    // 95 gives a button 95 wide, a hint of 70 one only 70 wide.
    pbRemindMeLater->setFixedWidth(pbRemindMeLater->sizeHint().width());
    pbUpdate->setFixedWidth(pbUpdate->sizeHint().width());

    connect(skipUpdate, &QLabel::linkActivated, this, &QDialog::reject);
    // Closing and postponing both end in reject, so the caller of exec() cannot tell them apart.
    connect(pbCloseDialog, &QPushButton::clicked, this, &QDialog::reject);
    connect(pbRemindMeLater, &QPushButton::clicked, this, &QDialog::reject);
    connect(pbUpdate, &QPushButton::clicked, this, &QDialog::accept);
    // The notes come from the server: their links are opened here, and only
    // web addresses are.
    connect(description, &QTextBrowser::anchorClicked, this, &CCheckForUpdateDialog::onAnchorClicked);

    // The header already measures 71 here, before any layout pass has run, because setupUi sizes
    // it directly.
    m_dragAreaHeight = wHeader->height();
}

CCheckForUpdateDialog::~CCheckForUpdateDialog() = default;

// Builds the widget tree from the outside in: the rounded frame holds the header and the content,
// and the content holds the notes above the row of buttons.
void CCheckForUpdateDialog::setupUi()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("CheckForUpdateDialog"));
    resize(623, 488);
    setMinimumSize(623, 488);
    setMaximumSize(623, 488);

    verticalLayout_2 = new QVBoxLayout(this);
    verticalLayout_2->setObjectName(QStringLiteral("verticalLayout_2"));
    verticalLayout_2->setSpacing(0);
    verticalLayout_2->setContentsMargins(0, 0, 0, 0);

    wRoundedFrame = new QWidget(this);
    wRoundedFrame->setObjectName(QStringLiteral("wRoundedFrame"));
    verticalLayout = new QVBoxLayout(wRoundedFrame);
    verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    verticalLayout->setSpacing(0);
    verticalLayout->setContentsMargins(0, 0, 0, 0);

    wHeader = new QWidget(wRoundedFrame);
    wHeader->setObjectName(QStringLiteral("wHeader"));
    wHeader->setMinimumHeight(71);
    wHeader->setMaximumHeight(71);
    wHeader->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    wHeader->resize(wHeader->width(), 71);
    horizontalLayout_2 = new QHBoxLayout(wHeader);
    horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
    horizontalLayout_2->setSpacing(0);
    horizontalLayout_2->setContentsMargins(26, 0, 0, 0);

    const int defaultMargin = style()->pixelMetric(QStyle::PM_LayoutRightMargin);
    const int defaultBottom = style()->pixelMetric(QStyle::PM_LayoutBottomMargin);
    verticalLayout_3 = new QVBoxLayout();
    verticalLayout_3->setObjectName(QStringLiteral("verticalLayout_3"));
    verticalLayout_3->setContentsMargins(0, 0, defaultMargin, defaultBottom);
    // The fixed 20 pixels and the 34-pixel icon use 54 of the header's 71, leaving 17 for the
    // bottom margin and the expanding spacer below. That spacer's 40 is only a preferred size; its
    // policy lets it shrink to fit.
    verticalSpacer_3 = new QSpacerItem(20, 20, QSizePolicy::Minimum, QSizePolicy::Fixed);
    verticalLayout_3->addItem(verticalSpacer_3);
    wUpdateIcon = new ORVANE_NAMESPACE::CIconViewer(wHeader);
    wUpdateIcon->setObjectName(QStringLiteral("wUpdateIcon"));
    wUpdateIcon->setFixedSize(34, 34);
    wUpdateIcon->setProperty("pixmap", QPixmap(QString::fromLatin1(kInfoIcon)));
    verticalLayout_3->addWidget(wUpdateIcon);
    verticalSpacer_4 = new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_3->addItem(verticalSpacer_4);
    horizontalLayout_2->addLayout(verticalLayout_3);

    horizontalSpacer_3 = new QSpacerItem(18, 20, QSizePolicy::Fixed, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer_3);
    lbUpdateText = new QLabel(wHeader);
    lbUpdateText->setObjectName(QStringLiteral("lbUpdateText"));
    horizontalLayout_2->addWidget(lbUpdateText);
    horizontalSpacer_2 = new QSpacerItem(478, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout_2->addItem(horizontalSpacer_2);

    verticalLayout_5 = new QVBoxLayout();
    verticalLayout_5->setObjectName(QStringLiteral("verticalLayout_5"));
    verticalLayout_5->setContentsMargins(0, 0, 7, 0);
    verticalSpacer = new QSpacerItem(0, 7, QSizePolicy::Minimum, QSizePolicy::Fixed);
    verticalLayout_5->addItem(verticalSpacer);
    pbCloseDialog = new QPushButton(wHeader);
    pbCloseDialog->setObjectName(QStringLiteral("pbCloseDialog"));
    pbCloseDialog->setFixedSize(16, 16);
    pbCloseDialog->setIconSize(QSize(16, 16));
    pbCloseDialog->setFlat(true);
    // Push buttons in a dialog are auto-default unless told otherwise, and a focused one then
    // takes over the Enter key. Turning this off keeps Enter from closing the window through this
    // button.
    pbCloseDialog->setAutoDefault(false);
    verticalLayout_5->addWidget(pbCloseDialog);
    verticalSpacer_2 = new QSpacerItem(0, 40, QSizePolicy::Minimum, QSizePolicy::Expanding);
    verticalLayout_5->addItem(verticalSpacer_2);
    horizontalLayout_2->addLayout(verticalLayout_5);
    verticalLayout->addWidget(wHeader);

    // Despite its name this is a vertical layout; it only puts margins around wContent, its single
    // child.
    horizontalLayout_3 = new QVBoxLayout();
    horizontalLayout_3->setObjectName(QStringLiteral("horizontalLayout_3"));
    horizontalLayout_3->setContentsMargins(9, style()->pixelMetric(QStyle::PM_LayoutTopMargin), 9, 9);
    wContent = new QWidget(wRoundedFrame);
    wContent->setObjectName(QStringLiteral("wContent"));
    verticalLayout_4 = new QVBoxLayout(wContent);
    verticalLayout_4->setObjectName(QStringLiteral("verticalLayout_4"));
    verticalLayout_4->setSpacing(0);
    verticalLayout_4->setContentsMargins(20, 20, 20, 20);

    description = new QTextBrowser(wContent);
    description->setObjectName(QStringLiteral("description"));
    // Without a focus policy the notes cannot take the keyboard from pbUpdate, even when the user
    // clicks in them to select text.
    description->setFocusPolicy(Qt::NoFocus);
    description->setFrameShape(QFrame::NoFrame);
    description->setFrameShadow(QFrame::Plain);
    description->setLineWidth(0);
    description->setTextInteractionFlags(Qt::TextBrowserInteraction);
    // Links are not followed by the browser itself: onAnchorClicked decides.
    description->setOpenLinks(false);
    description->setOpenExternalLinks(false);
    verticalLayout_4->addWidget(description);

    widget = new QWidget(wContent);
    widget->setObjectName(QStringLiteral("widget"));
    horizontalLayout = new QHBoxLayout(widget);
    horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
    horizontalLayout->setSpacing(11);
    horizontalLayout->setContentsMargins(0, 36, 0, 0);
    skipUpdate = new QLabel(widget);
    skipUpdate->setObjectName(QStringLiteral("skipUpdate"));
    skipUpdate->setContextMenuPolicy(Qt::NoContextMenu);
    horizontalLayout->addWidget(skipUpdate);
    horizontalSpacer = new QSpacerItem(231, 20, QSizePolicy::Expanding, QSizePolicy::Minimum);
    horizontalLayout->addItem(horizontalSpacer);
    pbRemindMeLater = new QPushButton(widget);
    pbRemindMeLater->setObjectName(QStringLiteral("pbRemindMeLater"));
    pbRemindMeLater->setMinimumSize(80, 36);
    pbRemindMeLater->setMaximumHeight(36);
    horizontalLayout->addWidget(pbRemindMeLater);
    pbUpdate = new QPushButton(widget);
    pbUpdate->setObjectName(QStringLiteral("pbUpdate"));
    pbUpdate->setMinimumSize(80, 36);
    pbUpdate->setMaximumHeight(36);
    horizontalLayout->addWidget(pbUpdate);
    verticalLayout_4->addWidget(widget);

    horizontalLayout_3->addWidget(wContent);
    verticalLayout->addLayout(horizontalLayout_3);
    verticalLayout_2->addWidget(wRoundedFrame);

    retranslateUi();
    pbUpdate->setDefault(true);
    // Connects slots named in the form on_objectName_signal, so the object names must be set by
    // now. onAnchorClicked does not follow that form and is connected explicitly in the
    // constructor.
    QMetaObject::connectSlotsByName(this);
}

// The strings are looked up in the context "CheckForUpdateDialog", which lacks the leading C of
// the class name. Translations must use that same context, or the English source text is shown.
void CCheckForUpdateDialog::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("CheckForUpdateDialog", "New update available"));
    lbUpdateText->setText(QCoreApplication::translate("CheckForUpdateDialog", "New update available"));
    pbCloseDialog->setText(QString());
    skipUpdate->setText(QString());
    pbRemindMeLater->setText(QCoreApplication::translate("CheckForUpdateDialog", "Remind me later"));
    pbUpdate->setText(QCoreApplication::translate("CheckForUpdateDialog", "Update"));
}

// Sets the focus at each showing, after the base class has handled the event, so the keyboard
// starts on the update button wherever the base left it.
void CCheckForUpdateDialog::showEvent(QShowEvent *event)
{
    CBaseDialog::showEvent(event);
    pbUpdate->setFocus(Qt::OtherFocusReason);
}

// The scheme decides first, then the shape of the link. "#fixes" has neither scheme nor path, so
// the notes scroll to the anchor "fixes". "guide.html#fixes" has a path, and a mailto link has
// another scheme, so both are only logged.
void CCheckForUpdateDialog::onAnchorClicked(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("https") || scheme == QLatin1String("http")) {
        QDesktopServices::openUrl(url);
        return;
    }
    if (scheme.isEmpty() && url.path().isEmpty() && url.hasFragment()) {
        description->scrollToAnchor(url.fragment());
        return;
    }
    ORVANE_NAMESPACE::logInfo(QStringLiteral("Release notes link not opened: ") + url.toString());
}
