/*
 * Lets a test drive a separate saver process over local TCP and record what it answers.
 * setUpDriver stores two ports in the settings and opens the server; startSaver launches the
 * process and takes the secret it stores on disk as the sign that it is ready; send then passes
 * commands over the link. Replies come in through the event loop and are kept in order of arrival,
 * so the waits poll a condition while the loop runs. tearDownDriver ends the process before the
 * link and the folder go. The free helpers make photographs and inspect tags, folders and logs.
 */
#pragma once

// The main program's end of the saver link for tests: plays "Orvane Lineavo 3"
// on 127.0.0.1, starts lnvo3_saver as a real second process, sends it files
// and collects its replies.

#include "ApplicationCommand.h"
#include "DataExchange.h"
#include "FileCommands.h"
#include "ProtocolData.h"
#include "ReportCommands.h"
#include "TcpSessionSecret.h"
#include "TcpSocketFactory.h"

#include <DrawnPhoto.h>
#include <Settings.h>
#include <storageLocation.h>

#include <OrvaneFramework/Value.h>

#include <QtCore/QDirIterator>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtNetwork/QTcpServer>
#include <QtTest/QtTest>

#include <functional>
#include <memory>

namespace SaverDriver {

namespace Cmd = ApplicationCommand;
using namespace ORVANE_NAMESPACE;


inline const QString kDriver = QStringLiteral("Orvane Lineavo 3");
inline const QString kSaver = QStringLiteral("ImageSaverDaemon");
inline const QString kFlagKey = QStringLiteral("imageSaverCrashKey");
// An upper limit for a single wait, not a fixed delay: waits end as soon as their condition holds.
constexpr int kWaitMs = 30000;

// A received command copied into plain values. The accessors give empty text or 0 for a missing
// parameter, so check `id` before trusting code(): a reply without an error code reads like a
// success.
struct Reply
{
    QString id;
    QVariantMap parameters;
    QString input() const { return parameters.value(Cmd::Keys::InputFileName).toString(); }
    QString output() const { return parameters.value(Cmd::Keys::OutputFileName).toString(); }
    int code() const { return parameters.value(Cmd::Keys::ErrorCode).toInt(); }
    // Matches only reports whose file progress is exactly 0, so a report with progress above 0
    // does not count even when both file counts fit.
    bool isProgress(int processed, int total) const
    {
        return id == Cmd::CProcessingProgressCommand::id()
               && parameters.value(Cmd::Keys::ProgressCount).toDouble() == 0.0
               && parameters.value(Cmd::Keys::ProcessedCount).toInt() == processed
               && parameters.value(Cmd::Keys::TotalCount).toInt() == total;
    }
};

// The main program's end: takes commands from the saver only.
class CDriverExchange : public Orvane_IPC_Protocol::CDataExchange
{
public:
    CDriverExchange()
    {
        // The direct connection runs the handler while the signal is being emitted, and everything
        // needed is copied there, so the command is not used after the handler returns.
        connect(this, &CDataExchange::newCommandRecieved, this,
                [this](const Cmd::CApplicationCommand *command) {
                    Reply r;
                    r.id = command->message()->id();
                    for (const QString &key : command->message()->keys())
                        r.parameters.insert(key, command->message()->value(key));
                    replies.append(r);
                },
                Qt::DirectConnection);
    }
    bool registerSender(const QString &senderId) override { return senderId == kSaver; }
    QList<Reply> replies;
};

inline bool portIsFree(int port)
{
    // The probe gives the port up again when it goes out of scope, so the answer holds only for
    // that moment.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, quint16(port));
}

// Picks a random port of the given parity: 20000 to 29998 for 0, 20001 to 29999 for 1. Driver and
// saver use different parities and so cannot draw the same number. The port two above must be free
// as well. Returns 0 after 1000 failed tries.
inline int freePort(int parity)
{
    for (int tries = 0; tries < 1000; ++tries) {
        const int port = 20000 + 2 * QRandomGenerator::global()->bounded(5000) + parity;
        if (portIsFree(port) && portIsFree(port + 2))
            return port;
    }
    return 0;
}

// An invalid value removes the key. The sync writes the change out at once, since the saver reads
// the settings from another process.
inline void store(const QString &key, const QVariant &value)
{
    CSettings settings;
    if (value.isValid())
        settings.setValue(key, value);
    else
        settings.remove(key);
    settings.sync();
}

// As the saver left it on disk.
inline QVariant stored(const QString &key)
{
    return CSettings::valueOnDisk(key);
}

// `done` is evaluated again after the loop, so it must give the same answer when asked twice.
// qWait keeps events running, without which no reply or process end would be noticed.
inline bool waitUntil(const std::function<bool()> &done, int ms = kWaitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

// Only standard output comes back. A program that is missing or fails shows up as empty or short
// text, not as an error.
inline QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kWaitMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A JPEG photograph with the camera tags a real one has; `tags` are further
// exiv2 "set" commands, which win over these.
inline QString writePhoto(const QString &path, int width, int height, int orientation = 1,
                          const QStringList &tags = QStringList())
{
    drawnPhoto(width, height).save(path, "JPEG", 92);
    QStringList sets = {QStringLiteral("Exif.Image.Orientation Short %1").arg(orientation),
                        QStringLiteral("Exif.Image.Make Orvane Test"), QStringLiteral("Exif.Image.Model Drawn 1"),
                        QStringLiteral("Exif.Photo.DateTimeOriginal 2024:05:06 07:08:09")};
    sets += tags;
    QStringList arguments;
    // Each tag needs its own -M option, so two tags become four arguments; the path goes last.
    for (const QString &set : qAsConst(sets))
        arguments << QStringLiteral("-M") << QStringLiteral("set ") + set;
    run(QStringLiteral("exiv2"), arguments << path);
    return path;
}

inline QString exifValue(const QString &path, const QString &key)
{
    const QStringList lines = run(QStringLiteral("exiv2"), {QStringLiteral("-q"), QStringLiteral("-PEkv"), path})
                                  .split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        // The space after the key keeps a longer key that begins with the same text from matching:
        // Exif.Photo.Flash must not find Exif.Photo.FlashEnergy.
        if (line.startsWith(key + QLatin1Char(' ')))
            return line.mid(key.size()).trimmed();
    }
    return QString();
}

// Leaves the calibration and original EXIF file names empty; a test that needs them has to build
// the command itself.
inline Cmd::CFileProcessCommand fileCommand(const QString &input, const QString &output, int quality = 90,
                                     bool tiff8Bit = false, bool tiffCompression = false,
                                     const Orvane::Dictionary &dictionary = Orvane::Dictionary())
{
    return Cmd::CFileProcessCommand(quality, tiff8Bit, tiffCompression, dictionary, input, output, QString(), QString());
}

// The command with the user's consent to replace a file at its output.
inline Cmd::CFileProcessCommand replacing(Cmd::CFileProcessCommand command)
{
    command.setParameter(Cmd::Keys::MayReplaceOutput, true);
    return command;
}

// Hidden and system entries are included, so temporary files left in the folder show up too.
inline QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// All text the saver's logger wrote so far.
inline QString logText()
{
    QString text;
    // The iterator promises no order, so look for lines in the text but do not rely on the
    // sequence across files.
    QDirIterator files(CStorageLocation::loggerFilesPath(), QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    return text;
}

// The driver's state for one test function: a private folder, the link and
// the saver process. setUpDriver() before, tearDownDriver() after each function.
class CSaverFixture
{
public:
    // QVERIFY leaves only this method when it fails, so the calling test function goes on unless
    // it checks for the failure.
    void setUpDriver()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        const int driverPort = freePort(1);
        const int saverPort = freePort(0);
        QVERIFY(driverPort && saverPort);
        store(IPC::TcpSessionSecret::portKey(kDriver), driverPort);
        store(IPC::TcpSessionSecret::portKey(kSaver), saverPort);
        store(IPC::TcpSessionSecret::secretKey(kSaver), QVariant());
        m_factory = std::make_unique<IPC::CTcpSocketFactory>(kDriver);
        m_exchange = std::make_unique<CDriverExchange>();
        QVERIFY(m_factory->startServer());
        // The exchange uses the factory through a bare pointer, so the factory must be destroyed
        // after it.
        m_exchange->setTransport(m_factory.get());
    }

    // A saver still running is asked to quit; false when it then does not end
    // with code 0 (a sanitizer's findings in the saver change its exit code).
    bool tearDownDriver()
    {
        // Stays true when the saver had already ended, so a test that kills it on purpose does not
        // fail here.
        bool clean = true;
        if (m_saver) {
            if (m_saver->state() == QProcess::Running) {
                send(Cmd::CQuitCommand());
                clean = saverExited() && m_saver->exitStatus() == QProcess::NormalExit && m_saver->exitCode() == 0;
            }
            m_saver->kill();
            m_saver->waitForFinished(kWaitMs);
            m_saver.reset();
        }
        m_exchange.reset();
        m_factory.reset();
        m_dir.reset();
        return clean;
    }

    // Starts the saver, or `command` whose last step execs it, and waits until it listens.
    bool startSaver(const QStringList &command = QStringList())
    {
        if (launchSaver(command))
            return true;
        if (m_saver && m_saver->state() == QProcess::NotRunning) {
            qWarning("the saver ended before it listened (exit status %d, code %d)", int(m_saver->exitStatus()),
                     m_saver->exitCode());
        } else if (m_saver) {
            // On Linux this file names the kernel function the process is sleeping in, which helps
            // to explain a hang; where it cannot be read, "?" is printed.
            QFile wchan(QStringLiteral("/proc/%1/wchan").arg(m_saver->processId()));
            const QByteArray where = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray("?");
            qWarning("the saver runs but was not seen listening (it waits in %s)", where.constData());
        }
        return false;
    }

    bool launchSaver(const QStringList &command)
    {
        // A secret left by an earlier saver would end the wait below before the new process is
        // ready, so it is removed before each launch.
        store(IPC::TcpSessionSecret::secretKey(kSaver), QVariant());
        m_saver = std::make_unique<QProcess>();
        m_saver->setProcessChannelMode(QProcess::ForwardedChannels);
        if (command.isEmpty())
            m_saver->start(QStringLiteral(LNVO3_SAVER), {QStringLiteral("--ignored-argument")});
        else
            m_saver->start(command.first(), command.mid(1));
        if (!m_saver->waitForStarted(kWaitMs))
            return false;
        // The wait ends on either event, a stored secret or an ended process; the state check
        // after it tells them apart, so a saver that stored its secret and then died counts as not
        // started.
        return waitUntil([this] {
            return stored(IPC::TcpSessionSecret::secretKey(kSaver)).isValid() || m_saver->state() == QProcess::NotRunning;
        }) && m_saver->state() == QProcess::Running;
    }

    void send(const Cmd::CApplicationCommand &command) { m_exchange->sendData(kSaver, command.toByteArray(), false); }

    QList<Reply> finished() const
    {
        QList<Reply> result;
        for (const Reply &r : m_exchange->replies) {
            if (r.id == Cmd::CFileProcessingFinishedCommand::id())
                result.append(r);
        }
        return result;
    }

    // The count covers the replies since setUpDriver, not since the last call: after two files,
    // waiting for a third needs 3.
    bool finishedCount(int count)
    {
        return waitUntil([&] { return finished().size() >= count; });
    }

    // Passing the index after an earlier match as `from` lets a test prove the order of two
    // replies. Returns -1 when nothing matches.
    int indexOf(const std::function<bool(const Reply &)> &match, int from = 0) const
    {
        for (int i = from; i < m_exchange->replies.size(); ++i) {
            if (match(m_exchange->replies.at(i)))
                return i;
        }
        return -1;
    }

    bool hasStarted() const
    {
        return indexOf([](const Reply &r) { return r.id == Cmd::CFileProcessingStartedCommand::id(); }) >= 0;
    }

    // 24 MP: long enough to render that a cancel, quit or kill lands in the middle.
    QString bigInput()
    {
        const QString path = m_dir->filePath(QStringLiteral("big.jpg"));
        // Drawn once per test folder; later calls reuse the file.
        if (!QFile::exists(path))
            writePhoto(path, 6000, 4000);
        return path;
    }

    bool saverExited(int ms = kWaitMs)
    {
        // Waiting in the event loop: the link must keep delivering meanwhile.
        return waitUntil([this] { return m_saver->state() == QProcess::NotRunning; }, ms);
    }

    // Members are destroyed in reverse order: saver, exchange, factory, folder, the same order as
    // in tearDownDriver. Keep it when adding a member.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<IPC::CTcpSocketFactory> m_factory;
    std::unique_ptr<CDriverExchange> m_exchange;
    std::unique_ptr<QProcess> m_saver;
};

} // namespace SaverDriver
