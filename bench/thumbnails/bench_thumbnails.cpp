// Thumbnail speed through the real model, manager, task pool, loader tasks
// and disk cache, against vipsthumbnail on the same files, the speed and
// memory of a scan of 10,000 small JPEGs, and the peak memory of browsing 100
// photographs with and without 20 JPEGs whose headers claim 20000 x 20000
// (each browse in a process of its own). Prints one "name value" line per
// figure. Usage: lnvo3_bench_thumbnails [work folder]

#include "CachedImageInfo.h"
#include "DirFilesSource.h"
#include "FileDataModel.h"
#include "QImageDiskCache.h"
#include "ThumbnailsManager.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QBuffer>
#include <QtCore/QDirIterator>
#include <QtCore/QElapsedTimer>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QImageWriter>
#include <QtGui/QPainter>
#include <QtTest/QSignalSpy>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>

#include <cstdio>

namespace {

// Both the number of photographs makeSet writes and the row count the timed scans wait for. Files
// from earlier runs stay in the work folder, so after lowering it the extra photographs are still
// scanned and still handed to vipsthumbnail.
constexpr int kFiles = 30;
constexpr int kScanFiles = 10000;

// Flushes after each figure: output to a pipe is block-buffered, and long steps lie between the
// figures.
void print(const char *name, double value)
{
    std::printf("%s %.4f\n", name, value);
    std::fflush(stdout);
}

// Returns an empty list when the folder is missing or holds no match; makeSet then paints flat
// colours. The iterator's order is unspecified, so sorting keeps each photograph tied to the same
// source.
QStringList wallpapers()
{
    QStringList found;
    QDirIterator it(QStringLiteral("/usr/share/wallpapers"), {QStringLiteral("*.jpg"), QStringLiteral("*.png")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.append(it.next());
    found.sort();
    return found;
}

// 6000 x 4000 at quality 90 by Qt: no EXIF thumbnail.
bool makeSet(const QDir &dir)
{
    const QStringList sources = wallpapers();
    for (int i = 0; i < kFiles; ++i) {
        const QString path = dir.filePath(QStringLiteral("photo_%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        // An existing file is taken as it is, which makes later runs start quickly; a change of
        // size or quality here shows only in an emptied work folder.
        if (QFileInfo::exists(path))
            continue;
        QImage source;
        if (!sources.isEmpty())
            source.load(sources.at(i % sources.size()));
        if (source.isNull()) {
            source = QImage(1200, 800, QImage::Format_RGB32);
            // Hues run from 0 to 29 * 12 = 348. QColor accepts hues up to 359, so more than 30
            // files need a smaller step.
            source.fill(QColor::fromHsv(i * 12, 200, 200));
        }
        // Expanding makes both sides at least as large as asked, and the copy then cuts out the
        // middle. A 3840 x 2160 source becomes 7111 x 4000 and loses 555 columns on the left.
        QImage scaled = source.scaled(6000, 4000, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
        scaled = scaled.copy((scaled.width() - 6000) / 2, (scaled.height() - 4000) / 2, 6000, 4000);
        if (!scaled.save(path, "JPG", 90))
            return false;
    }
    return true;
}

bool addExifThumbnails(const QDir &from, const QDir &to)
{
    for (const QString &name : from.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        const QString target = to.filePath(name);
        if (QFileInfo::exists(target))
            continue;
        QFile::copy(from.filePath(name), target);
        const QImage thumb = QImage(from.filePath(name)).scaled(640, 640, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        // exiv2 looks for the thumbnail to insert beside the target, under the target's base name
        // plus "-thumb.jpg", so both name and folder matter. It is removed afterwards because the
        // whole folder is scanned and it would become a row of its own.
        const QString thumbPath = to.filePath(QFileInfo(name).completeBaseName() + QStringLiteral("-thumb.jpg"));
        thumb.save(thumbPath, "JPG", 85);
        if (QProcess::execute(QStringLiteral("exiv2"), {QStringLiteral("-it"), QStringLiteral("insert"), target}) != 0)
            return false;
        QFile::remove(thumbPath);
    }
    return true;
}

// Times one vipsthumbnail process over the whole set, its start-up included. Returns -1 when the
// program cannot start, takes over ten minutes or exits with an error; main then prints the -1 and
// leaves out the ratio.
double vipsSeconds(const QDir &dir)
{
    // The thumbnails go here and vanish with the object. vipsthumbnail replaces %s with each
    // input's base name.
    QTemporaryDir out;
    QStringList args{QStringLiteral("--size"), QStringLiteral("256"), QStringLiteral("-o"),
                     out.path() + QStringLiteral("/%s.jpg")};
    for (const QString &name : dir.entryList({QStringLiteral("photo_*.jpg")}, QDir::Files))
        args.append(dir.filePath(name));
    QElapsedTimer clock;
    clock.start();
    QProcess vips;
    vips.start(QStringLiteral("vipsthumbnail"), args);
    if (!vips.waitForFinished(600000) || vips.exitCode() != 0)
        return -1;
    return clock.nsecsElapsed() / 1e9;
}

// Waits for the finished signal and then for the rows, which may reach the model later. The spy
// must exist before the scan starts, or an early signal would be missed. False means one of the
// two waits timed out.
bool scan(CFileDataModel &model, const QDir &dir, int expected)
{
    QSignalSpy finished(&model, &CFileDataModel::scanningWasFinished);
    model.filesScanner().scan(new CDirFilesSource(dir.path()), true, FilesScannerOptions());
    return finished.wait(600000) && QTest::qWaitFor([&] { return model.rowCount() >= expected; }, 60000);
}

// Seconds from the first decoration request of every row until every row
// holds its quick thumbnail (state 4) or better.
double thumbnailsSeconds(const QDir &dir, DiskCache::CQImageDiskCache *cache)
{
    CFileDataModel model;
    auto *manager = new CThumbnailsManager(&model.filesCollection());
    // The cache is the caller's: it has to outlive this function, as the local model and its
    // manager use it until they are gone.
    manager->setDiskCache(cache);
    model.setThumbnailsManager(manager);
    if (!scan(model, dir, kFiles))
        return -1;
    // Relies on the order of the state values: anything from the quick thumbnail upwards counts.
    // It would be true for an empty model, which the row count checked by scan rules out.
    auto loaded = [&] {
        for (int row = 0; row < model.rowCount(); ++row) {
            if (model.index(row).data(CFileDataModel::ThumbnailStateRole).toInt() < CAbstractThumbnailsManager::ThumbnailLowResLoaded)
                return false;
        }
        return true;
    };
    // Started after the scan, so listing the folder is not part of the figure.
    QElapsedTimer clock;
    clock.start();
    for (int row = 0; row < model.rowCount(); ++row)
        model.index(row).data(Qt::DecorationRole);
    if (!QTest::qWaitFor(loaded, 600000))
        return -1;
    // Read before the stop below, whose wait for running tasks would otherwise be counted.
    const double seconds = clock.nsecsElapsed() / 1e9;
    // Only quick thumbnails are measured: stop before the good ones.
    manager->setProcessingPermissions(0, CAbstractThumbnailsManager::RemoveQueued
                                             | CAbstractThumbnailsManager::WaitUntilStopped, false);
    return seconds;
}

// 100 photographs of 3000 x 2000, and beside them in `withHuge` the same and 20
// files of a few KB whose frame header says 20000 x 20000 (half progressive).
bool makeBrowseSets(const QDir &plain, const QDir &withHuge)
{
    for (int i = 0; i < 100; ++i) {
        const QString name = QStringLiteral("p%1.jpg").arg(i, 3, 10, QLatin1Char('0'));
        if (!QFileInfo::exists(plain.filePath(name))) {
            QImage image(3000, 2000, QImage::Format_RGB32);
            QPainter painter(&image);
            QLinearGradient gradient(0, 0, 3000, 2000);
            gradient.setColorAt(0, QColor::fromHsv(i * 3, 180, 220));
            gradient.setColorAt(1, QColor::fromHsv(359 - i * 3, 120, 60));
            painter.fillRect(image.rect(), gradient);
            painter.end();
            if (!image.save(plain.filePath(name), "JPG", 90))
                return false;
        }
        // QFile::copy does not overwrite, so in a reused folder it returns false and the earlier
        // copy stays; the result is deliberately not checked.
        QFile::copy(plain.filePath(name), withHuge.filePath(name));
    }
    for (int i = 0; i < 20; ++i) {
        const QString path = withHuge.filePath(QStringLiteral("huge%1.jpg").arg(i, 2, 10, QLatin1Char('0')));
        if (QFileInfo::exists(path))
            continue;
        QImage tiny(64, 64, QImage::Format_RGB32);
        tiny.fill(QColor::fromHsv(i * 17, 200, 200));
        QBuffer buffer;
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "JPG");
        writer.setProgressiveScanWrite(i % 2 == 1);
        if (!writer.write(tiny))
            return false;
        QByteArray bytes = buffer.data();
        // Finds the frame header by its marker: FF C2 for the progressive files (odd i), FF C0 for
        // the baseline ones.
        const int sof = bytes.indexOf(i % 2 == 1 ? QByteArray("\xff\xc2", 2) : QByteArray("\xff\xc0", 2));
        if (sof < 0)
            return false;
        // After the marker come two length bytes and one precision byte, then height at offset 5
        // and width at offset 7, high byte first. 20000 is 0x4E20, so each pair becomes 4E 20,
        // while the compressed data still covers only 64 x 64.
        bytes[sof + 5] = char(20000 >> 8), bytes[sof + 6] = char(20000 & 0xff);
        bytes[sof + 7] = char(20000 >> 8), bytes[sof + 8] = char(20000 & 0xff);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return false;
    }
    return true;
}

qint64 peakRssKiB();

// Browses a folder as the window does: every row painted until its good
// thumbnail (or broken-file icon) is in. Prints the process's peak memory.
int browse(const QString &folder)
{
    CFileDataModel model;
    auto *manager = new CThumbnailsManager(&model.filesCollection());
    model.setThumbnailsManager(manager);
    QSignalSpy finished(&model, &CFileDataModel::scanningWasFinished);
    model.filesScanner().scan(new CDirFilesSource(folder), true, FilesScannerOptions());
    if (!finished.wait(600000))
        return 4;
    QTest::qWaitFor([&] { return model.rowCount() >= QDir(folder).entryList(QDir::Files).size(); }, 60000);
    const bool done = QTest::qWaitFor(
        [&] {
            // No early exit at the first unfinished row: each pass must ask for the decoration of
            // all unfinished rows, as a repaint would.
            bool all = true;
            for (int row = 0; row < model.rowCount(); ++row) {
                const int state = model.index(row).data(CFileDataModel::ThumbnailStateRole).toInt();
                if (state != CAbstractThumbnailsManager::ThumbnailHiResLoaded
                    && state != CAbstractThumbnailsManager::ThumbnailInvalidFormat) {
                    all = false;
                    model.index(row).data(Qt::DecorationRole); // a repaint
                }
            }
            return all;
        },
        600000);
    // Printed even after a timeout, but the exit code 5 then makes browsePeakMiB drop the figure.
    print("browse_peak_mib", peakRssKiB() / 1024.0);
    return done ? 0 : 5;
}

// The peak memory of a browse of `folder` in a child process, in MiB.
double browsePeakMiB(const QString &folder)
{
    // A process's peak never falls, so a browse inside this process would inherit the peak of
    // everything done before it.
    QProcess child;
    child.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--browse"), folder});
    if (!child.waitForFinished(900000) || child.exitCode() != 0)
        return -1;
    const QList<QByteArray> lines = child.readAllStandardOutput().split('\n');
    for (const QByteArray &line : lines)
        if (line.startsWith("browse_peak_mib "))
            return line.mid(16).toDouble();
    return -1;
}

// Reads the high-water mark of resident memory from Linux's /proc. A line "VmHWM:   204800 kB"
// gives 204800, which callers divide by 1024 to print 200 MiB. Returns 0 when the line is not
// found.
qint64 peakRssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

} // namespace

// Exit codes tell the stage that stopped the run: 2 the engine, 3 the test pictures, 4 a scan that
// never finished, and 5, from a --browse child, unfinished thumbnails. A failed timing or browse
// prints -1 instead and the run goes on.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("lnvo3-bench-thumbnails"));
    CachedImageInfo::registerMetaType();
    if (!Orvane::Engine::Initialize(Orvane::Engine::Configuration()))
        return 2;
    if (argc > 2 && QByteArray(argv[1]) == "--browse")
        return browse(QString::fromLocal8Bit(argv[2]));
    const QString work = argc > 1 ? QString::fromLocal8Bit(argv[1])
                                  : QDir::temp().filePath(QStringLiteral("lnvo3-bench-thumbnails"));
    const QDir set(work + QStringLiteral("/set"));
    const QDir exifSet(work + QStringLiteral("/exif"));
    const QDir small(work + QStringLiteral("/scan"));
    QDir().mkpath(set.path());
    QDir().mkpath(exifSet.path());
    QDir().mkpath(small.path());
    if (!makeSet(set) || !addExifThumbnails(set, exifSet))
        return 3;

    const QDir plain(work + QStringLiteral("/browse"));
    const QDir withHuge(work + QStringLiteral("/browseWithHuge"));
    QDir().mkpath(plain.path());
    QDir().mkpath(withHuge.path());
    if (!makeBrowseSets(plain, withHuge))
        return 3;
    const double plainPeak = browsePeakMiB(plain.path());
    const double hugePeak = browsePeakMiB(withHuge.path());
    print("browse_plain_peak_mib", plainPeak);
    print("browse_with_huge_peak_mib", hugePeak);
    if (plainPeak > 0 && hugePeak > 0)
        print("ratio_browse_with_huge_vs_plain", hugePeak / plainPeak);

    const double vips = vipsSeconds(set);
    print("vips_s", vips);

    // Shared by the cold and the warm run, so it must outlive both blocks. Cold refers to the
    // thumbnail cache alone: vipsthumbnail has just read the same photographs.
    QTemporaryDir cacheDir;
    double cold = -1;
    {
        DiskCache::CQImageDiskCache cache(QDir(cacheDir.path()), 3000, 700, 196608, "JPG", 80);
        cold = thumbnailsSeconds(set, &cache);
    }
    print("cold_s", cold);
    {
        // A separate folder keeps this run cold too and leaves the warm run's cache untouched.
        QTemporaryDir exifCacheDir;
        DiskCache::CQImageDiskCache cache(QDir(exifCacheDir.path()), 3000, 700, 196608, "JPG", 80);
        print("cold_exif_s", thumbnailsSeconds(exifSet, &cache));
    }
    double warm = -1;
    {
        // A new cache object over the folder the cold run filled; the first one is already
        // destroyed. Keep the arguments equal, so that the two times differ only by the cache's
        // contents.
        DiskCache::CQImageDiskCache cache(QDir(cacheDir.path()), 3000, 700, 196608, "JPG", 80);
        warm = thumbnailsSeconds(set, &cache);
    }
    print("warm_s", warm);
    // Both ratios grow as this program gets faster: 3 s for vipsthumbnail against 2 s cold gives
    // 1.5.
    if (vips > 0 && cold > 0)
        print("ratio_cold_vs_vips", vips / cold);
    if (warm > 0 && cold > 0)
        print("ratio_warm_vs_cold", cold / warm);

    // Above the scanner's 747-byte bound for files that may still be written.
    QImage tiny(64, 48, QImage::Format_RGB32);
    // Uneven pixels keep the JPEG larger than a flat colour would; the size bound above depends on
    // it.
    for (int y = 0; y < tiny.height(); ++y)
        for (int x = 0; x < tiny.width(); ++x)
            tiny.setPixel(x, y, qRgb((x * 37 + y * 11) % 256, (x * y) % 256, (y * 53) % 256));
    for (int i = 0; i < kScanFiles; ++i) {
        const QString path = small.filePath(QStringLiteral("s%1.jpg").arg(i, 5, 10, QLatin1Char('0')));
        if (!QFileInfo::exists(path))
            tiny.save(path, "JPG", 90);
    }
    {
        // Does not use scan(), because the clock must stop at the finished signal, before the wait
        // for rows. The block also ends the model before the engine is finalized.
        CFileDataModel model;
        QElapsedTimer clock;
        clock.start();
        QSignalSpy finished(&model, &CFileDataModel::scanningWasFinished);
        model.filesScanner().scan(new CDirFilesSource(small.path()), true, FilesScannerOptions());
        if (!finished.wait(600000))
            return 4;
        const double seconds = clock.nsecsElapsed() / 1e9;
        print("scan_s", seconds);
        print("scan_files_per_s", kScanFiles / seconds);
        QTest::qWaitFor([&] { return model.rowCount() >= kScanFiles; }, 60000);
        print("scan_rows", model.rowCount());
    }
    // Covers this process only, not the browse children. It includes making the test pictures, at
    // 96 MB for each 6000 x 4000 image in memory, so a first run can read higher than a repeat.
    print("peak_rss_mib", peakRssKiB() / 1024.0);
    Orvane::Engine::Finalize();
    return 0;
}
