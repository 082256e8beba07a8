// Saves a 24 MP photograph (6000 x 4000 JPEG drawn here) through lnvo3_saver,
// started and driven over the link as the main program does, and prints per
// output (JPEG 90, 16-bit TIFF), medians over three rounds:
// - <format>_command_to_finished_ms (targets: JPEG <= 2000, TIFF <= 4000):
//   from sending the file-process command to its finished reply;
// - <format>_vs_in_process_ratio: that time over rendering and writing the
//   same file in this process with the same engine start and framework calls,
//   i.e. what the separate process and its link add;
// - <format>_peak_rss_mb and <format>_peak_ratio (target <= 3): the saver's
//   peak memory (VmHWM of a saver that saved only that format) over the
//   decoded input plus the output buffer.
#include "EngineRender.h"
#include "SaverDriver.h"

#include <EngineStart.h>

#include <OrvaneFramework/Image.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace SaverDriver;

namespace {

constexpr int kRounds = 3;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

// The saver's own path for one file, in this process.
double inProcessMs(const QString &input, const QString &output, bool jpeg)
{
    QElapsedTimer timer;
    timer.start();
    std::shared_ptr<Orvane::Exif> own;
    const std::unique_ptr<Orvane::PixelData> pixels = engineRender(input, Orvane::Dictionary(), jpeg, &own);
    if (!pixels)
        return -1;
    auto exif = own ? std::make_shared<Orvane::Exif>(*own) : std::make_shared<Orvane::Exif>();
    Orvane::Dictionary options;
    options.SetValueForKey(Orvane::kImageSaveOptionEXIFData, Orvane::Value(true));
    options.SetValueForKey(Orvane::kImageSaveOptionJPEGQuality, Orvane::Value(90));
    Orvane::Status status;
    if (!Orvane::SavePixelDataWithExif(*pixels, exif, jpeg ? Orvane::kFileFormatJPEG : Orvane::kFileFormatTIFF,
                                       QFile::encodeName(output).constData(), options, status, nullptr))
        return -1;
    return double(timer.elapsed());
}

qint64 peakKiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

} // namespace

int main(int argc, char **argv)
{
    // Settings, logs, caches and module folders go to a private home, never the user's.
    QTemporaryDir home;
    if (!home.isValid())
        return 1;
    qputenv("HOME", home.path().toLocal8Bit());
    for (const char *name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"})
        qputenv(name, QDir(home.path()).filePath(QString::fromLatin1(name)).toLocal8Bit());
    QDir(home.path()).mkpath(QStringLiteral("XDG_RUNTIME_DIR"));
    QCoreApplication app(argc, argv);
    Cmd::registerCommandFactories();

    QTemporaryDir dir;
    const QString input = writePhoto(dir.filePath(QStringLiteral("photo-24mp.jpg")), 6000, 4000);
    const double decodedInput = 6000.0 * 4000.0 * 3.0;

    // The engine as the saver starts it (pool sizes, log levels from the same settings).
    if ((EngineStart::initialiseCorrectionEngine() & 1) == 0)
        return 1;
    struct Format
    {
        const char *name;
        const char *fileName;
        bool jpeg;
        double outputBuffer;
    };
    const Format formats[] = {{"jpeg90", "out.jpg", true, decodedInput}, {"tiff16", "out.tif", false, 2 * decodedInput}};
    std::vector<double> local[2];
    for (int f = 0; f < 2; ++f) {
        for (int round = 0; round < kRounds; ++round) {
            const QString output = dir.filePath(QStringLiteral("local-") + QLatin1String(formats[f].fileName));
            QFile::remove(output);
            local[f].push_back(inProcessMs(input, output, formats[f].jpeg));
        }
    }
    EngineStart::shutdownCorrectionEngine();

    for (int f = 0; f < 2; ++f) {
        const Format &format = formats[f];
        CSaverFixture driver;
        driver.setUpDriver();
        if (!driver.startSaver()) {
            std::fprintf(stderr, "the saver did not start\n");
            return 1;
        }
        std::vector<double> saved;
        for (int round = 0; round < kRounds; ++round) {
            const QString output = dir.filePath(QLatin1String(format.fileName));
            QFile::remove(output);
            driver.m_exchange->replies.clear();
            QElapsedTimer timer;
            timer.start();
            driver.send(fileCommand(input, output, 90, false, false));
            if (!driver.finishedCount(1) || driver.finished().first().code() != 0) {
                std::fprintf(stderr, "the saver did not save %s\n", format.fileName);
                return 1;
            }
            saved.push_back(double(timer.elapsed()));
        }
        const double peak = double(peakKiB(driver.m_saver->processId())) * 1024.0;
        driver.send(Cmd::CQuitCommand());
        driver.saverExited();
        driver.tearDownDriver();
        const double ms = median(saved);
        std::printf("%s_command_to_finished_ms %.0f\n", format.name, ms);
        std::printf("%s_vs_in_process_ratio %.3f\n", format.name, ms / median(local[f]));
        std::printf("%s_peak_rss_mb %.1f\n", format.name, peak / 1048576.0);
        std::printf("%s_peak_ratio %.3f\n", format.name, peak / (decodedInput + format.outputBuffer));
    }
    return 0;
}
