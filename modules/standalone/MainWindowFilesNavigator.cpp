/*
 * Steps from the opened image to the previous or next one in the image browser. Model changes go
 * through a delayed call into updateFileNavigationButtons, which searches the rows around the
 * opened file and enables or disables the two actions; an action's changed signal then carries
 * that state to its shortcut. A trigger from the UI or an unused arrow key ends in openNeighbour,
 * which searches afresh instead of relying on the earlier result. When the opened file is about to
 * be removed, its neighbours are stored, and neighbourFiles answers from that store while the path
 * does not exist on disk.
 */
#include "MainWindowFilesNavigator.h"

#include "Application.h"
#include "MainWindow.h"

#include <CCorrectionModuleHost.h>
#include <CESupportedFileFormat.h>
#include <IProcessEngine.h>
#include <MainWindowHelpers.h>
#include <MainWindowUiLocker.h>
#include <ThumbnailsView.h>

#include <DelayedCall.h>
#include <FileUtils.h>
#include <Log.h>

#include <QtCore/QAbstractItemModel>
#include <QtWidgets/QAction>
#include <QtWidgets/QShortcut>

using namespace ORVANE_NAMESPACE;

namespace {

// The id that stands for no active correction tool; with another current id
// updateFileNavigationButtons disables both actions.
const QString kEmptyCorrectionId = QStringLiteral("Empty_Correction_ID");
// The row's own path, and the path of the file the row stands for.
constexpr int kSourcePathRole = Qt::UserRole + 1;
// Qt::UserRole is 256, so the two roles are 257 and 258, the numbers used in the header.
constexpr int kPartnerPathRole = Qt::UserRole + 2;

// An invalid index gives an empty string, which the callers read as no file, so a failed neighbour
// search needs no check of its own.
QString rowPath(const QModelIndex &index, int role = kSourcePathRole)
{
    return index.data(role).toString();
}

// A row may lack one of its two paths; an empty one is ruled out before the comparison and matches
// nothing.
bool namesFile(const QString &path, const QFileInfo &file)
{
    return !path.isEmpty() && isEqualFileOrDirNames(QFileInfo(path), file, ComparePath);
}

// The next or previous row, wrapping around at both ends.
QModelIndex adjacentFileIndex(const QModelIndex &index, bool isNext)
{
    const QAbstractItemModel *model = index.model();
    if (!index.isValid() || !model)
        return QModelIndex();
    const int rows = model->rowCount();
    // With fewer than two rows the wrap-around would lead back to the same row.
    if (rows < 2)
        return QModelIndex();
    // Adding rows - 1 instead of subtracting 1 avoids a negative operand, for which % would give a
    // negative row. With 5 rows, row 0 goes back to (0 + 4) % 5 = 4, and row 4 goes forward to 5 %
    // 5 = 0.
    const int row = isNext ? (index.row() + 1) % rows : (index.row() + rows - 1) % rows;
    return model->index(row, 0);
}

// The nearest row in that direction that holds a supported, non-hidden
// image; invalid when a full circle finds none.
QModelIndex neighbourFileIndex(const QModelIndex &index, bool isNext)
{
    const QAbstractItemModel *model = index.model();
    if (!index.isValid() || !model || model->rowCount() < 2)
        return QModelIndex();
    for (QModelIndex candidate = adjacentFileIndex(index, isNext); candidate.isValid();
         candidate = adjacentFileIndex(candidate, isNext)) {
        // Back at the start, the circle is complete. The test stands before the format check, so
        // the starting image cannot become its own neighbour.
        if (candidate.row() == index.row())
            return QModelIndex();
        const QString path = rowPath(candidate);
        if (!path.isEmpty() && CESupportedFileFormat::fileFormat(QFileInfo(path), false) != Orvane::kFileFormatNone)
            return candidate;
    }
    return QModelIndex();
}

} // namespace

