/*
 * Builds the dialog's widgets in code and translates the chosen TIFF entry into two flags. The
 * constructor creates the pages and buttons without texts, then retranslateUi fills in all texts,
 * and the buttons are connected to accept and reject. The dialog acts on no value itself: a caller
 * sets the page and the controls through the accessors and reads them after it closes. The table
 * kTiffEntries ties together the combo box, the flags and the TiffChoice enum, which all count in
 * the same order.
 */
#include "FileSaveDialog.h"

#include <CInternalSlider.h>
#include <ColorBubbleCESlider.h>
#include <StyledComboBox.h>

#include <QtCore/QCoreApplication>
#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QStackedWidget>

namespace {

const QSize kDialogSize(466, 166);
const QSize kButtonMinimum(80, 36);

// The TIFF entries and the flags they stand for.
struct TiffEntry
{
    // Holds the untranslated source text. QT_TRANSLATE_NOOP only marks it for the translation
    // tools; formText looks up the translation when the text is shown.
    const char *text;
    bool compress;
    bool convert;
};
// The row number is the combo box index and the TiffChoice value, so rows and enum must change
// together. Removing the last entry from the box leaves indexes 0 and 1 pointing at the right
// rows.
const TiffEntry kTiffEntries[] = {
    {QT_TRANSLATE_NOOP("FileSaveDialog", "converted and compressed"), true, true},
    {QT_TRANSLATE_NOOP("FileSaveDialog", "converted"), false, true},
    {QT_TRANSLATE_NOOP("FileSaveDialog", "normal"), false, false},
};
constexpr int kTiffEntryCount = int(sizeof(kTiffEntries) / sizeof(kTiffEntries[0]));

QString formText(const char *text)
{
    return QCoreApplication::translate("FileSaveDialog", text);
}

} // namespace

