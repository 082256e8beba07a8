/*
 * Gathers the files of a crash report in a temporary folder, zips them into the crash folder and
 * judges the server's reply. The creator calls prepareReport(), sends the archive through
 * transport() and learns the outcome from resultOfSend. prepareReport() has to come before the
 * request, since it connects the reply handler. The archive lasts until the object is destroyed,
 * which the reply itself brings about.
 */
#include "ZipCrashReport.h"

#include <BaseCrashParser.h>
#include <Log.h>
#include <SharedUtils.h>
#include <SoapTransport.h>
#include <ZipCompression.h>
#include <storageLocation.h>

#include <QtCore/QDateTime>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTextStream>

namespace ORVANE_NAMESPACE {

namespace {

// An element value of report.xml: markup escaped, and line breaks as
// character references so the file keeps its nine lines.
QString xmlValue(const QString &text)
{
    QString escaped = text.toHtmlEscaped();
    // The references go in after the markup is escaped; the other way round their ampersand would
    // be escaped too, and "a\nb" would become "a&amp;#10;b" instead of "a&#10;b".
    escaped.replace(QLatin1Char('\r'), QLatin1String("&#13;"));
    escaped.replace(QLatin1Char('\n'), QLatin1String("&#10;"));
    return escaped;
}

} // namespace

struct CZipCrashReport::Private
{
    QString product;
    QString email;
    QString comments;
    QString zipFilePath;
    QString crashFolder;
    CSoapTransport transport;
    bool deleteAfterResult = true;
    // Borrowed, not deleted here, so it must live until prepareReport() is done. With null the
    // files are packed unconverted.
    CBaseCrashParser *crashParser = nullptr;
};

CZipCrashReport::CZipCrashReport(const QString &product, CBaseCrashParser *crashParser, const QString &email,
                                 const QString &comments, QObject *parent)
    : QObject(parent)
    , d(std::make_unique<Private>())
{
    d->product = product;
    d->email = email;
    d->comments = comments;
    d->crashParser = crashParser;
    d->crashFolder = CStorageLocation::crashFilesPath();
    // The name is fixed here, before the archive exists, and its prefix must keep matching the
    // pattern the destructor deletes by.
    d->zipFilePath = d->crashFolder + QDir::separator() + QStringLiteral("CrashReport_")
                     + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmmss")) + QStringLiteral(".zip");
}

CZipCrashReport::~CZipCrashReport()
{
    // Only the archives this class makes: the report courier queues its own
    // archives in the same folder.
    QDir folder(d->crashFolder);
    // The pattern also takes archives left by earlier reports, while a name such as "crash-1.zip"
    // does not match it.
    const QStringList archives = folder.entryList({QStringLiteral("CrashReport_*.zip")}, QDir::Files);
    for (const QString &name : archives)
        folder.remove(name);
}

QString CZipCrashReport::zipFilePath() const
{
    return d->zipFilePath;
}

CSoapTransport &CZipCrashReport::transport()
{
    return d->transport;
}

void CZipCrashReport::prepareReport()
{
    ASSERT(!d->crashFolder.isEmpty() && !d->zipFilePath.isEmpty());
    // The unique connection keeps a second prepareReport() call from handling one reply twice.
    connect(&d->transport, &CSoapTransport::responseReady, this, &CZipCrashReport::httpResponce,
            Qt::UniqueConnection);

    const QString temporary = CStorageLocation::crashTempFilesPath();
    QDir().mkpath(temporary);
    QFile description(temporary + QDir::separator() + QStringLiteral("report.xml"));
    if (description.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        QTextStream out(&description);
        // Has to agree with the encoding named in the XML declaration; the stream's default codec
        // depends on the system.
        out.setCodec("UTF-8");
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n"
            << "<OrvaneCrashReport>\n"
            << "<Product>" << xmlValue(d->product) << "</Product>\n"
            << "<Version>3.1.251.0</Version>\n"
            << "<Config>" << xmlValue(getLastLaunchMode()) << "</Config>\n"
            << "<UserId>" << xmlValue(getUserID()) << "</UserId>\n"
            << "<Email>" << xmlValue(d->email) << "</Email>\n"
            << "<Comments>" << xmlValue(d->comments) << "</Comments>\n"
            << "</OrvaneCrashReport>\n";
        out.flush();
        description.close();
    } else {
        ASSERT_X(false, QStringLiteral("cannot write %1").arg(description.fileName()));
    }

    const QString logs = CStorageLocation::loggerFilesPath();
    // Hidden entries (editor swap files, lock files) are not logs and never leave the machine.
    const QStringList logNames =
        QDir(logs).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : logNames) {
        const QString from = logs + QDir::separator() + name;
        const QString to = temporary + QDir::separator() + name;
        logInfo(QStringLiteral("copy file %1 to %2").arg(from, to));
        QFile::copy(from, to);
    }

    QStringList collected;
    // Listed only now, so that it takes in report.xml, the copied logs and the crash reports
    // already waiting in this folder.
    const QStringList entries =
        QDir(temporary).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name | QDir::IgnoreCase);
    for (const QString &name : entries) {
        const QString path = temporary + QDir::separator() + name;
        if (!QFileInfo::exists(path))
            continue;
        // The parser returns the path to pack, which may be a new file beside the original.
        collected.append(d->crashParser ? d->crashParser->convertToText(path) : path);
    }
    logInfo(QStringLiteral("Try to compress all files"));
    if (!collected.isEmpty() && CompressFiles(collected, d->zipFilePath)) {
        // The sources go only after a successful compression, so the next report does not pack
        // them again; after a failure they stay.
        for (const QString &path : qAsConst(collected))
            QFile::remove(path);
    } else {
        ASSERT_X(false, QStringLiteral("crash report not compressed"));
    }
}

void CZipCrashReport::httpResponce()
{
    const CSoapMessage &response = d->transport.getResponse();
    bool result = false;
    if (response.isFault()) {
        logInfo(QStringLiteral("Error: %1").arg(response.faultString()));
    } else if (response.argument(QStringLiteral("ReportCrashResult")) == QLatin1String("NoError")) {
        // Needs this exact spelling: a fault, a missing argument or "noerror" leaves the result
        // false. The identifier is only logged.
        result = true;
        logInfo(QStringLiteral("Crash Report UID %1").arg(response.argument(QStringLiteral("identifier"))));
    }
    emit resultOfSend(result);
    // Deferred, because this slot runs inside a signal of the transport that the report owns. It
    // requires a report made with new.
    if (d->deleteAfterResult)
        deleteLater();
}

} // namespace ORVANE_NAMESPACE
