#include "BaseMainWindow.h"

#include "BaseApplication.h"
#include "GlobalStrings.h"
#include "SupportedFileFormat.h"

#include <ApplicationTypes.h>
#include <CESupportedFileFormat.h>
#include <CEutilsPoints.h>
#include <CEutilsValues.h>
#include <IProcessEngine.h>
#include <OrvaneImageWrapper.h>

#include <DelayedCall.h>
#include <MacOSFunctions.h>
#include <Log.h>
#include <MessageBox.h>
#include <NativeDialogs.h>
#include <Settings.h>
#include <storageLocation.h>

#include <QtCore/QDir>
#include <QtCore/QFileInfo>
#include <QtCore/QMimeData>
#include <QtCore/QScopeGuard>
#include <QtCore/QScopedValueRollback>
#include <QtCore/QStandardPaths>
#include <QtCore/QTimer>
#include <QtCore/QUrl>
#include <QtGui/QCloseEvent>
#include <QtGui/QKeyEvent>
#include <QtGui/QWindow>
#include <QtWidgets/QApplication>

using namespace ORVANE_NAMESPACE;

// Qt's own entry for a key as the window system delivers it, through the
// shortcut map (exported by QtGui; declared as its test library does).
QT_BEGIN_NAMESPACE
Q_GUI_EXPORT void qt_handleKeyEvent(QWindow *w, QEvent::Type t, int k, Qt::KeyboardModifiers mods,
                                    const QString &text = QString(), bool autorep = false, ushort count = 1);
QT_END_NAMESPACE

namespace {

bool s_resultAccepted = false;
constexpr int kBoxHeight = 165;
// Report failures, check the computed size and the engine's support of the image.
constexpr int kOpenFlags = COrvaneImageWrapper::kLoadReport | COrvaneImageWrapper::kLoadCheckSupported
                           | COrvaneImageWrapper::kLoadCheckComputedSize;

QString notSupportedText()
{
    return QObject::tr("Sorry, but this file type is not supported. Please, try again.");
}

// Local files and folders of a drag; unsupported files are left out.
void sortDroppedUrls(const QMimeData *data, QStringList &files, QStringList &folders)
{
    for (const QUrl &url : data->urls()) {
        const QString path = QDir::toNativeSeparators(url.toLocalFile());
        if (path.isEmpty())
            continue;
        if (QFileInfo(path).isDir())
            folders.append(path);
        else if (supportedFileFormat(path, true) != -1)
            files.append(path);
    }
}

// Whether the name's extension is that of an output type.
bool isSavableName(const QString &path)
{
    const QList<Orvane::FileFormat> savable = CESupportedFileFormat::supportedFormats(CESupportedFileFormat::ForSave);
    const QString suffix = QFileInfo(path).suffix();
    if (suffix.isEmpty())
        return false;
    for (const Orvane::FileFormat format : CESupportedFileFormat::formatForSuffix(suffix, false)) {
        if (savable.contains(format))
            return true;
    }
    return false;
}

// Whether `object` is a widget of `window` or of one of its own windows
// (a floating dock, a menu, a dialog).
bool belongsToWindow(const QObject *object, const QWidget *window)
{
    for (const QWidget *widget = qobject_cast<const QWidget *>(object); widget; widget = widget->parentWidget()) {
        if (widget == window)
            return true;
    }
    return false;
}

bool isModifierKey(int key)
{
    return key == Qt::Key_Control || key == Qt::Key_Shift || key == Qt::Key_Alt || key == Qt::Key_Meta
           || key == Qt::Key_AltGr;
}

// While a Save As waits on its timer, the first input meant for the window
// opens it: a key's command goes on once the dialog has closed, so the
// save is the edit as it was asked for; a click or a turn of the wheel is
// taken by the dialog (its release would reach the dialog, not the button).
class CSaveAsInputGate : public QObject
{
public:
    // `open` gets the key to replay once the dialog has closed (none for a click).
    CSaveAsInputGate(QWidget *window, std::function<void(const QKeyEvent *)> open)
        : QObject(window), m_window(window), m_open(std::move(open))
    {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        switch (event->type()) {
        case QEvent::ShortcutOverride:
        case QEvent::KeyPress: {
            auto *key = static_cast<QKeyEvent *>(event);
            if (isModifierKey(key->key()) || !belongsToWindow(watched, m_window))
                return false;
            // Taken from the shortcut map (no dialog runs inside its lookup):
            // the key comes back through the window system once the Save As
            // has closed, and its command runs then.
            if (event->type() == QEvent::ShortcutOverride) {
                event->accept();
                return true;
            }
            if (!m_taken) {
                m_taken = true;
                m_open(key);
            }
            return true;
        }
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
            if (!belongsToWindow(watched, m_window))
                return false;
            if (!m_taken) {
                m_taken = true;
                m_open(nullptr);
            }
            return true;
        default:
            return false;
        }
    }

private:
    QWidget *m_window;
    std::function<void(const QKeyEvent *)> m_open;
    bool m_taken = false;
};

} // namespace

