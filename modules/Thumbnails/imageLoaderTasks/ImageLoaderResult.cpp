/*
 * Implements the thumbnail result as a handle to reference-counted data, so passing it through
 * queued signals copies a pointer and not the image. The data is filled in the constructor and
 * only read afterwards; constructors and assignment also mark the hand-over between threads for
 * ThreadSanitizer.
 */
#include "ImageLoaderResult.h"

#include <OrvaneFramework/TsanAnnotations.h>

#include <mutex>

class CImageLoaderResultData : public QSharedData
{
public:
    QFileInfo file;
    QImage image;
    QDateTime modified;
    QString itemKey;
    QByteArray displayProfile;
};

// Even an empty result allocates its data, because the getters dereference d without a check.
CImageLoaderResult::CImageLoaderResult() : d(new CImageLoaderResultData)
{
    OrvaneTsanRelease(this);
}

CImageLoaderResult::CImageLoaderResult(const QFileInfo &file, const QImage &image, const QDateTime &modified,
                                       const QString &itemKey, const QByteArray &displayProfile)
    : d(new CImageLoaderResultData)
{
    d->displayProfile = displayProfile;
    d->file = file;
    d->image = image;
    d->modified = modified;
    d->itemKey = itemKey;
    OrvaneTsanRelease(this);
}

CImageLoaderResult::CImageLoaderResult(const CImageLoaderResult &other)
{
    // Acquire must come before other.d is read, and release after this object's own d is set, so
    // that the next copy can take over from this one.
    OrvaneTsanAcquire(&other);
    d = other.d;
    OrvaneTsanRelease(this);
}
CImageLoaderResult &CImageLoaderResult::operator=(const CImageLoaderResult &other)
{
    OrvaneTsanAcquire(&other);
    d = other.d;
    OrvaneTsanRelease(this);
    return *this;
}
CImageLoaderResult::~CImageLoaderResult() = default;

QFileInfo CImageLoaderResult::file() const { return d->file; }
QImage CImageLoaderResult::image() const { return d->image; }
QDateTime CImageLoaderResult::modified() const { return d->modified; }
QString CImageLoaderResult::itemKey() const { return d->itemKey; }
QByteArray CImageLoaderResult::displayProfile() const { return d->displayProfile; }

void CImageLoaderResult::registerMetaType()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<CImageLoaderResult>("CImageLoaderResult");
        // The task's error and cancel signals carry a QFileInfo, which queued connections need
        // registered as well.
        qRegisterMetaType<QFileInfo>("QFileInfo");
    });
}
