/*
 * Collects test entries in memory and writes them as an XML report, with one shared write path
 * that accepts only plain file names inside the report folder. An action opened by startUserAction
 * stays current while each finish notes the elapsed time and restarts a single-shot timer. If that
 * note is still there when the timer fires, the action becomes a passed entry. A new processing
 * start or a new action drops the note, which turns a timeout already under way into a no-op.
 * Entries stay after a save, so a later report repeats them.
 */
#include "PerformanceLogger.h"

#include "Log.h"
#include "Scripting.h"

#include <QtCore/QByteArray>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFileInfo>
#include <QtCore/QSaveFile>
#include <QtCore/QStringList>
#include <QtCore/QTimer>
#include <QtCore/QVector>

namespace ORVANE_NAMESPACE {

namespace {

struct TestEntry
{
    QString name;
    int width = -1;
    int height = -1;
    QString picture;
    bool passed = false;
    // Printed only for a passed entry; a failed one carries 0 here and shows "unknown" instead.
    qint64 timeMs = 0;
};

// The gaps between the ranges leave out most control characters, the surrogates 0xD800 to 0xDFFF,
// and 0xFFFE and 0xFFFF.
bool isXmlChar(uint c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// Good for attribute values and element text alike. Line breaks and tabs go
// as character references so that attribute values keep them; characters XML
// cannot carry at all become U+FFFD, so a hostile name never breaks the file.
QString xmlEscaped(const QString &text)
{
    QString out;
    out.reserve(text.size());
    // Works on code points, not on QChars: a character above U+FFFF is two surrogates in a
    // QString, and testing the halves one by one would turn a valid character into two
    // replacements.
    const QVector<uint> codePoints = text.toUcs4();
    for (const uint c : codePoints) {
        switch (c) {
        case '&': out += QLatin1String("&amp;"); break;
        case '<': out += QLatin1String("&lt;"); break;
        case '>': out += QLatin1String("&gt;"); break;
        case '"': out += QLatin1String("&quot;"); break;
        case '\'': out += QLatin1String("&apos;"); break;
        case '\t': out += QLatin1String("&#9;"); break;
        case '\n': out += QLatin1String("&#10;"); break;
        case '\r': out += QLatin1String("&#13;"); break;
        default: {
            const uint safe = isXmlChar(c) ? c : 0xFFFD;
            out += QString::fromUcs4(&safe, 1);
        }
        }
    }
    return out;
}

QString entryText(const TestEntry &entry)
{
    const QString time = entry.passed ? QString::number(entry.timeMs) : QStringLiteral("unknown");
    // The pieces are joined and not filled in through arg(), so a "%1" inside a name stays as it
    // is. The report test compares this layout byte by byte, including the lower-case width beside
    // Height.
    return QStringLiteral("<Test Name=\"") + xmlEscaped(entry.name) + QStringLiteral("\">\n")
        + QStringLiteral("\t<Picture width=\"") + QString::number(entry.width) + QStringLiteral("\" Height=\"")
        + QString::number(entry.height) + QStringLiteral("\">") + xmlEscaped(entry.picture)
        + QStringLiteral("</Picture>\n") + QStringLiteral("\t<Result>")
        + (entry.passed ? QStringLiteral("passed") : QStringLiteral("failed")) + QStringLiteral("</Result>\n")
        + QStringLiteral("\t<Time>") + time + QStringLiteral("</Time>\n") + QStringLiteral("</Test>");
}

// Script-given names stay inside the report folder: a plain file name only.
bool isPlainFileName(const QString &name)
{
    // The ".." test looks at the whole name, so "a..b.xml" is refused as well.
    return !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1String(".."))
        && !name.contains(QChar(0)) && name != QLatin1String(".");
}

} // namespace

class CPerformanceLogger::Private
{
public:
    QString actionName;        // empty: no current action
    QElapsedTimer actionStart; // monotonic, so a run across midnight keeps its durations
    QString lastFinishName;    // null: no finish recorded since the last start
    qint64 lastFinishMs = 0;   // the finish, in ms after actionStart
    QTimer *actionTimer = nullptr; // child of the logger
    QStringList taskActivity;
    QVector<TestEntry> entries;
    QSize picture{-1, -1};
    QString pictureName;
    QString reportFolder;

    void append(const QString &name, bool passed, qint64 timeMs)
    {
        // Copies the picture as it is at this moment; a later setPicture changes only the entries
        // that follow.
        entries.append({name, picture.width(), picture.height(), pictureName, passed, timeMs});
    }

    void clearLastFinish()
    {
        // Must become null and not just empty, because onActionTimer decides with isNull().
        lastFinishName = QString();
        lastFinishMs = 0;
    }

