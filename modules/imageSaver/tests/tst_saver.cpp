// The saver as a real second process: this test plays the main program
// ("Orvane Lineavo 3") on 127.0.0.1, starts lnvo3_saver, sends it files and
// reads its replies, the files it writes and its settings.

#include "ApplicationCommand.h"
#include "DataExchange.h"
#include "FileCommands.h"
#include "ProtocolData.h"
#include "ReportCommands.h"
#include "TcpFrameParser.h"
#include "TcpSessionSecret.h"
#include "TcpSocketFactory.h"
#include "TransportGate.h"

#include <DrawnPhoto.h>
#include <Settings.h>
#include <SharedUtils.h>
#include <storageLocation.h>
#include <posix/PosixCrashWatcherImplementation.h>

#include <OrvaneFramework/Value.h>

#include <QtCore/QDirIterator>
#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>
#include <QtNetwork/QTcpServer>
#include <QtNetwork/QTcpSocket>
#include <QtTest/QtTest>

#include <csignal>
#include <memory>

namespace Cmd = ApplicationCommand;
using namespace ORVANE_NAMESPACE;

namespace {

const QString kDriver = QStringLiteral("Orvane Lineavo 3");
const QString kSaver = QStringLiteral("ImageSaverDaemon");
const QString kFlagKey = QStringLiteral("imageSaverCrashKey");
constexpr int kWaitMs = 30000;

struct Reply
{
    QString id;
    QVariantMap parameters;
    QString input() const { return parameters.value(Cmd::Keys::InputFileName).toString(); }
    QString output() const { return parameters.value(Cmd::Keys::OutputFileName).toString(); }
    int code() const { return parameters.value(Cmd::Keys::ErrorCode).toInt(); }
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

bool portIsFree(int port)
{
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost, quint16(port));
}

int freePort(int parity)
{
    for (int tries = 0; tries < 1000; ++tries) {
        const int port = 20000 + 2 * QRandomGenerator::global()->bounded(5000) + parity;
        if (portIsFree(port) && portIsFree(port + 2))
            return port;
    }
    return 0;
}

void store(const QString &key, const QVariant &value)
{
    CSettings settings;
    if (value.isValid())
        settings.setValue(key, value);
    else
        settings.remove(key);
    settings.sync();
}

QVariant stored(const QString &key)
{
    CSettings settings;
    settings.sync();
    return settings.value(key);
}

bool waitUntil(const std::function<bool()> &done, int ms = kWaitMs)
{
    QElapsedTimer waited;
    waited.start();
    while (!done() && waited.elapsed() < ms)
        QTest::qWait(10);
    return done();
}

QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    process.waitForFinished(kWaitMs);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// A JPEG photograph with the camera tags a real one has.
QString writePhoto(const QString &path, int width, int height, int orientation = 1)
{
    drawnPhoto(width, height).save(path, "JPEG", 92);
    run(QStringLiteral("exiv2"), {QStringLiteral("-M"), QStringLiteral("set Exif.Image.Orientation Short %1").arg(orientation),
                                  QStringLiteral("-M"), QStringLiteral("set Exif.Image.Make Orvane Test"),
                                  QStringLiteral("-M"), QStringLiteral("set Exif.Image.Model Drawn 1"),
                                  QStringLiteral("-M"), QStringLiteral("set Exif.Photo.DateTimeOriginal 2024:05:06 07:08:09"),
                                  path});
    return path;
}

QString exifValue(const QString &path, const QString &key)
{
    const QStringList lines = run(QStringLiteral("exiv2"), {QStringLiteral("-q"), QStringLiteral("-PEkv"), path})
                                  .split(QLatin1Char('\n'));
    for (const QString &line : lines) {
        if (line.startsWith(key + QLatin1Char(' ')))
            return line.mid(key.size()).trimmed();
    }
    return QString();
}

Cmd::CFileProcessCommand fileCommand(const QString &input, const QString &output, int quality = 90,
                                     bool tiff8Bit = false, bool tiffCompression = false,
                                     const Orvane::Dictionary &dictionary = Orvane::Dictionary())
{
    return Cmd::CFileProcessCommand(quality, tiff8Bit, tiffCompression, dictionary, input, output, QString(), QString());
}

QStringList folderEntries(const QString &folder)
{
    return QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

class TestSaver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failedChecksReportTheirCode_data();
    void failedChecksReportTheirCode();
    void passingFilesReportInOrderAndChooseTheirFormat();
    void orientationAndCameraTagsAreWritten();
    void outputOptions_data();
    void outputOptions();
    void badRequestsFailWithoutAFile_data();
    void badRequestsFailWithoutAFile();
    void cancelStopsTheFileBeingWritten();
    void quitWhileRenderingWritesNothing_data();
    void quitWhileRenderingWritesNothing();
    void crashCommand_data();
    void crashCommand();
    void plantedLinkAndLeftoversAreNeverWrittenThrough();
    void unauthenticatedSocketGetsNothingDone();
    void saverEndsWithItsParent();
    void logging();

private:
    bool startSaver(const QStringList &extraSettingsOff = QStringList());
    void send(const Cmd::CApplicationCommand &command);
    QList<Reply> finished() const;
    bool finishedCount(int count) { return waitUntil([&] { return finished().size() >= count; }); }
    int indexOf(const std::function<bool(const Reply &)> &match, int from = 0) const;
    QString bigInput();
    bool saverExited();

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<IPC::CTcpSocketFactory> m_factory;
    std::unique_ptr<CDriverExchange> m_exchange;
    std::unique_ptr<QProcess> m_saver;
    QString m_bigInput;
};

void TestSaver::initTestCase()
{
    Cmd::registerCommandFactories();
}

void TestSaver::init()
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
    m_exchange->setTransport(m_factory.get());
}

