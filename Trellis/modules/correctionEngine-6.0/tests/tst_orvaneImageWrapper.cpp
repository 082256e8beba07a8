// The image wrapper on files the test writes (JPEG and TIFF with EXIF), its
// verification and refusals with their log lines and texts, EXIF
// replacement, and images over host pixel buffers.

#include "OrvaneImageWrapper.h"
#include "TestImageFiles.h"
#include "TestLogger.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Exif.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTextCodec>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <FileNameCodec.h>

#include <memory>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Exercises the wrapper's two factories, openFile for paths and fromPixelBuffer for pixels in
// memory, with good and bad input. A refusal is a null pointer, and the tests compare the error
// text and the captured log lines along with it. The engine is started first, then one JPEG and
// one TIFF are written that later tests read as references, while special cases add files of their
// own to the same temporary folder. The EXIF tests switch a wrapper between its own metadata and
// that of another file, and the buffer tests also pin down who owns the memory.
const QString kCameraMessage = QStringLiteral("This image cannot be processed since it was taken with a camera that "
                                              "is not supported by this version of Orvane Lineavo.");
const QString kFileTypeMessage = QStringLiteral("Sorry, but this file type is not supported. Please, try again.");
// The report flag controls the log, not the error text: the small-image rows expect the same text
// with and without it, but a log line only with it.
const int kVerifyFlags = COrvaneImageWrapper::kLoadReport | COrvaneImageWrapper::kLoadCheckComputedSize;

// The caller's unique_ptr frees the memory unless the test releases it after a successful
// hand-over.
std::unique_ptr<unsigned char[]> hostBuffer(size_t bytes)
{
    std::unique_ptr<unsigned char[]> buffer(new unsigned char[bytes]);
    // The pattern wraps at 256, so byte 37 is 259 and is stored as 3. It runs through all 256
    // values before it repeats.
    for (size_t i = 0; i < bytes; ++i)
        buffer[i] = static_cast<unsigned char>(i * 7);
    return buffer;
}

} // namespace

