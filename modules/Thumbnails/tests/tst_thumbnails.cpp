// Thumbnails: the pixmap memory caches, the loader tasks on real files, and
// the manager behind a real model with the real task pool and engine.

#include "CachedImageInfo.h"
#include "DirFilesSource.h"
#include "ExifImageLoaderTask.h"
#include "FileBrowserThumbnailPixmapCache.h"
#include "FileDataModel.h"
#include "HiResImageLoaderTask.h"
#include "ProcessEngineJob.h"
#include "QImageDiskCache.h"
#include "ThumbnailsManager.h"

#include "ApplicationTypes.h"
#include "Scripting.h"
#include "Settings.h"
#include "Singleton.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <DisplayProfile.h>

#include <QtCore/QScopeGuard>
#include <QtCore/QSemaphore>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using A = CAbstractFileItem;
using M = CAbstractThumbnailsManager;

namespace {

// The default state is the one a thumbnail has after the quick level, 4 in the numbers used by the
// tests below.
CFileBrowserThumbnailPixmap pixmap(int w, int h, int state = M::ThumbnailLowResLoaded)
{
    QPixmap p(w, h);
    p.fill(Qt::darkGreen);
    return CFileBrowserThumbnailPixmap(p, state);
}

// Bytes that give the cache a capacity of kilopixels kp on this screen.
quint64 budgetFor(double kp)
{
    // At 3 bytes a pixel budgetFor(30) is 90000 bytes, room for three pixmaps of 100 x 100, which
    // cost 10 kilopixels each. Working from bytesPerPixel() keeps such sums right at another
    // screen depth.
    return quint64(kp * 1000 * CFileBrowserThumbnailPixmapCache::bytesPerPixel());
}

// An item that belongs to no model, for running loader tasks directly.
CFileItemPtr itemFor(const QString &path)
{
    CFileItemPtr item(new CFileItem);
    item->init(QFileInfo(path), 0, nullptr, nullptr);
    return item;
}

// Written by Qt's own writer: no EXIF thumbnail, so the quick level decodes.
bool writeJpeg(const QString &path, int width = 48, int height = 32)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, qRgb(x * 255 / width, y * 255 / height, 128));
    return image.save(path, "JPG", 90);
}

// The process's resident memory and its peak since resetPeak(), in bytes.
qint64 statusField(const char *name)
{
    // Linux only, like resetPeak().
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith(name))
            return line.mid(int(qstrlen(name))).trimmed().split(' ').first().toLongLong() * 1024;
    return -1;
}

// Writing 5 to clear_refs makes the Linux kernel set the peak, VmHWM, back to the current resident
// size. The byte leaves QFile's buffer when the file closes on return.
bool resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

// Replaces the whole content; an empty array leaves an existing but empty file.
void writeBytes(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
}

// Holds the task pool's worker until released.
class BlockingTask : public CBaseTask
{
public:
    // Both semaphores belong to the test and must outlive the task.
    BlockingTask(QSemaphore *started, QSemaphore *release)
        : CBaseTask(QStringLiteral("blocker")), m_started(started), m_release(release)
    {
    }
    void run(CProcessEngineJob *, Orvane::Progress *) override
    {
        // Tells the test that the worker is taken, then keeps it until the test releases the
        // second semaphore. What is requested in between can only queue.
        m_started->release();
        m_release->acquire();
    }
    int priority() const override { return 1; }

private:
    QSemaphore *m_started;
    QSemaphore *m_release;
};

} // namespace