bool isResultAccepted()
{
    return s_resultAccepted;
}

void setResultAccepted(bool accepted)
{
    s_resultAccepted = accepted;
}

CBaseMainWindow::CBaseMainWindow(CBaseApplication *application, QWidget *parent)
    : IMainWindowInterface(parent), m_application(application)
{
    setAcceptDrops(true);
    // An empty folder (as earlier versions stored it) is no folder either.
    m_lastUsedPictureDir = CSettings(nullptr, false).value(QStringLiteral("mw.recentFolder")).toString();
    if (m_lastUsedPictureDir.isEmpty())
        m_lastUsedPictureDir = CStorageLocation::getSamplePicturesLocation();
    m_saveAsTimer.setSingleShot(true);
    m_saveAsTimer.setInterval(700);
    connect(&m_saveAsTimer, &QTimer::timeout, this, &CBaseMainWindow::openPendingSaveAs);
}

CBaseMainWindow::~CBaseMainWindow()
{
    CSettings settings(nullptr, false);
    settings.setValue(QStringLiteral("mw.recentFolder"), m_lastUsedPictureDir);
}

bool CBaseMainWindow::hasOpenedImage() const
{
    IProcessEngine *engine = m_application ? m_application->processEngine() : nullptr;
    return engine && engine->hasOpenedImage();
}

QString CBaseMainWindow::openedFilePath() const
{
    IProcessEngine *engine = m_application ? m_application->processEngine() : nullptr;
    return engine ? engine->openedImagePath() : QString();
}

QString CBaseMainWindow::openedFileName() const
{
    return QFileInfo(openedFilePath()).fileName();
}

bool CBaseMainWindow::openFile(const QString &path, bool addToRecentFiles, const QString &savePath)
{
    if (path.isEmpty()) {
        CMessageBox::warning(this, QStringLiteral("File path is empty"), kBoxHeight);
        logLine('D', QStringLiteral("Error opening file: File path is empty"));
        return false;
    }
    COrvaneImageWrapperPtr image;
    QString errorText;
    const int format = supportedFileFormat(path, true);
    if (format != -1) {
        image.reset(COrvaneImageWrapper::openFile(path, kOpenFlags, COrvaneImageWrapper::kLevelFullChecked, format,
                                                  nullptr, &errorText));
    } else {
        errorText = COrvaneImageWrapper::unreadableFileText(path);
    }
    if (!image) {
        CMessageBox::warning(this, errorText.isEmpty() ? notSupportedText() : errorText, kBoxHeight);
        logLine('D', QStringLiteral("Error opening file: file type is not supported"));
        return false;
    }
    ASSERT_X(!image->filePath().isEmpty(), QStringLiteral("the opened image has no file path"));
    // The default keystoning points follow the camera's orientation.
    CEutils::setDefaultKeystoningPoints(CEutils::rotationFromExifOrientation(image->exif()));
    resetForNewImage();
    if (!openImage(image, addToRecentFiles)) {
        ASSERT_X(false, QStringLiteral("openImage failed"));
        return false;
    }
    m_savePath = savePath;
    // The open dialog starts in the folder last opened from, however the picture came.
    if (m_application && m_application->applicationMode() == Standalone)
        m_lastUsedPictureDir = QFileInfo(path).absolutePath();
    setOpenedFileTitle(openedFilePath());
    setImageActionsEnabled(true);
    browseFolderOfFile(path);
    return true;
}

