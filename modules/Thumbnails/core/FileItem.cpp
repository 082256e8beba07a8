/*
 * Holds one file's kind, file information, attributes and link to another item, and tells
 * registered receivers when an attribute changes. init settles the kind first, then fills the item
 * silently through setAttribute and the provider; later changes reach the receivers through
 * notifyAttributeChanged. The format, the source path and the link have fields of their own, and
 * other attributes share a map. Since these parts are locked separately, two reads in a row may
 * see different states of the item.
 */
#include "FileItem.h"

#include "FileItemAttributesProvider.h"
#include "ItemLocks.h"

#include <Log.h>
#include <OrvaneImageWrapper.h>

#include <QtCore/QDir>
#include <QtCore/QMetaObject>
#include <QtCore/QPointer>

#include <unordered_map>

namespace {

int weakPointerTypeId()
{
    static const int id = qRegisterMetaType<CFileItemSmartWeakPtr>("CFileItemSmartWeakPtr");
    return id;
}

CFileItemSmartWeakPtr toWeakItem(const QVariant &value)
{
    const int id = weakPointerTypeId();
    if (value.userType() == id)
        return value.value<CFileItemSmartWeakPtr>();
    // Conversion works in place, so it runs on a copy. A value that is neither a weak pointer nor
    // convertible to one ends as a null pointer, so setting faLinkedItem to an invalid QVariant
    // removes the link.
    QVariant converted = value;
    if (converted.isValid() && converted.convert(id))
        return converted.value<CFileItemSmartWeakPtr>();
    return CFileItemSmartWeakPtr();
}

// A QVariant member with its own lock; "changed" tells whether it was replaced.
struct LockedVariant {
    QVariant value;
    mutable QReadWriteLock lock{QReadWriteLock::Recursive};

    QVariant get() const
    {
        CTsanReadLocker locker(&lock);
        return value;
    }
    bool set(const QVariant &newValue)
    {
        CTsanWriteLocker locker(&lock);
        // Validity is compared as well, so going from a set value to an unset one counts as a
        // change whatever QVariant's own comparison makes of the pair.
        if (value == newValue && value.isValid() == newValue.isValid())
            return false;
        value = newValue;
        return true;
    }
};

} // namespace

class CFileItem::Private
{
public:
    // Holds valid values only: setAttribute erases an entry rather than store an invalid one, so a
    // missing id and an unset attribute read the same.
    std::unordered_map<int, QVariant> attributes;
    mutable QReadWriteLock attributesLock{QReadWriteLock::Recursive};
    int kind = ikInvalid;
    mutable QReadWriteLock kindLock{QReadWriteLock::Recursive};
    CFileItemSmartWeakPtr linked;
    mutable QReadWriteLock linkedLock{QReadWriteLock::Recursive};
    LockedVariant format;
    LockedVariant sourcePath;
    QList<QPointer<QObject>> receivers;
    mutable QReadWriteLock receiversLock{QReadWriteLock::Recursive};
    // The scanner refreshes it while the GUI thread reads and renames it.
    QFileInfo fileInfo;
    mutable QReadWriteLock fileInfoLock{QReadWriteLock::Recursive};
};

CFileItem::CFileItem() : d(new Private)
{
    d->attributes.max_load_factor(1.0f);
}

CFileItem::~CFileItem() = default;

void CFileItem::init(const QFileInfo &file, int format, CFileItemAttributesProvider *provider,
                     COrvaneImageWrapper *image)
{
    int kind = ikInvalid;
    // Formats 0 and 1 need no opened image. With any other format a null image leaves the kind at
    // ikInvalid.
    if (format == 0 || format == 1) {
        kind = ikPlain;
    } else if (image) {
        switch (image->rawKind()) {
        case 0: kind = ikPlain; break;
        case 1:
        case 2: kind = ikRaw; break;
        case 3: kind = ikRawExtraFrames; break;
        default: ASSERT_X(false, QStringLiteral("unexpected raw kind %1").arg(image->rawKind())); break;
        }
    }
    {
        // Stored before the provider runs, because fillAttributes asks the item for its kind when
        // it handles digital zoom.
        CTsanWriteLocker locker(&d->kindLock);
        d->kind = kind;
    }
    // An item that ends up invalid keeps the file information and attributes it had before; only
    // its kind changes.
    if (kind == ikInvalid)
        return;
    setFileInfo(file);
    setAttribute(faFileFormat, format, false);
    setAttribute(faSourcePath, QDir::toNativeSeparators(file.absoluteFilePath()), false);
    if (provider)
        provider->fillAttributes(this, file, false, image);
}

COrvaneImageWrapper *CFileItem::openImageInfo(const QFileInfo &file, int format)
{
    if (file.filePath().isEmpty())
        return nullptr;
    return COrvaneImageWrapper::openFile(file.absoluteFilePath(), 0, COrvaneImageWrapper::kLevelInfo, format);
}

