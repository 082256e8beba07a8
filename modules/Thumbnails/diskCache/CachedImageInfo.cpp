/*
 * Registers the record with Qt's meta-type system once per process and streams its two fields in
 * one fixed order, so that a QVariant holding it can be stored.
 */
#include "CachedImageInfo.h"

#include <mutex>

void CachedImageInfo::registerMetaType()
{
    static std::once_flag once;
    std::call_once(once, [] {
        qRegisterMetaType<CachedImageInfo>("CachedImageInfo");
        qRegisterMetaTypeStreamOperators<CachedImageInfo>("CachedImageInfo");
    });
}

QDataStream &operator<<(QDataStream &stream, const CachedImageInfo &info)
{
    return stream << info.isLowResolution << info.sourceSize;
}

QDataStream &operator>>(QDataStream &stream, CachedImageInfo &info)
{
    return stream >> info.isLowResolution >> info.sourceSize;
}