    bool write(const QString &fileName, const QByteArray &bytes) const;
    bool writeFile(const QString &fileName, const QByteArray &bytes) const;
};

bool CPerformanceLogger::Private::write(const QString &fileName, const QByteArray &bytes) const
{
    const bool written = writeFile(fileName, bytes);
    // A scripted run that asked for a report it did not get has not passed.
    CScripting &scripting = CScripting::instance();
    if (!written && scripting.isScriptingMode())
        scripting.fail(QStringLiteral("Performance report \"%1\" could not be written").arg(fileName));
    return written;
}

bool CPerformanceLogger::Private::writeFile(const QString &fileName, const QByteArray &bytes) const
{
    if (!isPlainFileName(fileName)) {
        logError(QStringLiteral("Performance logger: refused file name \"%1\"; only a plain file name is allowed")
                     .arg(fileName));
        return false;
    }
    // canonicalFilePath() is empty for a path that does not exist, so a missing folder ends in the
    // same error as one never set. The folder is not created here.
    const QString folder = reportFolder.isEmpty() ? QString() : QFileInfo(reportFolder).canonicalFilePath();
    if (folder.isEmpty()) {
        logError(QStringLiteral("Performance logger: no report folder for \"%1\"").arg(fileName));
        return false;
    }
    // The old file stays until the new one is complete.
    QSaveFile file(folder + QLatin1Char('/') + fileName);
    const bool opened = file.open(QIODevice::WriteOnly | QIODevice::Text);
    ASSERT(opened);
    if (!opened)
        return false;
    // commit() puts the new file in place of the old one. After a short write it is not reached,
    // and QSaveFile drops the temporary file when it goes out of scope.
    const bool written = file.write(bytes) == bytes.size() && file.commit();
    ASSERT(written);
    return written;
}

CPerformanceLogger::CPerformanceLogger(int quietIntervalMs)
    : d(new Private)
{
    // The timer tests look this timer up with findChild, so it has to stay the logger's only
    // QTimer child.
    d->actionTimer = new QTimer(this);
    d->actionTimer->setSingleShot(true);
    d->actionTimer->setInterval(quietIntervalMs);
    connect(d->actionTimer, &QTimer::timeout, this, &CPerformanceLogger::onActionTimer);
}

// Defaulted here, where Private is complete; std::unique_ptr could not delete the type that the
// header only declares.
CPerformanceLogger::~CPerformanceLogger() = default;

QSharedPointer<CPerformanceLogger> CPerformanceLogger::instance()
{
    static const QSharedPointer<CPerformanceLogger> logger(new CPerformanceLogger);
    return logger;
}

void CPerformanceLogger::setPicture(const QSize &size, const QString &name)
{
    d->picture = size;
    d->pictureName = name;
}

QSize CPerformanceLogger::pictureSize() const
{
    return d->picture;
}

void CPerformanceLogger::setReportFolder(const QString &folder)
{
    d->reportFolder = folder;
}

bool CPerformanceLogger::saveTaskActivity(const QString &fileName)
{
    QByteArray bytes;
    for (const QString &line : qAsConst(d->taskActivity))
        bytes += line.toLocal8Bit() + '\n';
    return d->write(fileName, bytes);
}

void CPerformanceLogger::startUserAction(const QString &action)
{
    // An action still open counts as failed, even if it had finished and only the quiet time was
    // missing.
    if (!d->actionName.isEmpty())
        d->append(d->actionName, false, 0);
    d->actionName = action;
    d->actionStart.start();
    // The timer may still run for the previous action. Without its note that timeout does nothing,
    // and the first finish of the new action restarts the full interval.
    d->clearLastFinish();
}

void CPerformanceLogger::addUserAction(const QString &action, int time)
{
    d->append(action, true, time);
}

bool CPerformanceLogger::saveReport(const QString &fileName)
{
    QString text = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" ?>\n")
        + QStringLiteral("<PerfomanceTestingReport BuildNumber=\"%1.%2.%3.%4\">\n")
              .arg(LNVO3_VERSION_MAJOR)
              .arg(LNVO3_VERSION_MINOR)
              .arg(LNVO3_VERSION_PATCH)
              .arg(LNVO3_VERSION_TWEAK);
    // An action still open has no entry yet and so does not appear in the report.
    for (const TestEntry &entry : qAsConst(d->entries))
        text += entryText(entry) + QLatin1Char('\n');
    text += QStringLiteral("</PerfomanceTestingReport>");
    return d->write(fileName, text.toUtf8());
}

void CPerformanceLogger::onProcessingStarted()
{
    // Neither stops the timer nor closes the action: the action waits for another finish.
    d->clearLastFinish();
}

void CPerformanceLogger::onProcessingFiniched()
{
    if (d->actionName.isEmpty())
        return;
    // Every finish begins the quiet time anew, so the last one counts. With the default 3000 ms
    // and finishes at 200 and 1500 ms, the timer fires at about 4500 ms and the entry says 1500.
    d->actionTimer->stop();
    d->actionTimer->start();
    d->lastFinishName = d->actionName;
    d->lastFinishMs = d->actionStart.elapsed();
}

void CPerformanceLogger::onActionTimer()
{
    if (d->lastFinishName.isNull())
        return;
    ASSERT(d->lastFinishName == d->actionName);
    d->append(d->actionName, true, d->lastFinishMs);
    d->clearLastFinish();
    // Comes after append, which still needs the name; from here on finishes are ignored until the
    // next start.
    d->actionName.clear();
}

} // namespace ORVANE_NAMESPACE