CMainWindowFilesNavigator::CMainWindowFilesNavigator(CMainWindow *mainWindow)
    : QObject(mainWindow), m_mainWindow(mainWindow)
{
    // A null window leaves the object without connections; the methods that use the window test
    // the pointer first.
    if (!m_mainWindow) {
        ASSERT(false);
        return;
    }
    CApplication *application = m_mainWindow->application();
    // The buttons depend on the active tool as well as on the rows. A tool change re-evaluates
    // them at once, without the delay used for model changes.
    if (CCorrectionModuleHost *host = application ? application->correctionModuleHost() : nullptr)
        connect(host, SIGNAL(correctionOrModuleStateIsChanged()), this, SLOT(updateFileNavigationButtons()));
    CThumbnailsView *view = m_mainWindow->form().imageBrowserView;
    if (!view->model())
        ASSERT(false);
    watchBrowserModel();
    connect(view, SIGNAL(fileWasRenamed(QFileInfo, QFileInfo)), this,
            SLOT(onImageBrowserFileWasRenamed(QFileInfo, QFileInfo)));
    connect(view, SIGNAL(fileWillBeRemoved(QFileInfo)), this, SLOT(onImageBrowserFileWasRemoved(QFileInfo)));
}

CMainWindowFilesNavigator::~CMainWindowFilesNavigator()
{
    // Delayed calls have this object as their target, so pending ones are dropped before it goes
    // away.
    CDelayedCall::discard(this);
    // If the window has already deleted its child shortcuts, the guarded pointers are null and
    // delete does nothing.
    delete m_prevShortcut.data();
    delete m_nextShortcut.data();
}

QAbstractItemModel *CMainWindowFilesNavigator::browserModel()
{
    if (!m_mainWindow)
        return nullptr;
    // The window may put another model (its sort model) behind the view
    // after this object was made: follow it.
    if (m_mainWindow->form().imageBrowserView->model() != m_watchedModel)
        watchBrowserModel();
    return m_watchedModel;
}

void CMainWindowFilesNavigator::watchBrowserModel()
{
    // Cuts the old model off, so that its changes cause no more searches and watching one model
    // twice does not double the connections. If the old model was destroyed the pointer is null
    // and Qt has removed them itself.
    if (m_watchedModel)
        disconnect(m_watchedModel, nullptr, this, nullptr);
    m_watchedModel = m_mainWindow ? m_mainWindow->form().imageBrowserView->model() : nullptr;
    if (!m_watchedModel)
        return;
    connect(m_watchedModel, SIGNAL(rowsInserted(QModelIndex, int, int)), this, SLOT(onBrowserModelChanged()));
    connect(m_watchedModel, SIGNAL(rowsRemoved(QModelIndex, int, int)), this, SLOT(onBrowserModelChanged()));
    // A reset drops the rows without a removal signal.
    connect(m_watchedModel, SIGNAL(modelReset()), this, SLOT(onBrowserModelChanged()));
}

void CMainWindowFilesNavigator::onBrowserModelChanged()
{
    // The method is named by a string, which has to match both the slot and the name discarded in
    // updateFileNavigationButtons.
    CDelayedCall::invoke(kModelChangeDelayMs, this, "updateFileNavigationButtons", true);
}

QString CMainWindowFilesNavigator::openedFilePath() const
{
    return m_mainWindow ? m_mainWindow->openedFilePath() : QString();
}

// Clears the outputs first, so an early return reads as no neighbour. The opened row need not be a
// supported image itself; the test applies to the candidates. With the rows a, x, b, where x is
// unsupported and a is opened, both directions give b: forward past x, backward by wrapping.
void CMainWindowFilesNavigator::neighbourFilesInModel(const QAbstractItemModel *model, const QString &openedPath,
                                                      QString *previous, QString *next)
{
    if (previous)
        previous->clear();
    if (next)
        next->clear();
    if (!model || openedPath.isEmpty() || (!previous && !next))
        return;
    const int rows = model->rowCount();
    if (rows < 2)
        return;
    const QFileInfo opened(openedPath);
    QModelIndex found;
    for (int row = 0; row < rows && !found.isValid(); ++row) {
        const QModelIndex index = model->index(row, 0);
        // The partner path also finds a file that has no row of its own but is named by another
        // row.
        if (namesFile(rowPath(index), opened) || namesFile(rowPath(index, kPartnerPathRole), opened))
            found = index;
    }
    if (!found.isValid())
        return;
    if (previous)
        *previous = rowPath(neighbourFileIndex(found, false));
    if (next)
        *next = rowPath(neighbourFileIndex(found, true));
}