int CBaseMainWindow::askToSaveModifiedPicture()
{
    return CMessageBox::saveDiscardCancelMessage(
        this, tr("The picture has been modified. Do you want to save changes?"), kBoxHeight);
}

bool CBaseMainWindow::saveOldAndOpenNewFile(const QString &filePath, bool bAddToRecentFiles)
{
    return openAnotherPicture(filePath, bAddToRecentFiles,
                              [this, filePath, bAddToRecentFiles] { saveOldAndOpenNewFile(filePath, bAddToRecentFiles); });
}

bool CBaseMainWindow::openAnotherPicture(const QString &filePath, bool bAddToRecentFiles, const WayOut &again)
{
    if (m_application->applicationMode() != Standalone)
        return false;
    struct Activate {
        QWidget *w;
        ~Activate() { WindowActivator::activate(w); }
    } activate{this};

    if (hasOpenedImage() && !leavePicture(again))
        return false;
    logLine('D', QStringLiteral("m_lastUsedPictureDir == ") + m_lastUsedPictureDir);
    QString path = filePath;
    if (path.isEmpty()) {
        const QList<Orvane::FileFormat> openable =
            CESupportedFileFormat::supportedFormats(CESupportedFileFormat::ForOpen);
        const QString filter =
            g_globalStrings.buildFilter(g_globalStrings.imageFiles(), CESupportedFileFormat::fileDialogFilter(openable));
        path = QDir::toNativeSeparators(Singleton<CNativeDialogs>::instance().getOpenFileName(
            this, tr("Open Image"), m_lastUsedPictureDir, filter));
    }
    logLine('D', QStringLiteral("filePath == ") + path);
    if (path.isEmpty())
        return true;
    if (supportedFileFormat(path, false) == -1) {
        CMessageBox::warning(this, notSupportedText(), kBoxHeight);
        return false;
    }
    m_lastUsedPictureDir = QFileInfo(path).absolutePath();
    logLine('D', QStringLiteral("m_lastUsedPictureDir == ") + m_lastUsedPictureDir);
    logLine('D', QStringLiteral("open file: %1").arg(path));
    return openFile(path, bAddToRecentFiles, QString());
}

bool CBaseMainWindow::saveOpenedFileAs(const QString &format)
{
    if (!m_application || !hasOpenedImage())
        return false;
    const QFileInfo opened(openedFilePath());
    const bool tiff = supportedFileFormat(opened.filePath(), false) == 1;
    const QString extension = tiff ? QStringLiteral(".tiff") : QStringLiteral(".jpeg");

    CSettings settings(nullptr, false);
    QString folder = settings.value(QStringLiteral("OrvaneLastSaveDir")).toString();
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = opened.absolutePath();
    if (!QFileInfo(folder).isDir())
        folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        folder = QDir::homePath();
    // Accepted as it stands, the proposal names a file of the preselected type.
    const QString proposed = QDir::toNativeSeparators(QDir::cleanPath(
        opened.filePath().isEmpty() ? folder + QStringLiteral("/Untitled") + extension
                                    : folder + QLatin1Char('/') + opened.completeBaseName()
                                          + QObject::tr("_OrvanePE") + extension));
    // One filter per savable format; the one of the wanted format is preselected.
    const QList<Orvane::FileFormat> wantedFormats =
        CESupportedFileFormat::formatForSuffix(format.isEmpty() ? extension : format, false);
    QStringList filters;
    QString selected;
    for (const Orvane::FileFormat savable : CESupportedFileFormat::supportedFormats(CESupportedFileFormat::ForSave)) {
        const QString filter = g_globalStrings.formatFilter(savable);
        if (filter.isNull())
            continue;
        filters.append(filter);
        if (selected.isEmpty() && wantedFormats.contains(savable))
            selected = filter;
    }
    const QString answer = Singleton<CNativeDialogs>::instance().getSaveFileName(
        this, tr("Save File As"), proposed, filters.join(QStringLiteral(";;")), &selected, QFileDialog::Options(),
        CESupportedFileFormat::knownExtensions());
    if (answer.isEmpty())
        return false;
    if (!isSavableName(answer)) {
        const QStringList savable =
            CESupportedFileFormat::extensionList(CESupportedFileFormat::supportedFormats(CESupportedFileFormat::ForSave));
        CMessageBox::warning(this,
                             tr("“%1” cannot be saved: the name must end in one of %2.")
                                 .arg(QFileInfo(answer).fileName(), savable.join(QStringLiteral(", "))),
                             kBoxHeight);
        logLine('D', QStringLiteral("Save As refused, no output type for: ") + answer);
        return false;
    }
    if (!saveOpenedFileTo(answer))
        return false;
    settings.setValue(QStringLiteral("OrvaneLastSaveDir"), QFileInfo(answer).absolutePath());
    setImageModified(false);
    return true;
}