class TestThumbnails : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        CachedImageInfo::registerMetaType();
    }
    void cleanupTestCase() { Orvane::Engine::Finalize(); }

    // --- memory caches ---

    void capacityFollowsTheScreenDepth()
    {
        // Xvfb runs at 24 bits: 3 bytes a pixel.
        QCOMPARE(CFileBrowserThumbnailPixmapCache::bytesPerPixel(), 3);
        CFileBrowserThumbnailPixmapCache cache(67108864);
        // Capacity is counted in kilopixels: 67108864 bytes at 3 bytes a pixel make about 22369.6.
        QCOMPARE(cache.capacity(), 67108864 / 3.0 / 1000.0);
        QCOMPARE(CFileBrowserThumbnailPixmapCache(0).capacity(), 0.0);
    }

    void markersCostNothing_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<double>("capacity");
        QTest::addColumn<QSize>("size");
        QTest::newRow("empty key") << QString() << 100.0 << QSize(100, 100);
        QTest::newRow("null pixmap") << "k" << 100.0 << QSize();
        QTest::newRow("zero width") << "k" << 100.0 << QSize(0, 50);
        // The pixmap costs 10 kilopixels and the cache holds 5, so the picture is dropped but its
        // state is still remembered.
        QTest::newRow("too large") << "k" << 5.0 << QSize(100, 100);
        QTest::newRow("budget 0") << "k" << 0.0 << QSize(10, 10);
    }
    void markersCostNothing()
    {
        QFETCH(QString, key);
        QFETCH(double, capacity);
        QFETCH(QSize, size);
        CFileBrowserThumbnailPixmapCache cache(budgetFor(capacity));
        // Sizes that give no pixels become a null pixmap in state 2, so that the state is all
        // there is to keep.
        const CFileBrowserThumbnailPixmap given =
            size.isValid() && !size.isEmpty() ? pixmap(size.width(), size.height(), 2) : CFileBrowserThumbnailPixmap(QPixmap(), 2);
        const CFileBrowserThumbnailPixmap stored = cache.insert(key, given);
        QVERIFY(stored.isNull());
        // An empty key stores nothing and returns state 1. With a real key the given state 2
        // survives without a picture.
        QCOMPARE(stored.state, key.isEmpty() ? 1 : 2);
        QCOMPARE(cache.used(), 0.0);
        QCOMPARE(cache.count(), key.isEmpty() ? 0 : 1);
        if (!key.isEmpty())
            QCOMPARE(cache.find(key)->state, 2);
        // Taking something that is not there yields a null entry in state 1, not an error.
        QCOMPARE(cache.take(QString()).state, 1);
    }

    void oldestGoesFirst()
    {
        CFileBrowserThumbnailPixmapCache cache(budgetFor(30));
        // The oldest entry of all, but it costs nothing, so evicting it would free no room. It has
        // to outlast a and b.
        cache.insert("marker", CFileBrowserThumbnailPixmap(QPixmap(), 1));
        for (const char *key : {"a", "b", "c"}) {
            cache.insert(key, pixmap(100, 100));
            // Sets the entries apart in time, so that it is clear which one is the oldest.
            QTest::qWait(2);
        }
        QCOMPARE(cache.used(), 30.0);
        // The cache is full at 30 kilopixels. The newcomer needs 10, which the oldest pixmap, a,
        // has to give up.
        cache.insert("d", pixmap(100, 100));
        QVERIFY(!cache.find("a"));
        // Same cost: replaced in place, b keeps its age and goes next.
        cache.insert("b", pixmap(100, 100, 5));
        // b goes although it was inserted again just before, since replacing it at the same cost
        // did not renew its age.
        cache.insert("e", pixmap(100, 100));
        QVERIFY(!cache.find("b"));
        QVERIFY(cache.find("c") && cache.find("d") && cache.find("e") && cache.find("marker"));
        QCOMPARE(cache.used(), 30.0);
        cache.clear();
        QCOMPARE(cache.used(), 0.0);
        // Clearing removes the marker as well, not only the entries that cost something.
        QCOMPARE(cache.count(), 0);
    }

    void replacedEntryIsCountedOnce()
    {
        // Growing a to 20 kp needs room: a is taken out before anything is
        // evicted, so it is neither evicted by its own replacement nor counted twice.
        CFileBrowserThumbnailPixmapCache cache(budgetFor(30));
        for (const char *key : {"a", "b", "c"}) {
            cache.insert(key, pixmap(100, 100));
            QTest::qWait(2);
        }
        // Taking out a leaves 20 kilopixels, and its new picture needs 20 in a cache of 30. So the
        // oldest of the others, b, is evicted: 10 for c plus 20 for a make 30.
        const CFileBrowserThumbnailPixmap stored = cache.insert("a", pixmap(200, 100, 5));
        QCOMPARE(stored.width(), 200);
        QVERIFY(cache.find("a"));
        QCOMPARE(cache.find("a")->width(), 200);
        QVERIFY(!cache.find("b"));
        QVERIFY(cache.find("c"));
        QCOMPARE(cache.used(), 30.0);
        // take() hands the entry over and gives its cost back, which leaves the 10 of c.
        QCOMPARE(cache.take("a").width(), 200);
        QCOMPARE(cache.used(), 10.0);
    }

    void revertingStates_data()
    {
        QTest::addColumn<int>("state");
        QTest::addColumn<int>("asked");
        QTest::addColumn<bool>("result");
        QTest::addColumn<int>("after");
        // A requested state falls back to what is really there: a quick request (2) to nothing
        // (1), a good request (3) to the quick picture (4). A good picture (5) also counts as a
        // quick one again.
        QTest::newRow("2 -> 1") << 2 << 2 << true << 1;
        QTest::newRow("3 -> 4") << 3 << 3 << true << 4;
        QTest::newRow("5 -> 4") << 5 << 5 << true << 4;
        // State 4 has nothing to fall back to, yet the call reports a match.
        QTest::newRow("4 stays") << 4 << 4 << true << 4;
        // The entry is at 3 and the caller asks about 2, so nothing may change.
        QTest::newRow("other state") << 3 << 2 << false << 3;
    }
    void revertingStates()
    {
        QFETCH(int, state);
        QFETCH(int, asked);
        QFETCH(bool, result);
        QFETCH(int, after);
        CFileBrowserThumbnailPixmapCache cache(budgetFor(100));
        cache.insert("k", pixmap(10, 10, state));
        cache.insert("other", pixmap(10, 10, 1));
        QCOMPARE(cache.revertState("k", asked), result);
        QCOMPARE(cache.find("k")->state, after);
        // An unknown key is reported as false.
        QVERIFY(!cache.revertState("missing", asked));

        // The same cases through the call that walks the whole cache. The entry at state 1 matches
        // none of the states asked for, so it must stay as it is and out of the key list.
        CFileBrowserThumbnailPixmapCache all(budgetFor(100));
        all.insert("k", pixmap(10, 10, state));
        all.insert("other", pixmap(10, 10, 1));
        QStringList keys;
        all.revertStates(asked, &keys);
        // Keys are listed by match, not by change: in the row "4 stays" k is listed although its
        // state is the same afterwards.
        QCOMPARE(keys, result ? QStringList{"k"} : QStringList());
        QCOMPARE(all.find("k")->state, after);
        QCOMPARE(all.find("other")->state, 1);
    }

    // --- loader tasks ---

    void quickTaskServesACachedGoodThumbnail()
    {
        const QString path = m_dir.filePath("cached.jpg");
        QVERIFY(writeJpeg(path));
        QTemporaryDir cacheDir;
        DiskCache::CQImageDiskCache cache(QDir(cacheDir.path()), 8, 700, 196608, "JPG", 80);
        QImage good(70, 50, QImage::Format_RGB888);
        good.fill(Qt::blue);
        // The stored picture and the stored source size both differ from the real file of 48 x 32,
        // so the values checked below can only come from the disk cache.
        QVERIFY(cache.store(QFileInfo(path), good, QVariant::fromValue(CachedImageInfo(false, QSize(4000, 3000)))));

        CFileItemPtr item = itemFor(path);
        CProcessEngineJob job;
        CExifImageLoaderTask task(item, &cache);
        QSignalSpy hiRes(&task, &CImageLoaderTask::hiResImageLoaded);
        QSignalSpy quick(&task, &CExifImageLoaderTask::exifImageLoaded);
        // The task runs to its end inside this call, so its signals can be counted right after it.
        job.runTask(&task);
        // On a cache hit the quick task reports through the signal for good pictures, and its own
        // signal stays silent. No second task is needed for this item.
        QCOMPARE(quick.count(), 0);
        QCOMPARE(hiRes.count(), 1);
        const auto result = hiRes.first().first().value<CImageLoaderResult>();
        QCOMPARE(result.image().size(), QSize(70, 50));
        QCOMPARE(result.itemKey(), item->key());
        // The item learns the size of the original picture from the cache entry, not the size of
        // the thumbnail.
        QCOMPARE(item->attribute(A::faFullImageSize).toSize(), QSize(4000, 3000));
    }

    void unloadableFile()
    {
        // Readable, with a known format, but no image for the engine.
        const QString path = m_dir.filePath("broken.jpg");
        // 40 times 14 bytes, 560 in all, so the file is neither empty nor missing.
        writeBytes(path, QByteArray("not a picture\n").repeated(40));
        CFileItemPtr item = itemFor(path);
        CProcessEngineJob job;
        {
            CExifImageLoaderTask task(item, nullptr);
            QSignalSpy quick(&task, &CExifImageLoaderTask::exifImageLoaded);
            QSignalSpy errors(&task, &CImageLoaderTask::imageLoadFatalError);
            job.runTask(&task);
            // The quick level does not treat a picture it cannot read as an error. It delivers a
            // null image, and the verdict is left to the good level.
            QCOMPARE(errors.count(), 0);
            QCOMPARE(quick.count(), 1);
            QVERIFY(quick.first().first().value<CImageLoaderResult>().image().isNull());
        }
        CHiResImageLoaderTask task(item, nullptr);
        QSignalSpy errors(&task, &CImageLoaderTask::imageLoadFatalError);
        job.runTask(&task);
        // One failure gives two reports: first the message with the path, then the engine's error
        // code. The third argument is the item's key, by which a receiver can find the item.
        QCOMPARE(errors.count(), 2);
        QVERIFY(errors.at(0).at(1).toString().startsWith(QStringLiteral("Failed to load of %1").arg(path)));
        QCOMPARE(errors.at(1).at(1).toString(), QStringLiteral("Processing error code: 4"));
        QCOMPARE(errors.at(1).at(2).toString(), item->key());
    }

    void goodTaskRendersAtTheBound_data()
    {
        QTest::addColumn<bool>("withCache");
        QTest::addColumn<int>("bound");
        QTest::newRow("no disk cache") << false << 700;
        // With a disk cache its own bound decides the size, so 1600 x 1000 becomes 320 x 200.
        // Without one the longer side is 700.
        QTest::newRow("disk cache bound 320") << true << 320;
    }
    void goodTaskRendersAtTheBound()
    {
        QFETCH(bool, withCache);
        QFETCH(int, bound);
        const QString path = m_dir.filePath("large.jpg");
        QVERIFY(writeJpeg(path, 1600, 1000));
        QTemporaryDir cacheDir;
        std::unique_ptr<DiskCache::CQImageDiskCache> cache;
        if (withCache)
            cache.reset(new DiskCache::CQImageDiskCache(QDir(cacheDir.path()), 8, bound, 0, "JPG", 80));
        CFileItemPtr item = itemFor(path);
        CProcessEngineJob job;
        CHiResImageLoaderTask task(item, cache.get());
        QSignalSpy hiRes(&task, &CImageLoaderTask::hiResImageLoaded);
        QSignalSpy errors(&task, &CImageLoaderTask::imageLoadFatalError);
        job.runTask(&task);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(hiRes.count(), 1);
        const QImage image = hiRes.first().first().value<CImageLoaderResult>().image();
        QCOMPARE(qMax(image.width(), image.height()), bound);
        // The original size has to survive the scaling, in the task as well as in the item.
        QCOMPARE(task.sourceSize(), QSize(1600, 1000));
        QCOMPARE(item->attribute(A::faFullImageSize).toSize(), QSize(1600, 1000));
        // Rendering also fills the disk cache. The entry is found through the picture's own file,
        // and it carries the source size that quickTaskServesACachedGoodThumbnail() relies on.
        if (cache) {
            QVERIFY(cache->isUpToDate(QFileInfo(path)));
            QCOMPARE(item->attribute(A::faDiskCacheFile).value<QFileInfo>(), QFileInfo(path));
            QCOMPARE(cache->cachedInfo(QFileInfo(path)).value<CachedImageInfo>().sourceSize, QSize(1600, 1000));
        }
    }

    // A 6000 x 4000 picture (72 MB decoded) is decoded at a quarter of its size for a 700-pixel
    // thumbnail; the item still learns the file's own size.
    void goodTaskDecodesNoMoreThanItShows()
    {
        const QString path = m_dir.filePath("huge.jpg");
        QVERIFY(writeJpeg(path, 6000, 4000));
        CFileItemPtr item = itemFor(path);
        CProcessEngineJob job;
        CHiResImageLoaderTask task(item, nullptr);
        QSignalSpy hiRes(&task, &CImageLoaderTask::hiResImageLoaded);
        // Must come after writeJpeg(), whose uncompressed image of 6000 x 4000 at 4 bytes took 96
        // MB. Without the reset that peak would be counted against the task.
        QVERIFY(resetPeak());
        const qint64 before = statusField("VmRSS:");
        job.runTask(&task);
        // Peak during the task minus the resident size before it, so memory that was freed again
        // before the task ended still counts.
        const qint64 growth = statusField("VmHWM:") - before;
        QCOMPARE(hiRes.count(), 1);
        const QImage image = hiRes.first().first().value<CImageLoaderResult>().image();
        QCOMPARE(qMax(image.width(), image.height()), 700);
        QCOMPARE(task.sourceSize(), QSize(6000, 4000));
        QCOMPARE(item->attribute(A::faFullImageSize).toSize(), QSize(6000, 4000));
        // The limit is 36 million bytes, half of a full decode at 3 bytes a pixel. A full decode
        // goes past it, while 1500 x 1000 pixels take only 4.5 million.
        QVERIFY2(growth < 6000 * 4000 * 3 / 2, qPrintable(QStringLiteral("%1 MB").arg(growth >> 20)));
    }

    // The disk cache keeps thumbnails apart from the display: one made under
    // a display profile is shown in the next display's colours, and none.
    void cachedThumbnailsFollowTheDisplayProfile_data()
    {
        QTest::addColumn<QByteArray>("embedded");
        QTest::newRow("untagged picture") << QByteArray();
        QTest::newRow("Adobe RGB picture") << DisplayProfile::wideGamutProfile();
    }
    void cachedThumbnailsFollowTheDisplayProfile()
    {
        QFETCH(QByteArray, embedded);
        const QByteArray wide = DisplayProfile::wideGamutProfile();
        QVERIFY(!wide.isEmpty());
        // The tag in the name gives each row its own file, so that one row's picture cannot answer
        // for the other.
        const QString path = m_dir.filePath(QStringLiteral("profiled-%1.jpg").arg(QTest::currentDataTag()));
        const QImage stored = DisplayProfile::writeFlatJpeg(path, qRgb(150, 90, 60), embedded);
        QVERIFY(!stored.isNull());
        // The colours a display with `display` shows of the picture.
        const auto onDisplay = [&](const QByteArray &display) {
            if (display.isEmpty())
                return embedded.isEmpty() ? stored
                                          : DisplayProfile::throughProfile(stored, DisplayProfile::sRgbProfile(), embedded);
            return DisplayProfile::throughProfile(stored, display, embedded);
        };
        // The display profile outlives this function, and a failing QVERIFY returns early. The
        // guard removes the profile on each way out, so later tests do not inherit it.
        const auto removeProfile = qScopeGuard([] { DisplayProfile::setDisplayProfile(QByteArray()); });
        QTemporaryDir cacheDir;
        DiskCache::CQImageDiskCache cache(QDir(cacheDir.path()), 8, 700, 196608, "JPG", 80);
        CFileItemPtr item = itemFor(path);
        CProcessEngineJob job;
        // Rendered under the first, from the disk cache under the others.
        for (const QByteArray &display : {wide, QByteArray(), wide}) {
            // The order matters: the first pass renders and stores under the wide profile, the
            // second shows that entry without a profile, and the third returns to the wide one. A
            // cache holding display colours would fail in the second pass.
            QVERIFY(DisplayProfile::setDisplayProfile(display));
            CHiResImageLoaderTask task(item, &cache);
            QSignalSpy hiRes(&task, &CImageLoaderTask::hiResImageLoaded);
            job.runTask(&task);
            QCOMPARE(hiRes.count(), 1);
            // Holds after each pass, so changing the display does not make the stored thumbnail
            // out of date.
            QVERIFY(cache.isUpToDate(QFileInfo(path)));
            const QImage shown = hiRes.first().first().value<CImageLoaderResult>().image();
            const QImage expected = onDisplay(display);
            QVERIFY(!shown.isNull() && !expected.isNull());
            // The cache's JPEG and the trip through sRGB cost a few steps.
            QVERIFY2(DisplayProfile::centreDifference(shown, expected) <= 4,
                     qPrintable(DisplayProfile::centreColour(shown) + QStringLiteral(" shown, expected ")
                                + DisplayProfile::centreColour(expected)
                                + (display.isEmpty() ? QStringLiteral(" without a display profile") : QString())));
        }
    }

    void taskOfAGoneItemDoesNothing()
    {
        const QString path = m_dir.filePath("gone-item.jpg");
        QVERIFY(writeJpeg(path));
        CFileItemPtr item = itemFor(path);
        CProcessEngineJob job;
        CExifImageLoaderTask task(item, nullptr);
        // Drops the test's reference after the task was built. The task does not keep the item
        // alive, so it has to notice on running that the item has gone and emit neither signal.
        item.reset();
        QSignalSpy quick(&task, &CExifImageLoaderTask::exifImageLoaded);
        QSignalSpy errors(&task, &CImageLoaderTask::imageLoadFatalError);
        job.runTask(&task);
        QCOMPARE(quick.count() + errors.count(), 0);
    }

    // --- manager behind a model ---

    void cacheSizeForLevel_data()
    {
        QTest::addColumn<QVariant>("setting");
        QTest::addColumn<bool>("scripting");
        QTest::addColumn<qulonglong>("size");
        QTest::newRow("absent") << QVariant() << false << qulonglong(67108864);
        // Too small a setting is raised to the default of 67108864 bytes; the same 1000 in
        // scripting mode gives only 3072.
        QTest::newRow("1000") << QVariant(1000) << false << qulonglong(67108864);
        QTest::newRow("1000, scripting") << QVariant(1000) << true << qulonglong(3072);
        QTest::newRow("100000000") << QVariant(100000000) << false << qulonglong(100000000);
        // A text that is no number counts as no setting.
        QTest::newRow("text") << QVariant("lots") << false << qulonglong(67108864);
    }
    void cacheSizeForLevel()
    {
        QFETCH(QVariant, setting);
        QFETCH(bool, scripting);
        QFETCH(qulonglong, size);
        // The setting goes through the store that cacheSizeForLevel() reads, so it has to be
        // written before the call and removed after it.
        ORVANE_NAMESPACE::CSettings settings;
        if (setting.isValid())
            settings.setValue(ORVANE_NAMESPACE::g_exifImagesCacheSize, setting);
        else
            settings.remove(ORVANE_NAMESPACE::g_exifImagesCacheSize);
        const QString script = m_dir.filePath("script.js");
        // The script's content switches the mode: a file with text turns scripting on, an empty
        // one leaves it off. The file must be written before its path is set.
        writeBytes(script, scripting ? QByteArray("// scripted run\n") : QByteArray());
        Singleton<ORVANE_NAMESPACE::CScripting>::instance().setPathToScript(script);
        QCOMPARE(Singleton<ORVANE_NAMESPACE::CScripting>::instance().isScriptingMode(), scripting);
        QCOMPARE(CThumbnailsManager::cacheSizeForLevel(0), size);
        // Level 1 ignores the setting and the mode: it is 201326592 in each row, three times the
        // default of level 0.
        QCOMPARE(CThumbnailsManager::cacheSizeForLevel(1), qulonglong(201326592));
        settings.remove(ORVANE_NAMESPACE::g_exifImagesCacheSize);
        // Empties the script and sets the path again, since the scripting object is shared and
        // would keep the mode on for the tests that follow.
        writeBytes(script, QByteArray());
        Singleton<ORVANE_NAMESPACE::CScripting>::instance().setPathToScript(script);
    }

    void paintedRowGoesThroughTheStates()
    {
        Fixture f(m_dir.filePath("states"), {"a.jpg"});
        QVERIFY(f.scanned());
        QCOMPARE(f.state(0), int(M::ThumbnailNone));
        // Collects the state after each step. The numbers do not simply rise: a loaded quick
        // picture is 4, a requested good one 3, hence 1, 2, 4, 3, 5.
        QList<int> seen{f.state(0)};
        f.paint(0);
        seen << f.state(0);
        QTRY_COMPARE_WITH_TIMEOUT(f.state(0), int(M::ThumbnailLowResLoaded), 10000);
        seen << f.state(0);
        // Good pictures are held back for a while after quick work. Painting before the delay is
        // over would not yet request one.
        QTest::qWait(CThumbnailsManager::kHiResResumeDelayMs + 100);
        // Only a paint asks for the next level, so the row needs a second one to leave state 4.
        f.paint(0);
        seen << f.state(0);
        QTRY_COMPARE_WITH_TIMEOUT(f.state(0), int(M::ThumbnailHiResLoaded), 10000);
        seen << f.state(0);
        QCOMPARE(seen, (QList<int>{1, 2, 4, 3, 5}));
        QVERIFY(!f.model.index(0).data(Qt::DecorationRole).value<QPixmap>().isNull());
    }

    void hidingTheViewRevertsRequests()
    {
        Fixture f(m_dir.filePath("hidden"), {"a.jpg", "b.jpg"});
        QVERIFY(f.scanned());
        f.paint(1);
        // Row 1 gets its quick picture while the worker is still free, so that its next request is
        // for the good one.
        QTRY_COMPARE_WITH_TIMEOUT(f.state(1), int(M::ThumbnailLowResLoaded), 10000);
        QTest::qWait(CThumbnailsManager::kHiResResumeDelayMs + 100);

        // The pool's one worker is held, so both requests stay queued.
        CProcessEngineJob blockerJob;
        QSemaphore started, release;
        blockerJob.pushTask(new BlockingTask(&started, &release));
        // Waits until the blocker is really running. Otherwise a thumbnail task could take the
        // worker first.
        QVERIFY(started.tryAcquire(1, 10000));
        f.paint(1);
        QCOMPARE(f.state(1), int(M::ThumbnailHiResRequested));
        f.paint(0);
        QCOMPARE(f.state(0), int(M::ThumbnailLowResRequested));
        // The quick request emptied the good queue: b is back at 4.
        QCOMPARE(f.state(1), int(M::ThumbnailLowResLoaded));
        QTest::qWait(CThumbnailsManager::kHiResResumeDelayMs + 100);
        // Asks for the good picture of b once more after the delay. Now one request of each level
        // is queued: a at 2 and b at 3.
        f.paint(1);
        QCOMPARE(f.state(1), int(M::ThumbnailHiResRequested));

        QSignalSpy changed(f.manager, &M::processingPermissionsHasChanged);
        // Withdrawing the permission empties both queues, and each row returns to what it really
        // has: a from 2 to 1, b from 3 to 4.
        QVERIFY(f.manager->setProcessingPermissions(0, M::RemoveQueued, true));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(f.state(0), int(M::ThumbnailNone));
        QCOMPARE(f.state(1), int(M::ThumbnailLowResLoaded));
        // The same permissions again are no change: the call returns false and no second signal
        // follows.
        QVERIFY(!f.manager->setProcessingPermissions(0, M::RemoveQueued, true));
        QCOMPARE(changed.count(), 1);
        release.release();
        // The blocker uses the two local semaphores, so it must have finished before the test
        // leaves this scope.
        QVERIFY(blockerJob.wait(false));
        // Nothing is requested while hidden.
        f.paint(0);
        QCOMPARE(f.state(0), int(M::ThumbnailNone));
        // Lifting the restriction requests nothing by itself; the next paint does.
        QVERIFY(f.manager->setProcessingPermissions(3, M::StopFlags(), false));
        f.paint(0);
        QTRY_COMPARE_WITH_TIMEOUT(f.state(0), int(M::ThumbnailLowResLoaded), 10000);
    }

    void fatalErrors_data()
    {
        QTest::addColumn<bool>("deleted");
        QTest::newRow("file exists") << false;
        QTest::newRow("file deleted") << true;
    }
    void fatalErrors()
    {
        QFETCH(bool, deleted);
        Fixture f(m_dir.filePath(deleted ? "deleted" : "invalid"), {"a.jpg"});
        // The file is a valid picture during the scan and is spoilt only afterwards, since a
        // broken one would not get a row at all.
        QVERIFY(f.scanned());
        const QString path = f.dir.filePath("a.jpg");
        if (deleted)
            QVERIFY(QFile::remove(path));
        else
            writeBytes(path, QByteArray("no longer a picture\n").repeated(40));
        QSignalSpy loaded(f.manager, &M::pixmapLoaded);
        f.paint(0);
        if (deleted) {
            // The signal comes for a file that has vanished too, and the row goes back to state 1
            // instead of being marked invalid.
            QVERIFY(loaded.wait(10000));
            QCOMPARE(f.state(0), int(M::ThumbnailNone));
            return;
        }
        // The quick level ends in its loaded state even for a broken file, because it delivers a
        // null image instead of an error. The good level then finds the format invalid.
        QTRY_COMPARE_WITH_TIMEOUT(f.state(0), int(M::ThumbnailLowResLoaded), 10000);
        QTest::qWait(CThumbnailsManager::kHiResResumeDelayMs + 100);
        f.paint(0);
        QTRY_COMPARE_WITH_TIMEOUT(f.state(0), int(M::ThumbnailInvalidFormat), 10000);
        QCOMPARE(f.model.index(0).data(Qt::ToolTipRole).toString(), QStringLiteral("Invalid file format"));
        // The invalid state is final: another paint must not start a new request.
        f.paint(0);
        QCOMPARE(f.state(0), int(M::ThumbnailInvalidFormat));
    }

    void resultsOfRemovedRowsAreDropped()
    {
        Fixture f(m_dir.filePath("removed"), {"a.jpg"});
        QVERIFY(f.scanned());
        QSignalSpy loaded(f.manager, &M::pixmapLoaded);
        f.paint(0);
        // The row goes right after its request, with no event handled in between, so the result
        // arrives for an item that is no longer there.
        QVERIFY(f.model.removeEntryBySourcePath(QFileInfo(f.dir.filePath("a.jpg"))));
        QTRY_COMPARE_WITH_TIMEOUT(f.model.rowCount(), 0, 5000);
        // Absence cannot be waited for, so a full second is given in which a late result would
        // show up.
        QTest::qWait(1000);
        QCOMPARE(loaded.count(), 0);
    }