// Chooses between the remembered pair and the live model. It is not const because it may drop the
// pair, and browserModel may switch to another model.
void CMainWindowFilesNavigator::neighbourFiles(QString *previous, QString *next)
{
    if (previous)
        previous->clear();
    if (next)
        next->clear();
    if (!m_mainWindow || (!previous && !next))
        return;
    const QString opened = openedFilePath();
    if (opened.isEmpty())
        return;
    if (m_removedFileNeighbours) {
        if (!QFileInfo::exists(opened)) {
            if (previous)
                *previous = m_removedFileNeighbours->previous;
            if (next)
                *next = m_removedFileNeighbours->next;
            return;
        }
        // The pair was stored before the removal took place. If the opened path exists after all,
        // the pair is out of date and the model is asked again.
        m_removedFileNeighbours.reset();
    }
    neighbourFilesInModel(browserModel(), opened, previous, next);
}

void CMainWindowFilesNavigator::updateFileNavigationButtons()
{
    // This slot is also called directly. A call still pending would only repeat the same search,
    // so it is withdrawn.
    CDelayedCall::discard(this, "updateFileNavigationButtons");
    if (!m_mainWindow || openedFilePath().isEmpty())
        return;
    Ui_MainWindow &ui = m_mainWindow->form();
    CApplication *application = m_mainWindow->application();
    CCorrectionModuleHost *host = application ? application->correctionModuleHost() : nullptr;
    // While the window is locked the decision is kept for its unlock.
    CMainWindowUiLocker *locker = m_mainWindow->uiLocker();
    if (host && host->currentCorrectionId() != kEmptyCorrectionId) {
        // No image switch while a correction tool is active.
        CMainWindowUiLocker::setActionEnabled(locker, ui.actionSwitchToPrevFile, false);
        CMainWindowUiLocker::setActionEnabled(locker, ui.actionSwitchToNextFile, false);
        return;
    }
    QString previous;
    QString next;
    neighbourFiles(&previous, &next);
    CMainWindowUiLocker::setActionEnabled(locker, ui.actionSwitchToPrevFile, !previous.isEmpty());
    CMainWindowUiLocker::setActionEnabled(locker, ui.actionSwitchToNextFile, !next.isEmpty());
}

void CMainWindowFilesNavigator::openNeighbour(bool isNext)
{
    if (!m_mainWindow)
        return;
    QString path;
    // The null output spares the search in the other direction.
    neighbourFiles(isNext ? nullptr : &path, isNext ? &path : nullptr);
    if (!path.isEmpty())
        m_mainWindow->saveOldAndOpenNewFile(path, false);
}

void CMainWindowFilesNavigator::triggerNextFromUi()
{
    openNeighbour(true);
}

void CMainWindowFilesNavigator::triggerPrevFromUi()
{
    openNeighbour(false);
}

void CMainWindowFilesNavigator::triggerFromKeyboard(bool isNext)
{
    const QPointer<QAction> &action = isNext ? m_nextAction : m_prevAction;
    if (action && !action->isEnabled())
        return;
    // A copy, unlike the action above: the forwarded key may run code that replaces the shortcut.
    // The copy then becomes null, whereas a reference would follow the member and put the old key
    // on the new shortcut.
    const QPointer<QShortcut> shortcut = isNext ? m_nextShortcut : m_prevShortcut;
    const QKeySequence keys = shortcut ? shortcut->key() : QKeySequence();
    if (m_mainWindow && !keys.isEmpty()) {
        // The key handed to the editor passes the shortcut map again; without
        // its key meanwhile the shortcut cannot fire once more and swallow it.
        shortcut->setKey(QKeySequence());
        // The last key of the sequence is the one whose press completed the shortcut.
        const bool used = forwardKeyToFocusedEditor(keys[keys.count() - 1], m_mainWindow);
        if (shortcut)
            shortcut->setKey(keys);
        if (used)
            return;
    }
    openNeighbour(isNext);
}

