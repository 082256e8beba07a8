// The background saver against the real image saver: this test program's
// folder holds "lnvo3_saver" as a link, pointed at the saver, at the link
// test peer, or removed, so the client starts whatever lies there as the
// program would. Real loopback TCP, real files.

#include "BackgroundSaver.h"
#include "DataExchangeClientSide.h"
#include "RecordingStatistics.h"
#include "ReportCommands.h"

#include "EngineRender.h"
#include "GatedSaver.h"

#include <DrawnPhoto.h>
#include <Settings.h>
#include <storageLocation.h>

#include <OrvaneFramework/Image.h>

#include <QtCore/QDirIterator>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtCore/QThread>
#include <QtGui/QImageReader>
#include <QtTest/QtTest>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <memory>

#include <unistd.h>

namespace Cmd = ApplicationCommand;

namespace {

constexpr int kWaitMs = 60000;

QString saverLink()
{
    return Orvane_IPC_Protocol::CDataExchangeClientSide::saverProgram();
}

// What lies beside this program as its saver.
void placeSaver(const QString &target)
{
    QFile::remove(saverLink());
    if (!target.isEmpty())
        QVERIFY(QFile::link(target, saverLink()));
}

// The fields of a /proc "stat" file after the command's name: state, parent, ...
QList<QByteArray> statFields(const QString &path)
{
    QFile stat(path);
    if (!stat.open(QIODevice::ReadOnly))
        return {};
    const QByteArray text = stat.readAll();
    return text.mid(text.lastIndexOf(')') + 2).split(' ');
}

// Running savers started by this process, by PID.
QList<qint64> childSavers()
{
    QList<qint64> pids;
    const QString real = QFileInfo(QStringLiteral(LNVO3_SAVER)).canonicalFilePath();
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool ok = false;
        const qint64 pid = entry.toLongLong(&ok);
        if (!ok)
            continue;
        const QList<QByteArray> fields = statFields(QStringLiteral("/proc/%1/stat").arg(pid));
        if (fields.size() < 2 || fields.at(0) == "Z" || fields.at(1).toLongLong() != ::getpid())
            continue;
        if (QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath() == real)
            pids.append(pid);
    }
    return pids;
}

// What each thread of a process is doing, as the kernel shows it: for the
// message of a wait on the process that ran out.
QString threadStates(qint64 pid)
{
    QStringList states;
    const QString tasks = QStringLiteral("/proc/%1/task").arg(pid);
    for (const QString &tid : QDir(tasks).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QList<QByteArray> fields = statFields(tasks + QLatin1Char('/') + tid + QStringLiteral("/stat"));
        if (fields.isEmpty())
            continue;
        QFile wchan(tasks + QLatin1Char('/') + tid + QStringLiteral("/wchan"));
        const QByteArray waits = wchan.open(QIODevice::ReadOnly) ? wchan.readAll() : QByteArray("?");
        states.append(QStringLiteral("%1 %2 %3").arg(tid, QString::fromLatin1(fields.first()), QString::fromLatin1(waits)));
    }
    return states.isEmpty() ? QStringLiteral("process %1 is gone").arg(pid)
                            : QStringLiteral("threads of %1: ").arg(pid) + states.join(QStringLiteral(", "));
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// How many times the saver reported it started on `input`.
int startsOf(const QSignalSpy &started, const QString &input)
{
    int n = 0;
    for (const QList<QVariant> &args : started)
        n += args.at(0).value<QFileInfo>().filePath() == input;
    return n;
}

bool decodes(const QString &path)
{
    QImageReader reader(path);
    return !reader.read().isNull();
}

// What the build ships beside the saver: the module list, the modules, the blur shapes.
QString shippedFile(const QString &relative)
{
    return QFileInfo(QStringLiteral(LNVO3_SAVER)).absolutePath() + QStringLiteral("/../share/lnvo3/") + relative;
}

// A fixed-lens body that writes no 35 mm focal length: its field of view
// comes from the crop factor in the module list (6.1 mm x 4.63), and without
// the list from the module's sensor width or a stock 24 mm.
QString compactCameraPhoto(const QString &path)
{
    if (!drawnPhoto(600, 400).save(path, "JPEG", 95))
        return QString();
    const int exit = QProcess::execute(
        QStringLiteral("exiv2"),
        {QStringLiteral("-M"), QStringLiteral("set Exif.Image.Make Canon"), QStringLiteral("-M"),
         QStringLiteral("set Exif.Image.Model Canon PowerShot G12"), QStringLiteral("-M"),
         QStringLiteral("set Exif.Photo.FocalLength Rational 61/10"), path});
    return exit == 0 ? path : QString();
}

struct Correction
{
    const char *name;
    Orvane::Dictionary dictionary;
};

// Each correction whose geometry or pixels use the field of view, and the
// others with a perspective tilt that does.
QList<Correction> fieldOfViewCorrections()
{
    using V = Orvane::Value;
    const auto tilted = [](Orvane::Dictionary d) {
        d.SetValueForKey("KeystoningActive", V(true));
        d.SetValueForKey("KeystoningUpDown", V(30.0));
        return d;
    };
    Orvane::ValueArray cropRect;
    for (double v : {0.1, 0.15, 0.7, 0.6})
        cropRect.Append(v);
    return {
        {"up-down", {{"KeystoningActive", V(true)}, {"KeystoningUpDown", V(15.0)}}},
        {"automatic distortion", tilted({{"DistortionActive", V(true)}, {"DistortionType", V("Auto")}})},
        {"horizon", tilted({{"KeystoningHorizonActive", V(true)}, {"KeystoningHorizon", V(4.0)}})},
        {"crop", tilted({{"CropActive", V(true)}, {"CropRect", V(cropRect)}})},
        {"tilt-shift", tilted({{"TiltShiftActive", V(true)}})},
        {"volume deformation",
         {{"AnamorphosisActive", V(true)}, {"AnamorphosisType", V("Cylindrical")}, {"AnamorphosisHorizontal", V(100.0)}}},
    };
}

// The mean absolute difference of two RGB pictures of one size, in 8-bit steps.
double meanDifference(const Orvane::PixelData &a, const Orvane::PixelData &b)
{
    const auto sample = [](const Orvane::PixelData &p, int x, int y, int c) {
        const auto *row = static_cast<const unsigned char *>(p.ConstBuffer()) + size_t(y) * p.GetBytesPerRow();
        if (Orvane::PixelData::BytesPerSample(p.GetSampleType()) == 2)
            return reinterpret_cast<const quint16 *>(row)[3 * x + c] / 257.0;
        return double(row[3 * x + c]);
    };
    double sum = 0;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            for (int c = 0; c < 3; ++c)
                sum += qAbs(sample(a, x, y, c) - sample(b, x, y, c));
        }
    }
    return sum / (double(a.GetWidth()) * a.GetHeight() * 3);
}