void TestSaver::cleanup()
{
    if (m_saver) {
        m_saver->kill();
        m_saver->waitForFinished(kWaitMs);
        m_saver.reset();
    }
    m_exchange.reset();
    m_factory.reset();
    m_dir.reset();
}

bool TestSaver::startSaver(const QStringList &)
{
    store(IPC::TcpSessionSecret::secretKey(kSaver), QVariant());
    m_saver = std::make_unique<QProcess>();
    m_saver->setProcessChannelMode(QProcess::ForwardedChannels);
    m_saver->start(QStringLiteral(LNVO3_SAVER), {QStringLiteral("--ignored-argument")});
    if (!m_saver->waitForStarted(kWaitMs))
        return false;
    return waitUntil([] { return stored(IPC::TcpSessionSecret::secretKey(kSaver)).isValid(); });
}

void TestSaver::send(const Cmd::CApplicationCommand &command)
{
    m_exchange->sendData(kSaver, command.toByteArray(), false);
}

QList<Reply> TestSaver::finished() const
{
    QList<Reply> result;
    for (const Reply &r : m_exchange->replies) {
        if (r.id == Cmd::CFileProcessingFinishedCommand::id())
            result.append(r);
    }
    return result;
}

int TestSaver::indexOf(const std::function<bool(const Reply &)> &match, int from) const
{
    for (int i = from; i < m_exchange->replies.size(); ++i) {
        if (match(m_exchange->replies.at(i)))
            return i;
    }
    return -1;
}

// 24 MP: long enough to render that a cancel or quit lands in the middle.
QString TestSaver::bigInput()
{
    const QString path = m_dir->filePath(QStringLiteral("big.jpg"));
    if (!QFile::exists(path))
        writePhoto(path, 6000, 4000);
    return path;
}

bool TestSaver::saverExited()
{
    // Waiting in the event loop: the link must keep delivering meanwhile.
    return waitUntil([this] { return m_saver->state() == QProcess::NotRunning; });
}

void TestSaver::failedChecksReportTheirCode_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("code");
    QTest::addColumn<bool>("outputInReply");
    QTest::newRow("input missing") << "inputMissing" << int(Cmd::InputFileNotFound) << false;
    QTest::newRow("input is a folder") << "inputFolder" << int(Cmd::InputFileNotFound) << false;
    QTest::newRow("output folder missing") << "outputFolderMissing" << int(Cmd::OutputFolderNotFound) << false;
    QTest::newRow("written by an earlier file") << "earlierFile" << int(Cmd::OutputFileExists) << true;
    QTest::newRow("no file can be created") << "procSelf" << int(Cmd::OutputFolderWriteProtected) << true;
}