void CBaseMainWindow::saveOpenedFileAsSlot()
{
    // The key that opened the pending Save As comes back once it has closed:
    // as a Save As key it stood for that one.
    if (m_replayingSaveAsKey)
        return;
    m_saveAsTimer.start();
    if (!m_saveAsInputGate) {
        m_saveAsInputGate = new CSaveAsInputGate(this, [this](const QKeyEvent *key) {
            const bool byKey = key != nullptr;
            const int code = byKey ? key->key() : 0;
            const Qt::KeyboardModifiers modifiers = byKey ? key->modifiers() : Qt::NoModifier;
            const QString text = byKey ? key->text() : QString();
            // From the event loop, after the input that asked for it.
            QTimer::singleShot(0, this, [this, byKey, code, modifiers, text] {
                if (!m_saveAsInputGate)
                    return;
                const bool saved = openPendingSaveAs();
                QWindow *target = windowHandle();
                if (!byKey || !target)
                    return;
                // A way out the key starts counts this save as confirmed for it.
                m_saveAsConfirmedForInput = saved;
                // The dialog's window had the keys: the window's shortcuts hold again.
                QApplication::setActiveWindow(this);
                const QScopedValueRollback<bool> replaying(m_replayingSaveAsKey, true);
                qt_handleKeyEvent(target, QEvent::KeyPress, code, modifiers, text);
                qt_handleKeyEvent(target, QEvent::KeyRelease, code, modifiers, text);
                m_saveAsConfirmedForInput = false;
            });
        });
    }
}

bool CBaseMainWindow::openPendingSaveAs()
{
    m_saveAsTimer.stop();
    // Called from the gate's own filter: it goes once that has returned.
    if (m_saveAsInputGate) {
        qApp->removeEventFilter(m_saveAsInputGate);
        m_saveAsInputGate->deleteLater();
        m_saveAsInputGate = nullptr;
    }
    // Never a tool's view: a tool opened meanwhile closes as its Return would.
    if (isToolOpen() && !closeOpenTool())
        return false;
    return saveOpenedFileAs();
}

bool CBaseMainWindow::prepareToLeave()
{
    // A Save As asked for opens before any question, never over one.
    if (m_saveAsTimer.isActive())
        openPendingSaveAs();
    return closeOpenTool();
}

bool CBaseMainWindow::isWorkToLose()
{
    const bool work = hasEditToLose();
    if (hasOpenedImage())
        setImageModified(work);
    // Asked while modified, the window keeps the picture first in the recent files.
    return work && isImageModified();
}

bool CBaseMainWindow::leavePicture(const WayOut &again)
{
    // A way out that waits for the picture's saves, or goes on after them,
    // has had its answer: it asks nothing again.
    if (isWayOutAnswered())
        return !waitForPictureSaves(again);
    if (!prepareToLeave())
        return false;
    if (isWorkToLose()) {
        const int answer = askToSaveModifiedPicture();
        if (answer == QMessageBox::Cancel)
            return false;
        if (answer == QMessageBox::Save) {
            logLine('D', QStringLiteral("msgBox.clickedButton() == saveButton"));
            if (!saveOpenedFileAs())
                return false;
        }
    }
    // Every save of the picture the user asked for is written before it goes.
    return !waitForPictureSaves(again);
}

