/*
 * Builds the parts of a file item that need no storage of their own, working through the virtual
 * kind(), attribute() and linkedItem(). Source lookup starts in sourcePaths(), which orders the
 * candidate files, and firstExistingSource() then takes the first one found on disk. Paths and
 * formats travel as parallel lists, so both must grow together.
 */
#include "AbstractFileItem.h"

#include <Log.h>

#include <QtCore/QAtomicInteger>
#include <QtCore/QDateTime>
#include <QtCore/QDebug>

namespace {

QString nextItemKey()
{
    // The fetch returns the value before the addition, so the first key is "1". The atomic step
    // keeps two threads from drawing the same number.
    static QAtomicInteger<quint64> counter;
    return QString::number(counter.fetchAndAddOrdered(1) + 1);
}

int formatOf(const CAbstractFileItem &item)
{
    bool ok = false;
    const int format = item.attribute(CAbstractFileItem::faFileFormat).toInt(&ok);
    // A missing or non-numeric format becomes -1 and still fills its place in the list.
    return ok ? format : -1;
}

void appendOwnSource(const CAbstractFileItem &item, QStringList &paths, QList<int> *formats)
{
    const QString path = item.attribute(CAbstractFileItem::faSourcePath).toString();
    // An empty path adds neither a path nor a format, which keeps the indexes aligned.
    if (path.isEmpty())
        return;
    paths.append(path);
    if (formats)
        formats->append(formatOf(item));
}

bool isRawKind(int kind)
{
    return kind == CAbstractFileItem::ikRaw || kind == CAbstractFileItem::ikRawExtraFrames;
}

} // namespace

CAbstractFileItem::CAbstractFileItem() : m_key(nextItemKey()) {}

CAbstractFileItem::~CAbstractFileItem() = default;

QStringList CAbstractFileItem::keys() const
{
    QStringList result{m_key};
    if (const auto linked = linkedItem())
        result.append(linked->key());
    return result;
}

QStringList CAbstractFileItem::sourcePaths(bool includeSelf, QList<int> *formats) const
{
    if (formats)
        formats->clear();
    QStringList paths;
    // A non-raw item lists its own file even when includeSelf is false; the call on the twin below
    // relies on this.
    if (!isRawKind(kind())) {
        appendOwnSource(*this, paths, formats);
        return paths;
    }
    if (const auto linked = linkedItem()) {
        QList<int> linkedFormats;
        paths = linked->sourcePaths(false, formats ? &linkedFormats : nullptr);
        if (formats)
            *formats = linkedFormats;
    }
    if (includeSelf)
        appendOwnSource(*this, paths, formats);
    return paths;
}

QString CAbstractFileItem::linkedSourcePath() const
{
    const auto linked = linkedItem();
    return linked ? linked->attribute(faSourcePath).toString() : QString();
}

QFileInfo CAbstractFileItem::firstExistingSource(bool includeSelf, int *format) const
{
    // Set up front, so the caller reads -1 when no file exists.
    if (format)
        *format = -1;
    QList<int> formats;
    const QStringList paths = sourcePaths(includeSelf, &formats);
    ASSERT(paths.isEmpty() || formats.isEmpty() || paths.size() == formats.size());
    for (int i = 0; i < paths.size(); ++i) {
        const QFileInfo file(paths.at(i));
        // For a raw item the twin's file wins; its own is reached when that one is gone and
        // includeSelf is true.
        if (file.exists()) {
            if (format && i < formats.size())
                *format = formats.at(i);
            return file;
        }
    }
    return QFileInfo();
}

int CAbstractFileItem::stackType() const
{
    const auto linked = linkedItem();
    if (!linked)
        return 0;
    const int ownKind = kind();
    ASSERT(linked->kind() != ownKind);
    // Both raw kinds give 1, so kind 3 linked to kind 1 yields 1 here and 2 on the twin.
    if (isRawKind(ownKind))
        return 1;
    if (ownKind == ikPlain)
        return 2;
    ASSERT_X(false, QStringLiteral("invalid stack type"));
    return 0;
}

void CAbstractFileItem::dump(QDebug &debug) const
{
    // Unset attributes print as the default of their conversion, such as 0 or an empty string.
    debug << "sourcePath" << attribute(faSourcePath).toString() << "format" << formatOf(*this) << "EXIF info: ["
          << "faShootDateTime" << attribute(faShootDateTime).toDateTime() << "faIsoLevel"
          << attribute(faIsoLevel).toUInt() << "faExposureTime" << attribute(faExposureTime).toDouble()
          << "faExposureBias" << attribute(faExposureBias).toDouble() << "faAperture"
          << attribute(faAperture).toDouble() << "faMeteringMode" << attribute(faMeteringMode).toUInt()
          << "faSceneMode" << attribute(faSceneMode).toUInt() << "faBodyMaker" << attribute(faBodyMaker).toString()
          << "faSoftwareCreator" << attribute(faSoftwareCreator).toString() << "faDigitalZoom"
          << attribute(faDigitalZoom).toDouble() << "]";
}
