// The thumbnail disk cache on real files: its byte format, slot use and
// eviction, damaged and hostile files, restarts (also after a kill -9) and a
// second process that may only read.

#include "CachedImageInfo.h"
#include "DiskCacheIndexFile.h"
#include "QImageDiskCache.h"
#include "QImageDiskCacheDatabaseFile.h"

#include "storageLocation.h"

#include <QtCore/QProcess>
#include <QtCore/QRandomGenerator>
#include <QtCore/QSet>
#include <QtCore/QTemporaryDir>
#include <QtGui/QGuiApplication>
#include <QtGui/QPainter>
#include <QtTest/QtTest>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace DiskCache;

namespace {

// Drives CQImageDiskCache through real files, most of them in a temporary folder of the case's
// own. A case usually opens a cache in an inner block, stores images and lets the block end,
// because the index is read back through storedIndex or a second cache only after the first one
// has closed and written it. For cases that need a second process the program starts itself with
// --cache-child; main then hands over to runChild, which reports on standard output. Both
// processes must set kAppName as application name, since the cache's file names derive from it.
const char kAppName[] = "lnvo3-disk-cache-test";
// The slot size of 65536 bytes given to most caches here. Offsets in the index are multiples of
// it, so the second slot starts at kSlot and two used slots end at 2 * kSlot.
constexpr qint64 kSlot = 64 * 1024;

// A single colour encodes to very few bytes, so such an image fits a slot whatever its colour.
// Cases tell images apart by size, which survives the lossy encoding unchanged.
QImage flatImage(int w, int h, QColor color = Qt::darkCyan)
{
    QImage image(w, h, QImage::Format_RGB888);
    image.fill(color);
    return image;
}

// Random bytes hardly compress, which makes the encoding outgrow a small slot. The fixed seed
// gives the same picture on each run, so the encoded size does not vary between runs.
QImage noiseImage(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB888);
    QRandomGenerator rng(7);
    for (int y = 0; y < h; ++y) {
        uchar *line = image.scanLine(y);
        // RGB888 takes three bytes a pixel, so a 256 pixel line has 768 bytes to fill. Going
        // through scanLine keeps any padding at the end of a line out of the count.
        for (int x = 0; x < w * 3; ++x)
            line[x] = uchar(rng.bounded(256));
    }
    return image;
}

// The cache gets its image separately, so the source file need not be a picture. What it holds is
// six bytes long, a size fileInPlaceOfTheFolder checks later.
QFileInfo touch(const QDir &dir, const QString &name)
{
    QFile file(dir.filePath(name));
    file.open(QIODevice::WriteOnly);
    file.write("source");
    return QFileInfo(file.fileName());
}

// The name comes from the same static function the cache offers, so the helpers follow a change of
// naming; goldenBytes is the place that pins the names themselves.
QString indexPath(const QDir &dir)
{
    return dir.filePath(CQImageDiskCache::indexFileName(QString::fromLatin1(kAppName)));
}

QString imagePath(const QDir &dir)
{
    return dir.filePath(CQImageDiskCache::imageFileName(QString::fromLatin1(kAppName)));
}

// Call it only after the writing cache has been destroyed: while a cache is open its latest
// changes may still wait for the delayed index write.
IndexData storedIndex(const QDir &dir)
{
    QFile file(indexPath(dir));
    file.open(QIODevice::ReadOnly);
    IndexData data;
    // A file that is absent or does not parse is marked by slot size -1, a value no index written
    // by these cases has.
    if (!parseIndex(file.readAll(), &data))
        data.slotSize = -1;
    return data;
}

// Wraps the info the way the cache stores it. The default size of -1 x -1 serialises to eight FF
// bytes, which goldenBytes relies on.
QVariant info(bool low, QSize size = QSize(-1, -1))
{
    return QVariant::fromValue(CachedImageInfo(low, size));
}

// Reads the resident memory of this process from the Linux proc file system, and gives 0 where the
// line is not found.
qint64 rssKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    status.open(QIODevice::ReadOnly);
    for (const QByteArray &line : status.readAll().split('\n')) {
        // For a line such as "VmRSS:    5120 kB", mid(6) drops the tag, trimming removes the
        // padding and the first word left is 5120.
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return 0;
}

// The mask drops the file type bits, so a regular file with st_mode 0100600 gives 0600. A failed
// stat gives -1, which equals none of the expected modes.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

} // namespace