int CFileItem::kind() const
{
    CTsanReadLocker locker(&d->kindLock);
    return d->kind;
}

QVariant CFileItem::attribute(int id) const
{
    switch (id) {
    case faSourcePath: return d->sourcePath.get();
    case faFileFormat: return d->format.get();
    case faLinkedItem: {
        CTsanReadLocker locker(&d->linkedLock);
        // This QVariant constructor copies the weak pointer, so the result stays usable once the
        // lock is gone.
        return QVariant(weakPointerTypeId(), &d->linked);
    }
    default: {
        CTsanReadLocker locker(&d->attributesLock);
        const auto it = d->attributes.find(id);
        return it == d->attributes.end() ? QVariant() : it->second;
    }
    }
}

void CFileItem::setAttribute(int id, const QVariant &value, bool notify)
{
    bool changed = false;
    switch (id) {
    case faSourcePath: changed = d->sourcePath.set(value); break;
    case faFileFormat: changed = d->format.set(value); break;
    case faLinkedItem: {
        const CFileItemSmartWeakPtr item = toWeakItem(value);
        CTsanWriteLocker locker(&d->linkedLock);
        changed = d->linked != item;
        if (changed)
            d->linked = item;
        break;
    }
    default: {
        CTsanWriteLocker locker(&d->attributesLock);
        const auto it = d->attributes.find(id);
        if (!value.isValid()) {
            if (it != d->attributes.end()) {
                d->attributes.erase(it);
                changed = true;
            }
        } else if (it == d->attributes.end()) {
            d->attributes.emplace(id, value);
            // QVariant compares across types, so an int 1 equals a double 1.0; the type check
            // makes such a replacement count as a change.
            changed = true;
        } else if (it->second != value || it->second.userType() != value.userType()) {
            it->second = value;
            changed = true;
        }
        break;
    }
    }
    // The lockers above end with their case blocks, so a receiver called directly can read the
    // item again.
    if (changed && notify)
        notifyAttributeChanged(id);
}

QSharedPointer<CAbstractFileItem> CFileItem::linkedItem() const
{
    return linkedFileItem();
}

CFileItemPtr CFileItem::linkedFileItem() const
{
    CTsanReadLocker locker(&d->linkedLock);
    // Taking the strong reference under the lock gives the caller either a live item that stays
    // alive while it is held, or null if the linked item is gone.
    return d->linked.toStrongRef();
}

void CFileItem::setLinkedItem(const CFileItemSmartWeakPtr &item)
{
    bool changed = false;
    {
        CTsanWriteLocker locker(&d->linkedLock);
        changed = d->linked != item;
        if (changed)
            d->linked = item;
    }
    if (changed)
        notifyAttributeChanged(faLinkedItem);
}

void CFileItem::addReceiver(QObject *receiver)
{
    if (!receiver)
        return;
    CTsanWriteLocker locker(&d->receiversLock);
    // Duplicates are not filtered: a receiver added twice is invoked twice per change, and a
    // single removeReceiver drops both entries.
    d->receivers.append(receiver);
}

void CFileItem::removeReceiver(QObject *receiver)
{
    CTsanWriteLocker locker(&d->receiversLock);
    d->receivers.removeAll(receiver);
}

void CFileItem::notifyAttributeChanged(int id)
{
    // Receivers get the key rather than a pointer to the item, so a queued call does not depend on
    // the item still existing when it is delivered.
    const QString itemKey = key();
    CTsanReadLocker locker(&d->receiversLock);
    for (const QPointer<QObject> &receiver : qAsConst(d->receivers)) {
        // The QPointer turns null when its receiver is destroyed, and such entries are skipped.
        if (receiver)
            QMetaObject::invokeMethod(receiver.data(), "itemAttributeChanged", Qt::AutoConnection,
                                      Q_ARG(QString, itemKey), Q_ARG(int, id));
    }
}

QFileInfo CFileItem::fileInfo() const
{
    CTsanReadLocker locker(&d->fileInfoLock);
    return d->fileInfo;
}

void CFileItem::setFileInfo(const QFileInfo &file)
{
    CTsanWriteLocker locker(&d->fileInfoLock);
    d->fileInfo = file;
}

void CFileItem::refreshFileInfo()
{
    CTsanWriteLocker locker(&d->fileInfoLock);
    d->fileInfo.refresh();
}

void CFileItem::clearFileAttributes()
{
    // The format and source path locks are taken inside this one. attribute and setAttribute hold
    // just one of the three at a time, so no opposite order arises here. The kind, the link and
    // the file information are left alone.
    CTsanWriteLocker locker(&d->attributesLock);
    d->format.set(QVariant());
    d->sourcePath.set(QVariant());
    for (auto it = d->attributes.begin(); it != d->attributes.end();) {
        if (it->first < kFirstBookkeepingAttribute)
            it = d->attributes.erase(it);
        else
            ++it;
    }
}