bool CBaseMainWindow::saveOpenedFile()
{
    QObject *source = sender();
    const bool wasBlocked = source ? source->blockSignals(true) : false;
    bool ok = false;
    const int mode = m_application->applicationMode();
    // A host's Save hands the picture back: the open tool closes first.
    if (mode != Standalone && !prepareToLeave()) {
        if (source)
            source->blockSignals(wasBlocked);
        return false;
    }
    if (mode == Photoshop) {
        const HandBack result = handBackOnSave();
        ok = result == HandBack::Returned;
        if (ok) {
            setImageModified(false);
            setResultAccepted(true);
        }
        // A failed or declined hand-back keeps the window and the work.
        if (result != HandBack::Kept)
            close();
    } else {
        const QString target = m_savePath.isEmpty() ? openedFilePath() : m_savePath;
        ASSERT_X(!target.isEmpty(), QStringLiteral("empty save target"));
        ok = saveOpenedFileTo(target);
        if (ok) {
            setResultAccepted(true);
            setImageModified(false);
            if (mode == Lightroom || mode == Aperture)
                close();
        }
    }
    if (source)
        source->blockSignals(wasBlocked);
    return ok;
}

void CBaseMainWindow::closeApp()
{
    close();
}

bool CBaseMainWindow::closeOpenedFile()
{
    return closePicture([this] { closeOpenedFile(); });
}

bool CBaseMainWindow::closePicture(const WayOut &again)
{
    if (m_application->applicationMode() != Standalone)
        return false;
    if (hasOpenedImage() && !leavePicture(again))
        return false;
    resetForNewImage();
    clearOpenedImage();
    return true;
}

bool CBaseMainWindow::hasWorkToLose() const
{
    return hasEditToLose();
}

bool CBaseMainWindow::hasEditToLose() const
{
    // The edit against what is on disk, whatever the modified mark says.
    IProcessEngine *engine = m_application->processEngine();
    return engine && engine->hasOpenedImage() && engine->isPictureChanged();
}

int CBaseMainWindow::canQuit()
{
    if (!prepareToLeave())
        return QMessageBox::Cancel;
    return askAboutWorkToLose();
}

int CBaseMainWindow::askAboutWorkToLose()
{
    if (!isWorkToLose())
        return QMessageBox::Discard;
    if (!m_application->noSaveDialog()) {
        const int answer = askToSaveModifiedPicture();
        if (answer == QMessageBox::Discard) {
            setResultAccepted(false);
            return QMessageBox::Discard;
        }
        if (answer == QMessageBox::Cancel)
            return QMessageBox::Cancel;
        ASSERT(answer == QMessageBox::Save);
        if (answer != QMessageBox::Save)
            return QMessageBox::Discard;
    }
    const int mode = m_application->applicationMode();
    if (mode == Photoshop)
        return returnResultOnQuit();
    if (mode == Standalone)
        return saveOpenedFileAs() ? QMessageBox::Save : QMessageBox::Cancel;
    const QString target = m_savePath.isEmpty() ? openedFilePath() : m_savePath;
    if (target.isEmpty()) {
        ASSERT(false);
        return QMessageBox::Save;
    }
    const bool saved = saveOpenedFileTo(target);
    setResultAccepted(saved);
    if (!saved) {
        // The work stays open: the host gets no result it could mistake for this one.
        CMessageBox::warning(this, tr("The picture could not be saved."), kBoxHeight);
        return QMessageBox::Cancel;
    }
    return QMessageBox::Save;
}

int CBaseMainWindow::returnResultOnQuit()
{
    // A failed hand-back keeps the window and the work.
    const bool ok = returnResultToPhotoshop();
    setResultAccepted(ok);
    return ok ? QMessageBox::Save : QMessageBox::Cancel;
}

CBaseMainWindow::HandBack CBaseMainWindow::handBackOnSave()
{
    return returnResultToPhotoshop() ? HandBack::Returned : HandBack::Kept;
}