// Each case builds the cache state it needs and depends on no other case having run; data-driven
// ones do so again for each row. filesAreOwnerOnly is the one that opens a cache in the program's
// own cache folder.
class TestDiskCache : public QObject
{
    Q_OBJECT

private slots:
    // The info travels as a QVariant of a custom type, streamed by its type name, so the type has
    // to be registered before the first case serialises one. The child process registers it for
    // itself.
    void initTestCase() { CachedImageInfo::registerMetaType(); }

    void crc32_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<quint32>("crc");
        // This is the customary check value of the common CRC-32, so another polynomial, bit order
        // or final inversion would show here.
        QTest::newRow("check value") << QByteArray("123456789") << 0xCBF43926u;
        QTest::newRow("abc") << QByteArray("abc") << 0x352441C2u;
        QTest::newRow("empty") << QByteArray() << 0u;
    }
    void crc32()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(quint32, crc);
        QCOMPARE(crc32Of(bytes), crc);
    }

    // Pins the file names and the byte layout. If one of these comparisons has to change, cache
    // files already on disk no longer match what the code writes.
    void goldenBytes()
    {
        QCOMPARE(CQImageDiskCache::indexFileName(QStringLiteral("ab")), QStringLiteral(".3105.idx"));
        QCOMPARE(CQImageDiskCache::imageFileName(QStringLiteral("ab")), QStringLiteral(".3105.idb"));

        // The 34 bytes are a 4 byte type id, 1 null flag, a 4 byte length of 16, the 15 letters of
        // the type name with their closing zero, 1 byte for the flag and 8 for the size.
        const QByteArray nested = serializeInfo(info(true));
        QCOMPARE(nested.size(), 34);
        QVERIFY(nested.endsWith(QByteArray::fromHex("01FFFFFFFFFFFFFFFF")));
        QCOMPARE(nested.toHex(), QByteArray("00000400000000001043616368656449"
                                            "6d616765496e666f0001ffffffffffffffff"));

        IndexData empty;
        empty.format = "JPG";
        // The bound of 10 is raised to 32, and a slot size of 0 asks for one worked out from the
        // bound: 3172 equals 32 * 32 * 3 + 100. With a single slot the capacity is the same
        // number.
        empty.setParameters(1, 10, 0);
        QCOMPARE(empty.thumbnailBound, 32);
        QCOMPARE(empty.slotSize, qint64(3172));
        QCOMPARE(empty.capacity, qint64(3172));
        const QByteArray bytes = serializeIndex(empty);
        QCOMPARE(bytes.toHex(), QByteArray("000000034a5047"      // format
                                           "0000000000000000"    // end offset
                                           "00000001" "00000020" // slot count, bound
                                           "00000000" "00000000" "00000000" // entries, ages, free slots
                                           "0000000000000c64")); // slot size
        // Reading the bytes back must restore the values, so the writer and the parser cannot
        // drift apart together with the hex text left alone.
        IndexData back;
        QVERIFY(parseIndex(bytes, &back));
        QCOMPARE(back.format, QByteArray("JPG"));
        QCOMPARE(back.slotSize, qint64(3172));
        QVERIFY(back.entries.isEmpty());
    }

    // Follows two slots through their life. a and b fill offsets 0 and 65536, c evicts a and takes
    // offset 0, renaming c to b frees 65536, and removing the last entry starts the file over.
    void slotsAreUsedEvictedAndReset()
    {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QFileInfo a = touch(dir, "a.jpg"), b = touch(dir, "b.jpg"), c = touch(dir, "c.jpg");
        {
            CQImageDiskCache cache(dir, 2, 256, kSlot, "JPG", 80);
            QVERIFY(cache.isWritable());
            QVERIFY(cache.store(a, flatImage(100, 80), info(true)));
            QTest::qWait(2); // distinct stamps make "older" plain
            QVERIFY(cache.store(b, flatImage(100, 80, Qt::red), info(false, QSize(4000, 3000))));
        }
        // The cache above is gone by now, so its index is on disk.
        IndexData data = storedIndex(dir);
        QCOMPARE(data.entries.value(CQImageDiskCache::keyOf(a)).offset, qint64(0));
        QCOMPARE(data.entries.value(CQImageDiskCache::keyOf(b)).offset, kSlot);
        QCOMPARE(data.endOffset, 2 * kSlot);
        {
            CQImageDiskCache cache(dir, 2, 256, kSlot, "JPG", 80);
            QTest::qWait(2);
            // Both slots are taken, so room must come from an entry. a carries the older stamp,
            // read back from the stored index, and loses its slot while b keeps its info.
            QVERIFY(cache.store(c, flatImage(90, 60), info(true)));
            QCOMPARE(cache.entryCount(), 2);
            QVERIFY(!cache.cachedInfo(a).isValid());
            QCOMPARE(cache.cachedInfo(b).value<CachedImageInfo>().sourceSize, QSize(4000, 3000));
            QCOMPARE(cache.cachedImage(c).size(), QSize(90, 60));

            // Renamed onto a key with its own entry: that slot is released.
            cache.rename(c, b);
            QCOMPARE(cache.entryCount(), 1);
            QCOMPARE(cache.cachedImage(b).size(), QSize(90, 60));
        }
        data = storedIndex(dir);
        // b now points at the slot c was written to, and the slot b had before is on the free list
        // instead of being lost.
        QCOMPARE(data.entries.value(CQImageDiskCache::keyOf(b)).offset, qint64(0));
        QCOMPARE(data.freeSlots, QVector<qint64>{kSlot});
        {
            // Emptying the cache must not leave two free slots behind: the end offset returns to 0
            // and the free list is cleared, as the index read below shows.
            CQImageDiskCache cache(dir, 2, 256, kSlot, "JPG", 80);
            cache.remove(b);
            QCOMPARE(cache.entryCount(), 0);
        }
        data = storedIndex(dir);
        QCOMPARE(data.endOffset, qint64(0));
        QVERIFY(data.freeSlots.isEmpty());
    }

    // The bound limits the longer side and keeps the proportions: 1620 x 1080 becomes 700 wide and
    // 700 * 1080 / 1620 = 466.67 high, cut to 466.
    void largeImagesAreResampled()
    {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QFileInfo a = touch(dir, "big.jpg"), b = touch(dir, "fits.jpg");
        CQImageDiskCache cache(dir, 4, 700, 196608, "JPG", 80);
        // Has to be announced before the store that logs it. QtTest fails the case if the message
        // does not arrive, so this line also checks the text.
        QTest::ignoreMessage(QtWarningMsg,
                             qPrintable(QStringLiteral("disk cache warning: image \"%1\" \"was re-sampled (bound "
                                                       "size = 700, image size = 1620 x 1080)!\"")
                                            .arg(CQImageDiskCache::keyOf(a))));
        QVERIFY(cache.store(a, flatImage(1620, 1080), info(false)));
        QCOMPARE(cache.cachedImage(a).size(), QSize(700, 466));
        // A side equal to the bound still counts as fitting, so 700 x 525 is kept at its size.
        QVERIFY(cache.store(b, flatImage(700, 525), info(false))); // no message: unchanged
        QCOMPARE(cache.cachedImage(b).size(), QSize(700, 525));
    }

    // The only slot is in use and the new image cannot fit its 4000 bytes. The store must find
    // that out before it evicts, or a would be lost for an image that is then refused.
    void oversizedEncodingEvictsNothing()
    {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QFileInfo a = touch(dir, "a.jpg"), b = touch(dir, "b.jpg");
        CQImageDiskCache cache(dir, 1, 256, 4000, "JPG", 80);
        QVERIFY(cache.store(a, flatImage(64, 64), info(true)));
        QVERIFY(!cache.store(b, noiseImage(256, 256), info(true)));
        QCOMPARE(cache.entryCount(), 1);
        QCOMPARE(cache.cachedImage(a).size(), QSize(64, 64));
    }

    // Two ways an entry goes bad: its bytes in the image file change, which only reading the image
    // reveals, or the source file changes, which the entry's own record reveals.
    void damagedSlotsAndStaleEntries()
    {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QFileInfo a = touch(dir, "a.jpg");
        {
            CQImageDiskCache cache(dir, 4, 256, kSlot, "JPG", 80);
            QVERIFY(cache.store(a, flatImage(64, 64), info(true)));
        }
        {
            // The first cache is closed here, so nothing else holds the file. a was the first
            // image stored, so its slot starts at offset 0 and byte 300 lies inside it.
            QFile image(imagePath(dir));
            QVERIFY(image.open(QIODevice::ReadWrite));
            image.seek(300);
            char byte = 0;
            image.getChar(&byte);
            // getChar moved the position on to 301, so it must go back before writing. XOR with a
            // value other than zero is certain to change the byte.
            image.seek(300);
            image.putChar(char(byte ^ 0x5A));
        }
        {
            CQImageDiskCache cache(dir, 4, 256, kSlot, "JPG", 80);
            // This compares the entry with its source and does not look at the image bytes, so it
            // still holds. It must come before cachedImage, which finds the damage and drops the
            // entry.
            QVERIFY(cache.isUpToDate(a));
            QVERIFY(cache.cachedImage(a).isNull());
            QCOMPARE(cache.entryCount(), 0);
            // Dropping the damaged entry leaves room for a proper one under the same key.
            QVERIFY(cache.store(a, flatImage(64, 64), info(true)));
            QVERIFY(!cache.cachedImage(a).isNull());

            QFile source(a.filePath());
            QVERIFY(source.open(QIODevice::ReadWrite));
            const QDateTime modified = QFileInfo(a.filePath()).lastModified();
            // One millisecond is enough to make the entry stale. The file's contents stay the
            // same, so the modification time alone decides.
            QVERIFY(source.setFileTime(modified.addMSecs(1), QFileDevice::FileModificationTime));
            source.close();
            QVERIFY(!cache.isUpToDate(a));
        }
    }

    // Sixteen stores go into eight slots without a pause, so stamps may well fall in the same
    // millisecond. Entries and ages must stay in step even then, and f8 to f15 must be the ones
    // left.
    void tightLoopReusesEverySlot()
    {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        constexpr int slotCount = 8;
        QSet<qint64> offsets;
        {
            CQImageDiskCache cache(dir, slotCount, 128, 16 * 1024, "JPG", 80);
            for (int i = 0; i < 2 * slotCount; ++i) {
                QVERIFY(cache.store(touch(dir, QStringLiteral("f%1.jpg").arg(i)), flatImage(32, 32), info(true)));
                QVERIFY(cache.entryCount() <= slotCount);
            }
        }
        const IndexData data = storedIndex(dir);
        QCOMPARE(data.entries.size(), slotCount);
        QCOMPARE(data.ageIndex.size(), slotCount);
        for (const IndexEntry &e : data.entries)
            offsets.insert(e.offset);
        // Two entries sharing a slot would collapse in the set and give fewer than eight offsets.
        QCOMPARE(offsets.size(), slotCount);
        for (int i = slotCount; i < 2 * slotCount; ++i)
            QVERIFY(data.entries.contains(CQImageDiskCache::keyOf(QFileInfo(dir.filePath(QStringLiteral("f%1.jpg").arg(i))))));
    }

    // A temporary folder is created with mode 0700 already and would prove nothing about the
    // folder's mode, so this case uses the program's own cache location.
    void filesAreOwnerOnly()
    {
        const QDir dir(ORVANE_NAMESPACE::CStorageLocation::diskCacheLocation());
        {
            CQImageDiskCache cache(dir, 4, 256, kSlot, "JPG", 80);
            QVERIFY(cache.isWritable());
            QTemporaryDir tmp;
            QVERIFY(cache.store(touch(QDir(tmp.path()), "a.jpg"), flatImage(32, 32), info(true)));
        }
        QCOMPARE(modeOf(dir.absolutePath()), 0700);
        QCOMPARE(modeOf(indexPath(dir)), 0600);
        QCOMPARE(modeOf(imagePath(dir)), 0600);
    }

    // Each row is an index with one thing wrong, built from a header, one entry and a tail that
    // would otherwise agree with each other.
    void hostileIndexOpensEmpty_data()
    {
        QTest::addColumn<QByteArray>("index");
        // Fixes the end offset at one slot and the slot count at 4. The entry count is written as
        // given, with no entries to back it up.
        auto header = [](quint32 entries, qint32 bound = 256) {
            QByteArray bytes;
            QDataStream s(&bytes, QIODevice::WriteOnly);
            s.setVersion(17);
            s << QByteArray("JPG") << qint64(kSlot) << qint32(4) << bound << entries;
            return bytes;
        };
        // A stringLength other than 0 replaces the key by a bare length prefix, claiming nearly 2
        // GiB of text that does not follow.
        auto entry = [](const QString &key, qint64 offset, qint64 length, quint32 stringLength = 0) {
            QByteArray bytes;
            QDataStream s(&bytes, QIODevice::WriteOnly);
            s.setVersion(17);
            if (stringLength)
                s << stringLength;
            else
                s << key;
            s << offset << length << qint64(0) << qint64(1) << serializeInfo(info(true)) << qint32(0);
            return bytes;
        };
        // One age record for "/a.jpg", then the free slot count with no slots after it, then the
        // slot size, which ends the index.
        auto tail = [](quint32 ages, quint32 freeSlots, qint64 slotSize = kSlot) {
            QByteArray bytes;
            QDataStream s(&bytes, QIODevice::WriteOnly);
            s.setVersion(17);
            s << ages << qint64(1) << QStringLiteral("/a.jpg") << freeSlots << slotSize;
            return bytes;
        };
        QTest::newRow("entry count 0xFFFFFFFF") << header(0xFFFFFFFFu) + entry("/a.jpg", 0, 100) + tail(1, 0);
        QTest::newRow("age count 0xFFFFFFFF") << header(1) + entry("/a.jpg", 0, 100) + tail(0xFFFFFFFFu, 0);
        QTest::newRow("free count 0xFFFFFFFF") << header(1) + entry("/a.jpg", 0, 100) + tail(1, 0xFFFFFFFFu);
        // Offsets must be multiples of the 65536 byte slot, and 100 is not.
        QTest::newRow("offset off the grid") << header(1) + entry("/a.jpg", 100, 100) + tail(1, 0);
        // 65537 bytes would run one byte into the next slot.
        QTest::newRow("length past the slot") << header(1) + entry("/a.jpg", 0, kSlot + 1) + tail(1, 0);
        QTest::newRow("zero length") << header(1) + entry("/a.jpg", 0, 0) + tail(1, 0);
        QTest::newRow("huge string length") << header(1) + entry(QString(), 0, 100, 0x7FFFFFF0u) + tail(1, 0);
        // Sizes whose products would overflow: the slot of a huge bound, and
        // the capacity of a huge slot.
        QTest::newRow("huge bound, slot from the bound") << header(1, 0x7FFFFFFF) + entry("/a.jpg", 0, 100) + tail(1, 0, 0);
        // With 4 slots the capacity would be 2^64, which wraps to 0 in 64 bits, so the range has
        // to be checked before multiplying.
        QTest::newRow("huge slot size") << header(1) + entry("/a.jpg", 0, 100) + tail(1, 0, qint64(1) << 62);
        // The header takes 27 bytes, so the cut at 40 leaves 13 bytes of the entry and falls
        // inside its key.
        QTest::newRow("truncated") << (header(1) + entry("/a.jpg", 0, 100)).left(40);
        QByteArray badInfo = header(1) + entry("/a.jpg", 0, 100) + tail(1, 0);
        // Both names have 15 letters, so the length prefixes around them stay right and the type
        // name is the only thing that differs.
        badInfo.replace(QByteArray("CachedImageInfo"), QByteArray("OtherImageInfoX"));
        QTest::newRow("info of another type") << badInfo;
    }
    // A refused index must leave a usable cache: writable, empty, and able to store at once.
    void hostileIndexOpensEmpty()
    {
        QFETCH(QByteArray, index);
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QFileInfo a(QStringLiteral("/a.jpg"));
        {
            QFile file(indexPath(dir));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(index);
            QFile image(imagePath(dir));
            QVERIFY(image.open(QIODevice::WriteOnly));
            // Two full slots of data exist, so the entry's range lies within the image file and
            // the refusal has to come from the index.
            image.write(QByteArray(int(2 * kSlot), 'x'));
        }
        const qint64 before = rssKiB();
        CQImageDiskCache cache(dir, 4, 256, kSlot, "JPG", 80);
        QVERIFY(cache.isWritable());
        QCOMPARE(cache.entryCount(), 0);
        QVERIFY(cache.cachedImage(a).isNull());
        // The limit is 10 MiB in KiB. Filling containers to the counts claimed in the index would
        // go far beyond it.
        QVERIFY(rssKiB() - before < 10 * 1024);
        QVERIFY(cache.store(touch(dir, "b.jpg"), flatImage(32, 32), info(true)));
    }

    // No cache is open in this process while the child runs, otherwise the child could not write.
    // The sizes tell the writers apart: 48 x 32 is stored here, 40 x 30 by the child.
    void survivesRestartAndKill()
    {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QFileInfo a = touch(dir, "a.jpg"), b = touch(dir, "b.jpg");
        {
            CQImageDiskCache cache(dir, 4, 256, kSlot, "JPG", 80);
            QVERIFY(cache.store(a, flatImage(48, 32), info(true)));
        }
        {
            CQImageDiskCache cache(dir, 4, 256, kSlot, "JPG", 80);
            QCOMPARE(cache.cachedImage(a).size(), QSize(48, 32));
        }
        // Another process stores, idles past the index write and is killed.
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--cache-child"), QStringLiteral("store-and-wait"), dir.path(), b.filePath()});
        // Waiting for the child's line makes sure the store has happened before the index delay
        // below starts to count.
        QVERIFY(child.waitForReadyRead(20000));
        QCOMPARE(child.readLine().trimmed(), QByteArray("stored"));
        // A killed process runs no destructor, so b survives only if the delayed index write came
        // first; the extra second is a margin for that.
        QTest::qWait(CQImageDiskCache::kIndexWriteDelayMs + 1000);
        child.kill();
        QVERIFY(child.waitForFinished(10000));
        CQImageDiskCache cache(dir, 4, 256, kSlot, "JPG", 80);
        QVERIFY(cache.isWritable()); // the dead holder's lock is stale
        QCOMPARE(cache.cachedImage(b).size(), QSize(40, 30));
        QCOMPARE(cache.cachedImage(a).size(), QSize(48, 32));
    }

    // The cache called first stays open while the child runs and keeps the folder to itself. a was
    // written by an earlier cache that has closed, so the child finds it on disk.
    void secondProcessOnlyReads()
    {
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QFileInfo a = touch(dir, "a.jpg"), b = touch(dir, "b.jpg");
        {
            CQImageDiskCache cache(dir, 4, 256, kSlot, "JPG", 80);
            QVERIFY(cache.store(a, flatImage(48, 32), info(true)));
        }
        CQImageDiskCache first(dir, 4, 256, kSlot, "JPG", 80);
        QVERIFY(first.isWritable());
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--cache-child"), QStringLiteral("try-store"), dir.path(), b.filePath(),
                     a.filePath()});
        QVERIFY(child.waitForFinished(20000));
        QCOMPARE(child.readAllStandardOutput().trimmed(), QByteArray("open=1 writable=0 stored=0 read=48x32"));
        QCOMPARE(first.entryCount(), 1);
    }

    // With files present the child can still read a. With none it would have to create them, which
    // fails, and the 0x0 is the size of a null image.
    void readOnlyFolderFallback_data()
    {
        QTest::addColumn<bool>("withCache");
        QTest::addColumn<QByteArray>("answer");
        QTest::newRow("cache files present") << true << QByteArray("open=1 writable=0 stored=0 read=48x32");
        QTest::newRow("no cache files") << false << QByteArray("open=0 writable=0 stored=0 read=0x0");
    }
    void readOnlyFolderFallback()
    {
        QFETCH(bool, withCache);
        QFETCH(QByteArray, answer);
        QTemporaryDir tmp;
        const QDir dir(tmp.path());
        const QFileInfo a = touch(dir, "a.jpg"), b = touch(dir, "b.jpg");
        if (withCache) {
            CQImageDiskCache cache(dir, 4, 256, kSlot, "JPG", 80);
            QVERIFY(cache.store(a, flatImage(48, 32), info(true)));
        }
        // The cache files' names begin with a dot, so without the Hidden flag this list would miss
        // them and prove nothing.
        const QStringList before = dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
        // A missing file gives empty bytes, so the same comparison serves the row without cache
        // files.
        auto bytesOf = [](const QString &path) {
            QFile file(path);
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray index = bytesOf(indexPath(dir)), images = bytesOf(imagePath(dir));
        // The child sees the folder read-only: by its mode, or for root (whom
        // modes do not stop) through a read-only bind mount of its own.
        const bool root = ::geteuid() == 0;
        if (!root)
            QVERIFY(QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(),
                    {QStringLiteral("--cache-child"), root ? QStringLiteral("try-store-read-only-mount")
                                                           : QStringLiteral("try-store"),
                     dir.path(), b.filePath(), a.filePath()});
        // The result is kept instead of checked here, because a failing QVERIFY leaves the
        // function at once and the folder would stay read-only and could not be cleaned up.
        const bool finished = child.waitForFinished(20000);
        if (!root)
            QFile::setPermissions(dir.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        QVERIFY(finished);
        const QByteArray out = child.readAllStandardOutput().trimmed();
        if (out == "no-mount")
            QSKIP("no private mount namespace here to make the folder read-only for root");
        QCOMPARE(out, answer);
        // Nothing was written: no lock file, the same bytes.
        QCOMPARE(dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot), before);
        QCOMPARE(bytesOf(indexPath(dir)), index);
        QCOMPARE(bytesOf(imagePath(dir)), images);
    }

    // The cache's folder path names an ordinary file. Each call must fail quietly, and the six
    // bytes in that file must stay as they were.
    void fileInPlaceOfTheFolder()
    {
        QTemporaryDir tmp;
        const QFileInfo notAFolder = touch(QDir(tmp.path()), "cache");
        const QFileInfo a = touch(QDir(tmp.path()), "a.jpg");
        CQImageDiskCache cache(QDir(notAFolder.filePath()), 4, 256, kSlot, "JPG", 80);
        QVERIFY(!cache.isOpen());
        QVERIFY(!cache.isWritable());
        QVERIFY(!cache.store(a, flatImage(48, 32), info(true)));
        QVERIFY(cache.cachedImage(a).isNull());
        QVERIFY(!cache.isUpToDate(a));
        QCOMPARE(QFileInfo(notAFolder.filePath()).size(), qint64(6));
    }
};

