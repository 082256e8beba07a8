#pragma once

// The result of one thumbnail load, carried by queued signals to the
// thumbnails manager. It holds a QImage: pixmaps may only be made on the GUI
// thread, so the manager's slots make them. Copies share the data.
//
// Qt's event queue is invisible to ThreadSanitizer (Debian's Qt is not built
// for it): each copy takes over from its source and announces itself, a
// no-op without TSan.

#include <QtCore/QDateTime>
#include <QtCore/QFileInfo>
#include <QtCore/QMetaType>
#include <QtCore/QSharedDataPointer>
#include <QtGui/QImage>

class CImageLoaderResultData;

class CImageLoaderResult
{
public:
    CImageLoaderResult();
    // displayProfile: the profile the image's colours are in (empty: sRGB).
    CImageLoaderResult(const QFileInfo &file, const QImage &image, const QDateTime &modified, const QString &itemKey,
                       const QByteArray &displayProfile = QByteArray());
    CImageLoaderResult(const CImageLoaderResult &other);
    CImageLoaderResult &operator=(const CImageLoaderResult &other);
    virtual ~CImageLoaderResult();

    QFileInfo file() const;
    // Null when the load produced no image.
    QImage image() const;
    QDateTime modified() const;
    QString itemKey() const;
    QByteArray displayProfile() const;

    // Registers "CImageLoaderResult" for queued connections. Idempotent.
    static void registerMetaType();

private:
    QSharedDataPointer<CImageLoaderResultData> d;
};

Q_DECLARE_METATYPE(CImageLoaderResult)