// The module folder as the program leaves it at its start: a shipped file
// (the module list or a module) copied in; its path there, empty on failure.
QString installShipped(const QString &name)
{
    const QString installed = ORVANE_NAMESPACE::CStorageLocation::cafDataPath() + name;
    QFile::remove(installed);
    return QFile::copy(shippedFile(QStringLiteral("caf/") + name), installed) ? installed : QString();
}

Orvane::ObjectRef<Orvane::Image> loadImage(const QString &path)
{
    Orvane::Status status;
    return Orvane::ObjectRef<Orvane::Image>::Adopt(
        Orvane::LoadFullImage(QFile::encodeName(path).constData(), Orvane::kFileFormatNone, Orvane::Dictionary(), status));
}

QSize sizeOf(const Orvane::PixelData *pixels)
{
    return pixels ? QSize(pixels->GetWidth(), pixels->GetHeight()) : QSize();
}

} // namespace

class TestBackgroundSaver : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void batchIsSavedInOrderWithRisingCounts();
    void filesInFlightSurviveAKilledSaver();
    void aFileWhoseSaverDiesTwiceFails();
    void aDeathCountsOnlyAgainstTheFileBeingRendered();
    void aFileThatFailsForGoodLeavesNothingBehind();
    void repliesSentBeforeTheSaverDiedAreHeard();
    void missingSaverFailsTheSaveWithoutBlocking();
    void oneSaverPerStartAndOnlyItIsToldToQuit();
    void aSaverStillStartingWhenTheSaverObjectGoesIsEnded();
    void pathsDifferingInCaseAreTwoFiles();
    void finishedReplyWithoutCodeIsAProcessingError();
    void aFileWrittenButNotReportedBeforeTheDeathIsSaved();
    void aDeathInTheSecondSaveOfOneOutputSendsItAgain();
    void cancelReportsEveryPendingFileAndWritesNone();
    void aSaveSentAfterACancelKeepsTheBatchUnderWay();
    void twoSavesOfOneFileToOneOutputEndByTheirOwnReplies();
    void crashedSaverIsReportedAsCrashed();
    void commandTooLargeForTheLinkFailsAtOnce();
    void savedPicturesAreTheInProcessRendersWithTheModuleList();
    void aModuleListPutInPlaceWhileTheSaverRunsIsTheOneUsed();

private:
    QString photo(const QString &name, int width, int height);
    QString output(const QString &name) const { return m_out->filePath(name); }
    quint64 save(const QString &input, const QString &outputFile, bool mayReplace = false);
    // Saves a picture as `name` with the link test peer as its saver, which sends back what it
    // receives; the input, or nothing when the link did not come up.
    QString saveThroughPeer(const QString &name);
    // The peer sends `reply` about that file back, as the saver would.
    bool replyThroughPeer(Cmd::CApplicationCommand &reply, const QString &input, const QString &outputFile);
    QStringList savedInputs() const;
    QList<int> errorCodes() const;

    std::unique_ptr<QTemporaryDir> m_in;
    std::unique_ptr<QTemporaryDir> m_out;
    std::unique_ptr<CBackgroundSaver> m_saver;
    std::unique_ptr<QSignalSpy> m_completed;
    std::unique_ptr<QSignalSpy> m_errors;
    std::unique_ptr<QSignalSpy> m_done;
    std::unique_ptr<QSignalSpy> m_progress;
    std::unique_ptr<QSignalSpy> m_batchEnds;
    CRecordingStatistics m_statistics;
    // Every save's end: once per id, right after that save's own report.
    QList<quint64> m_ended;
    int m_reportsSinceEnd = 0;
    bool m_lastReportSaved = false;
    QStringList m_endFaults;
};

void TestBackgroundSaver::initTestCase()
{
    placeSaver(QStringLiteral(LNVO3_SAVER));
}

void TestBackgroundSaver::cleanupTestCase()
{
    QFile::remove(saverLink());
}

void TestBackgroundSaver::init()
{
    placeSaver(QStringLiteral(LNVO3_SAVER));
    m_in = std::make_unique<QTemporaryDir>();
    m_out = std::make_unique<QTemporaryDir>();
    m_saver = std::make_unique<CBackgroundSaver>();
    m_saver->setStatisticHandler(&m_statistics);
    m_statistics.events.clear();
    m_completed = std::make_unique<QSignalSpy>(m_saver.get(), &CBackgroundSaver::imageSaveComplete);
    m_errors = std::make_unique<QSignalSpy>(m_saver.get(), &CBackgroundSaver::imageSaveError);
    m_done = std::make_unique<QSignalSpy>(m_saver.get(), &CBackgroundSaver::imageSaveCompleated);
    m_progress = std::make_unique<QSignalSpy>(m_saver.get(), &CBackgroundSaver::progressChanged);
    m_batchEnds = std::make_unique<QSignalSpy>(m_saver.get(), &CBackgroundSaver::batchFinished);
    m_ended.clear();
    m_endFaults.clear();
    m_reportsSinceEnd = 0;
    connect(m_saver.get(), &CBackgroundSaver::imageSaveComplete, this, [this] {
        ++m_reportsSinceEnd;
        m_lastReportSaved = true;
    });
    connect(m_saver.get(), &CBackgroundSaver::imageSaveError, this, [this] {
        ++m_reportsSinceEnd;
        m_lastReportSaved = false;
    });
    connect(m_saver.get(), &CBackgroundSaver::saveEnded, this, [this](quint64 id, bool saved) {
        if (m_ended.contains(id))
            m_endFaults.append(QStringLiteral("%1 ended twice").arg(id));
        if (m_reportsSinceEnd == 0 || m_lastReportSaved != saved)
            m_endFaults.append(QStringLiteral("%1 ended without its report").arg(id));
        m_ended.append(id);
        m_reportsSinceEnd = 0;
    });
}