CFileSaveDialog::CFileSaveDialog(QWidget *parent)
    : CBaseDialog(parent)
{
    // A name that is already set by the time this body runs is kept.
    if (objectName().isEmpty())
        setObjectName(QStringLiteral("FileSaveDialog"));
    setFixedSize(kDialogSize);
    setWindowModality(Qt::ApplicationModal);

    auto *outer = new QVBoxLayout(this);
    outer->setObjectName(QStringLiteral("verticalLayout"));
    outer->setSpacing(0);
    outer->setContentsMargins(0, 0, 0, 0);
    m_background = new QWidget(this);
    m_background->setObjectName(QStringLiteral("wBackgroundWidget"));
    outer->addWidget(m_background);

    auto *panel = new QVBoxLayout(m_background);
    panel->setObjectName(QStringLiteral("verticalLayout_4"));
    panel->setSpacing(0);
    // Of the 466 by 166 pixels these margins leave 417 by 111 for the pages and buttons, so the
    // 232 pixel slider leaves 185 for its label and the gap.
    panel->setContentsMargins(28, 35, 21, 20);

    m_stack = new QStackedWidget(m_background);
    m_stack->setObjectName(QStringLiteral("saveDlgStackedWidget"));
    panel->addWidget(m_stack);

    // Made without a parent: addWidget below hands the page to the stack, which then owns it.
    auto *jpegPage = new QWidget();
    jpegPage->setObjectName(QStringLiteral("jpegPage"));
    auto *jpegPageLayout = new QVBoxLayout(jpegPage);
    jpegPageLayout->setObjectName(QStringLiteral("verticalLayout_2"));
    jpegPageLayout->setSpacing(0);
    jpegPageLayout->setContentsMargins(0, 0, 0, 0);
    auto *jpegRow = new QHBoxLayout();
    jpegRow->setObjectName(QStringLiteral("horizontalLayout"));
    m_jpegLabel = new QLabel(jpegPage);
    m_jpegLabel->setObjectName(QStringLiteral("jpegLabel"));
    jpegRow->addWidget(m_jpegLabel);
    // The expanding gap takes up the spare width and pushes the slider to the right edge. The
    // layout owns the spacer.
    jpegRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_jpegSlider = new CIntegerBubbleCESlider(jpegPage, true);
    m_jpegSlider->setObjectName(QStringLiteral("jpegSlider"));
    m_jpegSlider->setFixedWidth(232);
    jpegRow->addWidget(m_jpegSlider);
    jpegPageLayout->addLayout(jpegRow);
    m_stack->addWidget(jpegPage);

    auto *tiffPage = new QWidget();
    tiffPage->setObjectName(QStringLiteral("tiffPage"));
    auto *tiffPageLayout = new QVBoxLayout(tiffPage);
    tiffPageLayout->setObjectName(QStringLiteral("verticalLayout_3"));
    tiffPageLayout->setSpacing(0);
    tiffPageLayout->setContentsMargins(0, 0, 0, 0);
    auto *tiffRow = new QHBoxLayout();
    tiffRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    tiffRow->setSpacing(0);
    tiffRow->setContentsMargins(-1, -1, 0, 0);
    m_tiffLabel = new QLabel(tiffPage);
    m_tiffLabel->setObjectName(QStringLiteral("tiffLabel"));
    tiffRow->addWidget(m_tiffLabel);
    tiffRow->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_tiffComboBox = new CStyledComboBox(tiffPage);
    m_tiffComboBox->setObjectName(QStringLiteral("tiffComboBox"));
    m_tiffComboBox->setFixedSize(226, 37);
    // Empty entries hold the places, because retranslateUi changes the texts of existing entries
    // and adds none.
    for (int i = 0; i < kTiffEntryCount; ++i)
        m_tiffComboBox->addItem(QString());
    tiffRow->addWidget(m_tiffComboBox);
    tiffPageLayout->addLayout(tiffRow);
    // Page numbers come from the order of the addWidget calls. JPEG first and TIFF second is what
    // the Page enum and tiffOptionsAmount rely on.
    m_stack->addWidget(tiffPage);
    m_stack->setCurrentIndex(TiffPage);

    // Absorbs the spare height, so the buttons stay at the bottom on both pages.
    panel->addItem(new QSpacerItem(20, 0, QSizePolicy::Minimum, QSizePolicy::Expanding));

    auto *buttons = new QHBoxLayout();
    buttons->setObjectName(QStringLiteral("hlButtonLayout"));
    buttons->setSpacing(11);
    buttons->addStretch();
    m_cancelButton = new QPushButton(m_background);
    m_cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_cancelButton->setMinimumSize(kButtonMinimum);
    buttons->addWidget(m_cancelButton);
    m_okButton = new QPushButton(m_background);
    m_okButton->setObjectName(QStringLiteral("okButton"));
    m_okButton->setMinimumSize(kButtonMinimum);
    // Enter confirms the dialog.
    m_okButton->setDefault(true);
    buttons->addWidget(m_okButton);
    panel->addLayout(buttons);

    // Has to come after all widgets are built, since it uses them without null checks.
    retranslateUi();
    connect(m_okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // The light track and bubble of the dialog's slider.
    if (auto *inner = qobject_cast<CInternalSlider *>(m_jpegSlider->innerSlider()))
        inner->setBubbleMode(CInternalSlider::BrightText);
}

CFileSaveDialog::~CFileSaveDialog() = default;

void CFileSaveDialog::retranslateUi()
{
    setWindowTitle(QCoreApplication::translate("FileSaveDialog", "Dialog"));
    m_jpegLabel->setText(QCoreApplication::translate("FileSaveDialog", "JPEG quality:"));
    m_tiffLabel->setText(QCoreApplication::translate("FileSaveDialog", "TIFF quality:"));
    // The second bound matters once a caller has removed the last entry: the box then holds two,
    // and the loop stops there.
    for (int i = 0; i < kTiffEntryCount && i < m_tiffComboBox->count(); ++i)
        m_tiffComboBox->setItemText(i, formText(kTiffEntries[i].text));
    // tr looks in the context of the class name, CFileSaveDialog, while the texts above use the
    // context "FileSaveDialog". A translation has to be filed under the matching one.
    m_cancelButton->setText(tr("Cancel"));
    m_okButton->setText(tr("Ok"));
}

int CFileSaveDialog::tiffOptionsAmount() const
{
    return m_stack->currentIndex() == TiffPage ? m_tiffComboBox->count() : -1;
}

bool CFileSaveDialog::tiffCompressFor(int choice)
{
    // The range test comes before the table access, so -1, the index of a box with no selection,
    // gives false. Entry 0 alone is compressed.
    return choice >= 0 && choice < kTiffEntryCount && kTiffEntries[choice].compress;
}

bool CFileSaveDialog::tiffConvertFor(int choice)
{
    // Entries 0 and 1 are converted, entry 2 is not.
    return choice >= 0 && choice < kTiffEntryCount && kTiffEntries[choice].convert;
}