void TestSaver::failedChecksReportTheirCode()
{
    QFETCH(QString, condition);
    QFETCH(int, code);
    QFETCH(bool, outputInReply);
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 64, 48);
    QString input = photo;
    QString output = m_dir->filePath(QStringLiteral("out.jpg"));
    if (condition == QLatin1String("inputMissing"))
        input = m_dir->filePath(QStringLiteral("none.jpg"));
    else if (condition == QLatin1String("inputFolder"))
        input = m_dir->path();
    else if (condition == QLatin1String("outputFolderMissing"))
        output = m_dir->filePath(QStringLiteral("no/out.jpg"));
    else if (condition == QLatin1String("procSelf"))
        output = QStringLiteral("/proc/self/out.jpg");
    const int earlier = condition == QLatin1String("earlierFile") ? 1 : 0;
    if (earlier)
        send(fileCommand(photo, output));
    send(fileCommand(input, output));
    QVERIFY(finishedCount(earlier + 1));
    const Reply last = finished().last();
    QCOMPARE(last.code(), code);
    QCOMPARE(last.input(), QFileInfo(input).absoluteFilePath());
    QCOMPARE(last.output(), outputInReply ? QFileInfo(output).absoluteFilePath() : QString());
    const int finishedAt = m_exchange->replies.size() - 1;
    QVERIFY(waitUntil([&] { return indexOf([](const Reply &r) { return r.isProgress(0, 0); }) > 0; }));
    QVERIFY(m_exchange->replies.at(finishedAt - 1).isProgress(earlier, earlier + 1));
    // No started reply for the refused file.
    const int started = indexOf([](const Reply &r) { return r.id == Cmd::CFileProcessingStartedCommand::id(); });
    QCOMPARE(started >= 0, bool(earlier));
    if (earlier)
        QVERIFY(started < finishedAt - 2);
    QCOMPARE(QFile::exists(output), bool(earlier));
}

void TestSaver::passingFilesReportInOrderAndChooseTheirFormat()
{
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 900, 600);
    const QStringList names = {QStringLiteral("IMG_1.JPEG"), QStringLiteral("a.Jpg"), QStringLiteral("a.jpe"),
                               QStringLiteral("a.jpgx"), QStringLiteral("a.png"), QStringLiteral("a.tif")};
    const QList<bool> jpeg = {true, true, false, false, false, false};
    for (const QString &name : names)
        send(fileCommand(photo, m_dir->filePath(name)));
    QVERIFY(finishedCount(names.size()));
    QVERIFY(waitUntil([&] { return m_exchange->replies.last().isProgress(0, 0); }));

    int from = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString output = m_dir->filePath(names.at(i));
        const int started = indexOf([&](const Reply &r) { return r.id == Cmd::CFileProcessingStartedCommand::id(); }, from);
        QVERIFY(started >= 0);
        QCOMPARE(m_exchange->replies.at(started).output(), output);
        QVERIFY(m_exchange->replies.at(started + 1).isProgress(i, names.size()));
        const int end = indexOf([](const Reply &r) { return r.id == Cmd::CFileProcessingFinishedCommand::id(); }, started);
        QCOMPARE(m_exchange->replies.at(end).output(), output);
        QCOMPARE(m_exchange->replies.at(end).code(), 0);
        for (int p = started + 2; p < end; ++p) {
            const Reply &report = m_exchange->replies.at(p);
            QCOMPARE(report.id, Cmd::CProcessingProgressCommand::id());
            QCOMPARE(report.parameters.value(Cmd::Keys::ProcessedCount).toInt(), i);
        }
        from = end + 1;

        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray head = file.read(4);
        QCOMPARE(head.startsWith("\xFF\xD8"), jpeg.at(i));
        QCOMPARE(head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4), !jpeg.at(i));
    }
    QCOMPARE(from, m_exchange->replies.size() - 1);
    QVERIFY(m_exchange->replies.last().isProgress(0, 0));
}