void TestBackgroundSaver::cleanup()
{
    QVERIFY2(m_endFaults.isEmpty(), qPrintable(m_endFaults.join(QStringLiteral(", "))));
    m_completed.reset();
    m_errors.reset();
    m_done.reset();
    m_progress.reset();
    m_batchEnds.reset();
    m_saver.reset();
    QTRY_VERIFY_WITH_TIMEOUT(childSavers().isEmpty(), 10000);
    m_in.reset();
    m_out.reset();
}

QString TestBackgroundSaver::photo(const QString &name, int width, int height)
{
    const QString path = m_in->filePath(name);
    if (!QFile::exists(path))
        drawnPhoto(width, height).save(path, "JPEG", 92);
    return path;
}

quint64 TestBackgroundSaver::save(const QString &input, const QString &outputFile, bool mayReplace)
{
    return m_saver->sendFileProcessCommand(QDir::toNativeSeparators(input), outputFile, Orvane::Dictionary(), 90,
                                           false, false, QString(), QString(), mayReplace);
}

QString TestBackgroundSaver::saveThroughPeer(const QString &name)
{
    placeSaver(QStringLiteral(LNVO3_IPC_PEER));
    const QString input = photo(name, 100, 100);
    save(input, output(name));
    return QTest::qWaitFor([&] { return m_saver->client()->hasGate(); }, kWaitMs) ? input : QString();
}

bool TestBackgroundSaver::replyThroughPeer(Cmd::CApplicationCommand &reply, const QString &input,
                                           const QString &outputFile)
{
    reply.setParameter(Cmd::Keys::InputFileName, CBackgroundSaver::fileKey(input));
    reply.setParameter(Cmd::Keys::OutputFileName, outputFile);
    return m_saver->client()->send(reply);
}

QStringList TestBackgroundSaver::savedInputs() const
{
    QStringList inputs;
    for (const QList<QVariant> &args : *m_completed)
        inputs.append(args.at(0).value<QFileInfo>().filePath());
    return inputs;
}

QList<int> TestBackgroundSaver::errorCodes() const
{
    QList<int> codes;
    for (const QList<QVariant> &args : *m_errors)
        codes.append(int(args.at(1).value<Cmd::SaveErrorCode>()));
    return codes;
}

// Processed counts of a batch never fall back, and its totals only grow.
static bool countsRise(const QSignalSpy &progress)
{
    int processed = 0;
    int total = 0;
    for (const QList<QVariant> &args : progress) {
        const int p = args.at(1).toInt();
        const int t = args.at(2).toInt();
        if (t == 0) {
            processed = total = 0;
            continue;
        }
        if (p < processed || t < total)
            return false;
        processed = p;
        total = t;
    }
    return true;
}

void TestBackgroundSaver::batchIsSavedInOrderWithRisingCounts()
{
    QStringList inputs;
    // Made before the batch, and the later two bigger: the batch must still
    // run when the late file comes, however slowly the first one is seen done.
    const QString late = photo(QStringLiteral("late.jpg"), 1200, 800);
    QList<quint64> ids;
    for (int i = 0; i < 3; ++i) {
        inputs.append(i == 0 ? photo(QStringLiteral("p%1.jpg").arg(i), 1200, 800)
                             : photo(QStringLiteral("p%1.jpg").arg(i), 3000, 2000));
        ids.append(save(inputs.last(), output(QStringLiteral("p%1.jpg").arg(i))));
    }
    QVERIFY(m_saver->isProcessing());
    QCOMPARE(m_saver->pendingFileCount(), 3);
    // Each its own id, rising in request order.
    QVERIFY(ids.first() > 0 && ids.at(0) < ids.at(1) && ids.at(1) < ids.at(2));
    QCOMPARE(m_saver->pendingSaveIds(), ids);
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() == 1, kWaitMs);
    // A file added during the batch raises its total.
    inputs.append(late);
    save(inputs.last(), output(QStringLiteral("late.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(!m_batchEnds->isEmpty(), kWaitMs);

    QCOMPARE(savedInputs(), inputs);
    QVERIFY(m_errors->isEmpty());
    QCOMPARE(m_done->count(), 4);
    QCOMPARE(m_ended.size(), 4);
    QVERIFY(!m_saver->isProcessing());
    QCOMPARE(m_saver->pendingFileCount(), 0);
    QVERIFY(countsRise(*m_progress));
    int highestTotal = 0;
    for (const QList<QVariant> &args : *m_progress)
        highestTotal = qMax(highestTotal, args.at(2).toInt());
    QCOMPARE(highestTotal, 4);
    QCOMPARE(m_progress->last().at(2).toInt(), 0);
    for (int i = 0; i < 3; ++i)
        QVERIFY(decodes(output(QStringLiteral("p%1.jpg").arg(i))));
    QVERIFY(m_statistics.events.isEmpty());
}

void TestBackgroundSaver::filesInFlightSurviveAKilledSaver()
{
    QStringList outputs;
    for (int i = 0; i < 5; ++i) {
        outputs.append(QStringLiteral("k%1.jpg").arg(i));
        save(photo(QStringLiteral("k%1.jpg").arg(i), 3000, 2000), output(outputs.last()));
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() >= 1, kWaitMs);
    const qint64 first = m_saver->client()->lastSaverPid();
    QVERIFY(first > 0);
    ::kill(pid_t(first), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() + m_errors->count() == 5, kWaitMs);

    QVERIFY2(m_errors->isEmpty(), qPrintable(QString::number(m_errors->count())));
    QVERIFY(m_saver->client()->lastSaverPid() != first);
    QTRY_VERIFY_WITH_TIMEOUT(!m_batchEnds->isEmpty(), kWaitMs);
    QCOMPARE(m_batchEnds->count(), 1);
    QVERIFY(countsRise(*m_progress));
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden), outputs);
    for (const QString &name : qAsConst(outputs))
        QVERIFY2(decodes(output(name)), qPrintable(name));
    // A killed saver leaves "started" behind: reported as a hang-up.
    QCOMPARE(m_statistics.events, QStringList{QStringLiteral("LNCore Hangout")});
}

