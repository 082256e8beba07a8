/*
 * Lets the user pick a calibration module, downloads or updates it on disk, and writes the chosen
 * id through a pointer owned by the caller. The constructor builds the form, fixes the mode and
 * adds a row per id plus a closing fixed choice; exec() then either answers at once from an
 * installed module or runs the modal loop. Pressing the button accepts, rejects or starts a
 * transfer, which the download manager's signals later finish. The checked row ties these steps
 * together, since the button caption, the transfer and the final id are taken from it.
 */
#include "CafDialog.h"

#include "CAFModulesManager.h"
#include "CafBackuper.h"
#include "CafItem.h"
#include "DrawingUtils.h"
#include "IApplicationInterface.h"
#include "Log.h"
#include "MessageBox.h"
#include "RedirectionLinks.h"

#include <OrvaneFramework/Calibration.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtWidgets/QFrame>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QSpacerItem>
#include <QtWidgets/QVBoxLayout>

namespace {

// Shared by the whole process: a value of 0 or more replaces the computed state in modulesState()
// until it is set back to a negative one.
int s_modulesStateOverride = -1;
const int kMessageHeight = 165;

// The object name is not unique, as the constructor adds several lines with the same one; it
// serves for styling, not for finding a single widget.
QFrame *line(const QString &name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setFrameShape(QFrame::HLine);
    frame->setFrameShadow(QFrame::Sunken);
    return frame;
}

// Passing the owner to the constructor installs the layout on it, so call this once per widget.
// Margins start at zero and a caller that needs some sets them afterwards.
QVBoxLayout *vbox(QWidget *owner, const char *name)
{
    auto *layout = new QVBoxLayout(owner);
    layout->setObjectName(QLatin1String(name));
    layout->setSpacing(0);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// A module the framework reads, with the id of its name.
bool isLoadableModule(const QString &path)
{
    // The encoded path is a temporary that lives until the end of this statement, so the pointer
    // is valid during the constructor call but not after it.
    auto *module = new Orvane::CalibrationModule(QFile::encodeName(path).constData());
    const bool ok = module->Load();
    // The object is given up through Release() rather than delete, so the result of Load() has to
    // be saved first.
    module->Release();
    return ok;
}

} // namespace

// Counts current and outdated modules and turns the two counts into a Mode. Exactly one current
// module with no update pending settles the choice, even among several ids: for A installed and
// current and B absent and not outdated, installed is 1 and updates is 0, giving
// InstalledAndCurrent. If both are installed and current, installed is 2 and the user has to
// choose.
int CCafDialog::modulesState(const QStringList &moduleIds)
{
    if (s_modulesStateOverride >= 0)
        return s_modulesStateOverride;
    ASSERT(!moduleIds.isEmpty());
    const CAFModulesManager &manager = CAFModulesManager::instance();
    int installed = 0;
    int updates = 0;
    for (const QString &id : moduleIds) {
        // An outdated profile counts as an update whether or not its file is in the folder, so it
        // never adds to the installed count.
        const bool outOfDate = manager.isProfileOutOfDate(id);
        if (CAFModulesManager::installedModuleFiles().contains(id + QStringLiteral(".caf")))
            ++(outOfDate ? updates : installed);
        else if (outOfDate)
            ++updates;
    }
    if (updates == 0 && installed == 1)
        return InstalledAndCurrent;
    // An update is offered by itself just for a single id. With two ids, one current and one
    // outdated, the size is 2 and the result is ChooseOrDownload.
    if (moduleIds.size() == 1 && updates == 1)
        return UpdateAvailable;
    return ChooseOrDownload;
}

void CCafDialog::setModulesState(int state)
{
    s_modulesStateOverride = state;
}

// Keeps the caller's pointer and writes to it later, so the string must outlive the dialog. A null
// pointer is tolerated here and in the button handlers, but exec() asserts that it is set when the
// mode is InstalledAndCurrent.
CCafDialog::CCafDialog(const QStringList &moduleIds, QString *selectedModuleId, QWidget *parent)
    : CBaseDialog(parent)
    , m_selectedModuleId(selectedModuleId)
    , m_downloadManager(new CDowloadManager)
{
    // Has to come first: the m_ui pointers are null until the form is built, and the lines below
    // use them.
    setupForm();
    m_mode = modulesState(moduleIds);
    if (m_mode == UpdateAvailable)
        m_ui.label->setText(tr("An updated version of the following Orvane Optical Module is available."));
    connect(m_ui.cancelButton, SIGNAL(clicked()), this, SLOT(reject()));
    connect(m_ui.pbCloseDialog, SIGNAL(clicked()), this, SLOT(reject()));
    connect(m_ui.downloadButton, SIGNAL(clicked()), this, SLOT(onDownloadButtonPressed()));
    // An empty id stands for no choice, so a value left from an earlier use must not survive;
    // exec() also relies on this to take the first installed row.
    if (m_selectedModuleId)
        m_selectedModuleId->clear();
    connect(m_downloadManager, SIGNAL(downloaded(QString)), this, SLOT(onDownloaded()));
    connect(m_downloadManager, SIGNAL(error(QString, CDowloadManager::DownloadError)), this,
            SLOT(onDownloadError(QString, CDowloadManager::DownloadError)));

    const CAFModulesManager &manager = CAFModulesManager::instance();
    for (const QString &id : moduleIds) {
        // The state passed here is the same for each module row, while later code reads
        // row->state() and handles installed and outdated rows too. Always ask the row for its
        // state instead of assuming this argument.
        auto *row = new CCafItem(id, manager.moduleDescription(id), false, CCafItem::CafToBeInstalled, this);
        connect(m_downloadManager, &CDowloadManager::progressChanged, row, &CCafItem::onProgressChanged);
        connect(row, SIGNAL(itemSelected(CCafItem *)), this, SLOT(onItemSelected(CCafItem *)));
        // The slot identifies the row by its address, so the signal has to deliver the emitting
        // object by reference through a direct call.
        connect(row, SIGNAL(cancelDownload(CCafItem)), this, SLOT(onDownloadCafItemCanceled(CCafItem)));
        m_items.append(row);
        m_ui.verticalLayout_2->addWidget(row);
        m_ui.verticalLayout_2->addWidget(line(QStringLiteral("cafDialogLine"), m_ui.centralWidget));
    }
    // The fixed choice must stay the last entry of m_items, because onDownloadButtonPressed()
    // recognises it by position. Its meaning follows the mode: keep the current version, or apply
    // no correction.
    auto *last = new CCafItem(QString(),
                              m_mode == UpdateAvailable ? tr("Use current version")
                                                        : tr("None of the above (correction won't be applied)"),
                              true, CCafItem::CafFixedChoice, this);
    connect(last, SIGNAL(itemSelected(CCafItem *)), this, SLOT(onItemSelected(CCafItem *)));
    m_items.append(last);
    m_ui.verticalLayout_2->addWidget(last);
    m_ui.verticalLayout_2->addStretch();

    // The list holds at least the fixed choice, so first() is valid. The caption is then set to
    // match this initial row.
    m_items.first()->setChecked(true);
    updateDownloadButtonText(m_items.first());
    // Both values go into one arg() call, which substitutes them in a single pass. With chained
    // calls, a percent sequence in the address, such as %2F, could be taken for a place marker.
    // Escaping keeps an ampersand in the address valid inside the HTML.
    m_ui.labelLink->setText(
            QStringLiteral("<html><body><p><a href=\"%1\" style=\"text-decoration: underline; color:#222222;\">%2</a></p></body></html>")
                    .arg(ORVANE_NAMESPACE::CRedirectionLinks::get(ORVANE_NAMESPACE::CRedirectionLinks::linkModules).toHtmlEscaped(),
                         tr("Learn more about Orvane Optical Modules").toHtmlEscaped()));
    // Equals the fixed height given to wHeader in setupForm(); change the two together.
    m_dragAreaHeight = 46;
}

CCafDialog::~CCafDialog()
{
    // The manager was created without a parent, so it must be disposed of here. Deferring the
    // deletion to the event loop keeps it alive while one of its own signals may still be on the
    // stack.
    m_downloadManager->deleteLater();
}

// Creates the widgets and layouts and fills m_ui, without connecting signals or adding rows. Its
// texts are looked up in the "CafDialog" translation context, whereas tr() elsewhere in the class
// uses the class name, so moving a string between the two changes its translation key.
void CCafDialog::setupForm()
{
    setObjectName(QStringLiteral("CafDialog"));
    setFixedSize(648, 425);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setWindowModality(Qt::ApplicationModal);
    setModal(true);
    setWindowTitle(QCoreApplication::translate("CafDialog", "Orvane Optical Module selection"));
    QVBoxLayout *outer = vbox(this, "verticalLayout");

    m_ui.wRoundedFrame = new QWidget(this);
    m_ui.wRoundedFrame->setObjectName(QStringLiteral("wRoundedFrame"));
    outer->addWidget(m_ui.wRoundedFrame);
    QVBoxLayout *frame = vbox(m_ui.wRoundedFrame, "verticalLayout_3");

    m_ui.wHeader = new QWidget(m_ui.wRoundedFrame);
    m_ui.wHeader->setObjectName(QStringLiteral("wHeader"));
    m_ui.wHeader->setFixedHeight(46);
    auto *header = new QHBoxLayout(m_ui.wHeader);
    header->setObjectName(QStringLiteral("horizontalLayout_3"));
    header->setSpacing(0);
    header->setContentsMargins(0, 0, 0, 0);
    // This spacer and the one after the title share the free width equally, which centres the
    // title in the space left of the close column. That column takes 23 pixels: a 16 pixel button
    // and a 7 pixel right margin.
    header->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ui.lbTop = new QLabel(QCoreApplication::translate("CafDialog", "Orvane Optical Module Selection"), m_ui.wHeader);
    m_ui.lbTop->setObjectName(QStringLiteral("lbTop"));
    header->addWidget(m_ui.lbTop);
    header->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    auto *closeColumn = new QVBoxLayout;
    closeColumn->setObjectName(QStringLiteral("verticalLayout_5"));
    closeColumn->setSpacing(0);
    closeColumn->setContentsMargins(0, 0, 7, 0);
    closeColumn->addItem(new QSpacerItem(20, 7, QSizePolicy::Minimum, QSizePolicy::Fixed));
    m_ui.pbCloseDialog = new QPushButton(m_ui.wHeader);
    m_ui.pbCloseDialog->setObjectName(QStringLiteral("pbCloseDialog"));
    m_ui.pbCloseDialog->setFixedSize(16, 16);
    m_ui.pbCloseDialog->setFlat(true);
    // Push buttons in a dialog are auto-default unless told otherwise. Turning this off here and
    // on Cancel leaves the download button as the one that Enter triggers.
    m_ui.pbCloseDialog->setAutoDefault(false);
    closeColumn->addWidget(m_ui.pbCloseDialog);
    closeColumn->addItem(new QSpacerItem(20, 40, QSizePolicy::Minimum, QSizePolicy::Expanding));
    header->addLayout(closeColumn);
    frame->addWidget(m_ui.wHeader);

    auto *content = new QWidget(m_ui.wRoundedFrame);
    content->setObjectName(QStringLiteral("wContent"));
    QVBoxLayout *contentLayout = vbox(content, "verticalLayout_4");
    contentLayout->setContentsMargins(14, 25, 14, 0);
    m_ui.label = new QLabel(QCoreApplication::translate("CafDialog", "WHICH ORVANE OPTICAL MODULE CORRESPONDS TO THIS IMAGE?"),
                            content);
    m_ui.label->setObjectName(QStringLiteral("label"));
    contentLayout->addWidget(m_ui.label);
    contentLayout->addItem(new QSpacerItem(20, 28, QSizePolicy::Minimum, QSizePolicy::Fixed));
    contentLayout->addWidget(line(QStringLiteral("modulesSeparator"), content));
    auto *scrollArea = new QScrollArea(content);
    scrollArea->setObjectName(QStringLiteral("scrollArea"));
    scrollArea->setFocusPolicy(Qt::NoFocus);
    scrollArea->setFrameShape(QFrame::NoFrame);
    scrollArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scrollArea->setWidgetResizable(true);
    // Created without a parent because setWidget() below hands ownership to the scroll area. The
    // constructor later puts the rows into this widget's layout.
    m_ui.centralWidget = new QWidget;
    m_ui.centralWidget->setObjectName(QStringLiteral("centralWidget"));
    m_ui.verticalLayout_2 = vbox(m_ui.centralWidget, "verticalLayout_2");
    scrollArea->setWidget(m_ui.centralWidget);
    contentLayout->addWidget(scrollArea);
    contentLayout->addWidget(line(QStringLiteral("modulesSeparator2"), content));

    auto *bottom = new QWidget(content);
    bottom->setObjectName(QStringLiteral("bottomWidget"));
    auto *bottomLayout = new QHBoxLayout(bottom);
    bottomLayout->setObjectName(QStringLiteral("horizontalLayout_2"));
    bottomLayout->setSpacing(0);
    bottomLayout->setContentsMargins(0, 48, 0, 20);
    m_ui.labelLink = new QLabel(bottom);
    m_ui.labelLink->setObjectName(QStringLiteral("labelLink"));
    m_ui.labelLink->setOpenExternalLinks(true);
    bottomLayout->addWidget(m_ui.labelLink);
    bottomLayout->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_ui.cancelButton = new QPushButton(QCoreApplication::translate("CafDialog", "Cancel"), bottom);
    m_ui.cancelButton->setObjectName(QStringLiteral("cancelButton"));
    m_ui.cancelButton->setAutoDefault(false);
    bottomLayout->addWidget(m_ui.cancelButton);
    bottomLayout->addItem(new QSpacerItem(11, 20, QSizePolicy::Fixed, QSizePolicy::Minimum));
    m_ui.downloadButton = new QPushButton(QCoreApplication::translate("CafDialog", "Download"), bottom);
    m_ui.downloadButton->setObjectName(QStringLiteral("downloadButton"));
    m_ui.downloadButton->setDefault(true);
    bottomLayout->addWidget(m_ui.downloadButton);
    for (QPushButton *button : {m_ui.cancelButton, m_ui.downloadButton}) {
        button->setMinimumSize(80, 36);
        button->setFocusPolicy(Qt::NoFocus);
        button->setFlat(true);
    }
    contentLayout->addWidget(bottom);
    frame->addWidget(content);
}

// Gives null for an index outside the list, which the accessors below turn into an empty string,
// -1 or false.
CCafItem *CCafDialog::item(int number) const
{
    return number >= 0 && number < m_items.size() ? m_items.at(number) : nullptr;
}

// In InstalledAndCurrent mode no window appears: the id of the first installed row is stored and
// 1, the value of QDialog::Accepted, is returned. Otherwise the main window is disabled for the
// length of the modal loop.
int CCafDialog::exec()
{
    if (m_mode == InstalledAndCurrent) {
        int installed = 0;
        for (CCafItem *row : qAsConst(m_items)) {
            ASSERT(row->state() != CCafItem::CafToBeUpdated);
            if (row->state() == CCafItem::CafInstalled) {
                ++installed;
                if (m_selectedModuleId && m_selectedModuleId->isEmpty())
                    *m_selectedModuleId = row->cafId();
            }
        }
        ASSERT(installed == 1);
        ASSERT(m_selectedModuleId && !m_selectedModuleId->isEmpty());
        return 1;
    }
    IApplicationInterface *application = applicationInterface();
    QWidget *window = application ? application->mainWindow() : nullptr;
    if (window)
        window->setEnabled(false);
    // Disabling a widget also disables its children, including a dialog parented to it, so the
    // dialog has to be enabled again after the main window was disabled.
    setEnabled(true);
    const int result = QDialog::exec();
    if (window)
        window->setEnabled(true);
    return result;
}

QString CCafDialog::buttonText() const
{
    return m_ui.downloadButton->text();
}

// Includes the fixed choice, so three module ids give 4 and the last valid index is 3.
int CCafDialog::cafCount() const
{
    return m_items.size();
}

QString CCafDialog::cafName(int number) const
{
    CCafItem *row = item(number);
    return row ? row->name() : QString();
}

QString CCafDialog::cafID(int number) const
{
    CCafItem *row = item(number);
    return row ? row->cafId() : QString();
}

int CCafDialog::cafState(int number) const
{
    CCafItem *row = item(number);
    return row ? row->state() : -1;
}

bool CCafDialog::isChecked(int number) const
{
    CCafItem *row = item(number);
    return row && row->isChecked();
}

void CCafDialog::clickCaf(int number)
{
    if (CCafItem *row = item(number))
        row->click();
}

// QAbstractButton::click() does nothing on a disabled button, so this has no effect once
// setDownloadButtonBusy() has run.
void CCafDialog::clickOK()
{
    m_ui.downloadButton->click();
}

// Makes the rows act as one exclusive group by unchecking the others, which the search for the
// checked row in onDownloaded() depends on.
void CCafDialog::onItemSelected(CCafItem *selected)
{
    for (CCafItem *row : qAsConst(m_items)) {
        if (row != selected)
            row->setChecked(false);
    }
    updateDownloadButtonText(selected);
}

void CCafDialog::updateDownloadButtonText(CCafItem *row)
{
    ASSERT_X_RETURN(row, QStringLiteral("Wrong item"));
    switch (row->state()) {
    case CCafItem::CafInstalled:
        m_ui.downloadButton->setText(tr("Select"));
        break;
    case CCafItem::CafToBeInstalled:
        m_ui.downloadButton->setText(tr("Download"));
        break;
    case CCafItem::CafToBeUpdated:
        m_ui.downloadButton->setText(tr("Update"));
        break;
    case CCafItem::CafFixedChoice:
        m_ui.downloadButton->setText(QStringLiteral("OK"));
        break;
    default:
        ASSERT(false);
    }
}

// Acts on the checked row according to its state. An installed module is accepted immediately; for
// a download or an update the dialog stays open until the manager reports the outcome.
void CCafDialog::onDownloadButtonPressed()
{
    if (m_selectedModuleId)
        m_selectedModuleId->clear();
    if (m_items.last()->isChecked()) {
        if (m_mode != UpdateAvailable) {
            reject();
            return;
        }
        // UpdateAvailable arises from a single id, so the list is that module plus the fixed
        // choice. Keeping the current version still yields the module's id and accepts, unlike the
        // other modes, where the fixed choice rejects and leaves the id empty.
        ASSERT(m_items.size() == 2 && m_items.first()->state() == CCafItem::CafToBeUpdated);
        if (m_selectedModuleId)
            *m_selectedModuleId = m_items.first()->cafId();
        accept();
        return;
    }
    for (CCafItem *row : qAsConst(m_items)) {
        if (!row->isChecked()) {
            // Keeps the user from switching rows during a transfer, so that the checked row is
            // still the downloaded one when onDownloaded() looks for it.
            row->setEnabled(false);
            continue;
        }
        switch (row->state()) {
        case CCafItem::CafInstalled:
            if (m_selectedModuleId)
                *m_selectedModuleId = row->cafId();
            accept();
            return;
        case CCafItem::CafToBeInstalled:
            setDownloadButtonBusy(tr("Downloading..."));
            startDownload(row);
            break;
        case CCafItem::CafToBeUpdated:
            setDownloadButtonBusy(tr("Updating..."));
            // The update is written to the same path as the existing module, so the backup must be
            // made and found valid before startDownload() runs. The dialog is its parent and
            // destroys it.
            m_backuper = new CCafBackuper(CAFModulesManager::moduleFilePath(row->cafId()), this);
            if (!m_backuper->isValid()) {
                showRefusedDownload();
                reject();
                return;
            }
            startDownload(row);
            break;
        default:
            ASSERT(false);
        }
    }
}

void CCafDialog::setDownloadButtonBusy(const QString &text)
{
    m_ui.downloadButton->setText(text);
    // A changed dynamic property does not restyle a widget by itself, hence the reapplied style
    // sheet below.
    m_ui.downloadButton->setProperty("action", true);
    m_ui.downloadButton->setEnabled(false);
    ORVANE_NAMESPACE::reapplyWidgetQss(*m_ui.downloadButton);
}

void CCafDialog::showRefusedDownload()
{
    CMessageBox::critical(this, tr("Caf module can not be saved on your disk. Please check if you have free space."),
                          kMessageHeight);
}

// An invalid address, an empty target path and an empty id from the manager end the same way: a
// message and reject(). On success the id is stored under the row so that its transfer can be
// cancelled.
void CCafDialog::startDownload(CCafItem *row)
{
    const QUrl url = CAFModulesManager::moduleDownloadUrl(row->cafId());
    const QString target = CAFModulesManager::moduleFilePath(row->cafId());
    const QString id = url.isValid() && !target.isEmpty() ? m_downloadManager->download(url, target) : QString();
    if (!id.isEmpty()) {
        m_itemDownloadIds.insert(row, id);
        return;
    }
    showRefusedDownload();
    reject();
}

// Checks the finished file before reporting success. The id is written and the backup told not to
// restore only after the framework has loaded the file, and accept() comes last.
void CCafDialog::onDownloaded()
{
    CCafItem *selected = nullptr;
    for (CCafItem *row : qAsConst(m_items)) {
        if (row->isChecked()) {
            selected = row;
            break;
        }
    }
    ASSERT_X_RETURN(selected, QStringLiteral("Wrong item"));
    // The server's file is used only when the framework reads it as this module.
    const QString path = CAFModulesManager::moduleFilePath(selected->cafId());
    if (!isLoadableModule(path)) {
        ORVANE_NAMESPACE::logError(QStringLiteral("Refused the downloaded calibration module %1").arg(selected->cafId()));
        // Without a backup this was a new module, so the rejected file is deleted, with owner
        // write permission set first because a read-only file cannot be removed on some platforms.
        // With a backup, the path is left to the backuper.
        if (!m_backuper) {
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
            QFile::remove(path);
        }
        // The user sees the same text as for a network failure; the log entry above is what tells
        // the two apart.
        CMessageBox::critical(this, tr("The download failed because of a network connection issue. Please try again."),
                              kMessageHeight);
        queueReject();
        return;
    }
    if (m_selectedModuleId)
        *m_selectedModuleId = selected->cafId();
    if (m_backuper)
        m_backuper->setRestore(false);
    accept();
}

// A cancelled transfer closes the dialog without a message, while other errors are explained
// first.
void CCafDialog::onDownloadError(const QString &, CDowloadManager::DownloadError error)
{
    if (error == CDowloadManager::DiskError)
        CMessageBox::critical(this, tr("The download failed because the file cannot be written on disk."), kMessageHeight);
    else if (error != CDowloadManager::CanceledError)
        CMessageBox::critical(this, tr("The download failed because of a network connection issue. Please try again."),
                              kMessageHeight);
    queueReject();
}

// Posts reject() to the event loop so that it runs after the current handler has returned. A
// direct call would cancel downloads on the manager from inside that manager's own signal. The
// slot is found by name at run time, so renaming reject() would make this fail.
void CCafDialog::queueReject()
{
    if (!QMetaObject::invokeMethod(this, "reject", Qt::QueuedConnection))
        ASSERT(false);
}

// Stops running transfers before closing. Cancel, the close button, refused downloads and queued
// errors come through here, so none of them leaves a transfer going behind a closed dialog.
void CCafDialog::reject()
{
    m_downloadManager->cancelAllDownloads();
    CBaseDialog::reject();
}

// Compares addresses, so the argument must be the very row stored by startDownload(). A row
// without a started download has no entry and reaches the assertion.
void CCafDialog::onDownloadCafItemCanceled(const CCafItem &row)
{
    for (auto it = m_itemDownloadIds.cbegin(); it != m_itemDownloadIds.cend(); ++it) {
        if (it.key() == &row) {
            m_downloadManager->cancelDownload(it.value());
            return;
        }
    }
    ASSERT(false);
}
