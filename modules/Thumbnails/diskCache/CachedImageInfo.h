#pragma once

// The record stored with every disk-cache entry, shared with the loader tasks.
// Its stream form is part of the index file: bool, then QSize.

#include <QtCore/QDataStream>
#include <QtCore/QMetaType>
#include <QtCore/QSize>

struct CachedImageInfo
{
    // The stored image came from the quick load, not from a full render.
    bool isLowResolution = true;
    // Size of the full image the thumbnail was rendered from; invalid for
    // low-resolution images.
    QSize sourceSize = QSize(-1, -1);

    CachedImageInfo() = default;
    CachedImageInfo(bool lowResolution, const QSize &size) : isLowResolution(lowResolution), sourceSize(size) {}

    // Registers the metatype "CachedImageInfo" and its stream operators; must
    // run before an index file is read or written. Idempotent, any thread.
    static void registerMetaType();
};

Q_DECLARE_METATYPE(CachedImageInfo)

QDataStream &operator<<(QDataStream &stream, const CachedImageInfo &info);
QDataStream &operator>>(QDataStream &stream, CachedImageInfo &info);