void TestBackgroundSaver::aFileWhoseSaverDiesTwiceFails()
{
    const QString big = photo(QStringLiteral("big.jpg"), 6000, 4000);
    save(photo(QStringLiteral("a.jpg"), 400, 300), output(QStringLiteral("a.jpg")));
    save(big, output(QStringLiteral("big.tif")));
    QSignalSpy started(m_saver.get(), &CBackgroundSaver::imageSaveStarted);
    const auto bigStarts = [&] {
        int n = 0;
        for (const QList<QVariant> &args : started)
            n += args.at(0).value<QFileInfo>().filePath() == big;
        return n;
    };
    for (int death = 1; death <= 2; ++death) {
        QTRY_VERIFY_WITH_TIMEOUT(bigStarts() == death, kWaitMs);
        ::kill(pid_t(m_saver->client()->lastSaverPid()), SIGKILL);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_errors->isEmpty(), kWaitMs);
    QCOMPARE(m_errors->first().at(0).value<QFileInfo>().filePath(), big);
    QCOMPARE(errorCodes(), QList<int>{Cmd::ProcessingError});
    QCOMPARE(savedInputs(), QStringList{m_in->filePath(QStringLiteral("a.jpg"))});
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->isProcessing(), kWaitMs);
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("a.jpg")});

    // The next save starts a saver again.
    save(photo(QStringLiteral("b.jpg"), 400, 300), output(QStringLiteral("b.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() == 2, kWaitMs);
}

void TestBackgroundSaver::aDeathCountsOnlyAgainstTheFileBeingRendered()
{
    const QString first = photo(QStringLiteral("first.jpg"), 6000, 4000);
    QStringList rest;
    for (int i = 1; i <= 4; ++i)
        rest.append(photo(QStringLiteral("q%1.jpg").arg(i), 800, 600));
    // The same four saved undisturbed, for comparison.
    QTemporaryDir undisturbed;
    for (const QString &input : qAsConst(rest))
        save(input, undisturbed.filePath(QFileInfo(input).fileName()));
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() == 4, kWaitMs);
    m_completed->clear();

    QSignalSpy started(m_saver.get(), &CBackgroundSaver::imageSaveStarted);
    save(first, output(QStringLiteral("first.jpg")));
    for (const QString &input : qAsConst(rest))
        save(input, output(QFileInfo(input).fileName()));
    // Both savers die while the first file renders; the four behind it have waited in their queue.
    for (int death = 1; death <= 2; ++death) {
        QTRY_VERIFY_WITH_TIMEOUT(startsOf(started, first) == death, kWaitMs);
        ::kill(pid_t(m_saver->client()->lastSaverPid()), SIGKILL);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() + m_errors->count() == 5, kWaitMs);

    QCOMPARE(errorCodes(), QList<int>{Cmd::ProcessingError});
    QCOMPARE(m_errors->first().at(0).value<QFileInfo>().filePath(), first);
    QCOMPARE(savedInputs(), rest);
    QStringList names;
    for (const QString &input : qAsConst(rest)) {
        names.append(QFileInfo(input).fileName());
        const QByteArray saved = contents(output(names.last()));
        QVERIFY2(!saved.isEmpty() && saved == contents(undisturbed.filePath(names.last())), qPrintable(names.last()));
    }
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden), names);
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->isProcessing(), kWaitMs);
}