private:
    // A folder of real pictures with a model and a manager on top. The constructor writes the
    // files first and then links the manager to the model's collection; scanned() must be called
    // before a row can be read or painted.
    struct Fixture
    {
        Fixture(const QString &path, const QStringList &names) : dir(path)
        {
            QDir().mkpath(path);
            for (const QString &name : names)
                writeJpeg(dir.filePath(name), 400, 300);
            manager = new CThumbnailsManager(&model.filesCollection());
            model.setThumbnailsManager(manager);
        }
        bool scanned()
        {
            // The spy exists before the scan starts, so a quick end is not missed. Rows may still
            // be on their way when the scan reports its end, hence the second wait.
            QSignalSpy finished(&model, &CFileDataModel::scanningWasFinished);
            model.filesScanner().scan(new CDirFilesSource(dir.path()), true, FilesScannerOptions());
            return finished.wait(20000) && QTest::qWaitFor([this] { return model.rowCount() > 0; }, 5000);
        }
        int state(int row) const { return model.index(row).data(CFileDataModel::ThumbnailStateRole).toInt(); }
        // Asking for the decoration is what a view does when it paints a row, and it is this query
        // that makes the manager request a thumbnail. The returned picture is not needed.
        void paint(int row) { model.index(row).data(Qt::DecorationRole); }

        QDir dir;
        // Declared before the manager, which is built on this model's collection.
        CFileDataModel model;
        CThumbnailsManager *manager = nullptr;
    };

    // One temporary folder for all tests, so each test uses file or folder names of its own. It is
    // deleted with the test object.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestThumbnails)
#include "tst_thumbnails.moc"