void TestSaver::orientationAndCameraTagsAreWritten()
{
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 600, 400, 6);
    const QString output = m_dir->filePath(QStringLiteral("out.jpg"));
    send(fileCommand(photo, output));
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), 0);
    QImageReader reader(output);
    reader.setAutoTransform(false);
    QCOMPARE(reader.size(), QSize(400, 600));
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.Orientation")), QStringLiteral("1"));
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.Software")), QStringLiteral("Orvane Lineavo 3"));
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.Make")), QStringLiteral("Orvane Test"));
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.Model")), QStringLiteral("Drawn 1"));
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Photo.DateTimeOriginal")), QStringLiteral("2024:05:06 07:08:09"));
}

void TestSaver::outputOptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("eightBit");
    QTest::addColumn<bool>("compression");
    // For JPEG: the first value of the luminance table; for TIFF: bits per sample.
    QTest::addColumn<int>("expected");
    QTest::newRow("JPEG 95") << "q.jpg" << 95 << false << false << 2;
    QTest::newRow("JPEG 60") << "q.jpg" << 60 << false << false << 13;
    QTest::newRow("TIFF 16 bits") << "t.tif" << 90 << false << false << 16;
    QTest::newRow("TIFF 8 bits") << "t.tif" << 90 << true << false << 8;
    QTest::newRow("TIFF compressed") << "t.tif" << 90 << true << true << 8;
}

void TestSaver::outputOptions()
{
    QFETCH(QString, name);
    QFETCH(int, quality);
    QFETCH(bool, eightBit);
    QFETCH(bool, compression);
    QFETCH(int, expected);
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 120, 80);
    const QString output = m_dir->filePath(name);
    send(fileCommand(photo, output, quality, eightBit, compression));
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), 0);
    if (name.endsWith(QLatin1String(".jpg"))) {
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        const int dqt = bytes.indexOf(QByteArray("\xFF\xDB", 2));
        QVERIFY(dqt > 0);
        QCOMPARE(int(quint8(bytes.at(dqt + 5))), expected);
    } else {
        QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.BitsPerSample")).section(QLatin1Char(' '), 0, 0).toInt(),
                 expected);
        QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.Compression")) != QLatin1String("1"), compression);
    }
}

void TestSaver::badRequestsFailWithoutAFile_data()
{
    QTest::addColumn<QString>("dictionaryText");
    QTest::addColumn<QVariant>("quality");
    QTest::newRow("unreadable dictionary") << "Dictionary = { os.execute(\"true\") }" << QVariant(90);
    QTest::newRow("quality missing") << "" << QVariant();
    QTest::newRow("quality above 100") << "" << QVariant(101);
}

void TestSaver::badRequestsFailWithoutAFile()
{
    QFETCH(QString, dictionaryText);
    QFETCH(QVariant, quality);
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 64, 48);
    const QString output = m_dir->filePath(QStringLiteral("out.jpg"));
    Cmd::CFileProcessCommand command = fileCommand(photo, output);
    command.setParameter(Cmd::Keys::Dictionary, dictionaryText);
    command.message()->remove(Cmd::Keys::JpegQuality);
    if (quality.isValid())
        command.setParameter(Cmd::Keys::JpegQuality, quality);
    send(command);
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), int(Cmd::ProcessingError));
    QCOMPARE(indexOf([](const Reply &r) { return r.id == Cmd::CFileProcessingStartedCommand::id(); }), -1);
    QVERIFY(!QFile::exists(output));
}

