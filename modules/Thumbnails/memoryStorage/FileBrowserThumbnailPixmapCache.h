#pragma once

// One of the thumbnails manager's two memory caches: pixmaps with their
// states by item key, bounded by a capacity in kilopixels, the oldest
// inserted evicted first. Entries without pixels are state markers: they cost
// nothing and are never evicted. GUI thread only; no lock.

#include "FileBrowserThumbnailPixmap.h"

#include <QtCore/QHash>
#include <QtCore/QMap>
#include <QtCore/QString>
#include <QtCore/QStringList>

class CFileBrowserThumbnailPixmapCache
{
public:
    // bytes is a budget; the capacity uses the screen's bytes per pixel.
    explicit CFileBrowserThumbnailPixmapCache(quint64 bytes);

    // The value as stored: a null pixmap with the given state when the
    // pixmap was kept as a marker only.
    CFileBrowserThumbnailPixmap insert(const QString &key, const CFileBrowserThumbnailPixmap &pixmap);
    const CFileBrowserThumbnailPixmap *find(const QString &key) const;
    CFileBrowserThumbnailPixmap take(const QString &key);
    void clear();
    // state 2 -> 1, 3 and 5 -> 4, others unchanged, when the entry has exactly
    // that state.
    bool revertState(const QString &key, int state);
    void revertStates(int state, QStringList *keys);

    double capacity() const { return m_capacity; }
    double used() const { return m_used; }
    int count() const { return m_entries.size(); }

    static int pixmapCost(const QPixmap &pixmap);
    // Bytes per pixel of the primary screen, 4 without one (or below 8 bits).
    static int bytesPerPixel();

private:
    void makeRoom(double cost);
    void insertNew(const QString &key, const CFileBrowserThumbnailPixmap &pixmap, double cost);
    CFileBrowserThumbnailPixmap storeMarker(const QString &key, int state);

    double m_capacity = 0;
    double m_used = 0;
    QHash<QString, CFileBrowserThumbnailPixmap> m_entries;
    QMultiMap<quint64, QString> m_ageIndex;
};