void CBaseMainWindow::closeEvent(QCloseEvent *event)
{
    if (m_closing)
        return;
    // A close that comes while an earlier one still asks or waits for its
    // save (a quit signal, the window manager) is that one's to decide.
    if (m_quitCheckUnderway) {
        event->ignore();
        return;
    }
    if (!m_quitDecided) {
        m_quitCheckUnderway = true;
        const int answer = canQuit();
        if (m_quitWaitsForSaves) {
            // Under way until its saves have ended (endQuitWait), which
            // closes the window for this close.
            m_quitWaitCloses = true;
            event->ignore();
            return;
        }
        m_quitCheckUnderway = false;
        if (answer == QMessageBox::Cancel) {
            event->ignore();
            emit quitAttemptEnded(false);
            return;
        }
    }
    saveWindowState();
    m_closing = true;
    event->accept();
    emit quitAttemptEnded(true);
}

void CBaseMainWindow::endQuitWait(bool leaving)
{
    if (!m_quitWaitsForSaves)
        return;
    m_quitWaitsForSaves = false;
    m_quitCheckUnderway = false;
    const bool closes = m_quitWaitCloses;
    m_quitWaitCloses = false;
    if (!leaving) {
        emit quitAttemptEnded(false);
        return;
    }
    if (!closes) {
        // canQuit was asked directly, not by a close: the answer is all.
        emit quitAttemptEnded(true);
        return;
    }
    m_quitDecided = true;
    close();
}

void CBaseMainWindow::acceptOpenableDrag(QDropEvent *event)
{
    if (m_application->applicationMode() != Standalone || !event->mimeData()->hasUrls())
        return;
    QStringList files, folders;
    sortDroppedUrls(event->mimeData(), files, folders);
    if (!folders.isEmpty() || files.size() == 1)
        event->acceptProposedAction();
}

void CBaseMainWindow::dragEnterEvent(QDragEnterEvent *event)
{
    acceptOpenableDrag(event);
}

void CBaseMainWindow::dragMoveEvent(QDragMoveEvent *event)
{
    acceptOpenableDrag(event);
}

void CBaseMainWindow::dragLeaveEvent(QDragLeaveEvent *event)
{
    if (m_application->applicationMode() == Standalone)
        event->accept();
}

void CBaseMainWindow::dropEvent(QDropEvent *event)
{
    if (m_application->applicationMode() != Standalone)
        return;
    QStringList files, folders;
    sortDroppedUrls(event->mimeData(), files, folders);
    if (!folders.isEmpty()) {
        if (openFolder(folders.first()))
            event->accept();
        else
            event->ignore();
        return;
    }
    if (event->mimeData()->urls().size() != 1 || files.size() != 1) {
        CDelayedCall::invoke(0, this, "delayedOpenErrorMessage", true);
        event->ignore();
        return;
    }
    IProcessEngine *engine = m_application->processEngine();
    // A tool to close, a question to ask, a Save As to open or saves to wait
    // for: the way out waits until the drop is over.
    if (engine && engine->hasOpenedImage()
        && (isToolOpen() || isSaveAsPending() || engine->hasUnsavedCorrections() || engine->hasSaveInFlight())) {
        CDelayedCall::invokeWithArgs(0, this, "delayedOpenImage", files.first(), true);
        event->accept();
        return;
    }
    if (openFile(files.first(), true, QString()))
        event->accept();
    else
        event->ignore();
}

void CBaseMainWindow::delayedOpenErrorMessage()
{
    CMessageBox::warning(this, notSupportedText(), kBoxHeight);
}

bool CBaseMainWindow::openHandedOverFile(const QString &filePath)
{
    m_handedOver = QStringList{filePath};
    const auto done = qScopeGuard([this] { m_handedOver.clear(); });
    return saveOldAndOpenNewFile(filePath, true);
}

void CBaseMainWindow::delayedOpenImage(const QString &filePath)
{
    // Open only once the work is safe.
    if (hasOpenedImage() && !leavePicture([this, filePath] { delayedOpenImage(filePath); }))
        return;
    openFile(filePath, true, QString());
}