void TestBackgroundSaver::aFileThatFailsForGoodLeavesNothingBehind()
{
    const QString big = photo(QStringLiteral("big.jpg"), 6000, 4000);
    // What the folder holds before: the user's own files, one named like a temporary.
    for (const QString &name : {QStringLiteral("notes.txt"), QStringLiteral(".big.tif.Ab12Cd")}) {
        QFile file(output(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("the user's");
    }
    const QDir folder(m_out->path());
    const auto entries = [&] { return folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot); };
    const QStringList before = entries();
    // A hidden file beside the target that was not there before (the checks' brief probe of
    // the target's own name is not one).
    const auto writing = [&] {
        for (const QString &name : entries()) {
            if (name.startsWith(QLatin1String(".big.tif.")) && !before.contains(name))
                return true;
        }
        return false;
    };

    // 16 bits: a long write, during which both savers are killed.
    save(big, output(QStringLiteral("big.tif")));
    for (int death = 1; death <= 2; ++death) {
        QTRY_VERIFY_WITH_TIMEOUT(writing(), kWaitMs);
        ::kill(pid_t(m_saver->client()->lastSaverPid()), SIGKILL);
        // Its temporary goes with it.
        QTRY_VERIFY_WITH_TIMEOUT(!writing() || !m_errors->isEmpty(), kWaitMs);
    }
    QTRY_VERIFY_WITH_TIMEOUT(!m_errors->isEmpty(), kWaitMs);
    QCOMPARE(errorCodes(), QList<int>{Cmd::ProcessingError});
    QCOMPARE(entries(), before);
}

void TestBackgroundSaver::repliesSentBeforeTheSaverDiedAreHeard()
{
    QSignalSpy started(m_saver.get(), &CBackgroundSaver::imageSaveStarted);
    save(photo(QStringLiteral("r1.jpg"), 300, 200), output(QStringLiteral("r1.jpg")));
    save(photo(QStringLiteral("r2.jpg"), 6000, 4000), output(QStringLiteral("r2.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), kWaitMs);
    // This process reads nothing while the saver finishes the small file and
    // dies: its reply and its end are both waiting when the loop runs again.
    QThread::msleep(1500);
    ::kill(pid_t(m_saver->client()->lastSaverPid()), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() + m_errors->count() == 2, kWaitMs);
    // Sent again, the finished file would fail as "already exists".
    QVERIFY2(m_errors->isEmpty(), qPrintable(QString::number(errorCodes().value(0))));
    QVERIFY(decodes(output(QStringLiteral("r1.jpg"))));
    QVERIFY(decodes(output(QStringLiteral("r2.jpg"))));
}

void TestBackgroundSaver::missingSaverFailsTheSaveWithoutBlocking()
{
    placeSaver(QString());
    const QString input = photo(QStringLiteral("m.jpg"), 200, 100);
    save(input, output(QStringLiteral("m.jpg")));
    // The start failed in the event loop, not inside the call.
    QVERIFY(m_errors->isEmpty());
    QVERIFY(m_saver->isProcessing());
    QVERIFY(m_errors->wait(2000));
    QCOMPARE(errorCodes(), QList<int>{Cmd::ProcessingError});
    QCOMPARE(m_errors->first().at(0).value<QFileInfo>().filePath(), input);
    QCOMPARE(m_done->count(), 1);
    QCOMPARE(m_batchEnds->count(), 1);
    QVERIFY(!m_saver->isProcessing());
    QCOMPARE(m_saver->pendingFileCount(), 0);
    QVERIFY(childSavers().isEmpty());

    // Once the saver is back, the next save reaches it.
    placeSaver(QStringLiteral(LNVO3_SAVER));
    save(input, output(QStringLiteral("m.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() == 1, kWaitMs);
}

void TestBackgroundSaver::oneSaverPerStartAndOnlyItIsToldToQuit()
{
    // A saver this client did not start, listening before the client starts its own.
    const QString secretKey = QStringLiteral("server_secret_ImageSaverDaemon");
    {
        OrvaneUtils::CSettings settings(nullptr, true);
        settings.remove(secretKey);
        settings.sync();
    }
    QProcess foreign;
    foreign.setProcessChannelMode(QProcess::ForwardedChannels);
    foreign.start(saverLink(), QStringList());
    QVERIFY(foreign.waitForStarted());
    const auto listening = [&] {
        OrvaneUtils::CSettings settings(nullptr, true);
        settings.sync();
        return settings.contains(secretKey);
    };
    QTRY_VERIFY2_WITH_TIMEOUT(listening(), qPrintable(threadStates(foreign.processId())), kWaitMs);

    // Nothing to quit before a saver was started.
    m_saver->closeDaemon();
    save(photo(QStringLiteral("o1.jpg"), 800, 600), output(QStringLiteral("o1.jpg")));
    save(photo(QStringLiteral("o2.jpg"), 800, 600), output(QStringLiteral("o2.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() == 2, kWaitMs);
    QList<qint64> own = childSavers();
    own.removeAll(foreign.processId());
    QCOMPARE(own, QList<qint64>{m_saver->client()->lastSaverPid()});

    m_saver->closeDaemon();
    m_saver->closeDaemon();
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->client()->isSaverAlive(), kWaitMs);
    QCOMPARE(childSavers(), QList<qint64>{foreign.processId()});
    QCOMPARE(foreign.state(), QProcess::Running);
    // A normal end is no abnormal termination.
    QVERIFY(m_statistics.events.isEmpty());
    foreign.kill();
    foreign.waitForFinished();
}

namespace {
QStringList g_processWarnings;
QtMessageHandler g_previousHandler = nullptr;

void recordProcessWarnings(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (message.startsWith(QLatin1String("QProcess: Destroyed")))
        g_processWarnings.append(message);
    g_previousHandler(type, context, message);
}
} // namespace

// The program ends (its saver object goes) while the saver it has just
// started has not been reported started yet: that saver is ended and waited
// for, as a running one is, and QProcess has nothing to warn about.
void TestBackgroundSaver::aSaverStillStartingWhenTheSaverObjectGoesIsEnded()
{
    // Without a strip the saver is started at once; its start is reported from the event loop.
    save(photo(QStringLiteral("starting.jpg"), 100, 100), output(QStringLiteral("starting.jpg")));
    QVERIFY(m_saver->client()->isSaverAlive());
    QCOMPARE(m_saver->client()->lastSaverPid(), qint64(0));
    g_processWarnings.clear();
    g_previousHandler = qInstallMessageHandler(recordProcessWarnings);
    m_saver.reset();
    qInstallMessageHandler(g_previousHandler);
    QCOMPARE(g_processWarnings, QStringList());
    QCOMPARE(childSavers(), QList<qint64>());
}

void TestBackgroundSaver::pathsDifferingInCaseAreTwoFiles()
{
    QDir(m_in->path()).mkdir(QStringLiteral("t"));
    const QString upper = m_in->filePath(QStringLiteral("t/IMG.JPG"));
    const QString lower = m_in->filePath(QStringLiteral("t/img.jpg"));
    drawnPhoto(300, 200).save(lower, "JPEG");
    save(upper, output(QStringLiteral("upper.jpg")));
    save(lower, output(QStringLiteral("lower.jpg")));
    QCOMPARE(m_saver->pendingFileCount(), 2);
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() + m_errors->count() == 2, kWaitMs);
    QCOMPARE(errorCodes(), QList<int>{Cmd::InputFileNotFound});
    QCOMPARE(m_errors->first().at(0).value<QFileInfo>().filePath(), upper);
    QCOMPARE(savedInputs(), QStringList{lower});
    QCOMPARE(m_saver->pendingFileCount(), 0);
}

void TestBackgroundSaver::finishedReplyWithoutCodeIsAProcessingError()
{
    const QString input = saveThroughPeer(QStringLiteral("e.jpg"));
    QVERIFY(!input.isEmpty());
    QSignalSpy processed(m_saver.get(), &CBackgroundSaver::batchFileProcessed);
    Cmd::CFileProcessingFinishedCommand reply;
    QVERIFY(replyThroughPeer(reply, input, output(QStringLiteral("e.jpg"))));
    QTRY_VERIFY_WITH_TIMEOUT(!m_errors->isEmpty(), kWaitMs);
    QCOMPARE(errorCodes(), QList<int>{Cmd::ProcessingError});
    QCOMPARE(m_errors->first().at(0).value<QFileInfo>().filePath(), input);
    QCOMPARE(processed.count(), 1);
    QCOMPARE(processed.first().at(1).toBool(), false);
    QCOMPARE(m_saver->pendingFileCount(), 0);
    QVERIFY(m_completed->isEmpty());
    // The peer knows no quit command.
    m_saver->client()->terminateSaver();
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->client()->isSaverAlive(), kWaitMs);
}

void TestBackgroundSaver::aFileWrittenButNotReportedBeforeTheDeathIsSaved()
{
    // The saver's "started", then it dies after the output is in place but before it could say so.
    const QString input = saveThroughPeer(QStringLiteral("w.jpg"));
    QVERIFY(!input.isEmpty());
    const QString out = output(QStringLiteral("w.jpg"));
    QSignalSpy started(m_saver.get(), &CBackgroundSaver::imageSaveStarted);
    Cmd::CFileProcessingStartedCommand reply;
    QVERIFY(replyThroughPeer(reply, input, out));
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), kWaitMs);
    {
        QFile written(out);
        QVERIFY(written.open(QIODevice::WriteOnly));
        written.write("the complete output");
    }
    placeSaver(QStringLiteral(LNVO3_SAVER));
    const qint64 peer = m_saver->client()->lastSaverPid();
    m_saver->client()->terminateSaver();
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->isProcessing(), kWaitMs);
    QCOMPARE(savedInputs(), QStringList{input});
    QVERIFY(m_errors->isEmpty());
    // Neither sent again nor written again.
    QCOMPARE(m_saver->client()->lastSaverPid(), peer);
    QCOMPARE(contents(out), QByteArray("the complete output"));
}

void TestBackgroundSaver::aDeathInTheSecondSaveOfOneOutputSendsItAgain()
{
    const QString small = photo(QStringLiteral("small.jpg"), 400, 300);
    const QString big = photo(QStringLiteral("big.jpg"), 4000, 3000);
    QTemporaryDir undisturbed;
    save(big, undisturbed.filePath(QStringLiteral("d.tif")));
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() == 1, kWaitMs);
    m_completed->clear();

    // Both replace an existing file; the first is in place when the saver dies in the second.
    const QString out = output(QStringLiteral("d.tif"));
    {
        QFile existing(out);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.write("the previous version");
    }
    QSignalSpy started(m_saver.get(), &CBackgroundSaver::imageSaveStarted);
    save(small, out, true);
    save(big, out, true);
    QTRY_VERIFY_WITH_TIMEOUT(startsOf(started, big) == 1, kWaitMs);
    QCOMPARE(savedInputs(), QStringList{small});
    ::kill(pid_t(m_saver->client()->lastSaverPid()), SIGKILL);
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() + m_errors->count() == 2, kWaitMs);

    QVERIFY(m_errors->isEmpty());
    QCOMPARE(savedInputs(), (QStringList{small, big}));
    QCOMPARE(startsOf(started, big), 2);
    const QByteArray saved = contents(out);
    QVERIFY(!saved.isEmpty());
    QVERIFY(saved == contents(undisturbed.filePath(QStringLiteral("d.tif"))));
}

void TestBackgroundSaver::cancelReportsEveryPendingFileAndWritesNone()
{
    QSignalSpy started(m_saver.get(), &CBackgroundSaver::imageSaveStarted);
    for (int i = 0; i < 5; ++i)
        save(photo(QStringLiteral("c%1.jpg").arg(i), 4000, 3000), output(QStringLiteral("c%1.tif").arg(i)));
    QTRY_VERIFY_WITH_TIMEOUT(!started.isEmpty(), kWaitMs);
    const int pending = m_saver->pendingFileCount();
    const int savedBefore = m_completed->count();
    m_saver->cancelPendingTasks();
    // Each ends once the saver has answered for it.
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->isProcessing(), kWaitMs);
    QCOMPARE(m_saver->pendingFileCount(), 0);
    QCOMPARE(m_completed->count() - savedBefore + m_errors->count(), pending);
    QCOMPARE(errorCodes(), QList<int>(QVector<int>(m_errors->count(), Cmd::Canceled).toList()));
    QVERIFY(m_errors->count() >= pending - 1);
    QTest::qWait(200);
    // Only a file that was finished before the cancel took effect is written.
    QCOMPARE(m_completed->count() - savedBefore + m_errors->count(), pending);
    QCOMPARE(QDir(m_out->path()).entryList(QDir::Files | QDir::Hidden).size(), m_completed->count());
}

// Saves sent after a cancel, while the saver had not read it yet: the saver
// reports its queue dropped, and then takes them. The batch goes on until they
// end: the saver is busy, and its strip shows no end, while they are in flight.
void TestBackgroundSaver::aSaveSentAfterACancelKeepsTheBatchUnderWay()
{
    // A saver running, then stopped: what follows waits in its link together.
    save(photo(QStringLiteral("warm.jpg"), 400, 300), output(QStringLiteral("warm.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() == 1 && !m_saver->isProcessing(), kWaitMs);
    const pid_t saver = pid_t(m_saver->client()->lastSaverPid());
    QVERIFY(saver > 0 && ::kill(saver, SIGSTOP) == 0);
    const auto resume = qScopeGuard([saver] { ::kill(saver, SIGCONT); });
    save(photo(QStringLiteral("cancelled.jpg"), 400, 300), output(QStringLiteral("cancelled.jpg")));
    m_saver->cancelPendingTasks();
    const quint64 later = save(photo(QStringLiteral("later.jpg"), 2000, 1500), output(QStringLiteral("later.jpg")));
    const quint64 last = save(photo(QStringLiteral("last.jpg"), 2000, 1500), output(QStringLiteral("last.jpg")));
    // Each end of a batch, and whether saves were still in flight then.
    QList<int> pendingAtEnds;
    connect(m_saver.get(), &CBackgroundSaver::batchFinished, this,
            [this, &pendingAtEnds] { pendingAtEnds << m_saver->pendingFileCount(); });
    QVERIFY(::kill(saver, SIGCONT) == 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_ended.contains(later) && m_ended.contains(last), kWaitMs);
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->isProcessing(), kWaitMs);
    QStringList counts;
    for (const int n : qAsConst(pendingAtEnds))
        counts << QString::number(n);
    QVERIFY2(!pendingAtEnds.isEmpty() && std::all_of(pendingAtEnds.cbegin(), pendingAtEnds.cend(), [](int n) { return n == 0; }),
             qPrintable(QStringLiteral("saves in flight at each end of a batch: ") + counts.join(QStringLiteral(", "))));
    QVERIFY(QFileInfo::exists(output(QStringLiteral("later.jpg"))));
    QVERIFY(QFileInfo::exists(output(QStringLiteral("last.jpg"))));
}

// One picture saved twice to one output not there yet, both in the saver's hands before it
// starts: it writes the first and refuses the second (the output now exists). Each reply ends
// its own save, in order.
void TestBackgroundSaver::twoSavesOfOneFileToOneOutputEndByTheirOwnReplies()
{
    CGatedSaver gate;
    QVERIFY(gate.isPlaced());
    const QString input = photo(QStringLiteral("same.jpg"), 800, 600);
    const quint64 first = save(input, output(QStringLiteral("same.jpg")));
    const quint64 second = save(input, output(QStringLiteral("same.jpg")));
    QCOMPARE(m_saver->pendingSaveIds(), (QList<quint64>{first, second}));
    QSignalSpy ended(m_saver.get(), &CBackgroundSaver::saveEnded);
    QVERIFY(gate.open());
    QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 2, kWaitMs);
    QCOMPARE(ended.at(0), (QList<QVariant>{first, true}));
    QCOMPARE(ended.at(1), (QList<QVariant>{second, false}));
    QCOMPARE(errorCodes(), QList<int>{Cmd::OutputFileExists});
    QVERIFY(m_saver->pendingSaveIds().isEmpty());
}

void TestBackgroundSaver::crashedSaverIsReportedAsCrashed()
{
    save(photo(QStringLiteral("x.jpg"), 400, 300), output(QStringLiteral("x.jpg")));
    QTRY_VERIFY_WITH_TIMEOUT(m_completed->count() == 1, kWaitMs);
    const qint64 first = m_saver->client()->lastSaverPid();
    m_saver->crashDaemon();
    QTRY_VERIFY_WITH_TIMEOUT(!m_saver->client()->isSaverAlive(), kWaitMs);
    QCOMPARE(m_statistics.events, QStringList{QStringLiteral("LNCore Crashed")});
    // Nothing was in flight: nothing is restarted.
    QTest::qWait(200);
    QVERIFY(!m_saver->client()->isSaverAlive());
    QCOMPARE(m_saver->client()->lastSaverPid(), first);
    QVERIFY(m_errors->isEmpty());
}

void TestBackgroundSaver::commandTooLargeForTheLinkFailsAtOnce()
{
    const Orvane::Dictionary huge{{"note", Orvane::Value(std::string(17 * 1024 * 1024, 'x'))}};
    const QString input = photo(QStringLiteral("h.jpg"), 100, 100);
    QCOMPARE(m_saver->sendFileProcessCommand(input, output(QStringLiteral("h.jpg")), huge, 90, false, false, QString(),
                                             QString()),
             quint64(0));
    QCOMPARE(errorCodes(), QList<int>{Cmd::ProcessingError});
    QVERIFY(m_ended.isEmpty());
    QCOMPARE(m_errors->first().at(0).value<QFileInfo>().filePath(), input);
    QCOMPARE(m_saver->pendingFileCount(), 0);
    QVERIFY(!m_saver->isProcessing());
    QVERIFY(!m_saver->client()->isSaverAlive());
}

void TestBackgroundSaver::savedPicturesAreTheInProcessRendersWithTheModuleList()
{
    const QString list = ORVANE_NAMESPACE::CStorageLocation::cafListFilePath();
    const QString module = installShipped(QStringLiteral("C36841a_000.caf"));
    QVERIFY(!module.isEmpty());
    QVERIFY(!installShipped(QFileInfo(list).fileName()).isEmpty());
    const QString input = compactCameraPhoto(m_in->filePath(QStringLiteral("g12.jpg")));
    QVERIFY(!input.isEmpty());

    // One batch, one saver: each correction as JPEG and as 16-bit TIFF.
    const QList<Correction> corrections = fieldOfViewCorrections();
    const QStringList suffixes = {QStringLiteral("jpg"), QStringLiteral("tif")};
    const auto savedName = [&](int i, const QString &suffix) { return QStringLiteral("c%1.%2").arg(i).arg(suffix); };
    for (int i = 0; i < corrections.size(); ++i) {
        for (const QString &suffix : suffixes)
            m_saver->sendFileProcessCommand(input, output(savedName(i, suffix)), corrections.at(i).dictionary, 95, false,
                                            false, module, input);
    }
    QTRY_VERIFY_WITH_TIMEOUT(m_done->count() == corrections.size() * suffixes.size(), kWaitMs);
    QVERIFY2(m_errors->isEmpty(), qPrintable(QString::number(errorCodes().value(0))));

    // The window's render: this process with the list open, the engine started
    // with the blur shapes the program ships, the module as the agent's profile.
    Orvane::Engine::Configuration configuration;
    configuration.blurShapesPath = QFile::encodeName(shippedFile(QStringLiteral("Resources/BlurShapes.lua"))).toStdString();
    QVERIFY(Orvane::Engine::Initialize(configuration));
    const auto finalize = qScopeGuard([] { Orvane::Engine::Finalize(); });
    Orvane::CalibrationModule *profile = new Orvane::CalibrationModule(QFile::encodeName(module).constData());
    const auto release = qScopeGuard([profile] { profile->Release(); });
    QVERIFY(profile->Load());
    for (int i = 0; i < corrections.size(); ++i) {
        const Correction &c = corrections.at(i);
        Orvane::CalibrationModule *agentProfile = c.dictionary.GetValueForKey("DistortionActive").AsBool() ? profile : nullptr;
        for (const QString &suffix : suffixes) {
            const QString row = QStringLiteral("%1, %2: ").arg(QLatin1String(c.name), suffix);
            const bool jpeg = suffix == QLatin1String("jpg");
            const std::unique_ptr<Orvane::PixelData> withoutList =
                engineRender(input, c.dictionary, jpeg, nullptr, agentProfile);
            std::unique_ptr<Orvane::PixelData> expected;
            {
                Orvane::CAFList loaded;
                QVERIFY(loaded.LoadDB(QFile::encodeName(list).constData()));
                expected = engineRender(input, c.dictionary, jpeg, nullptr, agentProfile);
            }
            QVERIFY2(expected && withoutList, qPrintable(row));
            // The list changes what this picture becomes.
            QVERIFY2(sizeOf(withoutList.get()) != sizeOf(expected.get()) || meanDifference(*withoutList, *expected) >= 2.0,
                     qPrintable(row + QStringLiteral("the same without the list")));

            const Orvane::ObjectRef<Orvane::Image> image = loadImage(output(savedName(i, suffix)));
            const Orvane::PixelData *pixels = image ? image->GetPixelData() : nullptr;
            QVERIFY2(pixels && pixels->IsOK(), qPrintable(row));
            QCOMPARE(Orvane::PixelData::BytesPerSample(pixels->GetSampleType()), jpeg ? 1 : 2);
            QVERIFY2(sizeOf(pixels) == sizeOf(expected.get()),
                     qPrintable(row + QStringLiteral("%1x%2 saved, %3x%4 rendered")
                                          .arg(pixels->GetWidth())
                                          .arg(pixels->GetHeight())
                                          .arg(expected->GetWidth())
                                          .arg(expected->GetHeight())));
            const double difference = meanDifference(*pixels, *expected);
            QVERIFY2(difference < 2.0, qPrintable(row + QString::number(difference)));
        }
    }
}

void TestBackgroundSaver::aModuleListPutInPlaceWhileTheSaverRunsIsTheOneUsed()
{
    const QString input = compactCameraPhoto(m_in->filePath(QStringLiteral("g12.jpg")));
    QVERIFY(!input.isEmpty());
    const Orvane::Dictionary upDown = fieldOfViewCorrections().first().dictionary;
    const QString list = ORVANE_NAMESPACE::CStorageLocation::cafListFilePath();
    QFile::remove(list);
    QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
    const auto finalize = qScopeGuard([] { Orvane::Engine::Finalize(); });
    const std::unique_ptr<Orvane::PixelData> withoutList = engineRender(input, upDown, true);
    QVERIFY(withoutList);

    m_saver->sendFileProcessCommand(input, output(QStringLiteral("before.jpg")), upDown, 95, false, false, QString(),
                                    QString());
    QTRY_VERIFY_WITH_TIMEOUT(m_done->count() == 1, kWaitMs);
    const qint64 saver = m_saver->client()->lastSaverPid();
    // As the program puts a downloaded list in place: renamed over the old one.
    const QString downloaded = list + QStringLiteral(".new");
    QVERIFY(QFile::copy(shippedFile(QStringLiteral("caf/CAFList1010.db")), downloaded));
    QCOMPARE(std::rename(QFile::encodeName(downloaded).constData(), QFile::encodeName(list).constData()), 0);
    m_saver->sendFileProcessCommand(input, output(QStringLiteral("after.jpg")), upDown, 95, false, false, QString(),
                                    QString());
    QTRY_VERIFY_WITH_TIMEOUT(m_done->count() == 2, kWaitMs);
    QVERIFY(m_errors->isEmpty());
    // Both from one saver.
    QCOMPARE(m_saver->client()->lastSaverPid(), saver);

    std::unique_ptr<Orvane::PixelData> withList;
    {
        Orvane::CAFList loaded;
        QVERIFY(loaded.LoadDB(QFile::encodeName(list).constData()));
        withList = engineRender(input, upDown, true);
    }
    QVERIFY(withList);
    QVERIFY(sizeOf(withList.get()) != sizeOf(withoutList.get()));
    const Orvane::ObjectRef<Orvane::Image> before = loadImage(output(QStringLiteral("before.jpg")));
    const Orvane::ObjectRef<Orvane::Image> after = loadImage(output(QStringLiteral("after.jpg")));
    QVERIFY(before && after);
    QCOMPARE(sizeOf(before->GetPixelData()), sizeOf(withoutList.get()));
    QCOMPARE(sizeOf(after->GetPixelData()), sizeOf(withList.get()));
}

QTEST_GUILESS_MAIN(TestBackgroundSaver)
#include "tst_backgroundSaver.moc"
