/*
 * Compares, checks, renames, trashes and deletes files, shows them in the desktop's file manager,
 * and formats image and file sizes as text. The functions keep no state between calls and report
 * failure by their return value. Renaming depends on the name check, and the image size text
 * depends on the stored unit and on the primary screen's resolution.
 */
#include "FileUtils.h"

#include "Log.h"
#include "Settings.h"
#include "SharedConstants.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QStandardPaths>
#include <QtCore/QUrl>
#include <QtDBus/QDBusConnection>
#include <QtDBus/QDBusConnectionInterface>
#include <QtDBus/QDBusMessage>
#include <QtDBus/QDBusPendingCall>
#include <QtGui/QDesktopServices>
#include <QtGui/QGuiApplication>
#include <QtGui/QScreen>

namespace ORVANE_NAMESPACE {

namespace {

// Linux file systems tell IMG.JPG from img.jpg.
constexpr Qt::CaseSensitivity g_fileNameCase = Qt::CaseSensitive;

constexpr int g_maxNameLength = 256;
constexpr double g_mmPerInch = 25.4;
constexpr double g_cmPerInch = 2.54;
// Qt's logical resolution when there is no screen at all.
constexpr double g_defaultDpi = 96.0;

QString comparedText(const QFileInfo &info, FileCompareCondition condition)
{
    // For "a/./b.tar.gz" the four conditions give "a/b.tar.gz", "a/b.tar", "b.tar.gz" and "b.tar":
    // the complete base name loses the last suffix alone.
    switch (condition) {
    case ComparePath:
        return QDir::cleanPath(info.filePath());
    case ComparePathWithoutSuffix:
        return QDir::cleanPath(info.path()) + QLatin1Char('/') + info.completeBaseName();
    case CompareFileName:
        return info.fileName();
    case CompareBaseName:
        return info.completeBaseName();
    }
    return QString();
}

QSize primaryScreenResolution()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    // With no screen both directions get 96, so callers can divide by the result.
    if (!screen)
        return QSize(int(g_defaultDpi), int(g_defaultDpi));
    return screenResolution(screen->size(), screen->physicalSize(),
                            QSizeF(screen->logicalDotsPerInchX(), screen->logicalDotsPerInchY()));
}

QString translatedUnit(const char *unit)
{
    // The context must match the one in the QT_TRANSLATE_NOOP marks at the callers, or the lookup
    // finds no translation.
    return QCoreApplication::translate("QObject", unit);
}

QString homeTrashPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Trash");
}

} // namespace

bool isEqualFileOrDirNames(const QFileInfo &first, const QFileInfo &second, FileCompareCondition condition)
{
    return comparedText(first, condition).compare(comparedText(second, condition), g_fileNameCase) == 0;
}

bool compareFileNames(const QString &first, const QString &second)
{
    return first.compare(second, g_fileNameCase) == 0;
}

bool validateFileName(const QString &name, bool isPath)
{
    const QString cleaned = QDir::toNativeSeparators(QDir::cleanPath(name));
    if (cleaned.isEmpty())
        return false;
    // The length limit holds for each part between separators, not for the path as a whole, and
    // counts UTF-16 units rather than bytes.
    const QStringList parts = cleaned.split(QDir::separator(), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part.size() > g_maxNameLength)
            return false;
    }
    static const QString pathForbidden = QStringLiteral("<>\"|?*");
    // A plain name refuses separators and the colon too, so "a/b" passes as a path but not as a
    // name.
    static const QString nameForbidden = pathForbidden + QStringLiteral(":/\\");
    for (const QChar c : isPath ? pathForbidden : nameForbidden) {
        if (cleaned.contains(c))
            return false;
    }
    // cleanPath() has already folded inner steps, so "a/../b" arrives here as "b" and passes,
    // while "../b" keeps its dots and is refused.
    return !cleaned.contains(QLatin1String(".."));
}

bool renameFile(const QString &oldPath, const QString &newPath)
{
    // A typed name must not move the file: only a plain name in the same
    // folder is accepted.
    const QFileInfo oldInfo(oldPath);
    const QFileInfo newInfo(newPath);
    const QString folder = QDir::cleanPath(oldInfo.absolutePath());
    const QString name = newInfo.fileName();
    // Both folders are absolute and cleaned before they are compared: renaming "/a/x.jpg" to
    // "/a/../b/x.jpg" fails because "/b" is not "/a". A new path ending in a slash has an empty
    // name, which the name check refuses.
    if (oldPath.isEmpty() || QDir::cleanPath(newInfo.absolutePath()) != folder || !validateFileName(name, false))
        return false;
    const QString target = QDir::cleanPath(folder + QLatin1Char('/') + name);
    if (QFileInfo(target).absolutePath() != folder)
        return false;
    // QFile::rename() does not overwrite: if the target exists, it returns false and both files
    // stay.
    return QFile::rename(oldPath, target);
}

int moveFileToTrash(const QString &path)
{
    if (path.isEmpty())
        return 2;
    const QFileInfo info(path);
    // exists() follows links and is false for a link whose target is gone; the second test lets
    // such a link be trashed as well.
    if (!info.exists() && !info.isSymLink())
        return 2;
    if (QFile::moveToTrash(path))
        return 0;
    // Qt makes the user's Trash on demand; without one there is no Trash
    // this file could go to.
    return QFileInfo(homeTrashPath()).isDir() ? 2 : 1;
}