// Makes `folder` read-only for this process alone, root included: a private
// mount namespace with a read-only bind mount of the folder.
static bool mountReadOnly(const QByteArray &folder)
{
    // The order matters and the chain stops at the first failure. Making the mounts private keeps
    // the changes from spreading to the system, binding the folder to itself turns it into a mount
    // point, and only a remount of that point can make the bind read-only.
    return ::unshare(CLONE_NEWNS) == 0 && ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
           ::mount(folder.constData(), folder.constData(), nullptr, MS_BIND, nullptr) == 0 &&
           ::mount(nullptr, folder.constData(), nullptr, MS_BIND | MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

// The other process of the two-process cases.
static int runChild(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(kAppName));
    CachedImageInfo::registerMetaType();
    // The arguments after --cache-child are the mode, the cache folder, the file to store and, for
    // the modes that read, a file to read back.
    const QString mode = QString::fromLocal8Bit(argv[2]);
    QTextStream out(stdout);
    // The folder is made read-only before the cache opens, so the cache meets it in that state
    // from the start. The parent takes the answer "no-mount" as a reason to skip.
    if (mode == QLatin1String("try-store-read-only-mount") && !mountReadOnly(QByteArray(argv[3]))) {
        out << "no-mount" << Qt::endl;
        return 0;
    }
    const QDir dir(QString::fromLocal8Bit(argv[3]));
    const QFileInfo file(QString::fromLocal8Bit(argv[4]));
    CQImageDiskCache cache(dir, 4, 256, kSlot, "JPG", 80);
    const bool stored = cache.store(file, flatImage(40, 30), info(true));
    if (mode == QLatin1String("store-and-wait")) {
        out << (stored ? "stored" : "failed") << Qt::endl;
        // The event loop must run for the delayed index write to happen, and staying in it keeps
        // the cache open until the parent's kill.
        return app.exec(); // until killed
    }
    const QImage read = cache.cachedImage(QFileInfo(QString::fromLocal8Bit(argv[5])));
    out << "open=" << int(cache.isOpen()) << " writable=" << int(cache.isWritable()) << " stored=" << int(stored)
        << " read=" << read.width() << "x" << read.height() << Qt::endl;
    return 0;
}

int main(int argc, char **argv)
{
    // Checked before QtTest sees the arguments, which it would reject. Five arguments are the
    // least runChild reads in the mode that only stores.
    if (argc >= 5 && qstrcmp(argv[1], "--cache-child") == 0)
        return runChild(argc, argv);
    QGuiApplication app(argc, argv);
    QCoreApplication::setApplicationName(QString::fromLatin1(kAppName));
    TestDiskCache test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_diskCache.moc"