void TestSaver::cancelStopsTheFileBeingWritten()
{
    QVERIFY(startSaver());
    const QString input = bigInput();
    const QString small = writePhoto(m_dir->filePath(QStringLiteral("small.jpg")), 64, 48);
    const QString output = m_dir->filePath(QStringLiteral("big.tif"));
    const QString after = m_dir->filePath(QStringLiteral("after.jpg"));
    send(fileCommand(input, output));
    QVERIFY(waitUntil([&] { return indexOf([](const Reply &r) { return r.id == Cmd::CFileProcessingStartedCommand::id(); }) >= 0; }));
    send(Cmd::CCancelPendingTasksCommand());
    send(fileCommand(small, after));
    QVERIFY(finishedCount(2));
    const int zeros = indexOf([](const Reply &r) { return r.isProgress(0, 0); });
    QVERIFY(zeros >= 0);
    QVERIFY(zeros < indexOf([](const Reply &r) { return r.id == Cmd::CFileProcessingFinishedCommand::id(); }));
    QCOMPARE(finished().at(0).output(), output);
    QCOMPARE(finished().at(0).code(), int(Cmd::ProcessingError));
    QCOMPARE(finished().at(1).output(), after);
    QCOMPARE(finished().at(1).code(), 0);
    QVERIFY(waitUntil([&] { return m_exchange->replies.last().isProgress(0, 0); }));
    QVERIFY(!QFile::exists(output));
    QVERIFY(QFile::exists(after));
    for (const QString &name : folderEntries(m_dir->path()))
        QVERIFY2(!name.endsWith(QLatin1String(".tmp")), qPrintable(name));
}

void TestSaver::quitWhileRenderingWritesNothing_data()
{
    QTest::addColumn<bool>("bySignal");
    QTest::newRow("quit command") << false;
    QTest::newRow("SIGTERM") << true;
}

void TestSaver::quitWhileRenderingWritesNothing()
{
    QFETCH(bool, bySignal);
    QVERIFY(startSaver());
    const QString output = m_dir->filePath(QStringLiteral("big.tif"));
    send(fileCommand(bigInput(), output));
    QVERIFY(waitUntil([&] { return indexOf([](const Reply &r) { return r.id == Cmd::CFileProcessingStartedCommand::id(); }) >= 0; }));
    if (bySignal)
        ::kill(pid_t(m_saver->processId()), SIGTERM);
    else
        send(Cmd::CQuitCommand());
    QVERIFY(saverExited());
    QCOMPARE(m_saver->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_saver->exitCode(), 0);
    QTest::qWait(200);
    QVERIFY(finished().isEmpty());
    QCOMPARE(indexOf([](const Reply &r) { return r.isProgress(0, 0); }), -1);
    QCOMPARE(stored(kFlagKey).toString(), QStringLiteral("finished"));
    QCOMPARE(folderEntries(m_dir->path()), QStringList{QStringLiteral("big.jpg")});
}

void TestSaver::crashCommand_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("reports allowed") << true;
    QTest::newRow("reports not allowed") << false;
}

void TestSaver::crashCommand()
{
    QFETCH(bool, allowed);
    allowCrashReportSending(allowed);
    const QString report = CStorageLocation::crashTempFilesPath() + QStringLiteral("/LNCore.crash");
    QFile::remove(report);
    store(kFlagKey, QVariant());
    QVERIFY(startSaver());
    send(Cmd::CCrashCommand());
    QVERIFY(saverExited());
    QCOMPARE(m_saver->exitStatus(), QProcess::CrashExit);
    QCOMPARE(QFile::exists(report), allowed);
    // The run's marker names the saver's key, which the saving client turns into "crashed".
    QCOMPARE(CPosixCrashWatcherImplementation::collectRecordedCrashes().contains(kFlagKey), allowed);
    QCOMPARE(stored(kFlagKey).toString(), QStringLiteral("started"));
}

void TestSaver::plantedLinkAndLeftoversAreNeverWrittenThrough()
{
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 64, 48);
    const QString output = m_dir->filePath(QStringLiteral("out.jpg"));
    const QString victim = m_dir->filePath(QStringLiteral("victim.txt"));
    {
        QFile file(victim);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("keep me");
    }
    // A link at the saver's own temporary name, and a half-written file of a saver that is gone.
    QVERIFY(QFile::link(victim, QStringLiteral("%1.%2.tmp").arg(output).arg(m_saver->processId())));
    QProcess gone;
    gone.start(QStringLiteral("true"), QStringList());
    QVERIFY(gone.waitForStarted());
    const qint64 gonePid = gone.processId();
    QVERIFY(gone.waitForFinished());
    {
        QFile leftover(QStringLiteral("%1.%2.tmp").arg(output).arg(gonePid));
        QVERIFY(leftover.open(QIODevice::WriteOnly));
        leftover.write("half");
    }
    send(fileCommand(photo, output));
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), 0);
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
    QVERIFY(!QFileInfo(output).isSymLink());
    QCOMPARE(QImageReader(output).size(), QSize(64, 48));
    QStringList expected = {QStringLiteral("in.jpg"), QStringLiteral("out.jpg"), QStringLiteral("victim.txt")};
    QCOMPARE(folderEntries(m_dir->path()), expected);
}