// The tests share one folder, so camera.jpg and scan.tif must stay as initTestCase wrote them, and
// gone.jpg and missing.jpg must not be created by any test, because their absence is what is
// tested.
class TestOrvaneImageWrapper : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        m_jpeg = m_dir.filePath(QStringLiteral("camera.jpg"));
        m_tiff = m_dir.filePath(QStringLiteral("scan.tif"));
        // The two files differ in size, orientation and exposure program, so a test that mixes
        // them up fails. The JPEG has orientation 6 and program 3, the TIFF orientation 3 and
        // program 8.
        QVERIFY(TestImageFiles::writeImage(m_jpeg, 120, 80, Orvane::kFileFormatJPEG,
                                           TestImageFiles::cameraExif(6, 3)));
        QVERIFY(TestImageFiles::writeImage(m_tiff, 64, 48, Orvane::kFileFormatTIFF,
                                           TestImageFiles::cameraExif(3, 8)));
    }
    void cleanupTestCase() { Orvane::Engine::Finalize(); }
    void init() { m_logger.clear(); }

    // Receivers connect by name: two argument-less signals, in this order.
    void metaObjectSurface()
    {
        const QMetaObject &meta = COrvaneImageWrapper::staticMetaObject;
        QCOMPARE(meta.superClass(), &QObject::staticMetaObject);
        // Subtracting the offset leaves only the methods the wrapper itself declares. A new slot
        // or invokable method would change the count as well, not just a new signal.
        QCOMPARE(meta.methodCount() - meta.methodOffset(), 2);
        const QMetaMethod first = meta.method(meta.methodOffset());
        const QMetaMethod second = meta.method(meta.methodOffset() + 1);
        QCOMPARE(first.methodSignature(), QByteArray("beginChangeExif()"));
        QCOMPARE(second.methodSignature(), QByteArray("endChangeExif()"));
        QCOMPARE(first.methodType(), QMetaMethod::Signal);
        QCOMPARE(second.methodType(), QMetaMethod::Signal);
    }

    void opensWrittenFilesWithExif_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("level");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("format");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("orientation");
        // The expected bit fits 0x800 shifted left by the exposure program: program 3 gives 0x4000
        // and program 8 gives 0x80000.
        QTest::addColumn<int>("exposureFlag");
        // The size is expected as stored, 120 x 80, although orientation 6 would display the
        // picture as 80 x 120. The small load level must report the full stored size as well.
        QTest::newRow("jpeg, full, checked") << "camera.jpg" << 5 << 13 << 0 << QSize(120, 80) << 6 << 0x4000;
        QTest::newRow("jpeg, information") << "camera.jpg" << 1 << 0 << 0 << QSize(120, 80) << 6 << 0x4000;
        QTest::newRow("jpeg, small") << "camera.jpg" << 2 << 9 << 0 << QSize(120, 80) << 6 << 0x4000;
        QTest::newRow("tiff, full") << "scan.tif" << 3 << 9 << 1 << QSize(64, 48) << 3 << 0x80000;
        QTest::newRow("tiff, exif only") << "scan.tif" << 0 << 1 << 1 << QSize(64, 48) << 3 << 0x80000;
    }
    void opensWrittenFilesWithExif()
    {
        QFETCH(QString, name);
        QFETCH(int, level);
        QFETCH(int, flags);
        QFETCH(int, format);
        QFETCH(QSize, size);
        QFETCH(int, orientation);
        QFETCH(int, exposureFlag);
        const QString path = m_dir.filePath(name);
        // The text starts out filled, so finding it empty later proves that openFile clears it on
        // success.
        QString error = QStringLiteral("stale");
        // The returned object belongs to the caller. The -1 names no format, and the wrapper still
        // has to report the right one for both files.
        QScopedPointer<COrvaneImageWrapper> wrapper(
            COrvaneImageWrapper::openFile(path, flags, level, -1, nullptr, &error));
        QVERIFY(wrapper);
        QVERIFY(error.isEmpty());
        QCOMPARE(wrapper->fileFormat(), format);
        QCOMPARE(wrapper->size(), size);
        QCOMPARE(wrapper->rawKind(), 0);
        QCOMPARE(wrapper->filePath(), path);
        const std::shared_ptr<Orvane::Exif> exif = wrapper->exif();
        QVERIFY(exif);
        QCOMPARE(QString::fromLatin1(exif->GetValue(Orvane::Exif::kMetaDataMakerKey).AsCStr()),
                 QStringLiteral("TestMaker"));
        QCOMPARE(exif->GetValue(Orvane::Exif::kMetaDataOrientationKey).AsInt(), orientation);
        // JPEG and TIFF, an uncalibrated body: only the exposure program's bit.
        QCOMPARE(COrvaneImageWrapper::imageInfoFlags(wrapper->fileFormat(), wrapper->rawKind(), exif.get()),
                 exposureFlag);
    }

    void givenFormatIsUsedUnlessDetectionIsAsked()
    {
        // A TIFF opened as JPEG fails to load; flag 2 lets the engine find the format.
        QScopedPointer<COrvaneImageWrapper> wrong(COrvaneImageWrapper::openFile(m_tiff, 0, 1, 0));
        QVERIFY(!wrong);
        // The format argument is still 0, for JPEG, so the reported 1 can only come from
        // detection.
        QScopedPointer<COrvaneImageWrapper> detected(
            COrvaneImageWrapper::openFile(m_tiff, COrvaneImageWrapper::kLoadDetectFormat, 1, 0));
        QVERIFY(detected);
        QCOMPARE(detected->fileFormat(), 1);
    }

    void refusesImagesUnder32Pixels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<int>("flags");
        QTest::addColumn<int>("level");
        QTest::addColumn<bool>("logged");
        // Either side can be the one that is too short: 31 x 100 fails on its width, 100 x 20 on
        // its height.
        QTest::newRow("31 x 100, full, checked") << QSize(31, 100) << kVerifyFlags << 5 << true;
        QTest::newRow("31 x 100, no flags") << QSize(31, 100) << 0 << 5 << false;
        QTest::newRow("100 x 20, information, report") << QSize(100, 20) << 1 << 1 << true;
    }
    void refusesImagesUnder32Pixels()
    {
        QFETCH(QSize, size);
        QFETCH(int, flags);
        QFETCH(int, level);
        QFETCH(bool, logged);
        const QString path = m_dir.filePath(QStringLiteral("small-%1x%2.jpg").arg(size.width()).arg(size.height()));
        QVERIFY(TestImageFiles::writeImage(path, size.width(), size.height(), Orvane::kFileFormatJPEG,
                                           TestImageFiles::cameraExif()));
        QString error;
        QScopedPointer<COrvaneImageWrapper> wrapper(
            COrvaneImageWrapper::openFile(path, flags, level, -1, nullptr, &error));
        QVERIFY(!wrapper);
        // The text is the same for each row, whatever the level and flags. Only the log line
        // depends on them.
        QCOMPARE(error, kCameraMessage);
        QCOMPARE(m_logger.lines().contains(QStringLiteral("D image size is too small")), logged);
    }

    void refusesCorruptFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        QTest::newRow("not an image") << QByteArray("this is not a picture at all\n").repeated(20) << kFileTypeMessage;
        // Empty content is a marker: the test body replaces it with the first 300 bytes of the
        // good JPEG, hence the 300 in the expected file name.
        QTest::newRow("truncated jpeg") << QByteArray()
                                        << QStringLiteral("The picture “broken-300.jpg” is damaged or incomplete.");
        // A TIFF of 4 x 16000 pixels that claims 65140 samples a pixel in tiles of 256 x 256: 8.5 GB
        // for one tile.
        const QByteArray tiles = QByteArray::fromHex(
            "49492a00080000000b000001040001000000040000000101040001000000803e00000201030001000000100000000301"
            "03000100000005800000060103000100000002000000150103000100000074fe00001c01030001000000010000004201"
            "0400010000000001000043010400010000000001000044010400010000009200000045010400010000005e0000000000"
            "00007f")
            + QByteArray(93, '\x40');
        QTest::newRow("tiff tiles out of proportion")
            << tiles << QStringLiteral("The picture “broken-240.jpg” is damaged or incomplete.");
    }
    void refusesCorruptFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        if (content.isEmpty()) {
            QFile source(m_jpeg);
            QVERIFY(source.open(QIODevice::ReadOnly));
            content = source.read(300);
        }
        // The name carries the size of the content, so it differs from row to row, and a message
        // that quotes the name must change when the bytes of a row do.
        const QString path = m_dir.filePath(QStringLiteral("broken-%1.jpg").arg(content.size()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(content);
        // Closing flushes the bytes, so openFile reads the complete content from disk.
        file.close();

        // The same text whether the engine's support check refuses the file first or the loader does.
        for (int flags : {kVerifyFlags, kVerifyFlags | int(COrvaneImageWrapper::kLoadCheckSupported)}) {
            // init() runs once per row, not once per pass. Without this the second pass would find
            // two lines where exactly one is expected.
            m_logger.clear();
            QString error;
            QScopedPointer<COrvaneImageWrapper> wrapper(
                COrvaneImageWrapper::openFile(path, flags, 5, -1, nullptr, &error));
            QVERIFY(!wrapper);
            QCOMPARE(error, message);
            const QStringList lines = m_logger.lines();
            QCOMPARE(lines.size(), 1);
            // Which of the three lines appears depends on the step that refuses the file. Status
            // and reason vary, so the first two are compared only up to there.
            QVERIFY2(lines.first().startsWith(QStringLiteral("D Error: '%1' loading failed [status: ").arg(path))
                         || lines.first().startsWith(QStringLiteral("D Error: Image '%1' is not supported").arg(path))
                         || lines.first() == QStringLiteral("D Error: Not known to Orvane Framework error"),
                     qPrintable(lines.first()));
        }
    }

    // Each reason a path is no picture has its own message, with or without the
    // engine's support check first.
    void namesWhyAFileCannotBeOpened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing") << "missing.jpg" << QStringLiteral("The file “missing.jpg” does not exist.");
        QTest::newRow("folder") << "folder.jpg" << QStringLiteral("“folder.jpg” is a folder, not a picture.");
        QTest::newRow("fifo") << "fifo.jpg"
                              << QStringLiteral("“fifo.jpg” is not a regular file and cannot be opened.");
    }
    void namesWhyAFileCannotBeOpened()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        const QString path = m_dir.filePath(name);
        if (name == QLatin1String("folder.jpg"))
            QVERIFY(QDir(m_dir.path()).mkpath(name));
        // mkfifo fails when the path already exists, so it is called only for a new one.
        if (name == QLatin1String("fifo.jpg") && !QFileInfo::exists(path))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        // Opening a FIFO for reading normally blocks until a writer appears, and nothing writes to
        // this one. The wrapper therefore has to recognise it by its file type, or this test would
        // hang.
        for (int flags : {kVerifyFlags, kVerifyFlags | int(COrvaneImageWrapper::kLoadCheckSupported)}) {
            QString error;
            QVERIFY(!COrvaneImageWrapper::openFile(path, flags, 5, -1, nullptr, &error));
            QCOMPARE(error, message);
        }
        // The static helper must give the same text as openFile, so callers can ask for the reason
        // without attempting a load.
        QCOMPARE(COrvaneImageWrapper::unreadableFileText(path), message);
    }

    // A name made of bytes that are not UTF-8 (0xFF 0xFE) opens, found in its
    // folder or given as a path, once the program's file-name codec is in place.
    void opensNamesThatAreNotUtf8()
    {
        // The codec is global to the process, so the old one is kept and put back for the tests
        // that follow.
        QTextCodec *saved = QTextCodec::codecForLocale();
        // 106 is the registered number of UTF-8, which makes the test independent of the locale of
        // the machine it runs on.
        QTextCodec::setCodecForLocale(QTextCodec::codecForMib(106));
        QVERIFY(CFileNameCodec::installForLocale());
        const QByteArray folder = QFile::encodeName(m_dir.filePath(QStringLiteral("bytes")));
        // The folder and file are created through POSIX calls, so the raw bytes reach the file
        // system without passing through a QString.
        QCOMPARE(::mkdir(folder.constData(), 0700), 0);
        QFile source(m_jpeg);
        QVERIFY(source.open(QIODevice::ReadOnly));
        const QByteArray jpeg = source.readAll();
        // The escapes end where they should because neither a backslash nor a dot is a hexadecimal
        // digit. A letter from a to f after \xfe would have been taken into the escape.
        const QByteArray raw = folder + "/a\xff\xfe.jpg";
        // O_EXCL makes the call fail if the file already exists, so the entry found below is the
        // one written here.
        const int fd = ::open(raw.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        // A short write counts as a failure too, since a cut-off JPEG would make the load check
        // below meaningless.
        QCOMPARE(::write(fd, jpeg.constData(), size_t(jpeg.size())), ssize_t(jpeg.size()));
        ::close(fd);
        const QStringList names = QDir(QFile::decodeName(folder)).entryList(QDir::Files);
        QCOMPARE(names.size(), 1);
        const QString path = QFile::decodeName(folder) + QLatin1Char('/') + names.first();
        // The name must survive the round trip from bytes to QString and back with 0xFF 0xFE
        // intact. A replacement character in the string would lead to a different file.
        QCOMPARE(QFile::encodeName(path), raw);
        QCOMPARE(path, QFile::decodeName(raw));
        QString error;
        QScopedPointer<COrvaneImageWrapper> wrapper(
            COrvaneImageWrapper::openFile(path, kVerifyFlags | COrvaneImageWrapper::kLoadCheckSupported, 5, -1, nullptr,
                                          &error));
        // The codec goes back before the next checks, because a failing check returns from the
        // function at once.
        QTextCodec::setCodecForLocale(saved);
        QVERIFY2(wrapper, qPrintable(error));
        QCOMPARE(wrapper->size(), QSize(120, 80));
    }

    // A 10 x 10 picture is below both the framework's minimum of 16 and the wrapper's 32. With the
    // support check on, the framework's refusal comes first: one log line, and an error text that
    // is cleared instead of set to the camera message.
    void supportPreCheckOnlyLogs()
    {
        const QString path = m_dir.filePath(QStringLiteral("tiny.jpg"));
        QVERIFY(TestImageFiles::writeImage(path, 10, 10, Orvane::kFileFormatJPEG, nullptr));
        QString error = QStringLiteral("stale");
        QScopedPointer<COrvaneImageWrapper> wrapper(COrvaneImageWrapper::openFile(
            path, COrvaneImageWrapper::kLoadReport | COrvaneImageWrapper::kLoadCheckSupported, 5, -1, nullptr,
            &error));
        QVERIFY(!wrapper);
        QVERIFY(error.isEmpty());
        QCOMPARE(m_logger.lines(),
                 QStringList(QStringLiteral("D Error: Image '%1' is not supported [reason: Image is too small, 16 * "
                                            "16 is the minimum size supported by framework]")
                                 .arg(path)));
    }

    void emptyPathGivesNull()
    {
        // An empty path is not treated as a missing file: the old text is cleared and no new one
        // is given.
        QString error = QStringLiteral("stale");
        QVERIFY(!COrvaneImageWrapper::openFile(QString(), kVerifyFlags, 5, -1, nullptr, &error));
        QVERIFY(error.isEmpty());
    }

    void replacesAndRestoresExif()
    {
        QScopedPointer<COrvaneImageWrapper> wrapper(COrvaneImageWrapper::openFile(m_jpeg, 0, 1));
        QVERIFY(wrapper);
        QSignalSpy begin(wrapper.data(), &COrvaneImageWrapper::beginChangeExif);
        QSignalSpy end(wrapper.data(), &COrvaneImageWrapper::endChangeExif);

        // Four refusals come first, while the wrapper still uses its own metadata: the file it
        // already has, a restore with nothing replaced, a file without metadata and a missing
        // file. None of them may announce a change.
        QVERIFY(!wrapper->loadExifFromFile(m_jpeg));
        QVERIFY(!wrapper->setExif());
        const QString notes = m_dir.filePath(QStringLiteral("notes.txt"));
        QFile file(notes);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("no metadata here\n");
        file.close();
        QVERIFY(!wrapper->loadExifFromFile(notes));
        QVERIFY(!wrapper->loadExifFromFile(m_dir.filePath(QStringLiteral("gone.jpg"))));
        QCOMPARE(begin.count(), 0);

        // A successful replacement emits begin and end once each. From here on filePath() names
        // the file the metadata came from, not the one the image was opened from.
        QVERIFY(wrapper->loadExifFromFile(m_tiff));
        QCOMPARE(begin.count(), 1);
        QCOMPARE(end.count(), 1);
        QCOMPARE(wrapper->filePath(), m_tiff);
        QCOMPARE(wrapper->exif()->GetValue(Orvane::Exif::kMetaDataOrientationKey).AsInt(), 3);

        // Called without an argument, setExif drops the replacement: path and orientation return
        // to those of the JPEG, and the change is announced a second time.
        QVERIFY(wrapper->setExif());
        QCOMPARE(end.count(), 2);
        QCOMPARE(wrapper->filePath(), m_jpeg);
        QCOMPARE(wrapper->exif()->GetValue(Orvane::Exif::kMetaDataOrientationKey).AsInt(), 6);
    }

    void buildsImageFromHostBuffer_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("rowBytes");
        // Three samples a pixel without padding: 100 x 3 x 1 is 300 bytes a row, and two-byte
        // samples make it 600.
        QTest::newRow("8 bits") << 8 << 300;
        QTest::newRow("16 bits") << 16 << 600;
    }
    void buildsImageFromHostBuffer()
    {
        QFETCH(int, depth);
        QFETCH(int, rowBytes);
        const int width = 100;
        const int height = 40;
        const size_t bytes = size_t(rowBytes) * height;
        std::unique_ptr<unsigned char[]> buffer = hostBuffer(bytes);
        auto hostExif = TestImageFiles::cameraExif(8, 2);
        // The unique_ptr keeps the buffer during the call and lets go only after the wrapper is
        // known to exist, so a refused call would still free it.
        QScopedPointer<COrvaneImageWrapper> wrapper(COrvaneImageWrapper::fromPixelBuffer(
            buffer.get(), bytes, width, height, depth, true, hostExif, QByteArray(), QString()));
        QVERIFY(wrapper);
        unsigned char *pixels = buffer.release(); // the wrapper owns it now
        QCOMPARE(wrapper->size(), QSize(width, height));
        QCOMPARE(wrapper->fileFormat(), -1);
        QCOMPARE(wrapper->rawKind(), 0);
        QVERIFY(wrapper->filePath().isEmpty());
        // This compares pointers: the wrapper must share the host's EXIF object, not hold an equal
        // copy.
        QCOMPARE(wrapper->exif(), hostExif);
        // No format: bit 0x1, never the calibrated bit.
        QCOMPARE(COrvaneImageWrapper::imageInfoFlags(-1, 0, hostExif.get()), 0x1 | 0x2000);

        const Orvane::PixelData *engine = wrapper->image()->GetPixelData();
        QVERIFY(engine);
        // The engine works on the host's memory itself. An equal address shows that no pixels were
        // copied.
        QCOMPARE(engine->ConstBuffer(), static_cast<const void *>(pixels));
        QCOMPARE(engine->GetBytesPerRow(), size_t(rowBytes));
        QCOMPARE(engine->GetSampleType(), depth == 8 ? Orvane::kSampleTypeUInt8 : Orvane::kSampleTypeUInt16Host);
        QVERIFY(m_logger.lines().isEmpty());
    }

    void refusesBadHostBuffers_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("bytes");
        QTest::addColumn<QString>("logged");
        // The byte count suits the depth in these three rows, 1536 bytes for depth 1, so the depth
        // alone is the reason for refusal.
        QTest::newRow("depth 1") << 1 << 64 << 64 << 64 * 64 * 3 / 8 << "unsupported host pixel depth 1";
        QTest::newRow("depth 12") << 12 << 64 << 64 << 64 * 64 * 3 * 2 << "unsupported host pixel depth 12";
        QTest::newRow("depth 32") << 32 << 64 << 64 << 64 * 64 * 3 * 4 << "unsupported host pixel depth 32";
        // 64 x 63 x 3 is 12096 bytes where 12288 are needed.
        QTest::newRow("buffer one row short") << 8 << 64 << 64 << 64 * 63 * 3 << "does not hold 64 x 64 pixels";
        // One byte too many, 24577 instead of 24576, is refused as well: the size has to match
        // exactly, not merely suffice.
        QTest::newRow("buffer one byte long") << 16 << 64 << 64 << 64 * 64 * 6 + 1 << "does not hold 64 x 64";
        QTest::newRow("too small") << 8 << 20 << 20 << 20 * 20 * 3 << "D image size is too small";
        // A zero width is refused without any log line, which the empty text stands for.
        QTest::newRow("no width") << 8 << 0 << 64 << 64 * 3 << "";
    }
    void refusesBadHostBuffers()
    {
        QFETCH(int, depth);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, bytes);
        QFETCH(QString, logged);
        std::unique_ptr<unsigned char[]> buffer = hostBuffer(size_t(bytes));
        QScopedPointer<COrvaneImageWrapper> wrapper(COrvaneImageWrapper::fromPixelBuffer(
            buffer.get(), size_t(bytes), width, height, depth, true, nullptr, QByteArray(), QString()));
        // After a refusal the buffer still belongs to the unique_ptr, which frees it when the test
        // ends. A refused call that took ownership would lead to a double free.
        QVERIFY(!wrapper);
        const QStringList lines = m_logger.lines();
        if (logged.isEmpty()) {
            QVERIFY(lines.isEmpty());
        } else {
            QCOMPARE(lines.size(), 1);
            QVERIFY2(lines.first().contains(logged), qPrintable(lines.first()));
            // Expected texts that start with "D " are ordinary debug lines. The others come from
            // the assertion macro and must carry its error prefix.
            if (!logged.startsWith(QLatin1String("D ")))
                QVERIFY(lines.first().startsWith(QLatin1String("E ASSERT_X_RETURN_VALUE in ")));
        }
    }

    void hostExifComesOnlyFromAbsoluteExistingFiles_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("fromFile");
        // Names that start with @ are markers which the test body replaces with real paths. The
        // others are passed on as they stand.
        QTest::newRow("absolute existing") << QStringLiteral("@jpeg") << true;
        QTest::newRow("relative") << QStringLiteral("camera.jpg") << false;
        QTest::newRow("missing") << QStringLiteral("@missing") << false;
        QTest::newRow("a folder") << QStringLiteral("@dir") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void hostExifComesOnlyFromAbsoluteExistingFiles()
    {
        QFETCH(QString, source);
        QFETCH(bool, fromFile);
        if (source == QLatin1String("@jpeg"))
            source = m_jpeg;
        else if (source == QLatin1String("@missing"))
            source = m_dir.filePath(QStringLiteral("gone.jpg"));
        else if (source == QLatin1String("@dir"))
            source = m_dir.path();
        // A relative name would resolve against the working folder, which holds the file.
        QDir::setCurrent(m_dir.path());

        const size_t bytes = 64 * 64 * 3;
        // The call below passes false where the earlier buffer tests pass true, and the buffer is
        // never released, so it stays with the test. It is declared before the wrapper and is
        // therefore destroyed after it, which keeps the pixels valid for the wrapper's whole life.
        std::unique_ptr<unsigned char[]> buffer = hostBuffer(bytes);
        auto hostExif = TestImageFiles::cameraExif(1, 1);
        QScopedPointer<COrvaneImageWrapper> wrapper(COrvaneImageWrapper::fromPixelBuffer(
            buffer.get(), bytes, 64, 64, 8, false, hostExif, QByteArray("icc"), source));
        QVERIFY(wrapper);
        if (fromFile) {
            QCOMPARE(wrapper->filePath(), m_jpeg);
            // Orientation 6 comes from the JPEG. The host's EXIF has 1, so the value shows which
            // source won.
            QCOMPARE(wrapper->exif()->GetValue(Orvane::Exif::kMetaDataOrientationKey).AsInt(), 6);
            // The engine image has to carry the host's profile bytes and a raw marker of 0 even
            // though the wrapper's metadata was taken from a file.
            const std::shared_ptr<Orvane::Exif> own = wrapper->image()->GetExif();
            QCOMPARE(own->GetValue(Orvane::Exif::kMetaDataOrvaneIsRawKey).AsInt(), 0);
            QCOMPARE(own->GetICCProfileBytes(), std::string("icc"));
        } else {
            QVERIFY(wrapper->filePath().isEmpty());
            // When the source is not accepted, the wrapper falls back to the very EXIF object the
            // host passed in, and reports no path.
            QCOMPARE(wrapper->exif(), hostExif);
        }
    }

private:
    CTestLogger m_logger;
    // The folder and the files in it are removed when the test object is destroyed.
    QTemporaryDir m_dir;
    QString m_jpeg;
    QString m_tiff;
};

QTEST_GUILESS_MAIN(TestOrvaneImageWrapper)
#include "tst_orvaneImageWrapper.moc"