bool selectFilesInShell(const QString &folder, const QStringList &paths)
{
    if (!QFileInfo::exists(folder) || paths.isEmpty())
        return false;
    QStringList uris;
    for (const QString &path : paths) {
        const QUrl url = QUrl::fromLocalFile(path);
        // Relative paths are skipped, not resolved; the call fails if no path is left.
        if (QDir::isAbsolutePath(path) && url.isValid())
            uris.append(url.toString(QUrl::FullyEncoded));
    }
    if (uris.isEmpty())
        return false;
    // The file manager's own interface first: it selects the files. No
    // program is started from here.
    const QString service = QStringLiteral("org.freedesktop.FileManager1");
    QDBusConnection bus = QDBusConnection::sessionBus();
    QDBusConnectionInterface *busInterface = bus.isConnected() ? bus.interface() : nullptr;
    // A file manager that is not running still counts if the bus can start it on demand.
    if (busInterface
        && (busInterface->isServiceRegistered(service).value()
            || busInterface->activatableServiceNames().value().contains(service))) {
        QDBusMessage call = QDBusMessage::createMethodCall(service, QStringLiteral("/org/freedesktop/FileManager1"),
                                                           service, QStringLiteral("ShowItems"));
        call << uris << QString();
        // The reply is not awaited, so true means that the request was handed over, not that a
        // window has appeared.
        bus.asyncCall(call);
        return true;
    }
    // Without one, the folder opens with the desktop's default handler.
    logInfo(bus.isConnected() ? QStringLiteral("No file manager on the session bus: opening the folder")
                              : QStringLiteral("No session bus: opening the folder"));
    return QDesktopServices::openUrl(QUrl::fromLocalFile(folder));
}

bool removeDirectoryContent(const QDir &dir)
{
    if (!dir.exists())
        return false;
    // A fresh QDir is listed so that name filters or sorting set on the caller's object cannot
    // hide entries; Hidden and System bring in dot files and broken links.
    const QFileInfoList entries =
        QDir(dir.absolutePath())
            .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                           QDir::DirsFirst | QDir::Name);
    // An empty folder is a success, so the walk goes on after it.
    for (const QFileInfo &entry : entries) {
        // isDir() is also true for a link to a folder. Without the link test the walk would enter
        // the target and delete files outside this tree.
        const bool removed = entry.isDir() && !entry.isSymLink()
                                 ? removeDirectoryContent(QDir(entry.absoluteFilePath()))
                                 : QFile::remove(entry.absoluteFilePath());
        // The first failure ends the walk; what was deleted before it stays deleted.
        if (!removed)
            return false;
    }
    return true;
}

QSize screenResolution(const QSize &pixels, const QSizeF &millimetres, const QSizeF &fallbackDpi)
{
    // Each direction is worked out by itself: 1920 pixels over 508 mm give 1920 / 508 * 25.4 = 96,
    // while 0 mm takes the fallback and avoids a division by zero.
    const auto dpi = [](int count, qreal mm, qreal fallback) {
        return mm > 0 ? qRound(count / mm * g_mmPerInch) : qRound(fallback);
    };
    return QSize(dpi(pixels.width(), millimetres.width(), fallbackDpi.width()),
                 dpi(pixels.height(), millimetres.height(), fallbackDpi.height()));
}

QString sizeToString(const QSize &size)
{
    const CSettings settings;
    const int unit = settings.value(g_ImageSizeUnits, 0).toInt();
    double width = size.width();
    double height = size.height();
    int decimals = 0;
    QString unitText;

    // Replaces width and height in place, so it may run once per call. At 96 dpi, 3000 pixels
    // become 3000 * 2.54 / 96 = 79.375, shown as "79.4" in centimetres, or 31.25 in inches.
    const auto convert = [&](double perInch, int unitDecimals, const char *text) {
        const QSize dpi = primaryScreenResolution();
        width = width * perInch / dpi.width();
        height = height * perInch / dpi.height();
        decimals = unitDecimals;
        unitText = translatedUnit(text);
    };
    switch (unit) {
    case 0:
        unitText = translatedUnit(QT_TRANSLATE_NOOP("QObject", "px"));
        break;
    case 1:
        convert(1.0, 2, QT_TRANSLATE_NOOP("QObject", "in"));
        break;
    case 2:
        convert(g_cmPerInch, 1, QT_TRANSLATE_NOOP("QObject", "cm"));
        break;
    case 3:
        convert(g_mmPerInch, 0, QT_TRANSLATE_NOOP("QObject", "mm"));
        break;
    default:
        ASSERT(false);
        break;
    }
    const QString text = QString::number(width, 'f', decimals) + QStringLiteral(" x ")
                         + QString::number(height, 'f', decimals) + QLatin1Char(' ') + unitText;
    if (unitText.isEmpty())
        ASSERT(false);
    return text;
}

QString fileSizeToString(qint64 bytes)
{
    constexpr qint64 kilo = 1024;
    // The limits belong to the smaller unit: 1024 gives "1024B", 1536 gives "1.5KB" and 1048576
    // gives "1024.0KB". Nothing follows MB, so 3 GB reads "3072.0MB".
    if (bytes <= kilo)
        return QString::number(double(bytes), 'g', 6) + translatedUnit(QT_TRANSLATE_NOOP("QObject", "B"));
    if (bytes <= kilo * kilo)
        return QString::number(bytes / double(kilo), 'f', 1) + translatedUnit(QT_TRANSLATE_NOOP("QObject", "KB"));
    return QString::number(bytes / double(kilo) / kilo, 'f', 1) + translatedUnit(QT_TRANSLATE_NOOP("QObject", "MB"));
}

} // namespace ORVANE_NAMESPACE
