#pragma once

// The file browser's grid of thumbnails over its own file data model (which
// the owner puts behind a sort proxy). Square cells for 2 to 10 columns follow
// the width; Control with the wheel asks the owner to zoom. The view shows a
// folder (showFolder) or keeps in step with a list of files (syncFiles), and
// opens, renames, trashes and reveals files. Folder-watcher events reach it
// through CFileWatcherObserver. GUI thread only.

#include <QtCore/QFileInfo>
#include <QtCore/QPersistentModelIndex>
#include <QtCore/QStringList>
#include <QtGui/QFont>
#include <QtGui/QPen>
#include <QtWidgets/QListView>

class CFileDataModel;
class ThumbnailsDelegate;

class CThumbnailsView : public QListView
{
    Q_OBJECT
public:
    explicit CThumbnailsView(QWidget *parent = nullptr);
    ~CThumbnailsView() override;

    static int savedVignetteSize();
    static void saveVignetteSize(int step);
    // Chooses the cell size for 2 to 10 columns; anything else does nothing.
    // A hidden view has no width to fit them to: it keeps the count until it
    // is shown.
    void setVignetteSize(int columns);

    int minimumCellSize() const;
    int fittedCellSize(int size) const;
    int columnCountForCellSize(int size) const;

    CFileDataModel *fileModel() const { return m_model; }
    ThumbnailsDelegate *thumbnailsDelegate() const { return m_delegate; }
    double wheelScale() const { return m_wheelScale; }
    // The wheel scale for a "wheelScrollLines" value and the system line count.
    static double wheelScaleFor(double settingLines, int systemLines);

    void setModel(QAbstractItemModel *model) override;
    // Public: the owner keeps the plain viewport by calling it with null.
    void setupViewport(QWidget *viewport) override;

    // Painted when the view has no rows and is not scanning.
    QString m_emptyText;
    // Watcher events applied: 1 file added, 4 removed, 8 renamed.
    int m_fileEventMask;

signals:
    void requestToOpenFile(QString path);
    void zoomFileBrowserView(int delta);
    void fileWasRenamed(QFileInfo oldFilePath, QFileInfo newfilePath);
    void folderWasRenamed(QFileInfo oldFolderPath, QFileInfo newFolderPath);
    void folderWasRemoved(QFileInfo folderPath);
    void fileWillBeRemoved(QFileInfo filePath);
    void fileWasRemoved(QFileInfo filePath);

public slots:
    void showFolder(QString strFolder);
    void syncFiles(QStringList strFiles);
    void clear();

private slots:
    void loadFileBrowserVignetteSize();
    void adjustGrid();
    bool wantsToOpenFile(QModelIndex ndx);
    void showContextMenu(QPoint globalPos);
    void deleteSelection();
    void onShowFileInShell(QModelIndex idx);
    void onFileAdded(QFileInfo fi, const CThumbnailsView *pView);
    void onFileRemoved(QFileInfo fi, const CThumbnailsView *pView);
    void onFileRenamed(QFileInfo oldFileInfo, QFileInfo newFileInfo);
    void onFileModified(QFileInfo fi, const CThumbnailsView *pView);
    void onFolderRenamed(QFileInfo oldFolderInfo, QFileInfo newFolderInfo, const CThumbnailsView *pView);
    void onFolderRemoved(QFileInfo fi, const CThumbnailsView *pView);
    void onVolumeQueryRemove(QFileInfo volumePath);
    void onVolumeQueryRemoveFailed(QFileInfo);
    void onScanningWasStarted();
    void onScanningWasFinished();
    void applyPendingSync();

protected:
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction cursorAction, Qt::KeyboardModifiers modifiers) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int availableWidth() const;
    int gridCellSize() const;
    void applyGridSize(const QSize &size);
    QList<QPersistentModelIndex> visibleIndexes() const;
    void setIndexesVisible(const QList<QPersistentModelIndex> &indexes, bool visible);
    void announceAllInvisible();
    void setThumbnailPermissions(unsigned permissions, bool removeQueued);
    void deleteIndexes(const QModelIndexList &indexes);
    void applySync(const QStringList &strFiles);

    QPen m_emptyTextPen;
    CFileDataModel *m_model;
    ThumbnailsDelegate *m_delegate;
    QList<QPersistentModelIndex> m_visibleItems;
    QBrush *m_viewportBackground;
    QFont m_emptyTextFont;
    bool m_shownOnce;
    int m_preferredCellSize;
    // Columns asked for while hidden; 0 when none wait.
    int m_pendingColumns = 0;
    double m_wheelScale;
    bool m_scanning;
    // The latest list asked for while the model scanned; applied at the scan's end.
    QStringList m_pendingSync;
    bool m_hasPendingSync;

    static int s_wheelZoomInCount;
    static int s_wheelZoomOutCount;

    friend class CFileWatcherObserver;
};
