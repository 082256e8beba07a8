/*
 * Runs a fixed-width dialog that gets a file from the user or a script and has the image load its
 * EXIF data from it. The constructor builds the form, connects the buttons and sets the small
 * height; the check box then switches between the two heights. Open leads to onLoadExifData, which
 * ends in accept on success, in reject when no file was chosen, and leaves the dialog open when
 * the file gave no data. The script slots click the real buttons, so they take the same path as a
 * user, and m_fileLoaded holds the result.
 */
#include "FileSelectionForExifDialog.h"

#include "CESupportedFileFormat.h"
#include "IconViewer.h"
#include "MessageBox.h"
#include "NativeDialogs.h"
#include "Settings.h"
#include "storageLocation.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace {

// The folder of the last chosen file is stored under this key; with another text the folders
// already stored would no longer be found.
const char kOpenedDirKey[] = "defaultOpenedDirForExifOriginalFile";
const char kIcon[] = ":/icons/messagebox/info_icon_black.svg";

// The form's texts keep the context of the form they were drawn in.
struct Form
{
    // Gives Form::tr the context FileSelectionForExifDialog, while the dialog's own tr uses its
    // class name with the leading C. Moving a text from one to the other loses its translation.
    Q_DECLARE_TR_FUNCTIONS(FileSelectionForExifDialog)
};

// JPEG, TIFF, DNG and the camera raw formats.
QList<Orvane::FileFormat> originalFormats()
{
    QList<Orvane::FileFormat> formats;
    // The list keeps the codes in the order written here, and onLoadExifData passes it on to build
    // the file filter.
    for (int code : {0, 1, 3, 4, 2, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 24, 25})
        formats << Orvane::FileFormat(code);
    return formats;
}

} // namespace

CFileSelectionForExifDialog::CFileSelectionForExifDialog(QWidget *parent, const COrvaneImageWrapperPtr &image)
    : CBaseDialog(parent)
    , m_image(image)
{
    setupForm();
    // Cancel first, then Open.
    m_bottomLayout->removeWidget(m_open);
    // setupForm added Open before Cancel. removeWidget takes the button out of the layout but
    // leaves it a child of the frame, so adding it again puts it last.
    m_bottomLayout->addWidget(m_open);
    m_explanation->hide();
    // Connected to clicked, not toggled: a setChecked from code would not show the text or change
    // the height.
    connect(m_showExplanatory, &QCheckBox::clicked, this, &CFileSelectionForExifDialog::onShowExplanatoryCheckBox);
    connect(m_open, &QPushButton::clicked, this, &CFileSelectionForExifDialog::onLoadExifData);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    // The check box starts unchecked, so the dialog opens at kHeight, and this fixed height
    // replaces the 365 set in setupForm.
    const int height = m_showExplanatory->isChecked() ? kHeightWithExplanation : kHeight;
    m_roundedFrame->setFixedHeight(height);
    setFixedHeight(height);
    m_open->setFocus();
    // Tab goes from Open to Cancel to the check box, whatever order the widgets were created in.
    setTabOrder(m_open, m_cancel);
    setTabOrder(m_cancel, m_showExplanatory);
    m_icon->setMandatoryImageSize(QSize(34, 34));
    m_icon->setIcon(QIcon(QLatin1String(kIcon)));
}

CFileSelectionForExifDialog::~CFileSelectionForExifDialog() = default;

