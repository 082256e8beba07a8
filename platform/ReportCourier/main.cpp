// Packs the saved crash reports into zip archives queued in the crash folder.
#include <SharedConstants.h>
#include <ZipCompression.h>
#include <storageLocation.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>

#include <unistd.h>

using namespace ORVANE_NAMESPACE;

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QDir temp(CStorageLocation::crashTempFilesPath());
    const QString queue = CStorageLocation::crashFilesPath();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    int failures = 0;
    int n = 0;
    const QStringList reports = temp.entryList({QStringLiteral("*.crash")}, QDir::Files);
    for (const QString &name : reports) {
        const QString report = temp.filePath(name);
        const QString archive = queue + QStringLiteral("crash-%1-%2-%3.zip").arg(stamp).arg(::getpid()).arg(++n);
        // Written under a temporary name so the uploader never takes a half-written archive.
        const QString part = archive + QStringLiteral(".part");
        // Private like the report it packs.
        if (CompressFiles({report}, part) && QFile::setPermissions(part, QFile::ReadOwner | QFile::WriteOwner)
            && QFile::rename(part, archive)) {
            QFile::remove(report);
        } else {
            QFile::remove(part);
            ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}
