#pragma once
// Previous and next image of the Standalone window: the neighbours of the
// opened image in the image browser's sorted rows, the two actions and their
// arrow-key shortcuts (enabled only when a neighbour exists and no correction
// tool is active), the open of a neighbour, and the neighbours remembered when
// the opened image is removed from the folder. An arrow key is first offered
// to a focused text field, combo box, slider or the thumbnail grid.
//
// The actions are re-evaluated once per burst of model changes, not per
// inserted row: a folder scan adds its rows one at a time, and a search per
// row would cost O(n^2). GUI thread only.
#include <QtCore/QFileInfo>
#include <QtCore/QModelIndex>
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtGui/QKeySequence>

#include <memory>

class CMainWindow;
class QAbstractItemModel;
class QAction;
class QShortcut;

class CMainWindowFilesNavigator : public QObject
{
    Q_OBJECT
public:
    // Model changes closer together than this make one burst, answered by
    // one search after its last change.
    static constexpr int kModelChangeDelayMs = 50;

    // `mainWindow` becomes the parent. Connects the correction state, the
    // browser's model and its rename and removal signals.
    explicit CMainWindowFilesNavigator(CMainWindow *mainWindow);
    ~CMainWindowFilesNavigator() override;

    // Installs the window-wide shortcut of one direction, which follows the
    // action's enabled state; an empty key removes it.
    void setNavigationShortcut(QAction *action, const QKeySequence &key, bool isNext);
    // The key of a direction's shortcut; empty without one.
    QKeySequence shortcutKey(bool isNext) const;

    // The neighbours of `openedPath` among the rows of `model` (column 0):
    // the nearest rows before and after it, wrapping around, whose role-257
    // path is a supported, non-hidden image. The opened row is the first whose
    // role-257 or role-258 path names the file. Either output may be null.
    static void neighbourFilesInModel(const QAbstractItemModel *model, const QString &openedPath, QString *previous,
                                      QString *next);

public slots:
    void updateFileNavigationButtons();
    void triggerNextFromUi();
    void triggerPrevFromUi();

private slots:
    void triggerNextFromKeyboard();
    void triggerPrevFromKeyboard();
    void updateNextShortcutState();
    void updatePrevShortcutState();
    void onImageBrowserFileWasRenamed(QFileInfo oldFilename, QFileInfo newFilename);
    void onImageBrowserFileWasRemoved(QFileInfo filename);
    void onBrowserModelChanged();

private:
    struct RemovedFileNeighbours
    {
        QString previous;
        QString next;
    };

    QAbstractItemModel *browserModel();
    void watchBrowserModel();
    QString openedFilePath() const;
    void neighbourFiles(QString *previous, QString *next);
    void openNeighbour(bool isNext);
    void triggerFromKeyboard(bool isNext);
    void updateShortcutState(bool isNext);

    QPointer<CMainWindow> m_mainWindow;
    // Owned; children of the window, so guarded as well.
    QPointer<QShortcut> m_prevShortcut;
    QPointer<QShortcut> m_nextShortcut;
    QPointer<QAction> m_prevAction;
    QPointer<QAction> m_nextAction;
    std::unique_ptr<RemovedFileNeighbours> m_removedFileNeighbours;
    // The model whose row changes are watched (the view may be given another).
    QPointer<QAbstractItemModel> m_watchedModel;
};