void CFileSelectionForExifDialog::setupForm()
{
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("FileSelectionForExifDialog"));
    resize(530, 365);
    setMinimumWidth(530);
    setMaximumWidth(530);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setFocusPolicy(Qt::TabFocus);
    setWindowTitle(Form::tr("Open original image"));

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_roundedFrame = new QWidget(this);
    m_roundedFrame->setObjectName(QStringLiteral("wRoundedFrame"));
    outer->addWidget(m_roundedFrame);

    auto *frameLayout = new QHBoxLayout(m_roundedFrame);
    frameLayout->setObjectName(QStringLiteral("frameLayout"));
    frameLayout->setSpacing(0);
    frameLayout->setContentsMargins(20, 30, 22, 20);
    auto *iconColumn = new QVBoxLayout;
    iconColumn->setObjectName(QStringLiteral("roundedFrameHorizontalLayout"));
    iconColumn->setSpacing(0);
    iconColumn->setContentsMargins(0, 0, 30, 0);
    m_icon = new ORVANE_NAMESPACE::CIconViewer(m_roundedFrame);
    m_icon->setObjectName(QStringLiteral("wUpdateIcon"));
    m_icon->setFixedSize(34, 34);
    iconColumn->addWidget(m_icon);
    // Takes the height below the icon, so the icon stays at the top when the dialog grows.
    iconColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    frameLayout->addLayout(iconColumn);

    auto *column = new QVBoxLayout;
    column->setObjectName(QStringLiteral("roundedFrameVerticalLayout"));
    column->setSpacing(0);
    column->setContentsMargins(0, 0, 0, 0);
    m_mainText = new QLabel(Form::tr("ORVANE LINEAVO NEEDS TO OPEN THE ORIGINAL IMAGE FILE"), m_roundedFrame);
    m_mainText->setObjectName(QStringLiteral("mainTextLabel"));
    m_mainText->setWordWrap(true);
    m_mainText->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(m_mainText);
    column->addItem(new QSpacerItem(20, 23, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_showExplanatory = new QCheckBox(Form::tr("Why do I need to do that?"), m_roundedFrame);
    m_showExplanatory->setObjectName(QStringLiteral("showExplanatoryCheckBox"));
    m_showExplanatory->setFocusPolicy(Qt::TabFocus);
    column->addWidget(m_showExplanatory);

    m_explanation = new QWidget(m_roundedFrame);
    m_explanation->setObjectName(QStringLiteral("explanationWidget"));
    auto *explanationLayout = new QVBoxLayout(m_explanation);
    explanationLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    explanationLayout->setSpacing(0);
    explanationLayout->setContentsMargins(0, 10, 0, 0);
    m_explanatoryText = new QLabel(
            Form::tr("In order to correct optical distortion, Orvane Lineavo requires very precise information about "
                     "the shooting parameters. This information is available in the EXIF data of the file taken by "
                     "your camera, but it is not present in the current image - possibly because of modification to "
                     "the photo in another software.\n\nThe file you will provide here will not be modified, Orvane "
                     "Lineavo will only retrieve this data."),
            m_explanation);
    m_explanatoryText->setObjectName(QStringLiteral("explanatoryTextLabel"));
    // With the 10 pixel top margin this makes 135, just the difference between
    // kHeightWithExplanation (315) and kHeight (180). A change to one of these numbers needs the
    // others to follow.
    m_explanatoryText->setMinimumHeight(125);
    m_explanatoryText->setAlignment(Qt::AlignJustify | Qt::AlignVCenter);
    m_explanatoryText->setWordWrap(true);
    explanationLayout->addWidget(m_explanatoryText);
    column->addWidget(m_explanation);
    // Takes up the spare height, which keeps the buttons at the bottom edge.
    column->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_bottomLayout = new QHBoxLayout;
    m_bottomLayout->setObjectName(QStringLiteral("bottomLayout"));
    m_bottomLayout->setSpacing(10);
    // Pushes the buttons to the right edge.
    m_bottomLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_open = new QPushButton(Form::tr("Open"), m_roundedFrame);
    m_open->setObjectName(QStringLiteral("openPushButton"));
    m_cancel = new QPushButton(Form::tr("Cancel"), m_roundedFrame);
    m_cancel->setObjectName(QStringLiteral("cancelPushButton"));
    for (QPushButton *button : {m_open, m_cancel}) {
        // 80 is a minimum width, so a longer translated caption can widen the button; the height
        // stays at 36.
        button->setMinimumSize(80, 36);
        button->setFixedHeight(36);
        button->setFocusPolicy(Qt::TabFocus);
        m_bottomLayout->addWidget(button);
    }
    column->addLayout(m_bottomLayout);
    frameLayout->addLayout(column);
}

void CFileSelectionForExifDialog::clickOnShowExplanatoryCheckBox()
{
    m_showExplanatory->click();
}

bool CFileSelectionForExifDialog::isExplanatoryTextVisible() const
{
    // True just while the dialog itself is on screen too, since isVisible also depends on the
    // parents.
    return m_explanatoryText->isVisible();
}

void CFileSelectionForExifDialog::openFile(const QString &fileName)
{
    // Has to be stored before the click, which runs onLoadExifData before it returns. The name
    // stays set, so later presses of Open use it as well; an empty name brings up the file
    // chooser.
    m_presetFileName = fileName;
    m_open->click();
}

void CFileSelectionForExifDialog::clickOnCancel()
{
    m_cancel->click();
}

void CFileSelectionForExifDialog::onShowExplanatoryCheckBox(bool show)
{
    m_explanation->setVisible(show);
    const int height = show ? kHeightWithExplanation : kHeight;
    // Both heights are fixed, so the frame and the dialog have to change together or the content
    // no longer matches the window.
    m_roundedFrame->setFixedHeight(height);
    setFixedHeight(height);
}

void CFileSelectionForExifDialog::onLoadExifData()
{
    const QString imagePath = m_image ? m_image->filePath() : QString();
    QString folder = imagePath.isEmpty() ? ORVANE_NAMESPACE::CStorageLocation::getSamplePicturesLocation()
                                         : QFileInfo(imagePath).absolutePath();
    ORVANE_NAMESPACE::CSettings settings;
    // The stored folder wins; the image's own folder, or the sample pictures for an image without
    // a path, is the default while nothing is stored.
    folder = settings.value(QLatin1String(kOpenedDirKey), folder).toString();

    QString answer = m_presetFileName;
    if (answer.isEmpty()) {
        const QString filter = QCoreApplication::translate("CGlobalStrings", "Image files") + QStringLiteral(" (")
                               + CESupportedFileFormat::fileDialogFilter(originalFormats()) + QLatin1Char(')');
        answer = ORVANE_NAMESPACE::CNativeDialogs::instance().getOpenFileName(this, tr("Load original image"), folder,
                                                                               filter);
    }
    // Leaving the file chooser without a file closes this dialog as well.
    if (answer.isEmpty()) {
        m_fileLoaded = false;
        reject();
        return;
    }
    // Stored before loading, so the chooser returns to this folder even when the file turns out to
    // have no usable data.
    settings.setValue(QLatin1String(kOpenedDirKey), QFileInfo(answer).absolutePath());
    if (!m_image || !m_image->loadExifFromFile(answer)) {
        // A preset name gets no message box, which would hold up a script until someone closed it.
        // The dialog stays open after a failure, so another file can be tried.
        if (m_presetFileName.isEmpty())
            CMessageBox::warning(this, tr("File does not contain any valid EXIF data"), 165);
        m_fileLoaded = false;
        return;
    }
    // Set before accept, so that a slot connected to the dialog's closing signals already reads
    // the result.
    m_fileLoaded = true;
    accept();
}