void TestSaver::unauthenticatedSocketGetsNothingDone()
{
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 64, 48);
    const QString output = m_dir->filePath(QStringLiteral("out.jpg"));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(stored(IPC::TcpSessionSecret::portKey(kSaver)).toInt()));
    QVERIFY(socket.waitForConnected(kWaitMs));
    socket.write(IPC::CTcpFrameParser::frame(IPC::CTransportGate::envelope(kDriver, fileCommand(photo, output).toByteArray())));
    socket.flush();
    QTest::qWait(1500);
    QVERIFY(!QFile::exists(output));
    QVERIFY(m_exchange->replies.isEmpty());
}

void TestSaver::saverEndsWithItsParent()
{
    // A shell starts the saver and is then killed: the saver follows it.
    QProcess shell;
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("'%1' & echo $!; wait").arg(LNVO3_SAVER)});
    QVERIFY(shell.waitForReadyRead(kWaitMs));
    const pid_t saver = pid_t(shell.readLine().trimmed().toLongLong());
    QVERIFY(saver > 0);
    QVERIFY(waitUntil([] { return stored(IPC::TcpSessionSecret::secretKey(kSaver)).isValid(); }));
    shell.kill();
    QVERIFY(shell.waitForFinished(kWaitMs));
    QVERIFY(waitUntil([saver] { return ::kill(saver, 0) != 0; }));
    QCOMPARE(stored(kFlagKey).toString(), QStringLiteral("finished"));
}

void TestSaver::logging()
{
    const QString logs = CStorageLocation::loggerFilesPath();
    QDir(logs).removeRecursively();
    store(QStringLiteral("logSaverParams"), true);
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 64, 48);
    send(fileCommand(photo, m_dir->filePath(QStringLiteral("a.jpg"))));
    send(fileCommand(photo, m_dir->filePath(QStringLiteral("b.jpg"))));
    QVERIFY(finishedCount(2));
    send(Cmd::CQuitCommand());
    QVERIFY(saverExited());
    store(QStringLiteral("logSaverParams"), QVariant());
    QString text;
    QDirIterator files(logs, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        if (file.open(QIODevice::ReadOnly))
            text += QString::fromUtf8(file.readAll());
    }
    if (text.isEmpty())
        QSKIP("the logger library is not built here");
    QVERIFY(QRegularExpression(QStringLiteral("Current time \\(UTC\\): \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")).match(text).hasMatch());
    QVERIFY(text.contains(QStringLiteral("Orvane Lineavo 3 Version: 3.1.251.0")));
    QVERIFY(text.contains(QStringLiteral("CE version: OrvaneFramework-7.1.2.1711161940")));
    QVERIFY(QRegularExpression(QStringLiteral("UID: [0-9a-f]{16}\\b")).match(text).hasMatch());
    QVERIFY(text.contains(QStringLiteral("Enter to initialization of CE (tileMemorySize = 2048 MB, tempMemorySize = 2048 MB)")));
    QCOMPARE(text.count(QStringLiteral("CE params:")), 2);

    // With the logger off nothing is written and saving still works.
    QDir(logs).removeRecursively();
    m_exchange->replies.clear();
    store(QStringLiteral("loggerEnabled"), QStringLiteral("0"));
    QVERIFY(startSaver());
    send(fileCommand(photo, m_dir->filePath(QStringLiteral("c.jpg"))));
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), 0);
    send(Cmd::CQuitCommand());
    QVERIFY(saverExited());
    store(QStringLiteral("loggerEnabled"), QVariant());
    QVERIFY(folderEntries(logs).isEmpty());
}

QTEST_GUILESS_MAIN(TestSaver)
#include "tst_saver.moc"
