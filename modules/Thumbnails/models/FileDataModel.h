#pragma once

// The list model behind a thumbnails view. Row i is the i-th approved item of
// its files collection. It owns the attributes provider, the collection, the
// scanner that fills it and the thumbnails manager that paints it.
// GUI thread only.

#include "AbstractThumbnailsManager.h"
#include "FilesCollectionList.h"
#include "FilesScanner.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QDir>
#include <QtCore/QFileInfo>

#include <memory>

class CFileItemAttributesProvider;

class CFileDataModel : public QAbstractListModel
{
    Q_OBJECT
public:
    enum Roles {
        SourcePathRole = Qt::UserRole + 1, // 257
        PartnerPathRole,
        PairedSourcePathRole,
        ExistingFilePathRole,
        FileFormatRole,
        FileTypeLabelRole,
        HasPartnerRole,
        HasExtraFramesRole,
        ImageSizeRole,
        LastModifiedRole,
        FileItemRole,
        ThumbnailStateRole, // 268
        ShootOrCreationDateRole = ThumbnailStateRole + 2, // 270; 269 is unused
        ShootDateTextRole,
        IsoRole,
        IsoTextRole,
        ExposureTimeRole,
        ExposureTimeTextRole,
        ApertureRole,
        ApertureTextRole,
        FileSizesRole,
        ItemKeyRole, // 279
        VisibleRole  // 280, written only
    };

    // A null provider gets a default one; the model becomes its parent.
    explicit CFileDataModel(CFileItemAttributesProvider *pProvider = nullptr, QObject *parent = nullptr);
    ~CFileDataModel() override;

    // The model owns its manager, a CThumbnailsManager on filesCollection()
    // unless replaced (tests replace it with a double). Without one the rows
    // have no thumbnails.
    void setThumbnailsManager(CAbstractThumbnailsManager *manager);
    CAbstractThumbnailsManager *thumbnailsManager() const;
    CFilesCollectionList &filesCollection();
    CFilesScanner &filesScanner();

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role) override;
    bool removeRows(int row, int count, const QModelIndex &parent = QModelIndex()) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    virtual bool clearItems(bool bForce);

    bool isFileInShownFolder(const QDir &dir) const;
    void emitRowChanged(int nLineIndex, int role);
    QString targetFilePath(const QString &newName, const QFileInfo &file) const;
    bool renameItemFile(CFileItem *item, const QString &newPath);
    // 0 renamed, 1 nothing changed, 2 removed (the new name is no supported image).
    int renameEntry(const QFileInfo &oldFilePath, const QFileInfo &newFilePath);

    // The (first, last) runs of an ascending set of rows.
    static QList<QPair<int, int>> rowRanges(const QList<int> &sortedRows);

signals:
    void scanningWasStarted();
    void scanningWasFinished();
    void thumbnailProcessingPermissionsHasChanged();
    void fileWasRenamed(QFileInfo oldFilePath, QFileInfo newfilePath);
    void fileWillBeRemoved(QFileInfo fi);
    void fileWasRemoved(QFileInfo fi);

public slots:
    void addEntry(QFileInfo entrySrc, FilesScannerOptions opts = 0);
    bool removeEntryBySourcePath(QFileInfo fi, bool bEraseEntryFromDiskCache = true);
    int removeEntriesBySourcePath(QFileInfoList entries, bool bEraseEntryFromDiskCache = true);
    bool clear(bool bForce);
    void clearAndStopAllThumbnailRequests(bool bWaitUntilStopped = false);
    void clearAndStopThumbnailRequests(QFileInfoList sources, bool bWaitUntilStopped = false);

private slots:
    void onEnumerationWasStarted();
    void onEnumerationWasFinished();
    void refreshNewReceivedData();
    void onPixmapLoaded(int nLineIndex);
    void onItemAttributeChanged(int nLineIndex, int nAttribute);
    void onBeginRemoveItems(int f, int l, bool bEraseItemsFromDiskCache);
    void onEndRemoveItems();
    void onBeginUpdateItem(int nLineIndex);
    void onEndUpdateItem(int nLineIndex);

private:
    CFileItemPtr itemAt(int row) const;
    bool renameFromEditor(const QModelIndex &index, const QString &newName);

    CFileItemAttributesProvider *m_pAttributesProvider;
    CFilesCollectionList m_filesCollection;
    std::unique_ptr<CAbstractThumbnailsManager> m_thumbnailsManager;
    CFilesScanner m_filesScanner;
    bool m_bScanning = false;
    QList<QFileInfo> m_removedFiles;
    // Inside a remove bracket the rows are already renumbered: attribute
    // changes (a survivor's new twin) are announced after it, by item key.
    bool m_bRemovingRows = false;
    QList<QPair<QString, int>> m_changesDuringRemoval;
};