void CMainWindowFilesNavigator::triggerNextFromKeyboard()
{
    triggerFromKeyboard(true);
}

void CMainWindowFilesNavigator::triggerPrevFromKeyboard()
{
    triggerFromKeyboard(false);
}

// Copies the action's enabled state to the shortcut. Without an action there is nothing to follow,
// and a shortcut stays enabled as created.
void CMainWindowFilesNavigator::updateShortcutState(bool isNext)
{
    const QPointer<QAction> &action = isNext ? m_nextAction : m_prevAction;
    QShortcut *shortcut = isNext ? m_nextShortcut.data() : m_prevShortcut.data();
    if (!action)
        return;
    if (!shortcut) {
        ASSERT(false);
        return;
    }
    shortcut->setEnabled(action->isEnabled());
}

void CMainWindowFilesNavigator::updateNextShortcutState()
{
    updateShortcutState(true);
}

void CMainWindowFilesNavigator::updatePrevShortcutState()
{
    updateShortcutState(false);
}

// Takes the old action and shortcut down before it builds new ones. Repeated calls therefore do
// not stack connections or leave two shortcuts on one key, which Qt would treat as ambiguous.
void CMainWindowFilesNavigator::setNavigationShortcut(QAction *action, const QKeySequence &key, bool isNext)
{
    if (!m_mainWindow)
        return;
    QPointer<QAction> &recorded = isNext ? m_nextAction : m_prevAction;
    QPointer<QShortcut> &shortcut = isNext ? m_nextShortcut : m_prevShortcut;
    // Cuts all connections from the old action to this object, not just the one for its changed
    // signal.
    if (recorded)
        disconnect(recorded, nullptr, this, nullptr);
    delete shortcut.data();
    shortcut = nullptr;
    if (key.isEmpty()) {
        recorded = nullptr;
        return;
    }
    recorded = action;
    shortcut = new QShortcut(key, m_mainWindow, nullptr, nullptr, Qt::WindowShortcut);
    if (action)
        connect(action, SIGNAL(changed()), this, isNext ? SLOT(updateNextShortcutState()) : SLOT(updatePrevShortcutState()));
    connect(shortcut, SIGNAL(activated()), this, isNext ? SLOT(triggerNextFromKeyboard()) : SLOT(triggerPrevFromKeyboard()));
    // The action may already be disabled and will not signal that again, so its state is taken
    // over once here.
    updateShortcutState(isNext);
}

QKeySequence CMainWindowFilesNavigator::shortcutKey(bool isNext) const
{
    const QShortcut *shortcut = isNext ? m_nextShortcut.data() : m_prevShortcut.data();
    return shortcut ? shortcut->key() : QKeySequence();
}

// Acts for the opened image alone, and changes the engine's stored path and the window title
// together so that both name the same file.
void CMainWindowFilesNavigator::onImageBrowserFileWasRenamed(QFileInfo oldFilename, QFileInfo newFilename)
{
    if (!m_mainWindow || !namesFile(openedFilePath(), oldFilename))
        return;
    const QString newPath = newFilename.absoluteFilePath();
    CApplication *application = m_mainWindow->application();
    IProcessEngine *engine = application ? application->processEngine() : nullptr;
    if (!engine || !engine->isPictureLoaded())
        return;
    engine->setStoredImageFilePath(newPath);
    m_mainWindow->setOpenedFileTitle(newPath);
}

void CMainWindowFilesNavigator::onImageBrowserFileWasRemoved(QFileInfo filename)
{
    if (!m_mainWindow || !namesFile(openedFilePath(), filename))
        return;
    if (m_removedFileNeighbours)
        ASSERT(false);
    // Searched while the file is still in the model.
    auto neighbours = std::make_unique<RemovedFileNeighbours>();
    neighbourFiles(&neighbours->previous, &neighbours->next);
    // Stored after the search, because neighbourFiles looks at this member itself: with the file
    // still on disk it would reset the pair while its outputs point into it.
    m_removedFileNeighbours = std::move(neighbours);
}
