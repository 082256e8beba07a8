/*
 * Turns a report written by the crash handler into a text file beside it. The input is a magic
 * line, then "key=value" lines, then "backtrace:" and the frames up to the end. Every failure
 * returns the report's own path and leaves the report in place, so a caller can tell success by a
 * changed path.
 */
#include "PosixCrashParser.h"

#include "PosixCrashWatcherImplementation.h"

#include <Log.h>
#include <SharedUtils.h>

#include <QtCore/QDateTime>
#include <QtCore/QFile>
#include <QtCore/QSaveFile>
#include <QtCore/QtDebug>

#include <csignal>
#include <cstring>

using namespace ORVANE_NAMESPACE;

CPosixCrashParser::~CPosixCrashParser() = default;

QString CPosixCrashParser::reportFileExtension() const { return CPosixCrashWatcherImplementation::reportFileExtension(); }

QString CPosixCrashParser::convertToText(const QString &reportPath)
{
    if (!reportPath.endsWith(reportFileExtension(), Qt::CaseSensitive))
        return reportPath;
    // The suffix is added, not exchanged: "a.crash" becomes "a.crash.txt".
    const QString textPath = reportPath + QStringLiteral(".txt");
    logInfo(QStringLiteral("Converting crash report to verbose view %1").arg(reportPath));

    QFile in(reportPath);
    if (!in.open(QIODevice::ReadOnly)) {
        qWarning("Could not read crash data from file: %s", qPrintable(reportPath));
        return reportPath;
    }
    const QList<QByteArray> lines = in.readAll().split('\n');
    in.close();
    // Must stay equal to the first line the crash handler writes, less its newline.
    if (lines.value(0) != QByteArrayLiteral("lnvo3-crash-report 1")) {
        qWarning("Could not convert readed data to crash reports");
        return reportPath;
    }
    QString text;
    bool inBacktrace = false;
    for (int i = 1; i < lines.size(); ++i) {
        const QByteArray &line = lines.at(i);
        // Once the backtrace has begun no line is taken as a key, since a frame may itself contain
        // "=". The empty piece after the last newline is skipped.
        if (inBacktrace) {
            if (!line.isEmpty())
                text += QStringLiteral("  ") + QString::fromLocal8Bit(line) + QLatin1Char('\n');
            continue;
        }
        if (line == QByteArrayLiteral("backtrace:")) {
            text += QStringLiteral("Backtrace:\n");
            inBacktrace = true;
            continue;
        }
        // Splits at the first "=", so a value may contain more of them. Lines without one are
        // dropped.
        const int eq = line.indexOf('=');
        if (eq < 0)
            continue;
        const QByteArray key = line.left(eq);
        const QByteArray value = line.mid(eq + 1);
        if (key == "signal") {
            const int signo = value.toInt();
            // The range check keeps numbers that are no signals away from strsignal(). Text that
            // is no number converts to 0 and is shown as "unknown".
            const char *name = signo > 0 && signo < NSIG ? strsignal(signo) : nullptr;
            text += QStringLiteral("Signal: %1 (%2)\n").arg(signo).arg(QString::fromLocal8Bit(name ? name : "unknown"));
        } else if (key == "time") {
            // The stored value is in seconds since 1970; 0 would give 1970-01-01T00:00:00Z.
            text += QStringLiteral("Time (UTC): %1\n").arg(QDateTime::fromSecsSinceEpoch(value.toLongLong(), Qt::UTC).toString(Qt::ISODate));
        } else {
            // Other keys pass through with a capital first letter, so "pid=42" becomes "Pid: 42"
            // and a new key in the report needs no change here.
            text += QString::fromLatin1(key.left(1).toUpper() + key.mid(1)) + QStringLiteral(": ") + QString::fromLatin1(value)
                + QLatin1Char('\n');
        }
    }

    makePrivateFile(textPath); // QSaveFile keeps the mode of the file it replaces
    QSaveFile out(textPath);
    // QSaveFile puts the text in place only on commit(), so a failed write leaves no half-written
    // file under the final name.
    if (!out.open(QIODevice::WriteOnly) || out.write(text.toUtf8()) < 0 || !out.commit()) {
        qWarning("Failed to write crash report to file: %s", qPrintable(textPath));
        return reportPath;
    }
    qInfo("Crash report saved to: %s", qPrintable(textPath));
    // Only after the commit, as the report is the sole copy of the data until then.
    QFile::remove(reportPath);
    return textPath;
}
