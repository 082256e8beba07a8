/*
 * Holds thumbnails in a hash by item key, beside an index ordered by insertion time that decides
 * what is evicted first. An insert works out the pixmap's cost, drops the key's former entry if
 * that cost differs, evicts old entries and then records the new one. The hash, the index and the
 * used total have to change together: an entry with a cost has one age record and is counted in
 * the total, a marker has neither.
 */
#include "FileBrowserThumbnailPixmapCache.h"

#include "Log.h"

#include <QtCore/QDateTime>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace {

constexpr int kFallbackBytesPerPixel = 4;

} // namespace

CFileBrowserThumbnailPixmapCache::CFileBrowserThumbnailPixmapCache(quint64 bytes)
{
    ASSERT_X(bytes >= 3072, QStringLiteral("memory cache budget below 3072 bytes"));
    // A budget of 0 leaves the capacity at 0, so pixmaps with a cost are kept as markers.
    // 40,000,000 bytes at 4 bytes per pixel give 10,000 kilopixels.
    if (bytes > 0)
        m_capacity = double(bytes) / bytesPerPixel() / 1000.0;
}

int CFileBrowserThumbnailPixmapCache::bytesPerPixel()
{
    static int found = 0; // GUI thread only, like the caches
    if (found)
        return found;
    QScreen *screen = qobject_cast<QGuiApplication *>(QCoreApplication::instance())
                          ? QGuiApplication::primaryScreen()
                          : nullptr;
    const int depth = screen ? screen->depth() : 0;
    if (depth < 8) {
        ASSERT_X(false, QStringLiteral("no screen of 8 bits or more; 4 bytes per pixel assumed"));
        // The fallback is not remembered, so a call made before there is a screen does not fix the
        // value for later ones.
        return kFallbackBytesPerPixel;
    }
    found = depth / 8;
    return found;
}

int CFileBrowserThumbnailPixmapCache::pixmapCost(const QPixmap &pixmap)
{
    if (pixmap.width() <= 0 || pixmap.height() <= 0)
        return 0;
    // 256 by 256 pixels cost 66 (65.536 rounded). Below 500 pixels the cost rounds to 0, so insert
    // stores a new 20 by 20 pixmap as a marker.
    return qRound(int(pixmap.width() * pixmap.height()) / 1000.0);
}

CFileBrowserThumbnailPixmap CFileBrowserThumbnailPixmapCache::storeMarker(const QString &key, int state)
{
    const CFileBrowserThumbnailPixmap marker(QPixmap(), state);
    m_entries.insert(key, marker);
    return marker;
}

CFileBrowserThumbnailPixmap CFileBrowserThumbnailPixmapCache::insert(const QString &key,
                                                                     const CFileBrowserThumbnailPixmap &pixmap)
{
    if (key.isEmpty())
        return CFileBrowserThumbnailPixmap();
    const double cost = pixmapCost(pixmap);
    auto it = m_entries.find(key);
    if (it != m_entries.end()) {
        const double old = pixmapCost(*it);
        // At equal cost the value is swapped in place: the total stays right and the entry keeps
        // its old age record. The 1 added to both sides lets qFuzzyCompare work when the costs are
        // 0.
        if (qFuzzyCompare(old + 1.0, cost + 1.0)) {
            *it = pixmap;
            return pixmap;
        }
        // Out first, so that making room can never evict the entry that is
        // being replaced and nothing is counted twice.
        take(key);
    }
    if (cost <= 0 || cost > m_capacity)
        return storeMarker(key, pixmap.state);
    makeRoom(cost);
    insertNew(key, pixmap, cost);
    return pixmap;
}

const CFileBrowserThumbnailPixmap *CFileBrowserThumbnailPixmapCache::find(const QString &key) const
{
    auto it = m_entries.constFind(key);
    return it != m_entries.cend() ? &*it : nullptr;
}

CFileBrowserThumbnailPixmap CFileBrowserThumbnailPixmapCache::take(const QString &key)
{
    auto it = m_entries.find(key);
    if (key.isEmpty() || it == m_entries.end())
        return CFileBrowserThumbnailPixmap();
    const CFileBrowserThumbnailPixmap taken = *it;
    m_entries.erase(it);
    const double cost = pixmapCost(taken);
    if (cost > 0) {
        m_used -= cost;
        if (m_used < 0) {
            ASSERT_X(false, QStringLiteral("memory cache use below 0"));
            m_used = 0;
        }
        // The index is sorted by time, so finding a key's record takes a walk. A record left
        // behind would lead makeRoom to a key without its entry.
        for (auto age = m_ageIndex.begin(); age != m_ageIndex.end(); ++age) {
            if (age.value() == key) {
                m_ageIndex.erase(age);
                break;
            }
        }
    }
    return taken;
}

void CFileBrowserThumbnailPixmapCache::clear()
{
    m_entries.clear();
    m_ageIndex.clear();
    m_used = 0;
}

bool CFileBrowserThumbnailPixmapCache::revertState(const QString &key, int state)
{
    auto it = m_entries.find(key);
    if (key.isEmpty() || it == m_entries.end() || it->state != state)
        return false;
    if (state == 2)
        it->state = 1;
    else if (state == 3 || state == 5)
        it->state = 4;
    return true;
}

void CFileBrowserThumbnailPixmapCache::revertStates(int state, QStringList *keys)
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->state != state)
            continue;
        // Changes a value but not the hash's structure, so the loop's iterator stays valid.
        revertState(it.key(), state);
        if (keys)
            keys->append(it.key());
    }
}

void CFileBrowserThumbnailPixmapCache::makeRoom(double cost)
{
    if (cost <= 0 || cost > m_capacity || cost <= m_capacity - m_used)
        return;
    // With capacity 100, 90 used and a cost of 30, evicting two entries of 15 leaves 60 used and
    // ends the loop. An evicted key loses its state too; no marker remains.
    while (!m_ageIndex.isEmpty()) {
        auto oldest = m_ageIndex.begin();
        const QString key = oldest.value();
        m_ageIndex.erase(oldest);
        auto it = m_entries.find(key);
        if (it == m_entries.end()) {
            ASSERT_X(false, QStringLiteral("memory cache age record without entry"));
        } else {
            const double entryCost = pixmapCost(*it);
            if (entryCost > 0) {
                m_used -= entryCost;
                m_entries.erase(it);
            }
        }
        if (cost <= m_capacity - m_used)
            break;
    }
}

void CFileBrowserThumbnailPixmapCache::insertNew(const QString &key, const CFileBrowserThumbnailPixmap &pixmap,
                                                 double cost)
{
    ASSERT(cost > 0 && !key.isEmpty() && cost <= m_capacity - m_used + 1e-9);
    m_entries.insert(key, pixmap);
    m_used += cost;
    // A multimap, because several inserts can fall into the same millisecond and each needs its
    // own record.
    m_ageIndex.insert(quint64(QDateTime::currentMSecsSinceEpoch()), key);
}
