// The saver as a real second process: this test plays the main program
// ("Orvane Lineavo 3") on 127.0.0.1, starts lnvo3_saver, sends it files and
// reads its replies, the files it writes and its settings.

#include "SaverDriver.h"

#include "TcpFrameParser.h"
#include "TransportGate.h"

#include "EngineRender.h"

#include <SharedUtils.h>
#include <posix/PosixCrashWatcherImplementation.h>

#include <OrvaneFramework/Image.h>

#include <QtCore/QScopeGuard>
#include <QtGui/QImageReader>
#include <QtNetwork/QTcpSocket>

#include <csignal>

#include <sys/statvfs.h>

#include <tiffio.h>

using namespace SaverDriver;

namespace {

// The saver in a mount namespace of its own with a tmpfs of `size` over `folder`.
QStringList onTmpfs(const QString &folder, const QString &size)
{
    // The word after the script becomes $0, so size, folder and saver path arrive as $1, $2 and $3
    // and the quoted paths may hold blanks. unshare and the shell both exec in place, so
    // QProcess::processId() is the saver's own id, which the tests need for /proc/<pid>/root. With
    // && a refused mount ends the shell instead of starting the saver on the ordinary folder.
    return {QStringLiteral("unshare"), QStringLiteral("-m"), QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral("mount -t tmpfs -o size=$1 tmpfs \"$2\" && exec \"$3\""), QStringLiteral("sh"), size, folder,
            QStringLiteral(LNVO3_SAVER)};
}

// Tries the mount with 1 MiB in a throwaway namespace, which goes away with the command and leaves
// the folder as it was. QProcess::execute() gives a negative number when unshare cannot be
// started, so a machine without that tool counts as "no" just like a refused mount.
bool canMountTmpfs(const QString &folder)
{
    return QProcess::execute(QStringLiteral("unshare"),
                             {QStringLiteral("-m"), QStringLiteral("mount"), QStringLiteral("-t"), QStringLiteral("tmpfs"),
                              QStringLiteral("-o"), QStringLiteral("size=1m"), QStringLiteral("tmpfs"), folder})
           == 0;
}

// The rows of an 8-bit RGB picture as the framework reads the file.
QByteArray pixelsOf(const QString &path, QSize *size = nullptr)
{
    // An unreadable file gives an empty array and leaves *size untouched, so callers check for
    // emptiness before they trust a comparison: two unreadable files would otherwise compare
    // equal.
    Orvane::Status status;
    Orvane::Image *image = Orvane::LoadFullImage(QFile::encodeName(path).constData(), Orvane::FileFormat(-1),
                                                 Orvane::Dictionary(), status);
    if (!image)
        return QByteArray();
    QByteArray bytes;
    if (const Orvane::PixelData *pixels = image->GetPixelData()) {
        // The bytes of a row that hold samples, without the padding at its end. A row of 64 RGB
        // pixels with one byte per sample has 192 of them, while the step to the next row is
        // GetBytesPerRow(), which may be larger. Padding must stay out, because its content is not
        // part of the picture and would upset a byte comparison.
        const int rowBytes = pixels->GetWidth() * 3 * Orvane::PixelData::BytesPerSample(pixels->GetSampleType());
        const auto *base = static_cast<const char *>(pixels->ConstBuffer());
        for (int y = 0; base && y < pixels->GetHeight(); ++y)
            bytes.append(base + size_t(y) * pixels->GetBytesPerRow(), rowBytes);
        if (size)
            *size = QSize(pixels->GetWidth(), pixels->GetHeight());
    }
    // The rows were copied into the array above, so the image can be given back before returning.
    image->Release();
    return bytes;
}

// The rows of an 8-bit render.
QByteArray rowsOf(const Orvane::PixelData &pixels)
{
    // Counts one byte per sample, unlike pixelsOf(), which asks for the sample type. The render
    // passed in must therefore be 8-bit RGB; of a 16-bit one this would take just the first half
    // of each row. The result lines up with that of pixelsOf() for an 8-bit file, which is how the
    // keystoning test compares the two.
    QByteArray bytes;
    for (int y = 0; y < pixels.GetHeight(); ++y)
        bytes.append(static_cast<const char *>(pixels.ConstBuffer()) + size_t(y) * pixels.GetBytesPerRow(),
                     pixels.GetWidth() * 3);
    return bytes;
}

// A 16-bit RGB TIFF with the colour and density tags of a scan: D65 white, sRGB primaries, 300 dpi.
bool writeScanTiff(const QString &path, int width, int height)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    static const float whitePoint[2] = {0.3127f, 0.329f};
    static const float primaries[6] = {0.64f, 0.33f, 0.3f, 0.6f, 0.15f, 0.06f};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, uint32_t(width));
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // One strip holds the whole picture, so the scanlines below go into it in order from row 0.
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, uint32_t(height));
    TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
    TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
    // For these two tags libtiff takes a pointer to the floats, two for the white point and six
    // for the primaries, so the arrays must have exactly these lengths.
    TIFFSetField(tif, TIFFTAG_WHITEPOINT, whitePoint);
    TIFFSetField(tif, TIFFTAG_PRIMARYCHROMATICITIES, primaries);
    std::vector<uint16_t> row(size_t(width) * 3);
    bool ok = true;
    for (int y = 0; y < height && ok; ++y) {
        for (int x = 0; x < width; ++x) {
            // A ramp from left to right over nearly the whole 16-bit range: with a width of 96 the
            // last column gets 95 * 65535 / 96 = 64852. The product is an int, so a width or
            // height beyond 32769 would overflow it.
            row[size_t(x) * 3] = uint16_t(x * 65535 / width);
            row[size_t(x) * 3 + 1] = uint16_t(y * 65535 / height);
            row[size_t(x) * 3 + 2] = 20000;
        }
        // A failed row ends the loop through the condition on ok. The file is closed below in
        // either case, and the caller learns of the failure from the result.
        ok = TIFFWriteScanline(tif, row.data(), uint32_t(y), 0) >= 0;
    }
    TIFFClose(tif);
    return ok;
}

// "unit x y" of the JFIF header a JPEG starts with; empty without one.
QString jfifDensity(const QString &path)
{
    QFile file(path);
    // A JFIF header needs 18 bytes up to the end of the density: start marker (2), APP0 marker
    // (2), segment length (2), "JFIF" with its zero byte (6 to 10), version (11 and 12), unit
    // (13), then the horizontal (14) and vertical (16) density. A file that cannot be opened gives
    // an empty head and fails the size check below, so no index runs past the end.
    const QByteArray head = file.open(QIODevice::ReadOnly) ? file.read(18) : QByteArray();
    if (head.size() < 18 || !head.startsWith("\xFF\xD8\xFF\xE0") || head.mid(6, 5) != QByteArray("JFIF\0", 5))
        return QString();
    // JPEG stores numbers with the high byte first. The casts to uchar keep bytes of 0x80 and
    // above from turning negative: 0x01 0x2C becomes 256 + 44 = 300.
    const auto u16 = [&](int at) { return (uchar(head.at(at)) << 8) | uchar(head.at(at + 1)); };
    return QStringLiteral("%1 %2 %3").arg(int(uchar(head.at(13)))).arg(u16(14)).arg(u16(16));
}

// The numbers of an EXIF datum as exiv2 prints it ("3127/10000 329/1000").
QList<double> exifNumbers(const QString &path, const QString &key)
{
    QList<double> numbers;
    // An item with a slash is divided out, so "3127/10000" gives 0.3127 and "300/1" gives 300; one
    // without a slash is taken as a plain number. This lets two files be compared even if they
    // write the same value as different fractions.
    for (const QString &item : exifValue(path, key).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QStringList parts = item.split(QLatin1Char('/'));
        numbers.append(parts.size() == 2 ? parts.at(0).toDouble() / parts.at(1).toDouble() : item.toDouble());
    }
    return numbers;
}

// Compares item by item with a tolerance, since a value that went through a float or another
// fraction need not come back to the last digit. Two empty lists count as equal, so a caller has
// to make sure that there is something to compare.
bool nearlyEqual(const QList<double> &a, const QList<double> &b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i) {
        if (qAbs(a.at(i) - b.at(i)) > 1e-5)
            return false;
    }
    return true;
}

// Finds the temporary files of a save by their name: a dot, the output name, a process id and six
// letters or digits. ".out.jpg.4711.aB3xYz" matches for "out.jpg", ".out.jpg.backup" does not. The
// output name is escaped, so that its own dot stands for a dot and not for any character.
QStringList temporariesOf(const QString &folder, const QString &outputName)
{
    return folderEntries(folder).filter(QRegularExpression(
        QStringLiteral("^\\.%1\\.[0-9]+\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(outputName))));
}

} // namespace

// Qt Test runs init() before and cleanup() after each data row, so every row has a freshly set up
// driver and starts the savers it needs itself. A slot ending in _data supplies the rows for the
// slot of the same name. The tests talk to the saver by sending commands and then looking through
// m_exchange->replies, whose order is part of what they check.
class TestSaver : public QObject, private CSaverFixture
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
    void pixelDensityIsKept_data();
    void pixelDensityIsKept();
    void tagsTheMetadataWriterLeavesToTheEncoderAreKept_data();
    void tagsTheMetadataWriterLeavesToTheEncoderAreKept();
    void xmpThatDoesNotParseIsKeptByteForByte_data();
    void xmpThatDoesNotParseIsKeptByteForByte();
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
    void aFileThatAppearsIsReplacedOnlyWithConsent_data();
    void aFileThatAppearsIsReplacedOnlyWithConsent();
    void killedWhileWritingLeavesTheTargetIntact();
    void fullVolumeFailsTheWriteAndKeepsTheOldFile();
    void withoutLoopbackTheSaverEndsAt255_data();
    void withoutLoopbackTheSaverEndsAt255();
    void keystoningGivesTheEngineRender();
    void calibrationModule_data();
    void calibrationModule();
    void unauthenticatedSocketGetsNothingDone();
    void saverEndsWithItsParent();
    void logging();
};

// Runs once, ahead of the first init(), so the factories are registered before a test exchanges
// its first command.
void TestSaver::initTestCase()
{
    Cmd::registerCommandFactories();
}

void TestSaver::init()
{
    setUpDriver();
}

// Qt Test also calls this when a check made the test return early or a row was skipped, so the
// tests themselves need no clean-up of the driver. A teardown that reports failure fails the row
// it belongs to.
void TestSaver::cleanup()
{
    QVERIFY(tearDownDriver());
}


void TestSaver::failedChecksReportTheirCode_data()
{
    QTest::addColumn<QString>("condition");
    QTest::addColumn<int>("code");
    // Whether the refusal names the output path. In the rows with false the reply is expected to
    // carry an empty output, though the command had one.
    QTest::addColumn<bool>("outputInReply");
    QTest::newRow("input missing") << "inputMissing" << int(Cmd::InputFileNotFound) << false;
    QTest::newRow("input is a folder") << "inputFolder" << int(Cmd::InputFileNotFound) << false;
    QTest::newRow("output folder missing") << "outputFolderMissing" << int(Cmd::OutputFolderNotFound) << false;
    QTest::newRow("less than 10 MiB free") << "noSpace" << int(Cmd::NotEnoughSpace) << false;
    QTest::newRow("written by an earlier file") << "earlierFile" << int(Cmd::OutputFileExists) << true;
    QTest::newRow("no file can be created") << "procSelf" << int(Cmd::OutputFolderWriteProtected) << true;
}

// Sends a file that one of the saver's checks must refuse and then looks at the replies around the
// refusal: a progress report directly before it, no started reply for that file, and the idle
// report after it. The "earlier file" row first saves a good file to the same output, which shifts
// the expected counts by one.
void TestSaver::failedChecksReportTheirCode()
{
    QFETCH(QString, condition);
    QFETCH(int, code);
    QFETCH(bool, outputInReply);
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 64, 48);
    QString input = photo;
    QString output = m_dir->filePath(QStringLiteral("out.jpg"));
    // What the saver sees of the output: a 5 MiB tmpfs exists in its own mount namespace only.
    QString seenOutput = output;
    if (condition == QLatin1String("noSpace")) {
        const QString volume = m_dir->filePath(QStringLiteral("volume"));
        QVERIFY(QDir().mkpath(volume));
        // Has to be known before the saver starts: if the mount were refused inside the start
        // command, the saver would not run at all and the row would fail instead of being skipped.
        if (!canMountTmpfs(volume))
            QSKIP("no tmpfs can be mounted in a mount namespace of its own here (unshare -m refused)");
        // This row starts its saver here and not in the common branch, because the path through
        // which the test can see the volume contains the saver's process id.
        QVERIFY(startSaver(onTmpfs(volume, QStringLiteral("5m"))));
        output = volume + QStringLiteral("/out.jpg");
        // Seen from the test, the folder "volume" is still the empty one underneath the mount. The
        // root link of the saver's process leads into its mount namespace: with process 4711,
        // /tmp/t/volume/out.jpg is reached as /proc/4711/root/tmp/t/volume/out.jpg.
        seenOutput = QStringLiteral("/proc/%1/root%2").arg(m_saver->processId()).arg(output);
        struct statvfs volumeInfo;
        // Asks about the folder, because the output file does not exist yet and statvfs() needs an
        // existing path.
        QVERIFY(::statvfs(QFile::encodeName(QFileInfo(seenOutput).absolutePath()).constData(), &volumeInfo) == 0);
        // Makes sure the row tests what it says: 10 MiB are 10485760 bytes, and a 5 MiB volume
        // cannot have more than 5242880 free. Both factors are widened first, so that the product
        // is computed in 64 bits.
        QVERIFY(qint64(volumeInfo.f_bavail) * qint64(volumeInfo.f_frsize) < 10485760);
    } else {
        QVERIFY(startSaver());
    }
    if (condition == QLatin1String("inputMissing"))
        input = m_dir->filePath(QStringLiteral("none.jpg"));
    else if (condition == QLatin1String("inputFolder"))
        input = m_dir->path();
    else if (condition == QLatin1String("outputFolderMissing"))
        output = m_dir->filePath(QStringLiteral("no/out.jpg"));
    else if (condition == QLatin1String("procSelf"))
        output = QStringLiteral("/proc/self/out.jpg");
    // Serves both as a flag and as the number of files finished before the refused one, so the
    // counts below need no separate case.
    const int earlier = condition == QLatin1String("earlierFile") ? 1 : 0;
    if (earlier)
        send(fileCommand(photo, output));
    send(fileCommand(input, output));
    QVERIFY(finishedCount(earlier + 1));
    const Reply last = finished().last();
    QCOMPARE(last.code(), code);
    // The reply names absolute paths, so the expected ones are made absolute too before they are
    // compared.
    QCOMPARE(last.input(), QFileInfo(input).absoluteFilePath());
    QCOMPARE(last.output(), outputInReply ? QFileInfo(output).absoluteFilePath() : QString());
    // The idle report follows the refusal after the saver's retry delay; a
    // loaded run may deliver both together, so the refusal is looked up.
    QVERIFY(waitUntil([&] { return m_exchange->replies.last().isProgress(0, 0); }));
    const auto isFinished = [](const Reply &r) { return r.id == Cmd::CFileProcessingFinishedCommand::id(); };
    int finishedAt = -1;
    // Goes on to the last finished reply. In the "earlier file" row the first one belongs to the
    // good file, and the refusal is the second.
    for (int i = indexOf(isFinished); i >= 0; i = indexOf(isFinished, i + 1))
        finishedAt = i;
    // The neighbours of the refusal are looked at next, so there must be at least one reply before
    // it and one after it.
    QVERIFY(finishedAt > 0 && finishedAt < m_exchange->replies.size() - 1);
    // The report counts the files done and the files asked for: (0, 1) when the refused file is
    // alone, (1, 2) when the earlier file is already done.
    QVERIFY(m_exchange->replies.at(finishedAt - 1).isProgress(earlier, earlier + 1));
    // No started reply for the refused file.
    const int started = indexOf([](const Reply &r) { return r.id == Cmd::CFileProcessingStartedCommand::id(); });
    QCOMPARE(started >= 0, bool(earlier));
    // The single started reply belongs to the earlier file. Between it and the refusal lie at
    // least that file's finished reply and the progress report (1, 2), so it stands three or more
    // places before the refusal.
    if (earlier)
        QVERIFY(started < finishedAt - 2);
    // The refusal neither creates the output nor removes the one which the earlier file has
    // written.
    QCOMPARE(QFile::exists(seenOutput), bool(earlier));
}

void TestSaver::passingFilesReportInOrderAndChooseTheirFormat()
{
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 900, 600);
    const QStringList names = {QStringLiteral("IMG_1.JPEG"), QStringLiteral("a.Jpg"), QStringLiteral("a.jpe"),
                               QStringLiteral("a.jpgx"), QStringLiteral("a.png"), QStringLiteral("a.tif")};
    // Runs parallel to the names. Only "jpg" and "jpeg", in any mix of cases, are expected to give
    // a JPEG. "jpe" and "jpgx" show that the extension has to match as a whole, and they end up as
    // TIFF like the other names, "a.png" included.
    const QList<bool> jpeg = {true, true, false, false, false, false};
    for (const QString &name : names)
        send(fileCommand(photo, m_dir->filePath(name)));
    QVERIFY(finishedCount(names.size()));
    QVERIFY(waitUntil([&] { return m_exchange->replies.last().isProgress(0, 0); }));

    // The place in the replies from which the next file is searched. It moves past each finished
    // reply, so the blocks of the six files must follow each other in the order of the commands
    // and cannot overlap.
    int from = 0;
    for (int i = 0; i < names.size(); ++i) {
        const QString output = m_dir->filePath(names.at(i));
        const int started = indexOf([&](const Reply &r) { return r.id == Cmd::CFileProcessingStartedCommand::id(); }, from);
        QVERIFY(started >= 0);
        QCOMPARE(m_exchange->replies.at(started).output(), output);
        // The total is the full six from the first file on, as the commands were sent together:
        // the reports after the started replies run (0, 6), (1, 6) up to (5, 6).
        QVERIFY(m_exchange->replies.at(started + 1).isProgress(i, names.size()));
        const int end = indexOf([](const Reply &r) { return r.id == Cmd::CFileProcessingFinishedCommand::id(); }, started);
        QCOMPARE(m_exchange->replies.at(end).output(), output);
        QCOMPARE(m_exchange->replies.at(end).code(), 0);
        // Between the start and the end of a file there may be any number of further reports, but
        // nothing else, and each must still carry the count of the files done before it.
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
        // A TIFF begins with "II*" and a zero byte, or with "MM", a zero byte and "*", depending
        // on its byte order. The length of 4 is given because a plain string would end at the zero
        // byte.
        QCOMPARE(head == QByteArray("II*\0", 4) || head == QByteArray("MM\0*", 4), !jpeg.at(i));
    }
    // After the last file the position is one past its finished reply. If that is also the last
    // index, exactly one reply follows, the idle report checked next.
    QCOMPARE(from, m_exchange->replies.size() - 1);
    QVERIFY(m_exchange->replies.last().isProgress(0, 0));
}

void TestSaver::orientationAndCameraTagsAreWritten()
{
    QVERIFY(startSaver());
    // The last argument is the EXIF orientation. 6 means that the stored picture has to be turned
    // by 90 degrees for viewing, so the 600 x 400 photo must come out as 400 x 600.
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 600, 400, 6);
    const QString output = m_dir->filePath(QStringLiteral("out.jpg"));
    send(fileCommand(photo, output));
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), 0);
    QImageReader reader(output);
    // The size has to be that of the stored pixels. Together with an orientation of 1 it shows
    // that the picture was really turned; a tag still at 6 would make viewers turn it a second
    // time.
    reader.setAutoTransform(false);
    QCOMPARE(reader.size(), QSize(400, 600));
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.Orientation")), QStringLiteral("1"));
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.Software")), QStringLiteral("Orvane Lineavo 3"));
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.Make")), QStringLiteral("Orvane Test"));
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.Model")), QStringLiteral("Drawn 1"));
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Photo.DateTimeOriginal")), QStringLiteral("2024:05:06 07:08:09"));
}

void TestSaver::pixelDensityIsKept_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("JPEG") << "out.jpg";
    // A TIFF's density is an image tag of its own, which the metadata writer leaves to the encoder.
    QTest::newRow("TIFF") << "out.tif";
}

void TestSaver::pixelDensityIsKept()
{
    QFETCH(QString, name);
    // The two densities differ, so an exchange of the axes would show, and unit 3 means dots per
    // centimetre, so a conversion to inches or a fixed default would show as well.
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 120, 80, 1,
                                     {QStringLiteral("Exif.Image.XResolution Rational 350/1"),
                                      QStringLiteral("Exif.Image.YResolution Rational 240/1"),
                                      QStringLiteral("Exif.Image.ResolutionUnit Short 3")});
    QVERIFY(startSaver());
    const QString output = m_dir->filePath(name);
    send(fileCommand(photo, output));
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), 0);
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.XResolution")), QStringLiteral("350/1"));
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.YResolution")), QStringLiteral("240/1"));
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.ResolutionUnit")), QStringLiteral("3"));
}

void TestSaver::tagsTheMetadataWriterLeavesToTheEncoderAreKept_data()
{
    QTest::addColumn<QString>("input"); // "scan": 16-bit TIFF; "exif": JPEG with EXIF 300 dpi; "jfif": JFIF only
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("eightBit");
    QTest::newRow("16-bit TIFF to TIFF 16 bits") << "scan" << "out.tif" << false;
    QTest::newRow("16-bit TIFF to TIFF 8 bits") << "scan" << "out.tif" << true;
    QTest::newRow("16-bit TIFF to JPEG") << "scan" << "out.jpg" << false;
    QTest::newRow("JPEG with EXIF density to JPEG") << "exif" << "out.jpg" << false;
    QTest::newRow("JPEG with JFIF density to JPEG") << "jfif" << "out.jpg" << false;
    QTest::newRow("JPEG with JFIF density to TIFF") << "jfif" << "out.tif" << false;
}

// Takes the density, and for the scan also the colour tags, through each pair of input and output
// format. A JPEG output is judged by its JFIF header and a TIFF by its own resolution tag, so the
// value must be in the place where other programs look for it.
void TestSaver::tagsTheMetadataWriterLeavesToTheEncoderAreKept()
{
    QFETCH(QString, input);
    QFETCH(QString, name);
    QFETCH(bool, eightBit);
    QString photo;
    if (input == QLatin1String("scan")) {
        photo = m_dir->filePath(QStringLiteral("scan.tif"));
        QVERIFY(writeScanTiff(photo, 96, 64));
    } else if (input == QLatin1String("exif")) {
        // Its JFIF header says 96 dpi: the EXIF is what a save writes, and so what it keeps.
        photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 120, 80, 1,
                           {QStringLiteral("Exif.Image.XResolution Rational 300/1"),
                            QStringLiteral("Exif.Image.YResolution Rational 300/1"),
                            QStringLiteral("Exif.Image.ResolutionUnit Short 2")});
    } else {
        photo = m_dir->filePath(QStringLiteral("in.jpg"));
        QImage image = drawnPhoto(120, 80);
        // Qt counts dots per metre: 300 dpi are 300 / 0.0254 = 11811 after rounding.
        image.setDotsPerMeterX(11811);
        image.setDotsPerMeterY(11811);
        QVERIFY(image.save(photo, "JPEG", 92));
        // Both checks secure the starting point: the density is in the JFIF header and not in the
        // EXIF. With an EXIF density in the file, this row would repeat the one before.
        QCOMPARE(jfifDensity(photo), QStringLiteral("1 300 300"));
        QVERIFY(exifValue(photo, QStringLiteral("Exif.Image.XResolution")).isEmpty());
    }
    QVERIFY(startSaver());
    const QString output = m_dir->filePath(name);
    send(fileCommand(photo, output, 90, eightBit));
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), 0);

    if (name.endsWith(QLatin1String(".jpg")))
        QCOMPARE(jfifDensity(output), QStringLiteral("1 300 300"));
    else
        QCOMPARE(exifNumbers(output, QStringLiteral("Exif.Image.XResolution")), QList<double>{300});
    // Compares the colour tags with what exiv2 reads from the scan itself instead of with the
    // constants, so that both sides pass through the same reading. The emptiness check matters
    // because nearlyEqual() would accept two missing tags.
    if (input == QLatin1String("scan")) {
        for (const QString &key : {QStringLiteral("Exif.Image.WhitePoint"), QStringLiteral("Exif.Image.PrimaryChromaticities")}) {
            const QList<double> before = exifNumbers(photo, key);
            QVERIFY2(!before.isEmpty(), qPrintable(key));
            QVERIFY2(nearlyEqual(exifNumbers(output, key), before), qPrintable(key + QLatin1String(": ") + exifValue(output, key)));
        }
    }
}

void TestSaver::xmpThatDoesNotParseIsKeptByteForByte_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("eightBit");
    QTest::newRow("JPEG") << "out.jpg" << false;
    QTest::newRow("TIFF 16 bits") << "out.tif" << false;
    QTest::newRow("TIFF 8 bits") << "out.tif" << true;
}

// Builds a JPEG with an XMP packet that Exiv2 rejects, saves it, and saves the result once more.
// The packet must come through both saves byte for byte, while the EXIF orientation of the output
// is still set to 1, whatever the packet itself says.
void TestSaver::xmpThatDoesNotParseIsKeptByteForByte()
{
    QFETCH(QString, name);
    QFETCH(bool, eightBit);
    // A property twice, as other writers often leave it: Exiv2 refuses the packet ("Duplicate
    // property or field node"). Its orientation and size are not those of the output.
    const QByteArray packet =
        "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n"
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>\n"
        " <rdf:Description xmlns:photoshop='http://ns.adobe.com/photoshop/1.0/'>\n"
        "  <photoshop:LegacyIPTCDigest>DAE65D55D312A812D66EBE88890FBEB4</photoshop:LegacyIPTCDigest>\n"
        "  <photoshop:DateCreated>2015-09-06T18:46:57</photoshop:DateCreated>\n"
        "  <photoshop:LegacyIPTCDigest>DAE65D55D312A812D66EBE88890FBEB4</photoshop:LegacyIPTCDigest>\n"
        " </rdf:Description>\n"
        " <rdf:Description xmlns:tiff='http://ns.adobe.com/tiff/1.0/'>\n"
        "  <tiff:Orientation>6</tiff:Orientation><tiff:ImageWidth>999</tiff:ImageWidth>\n"
        " </rdf:Description>\n"
        "</rdf:RDF></x:xmpmeta>\n"
        "<?xpacket end='r'?>";
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 300, 200, 6);
    {
        QFile file(photo);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // An APP1 segment of XMP right after the start of the image.
        const QByteArray body = QByteArray("http://ns.adobe.com/xap/1.0/", 29) + packet;
        // The body starts with the name that marks an APP1 segment as XMP. Its length of 29
        // includes the closing zero byte, which belongs to the marker.
        QByteArray segment("\xFF\xE1", 2);
        // The length field has its high byte first and counts its own two bytes but not the
        // marker. A body of 1000 bytes gives 1002, or 0x03 0xEA. Packet and name together must
        // stay within 65533 bytes to fit into the field.
        segment.append(char((body.size() + 2) >> 8)).append(char((body.size() + 2) & 0xFF)).append(body);
        // Offset 2 is directly behind the two-byte start marker, ahead of the segments that the
        // photo already has.
        bytes.insert(2, segment);
        // Reading has left the position at the end of the file. The new content is longer than the
        // old, so writing from the start covers it completely and nothing has to be cut off.
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
    }
    // Confirms that Exiv2 really refuses the packet. If it ever came to accept it, the test would
    // no longer reach the path for unreadable packets, and this check would say so.
    QProcess check;
    check.start(QStringLiteral("exiv2"), {QStringLiteral("-px"), photo});
    QVERIFY(check.waitForFinished(kWaitMs));
    QVERIFY(check.readAllStandardError().contains("Duplicate property"));
    // Counts complete, unchanged copies of the packet. A file that cannot be opened gives -1,
    // which cannot be mistaken for "no copy".
    const auto copiesIn = [&](const QString &path) {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll().count(packet) : -1;
    };
    QCOMPARE(copiesIn(photo), 1);

    // The framework's warnings reach the log.
    store(QStringLiteral("Orvane_FileLogLevel"), 3);
    // A failed check leaves the function at once, so the level is reset by a guard; a line at the
    // end would be passed over and the level would carry on into later tests.
    const auto restore = qScopeGuard([] { store(QStringLiteral("Orvane_FileLogLevel"), QVariant()); });
    QVERIFY(startSaver());
    const QString output = m_dir->filePath(name);
    send(fileCommand(photo, output, 90, eightBit));
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), 0);
    // Exactly one: the packet must be neither lost nor written a second time by the encoder or the
    // metadata writer.
    QCOMPARE(copiesIn(output), 1);
    QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.Orientation")), QStringLiteral("1"));
    QVERIFY(logText().contains(QStringLiteral("the XMP packet does not parse; written unchanged")));

    // Read back from the output, the packet goes on unchanged.
    const QString again = m_dir->filePath(QStringLiteral("again.jpg"));
    // The first output now serves as input, so in two of the rows the packet is read from a TIFF
    // and goes into a JPEG.
    send(fileCommand(output, again));
    QVERIFY(finishedCount(2));
    QCOMPARE(finished().last().code(), 0);
    QCOMPARE(copiesIn(again), 1);
}

void TestSaver::outputOptions_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("quality");
    QTest::addColumn<bool>("eightBit");
    QTest::addColumn<bool>("compression");
    // For JPEG: the first value of the luminance table; for TIFF: bits per sample.
    QTest::addColumn<int>("expected");
    // With libjpeg's scaling the standard table's first value, 16, is multiplied by 200 - 2 *
    // quality percent and rounded. Quality 95 gives 10 percent, (16 * 10 + 50) / 100 = 2; quality
    // 60 gives 80 percent, (16 * 80 + 50) / 100 = 13.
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
        // Finds the first quantisation table. Behind its marker (2 bytes) come the length (2) and
        // a byte with precision and table number, so the first value stands at offset 5.
        const int dqt = bytes.indexOf(QByteArray("\xFF\xDB", 2));
        QVERIFY(dqt > 0);
        QCOMPARE(int(quint8(bytes.at(dqt + 5))), expected);
    } else {
        // The tag has one number for each channel, such as "16 16 16"; the first of them is enough
        // here.
        QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.BitsPerSample")).section(QLatin1Char(' '), 0, 0).toInt(),
                 expected);
        // Value 1 of this TIFF tag means uncompressed. Any other value passes as compressed, so
        // the test does not depend on the method that the saver picks.
        QCOMPARE(exifValue(output, QStringLiteral("Exif.Image.Compression")) != QLatin1String("1"), compression);
    }
}

void TestSaver::badRequestsFailWithoutAFile_data()
{
    QTest::addColumn<QString>("dictionaryText");
    QTest::addColumn<QVariant>("quality");
    // The text is well formed up to the brace but holds a function call where a plain value
    // belongs. It must be refused as a dictionary and not be run.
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
    // fileCommand() has already put a quality into the command. It must go first, as otherwise the
    // row "quality missing" would send a valid one; the other rows then set their own value.
    command.message()->remove(Cmd::Keys::JpegQuality);
    if (quality.isValid())
        command.setParameter(Cmd::Keys::JpegQuality, quality);
    send(command);
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), int(Cmd::ProcessingError));
    // A request that cannot be read is refused before the work on it begins, so its finished reply
    // comes without a started one.
    QCOMPARE(indexOf([](const Reply &r) { return r.id == Cmd::CFileProcessingStartedCommand::id(); }), -1);
    QVERIFY(!QFile::exists(output));
}

// Cancels a large file while it is being worked on and sends a small one directly afterwards. The
// cancelled file must report an error and leave nothing behind, and the saver must go on to serve
// the new command.
void TestSaver::cancelStopsTheFileBeingWritten()
{
    QVERIFY(startSaver());
    const QString input = bigInput();
    const QString small = writePhoto(m_dir->filePath(QStringLiteral("small.jpg")), 64, 48);
    const QString output = m_dir->filePath(QStringLiteral("big.tif"));
    const QString after = m_dir->filePath(QStringLiteral("after.jpg"));
    send(fileCommand(input, output));
    // The cancel has to meet a file in work. Sent sooner, it could reach the saver while the file
    // still waits in the queue, which would be a different case.
    QVERIFY(waitUntil([&] { return indexOf([](const Reply &r) { return r.id == Cmd::CFileProcessingStartedCommand::id(); }) >= 0; }));
    send(Cmd::CCancelPendingTasksCommand());
    send(fileCommand(small, after));
    QVERIFY(finishedCount(2));
    // The counters go back to zero as soon as the cancel is taken, ahead of the finished reply of
    // the file that is being stopped. Hence the first (0, 0) must stand before the first finished
    // reply.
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

// Ends the saver in the middle of a large file, by command or by signal, and expects the same
// orderly end both times: exit code 0, no further replies, and no output or temporary file.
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
    // A process that SIGTERM itself brings down would count as CrashExit, so this shows that the
    // saver catches the signal and ends on its own.
    QCOMPARE(m_saver->exitStatus(), QProcess::NormalExit);
    QCOMPARE(m_saver->exitCode(), 0);
    // Replies may still be on their way after the process has ended. The short wait lets them
    // arrive, so that the check for none does not pass merely because it came too soon.
    QTest::qWait(200);
    QVERIFY(finished().isEmpty());
    QCOMPARE(indexOf([](const Reply &r) { return r.isProgress(0, 0); }), -1);
    QCOMPARE(stored(kFlagKey).toString(), QStringLiteral("finished"));
    // The large input is the only thing left in the folder, which rules out a half-written output
    // as well as a temporary file of any name.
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
    // Report and flag are cleared before the start, so that what is found afterwards comes from
    // this run and not from an earlier one.
    QFile::remove(report);
    store(kFlagKey, QVariant());
    QVERIFY(startSaver());
    send(Cmd::CCrashCommand());
    QVERIFY(saverExited());
    QCOMPARE(m_saver->exitStatus(), QProcess::CrashExit);
    QCOMPARE(QFile::exists(report), allowed);
    // The run's marker names the saver's key, which the saving client turns into "crashed".
    QCOMPARE(CPosixCrashWatcherImplementation::collectRecordedCrashes().contains(kFlagKey), allowed);
    // The crash leaves no time to mark the end, so the flag stays at "started" whether or not
    // reports are allowed. An orderly end would have changed it to "finished".
    QCOMPARE(stored(kFlagKey).toString(), QStringLiteral("started"));
}

// Fills the folder with files and links that carry the names of temporaries, then saves once. Only
// the leftover of a dead process may disappear. The links must stay and their target must be
// unchanged, the file of a living process must stay, and so must a user's file with a similar
// name.
void TestSaver::plantedLinkAndLeftoversAreNeverWrittenThrough()
{
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 64, 48);
    const QString output = m_dir->filePath(QStringLiteral("out.jpg"));
    const QString victim = m_dir->filePath(QStringLiteral("victim.txt"));
    auto write = [](const QString &path, const QByteArray &bytes) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
    };
    QVERIFY(write(victim, "keep me"));
    // A process that has ended, and this one, which lives.
    QProcess ended;
    ended.start(QStringLiteral("true"), QStringList());
    QVERIFY(ended.waitForStarted());
    // Read while the process is still known, since QProcess returns 0 once it has finished. After
    // waitForFinished() the id belongs to no process, short of the system handing it out again.
    const qint64 dead = ended.processId();
    QVERIFY(ended.waitForFinished());
    const auto temporary = [&](qint64 pid, const char *letters) {
        return m_dir->filePath(QStringLiteral(".out.jpg.%1.%2").arg(pid).arg(QLatin1String(letters)));
    };
    // Names of the save's temporary pattern: a planted link, a file a killed save left behind,
    // one of a save under way, and a user's own.
    const QString planted = temporary(dead, "AAAAAA");
    const QString leftover = temporary(dead, "BBBBBB");
    // This test's own process id stands for another save that is still running. Its file must not
    // be taken for a leftover.
    const QString inUse = temporary(QCoreApplication::applicationPid(), "CCCCCC");
    const QString usersOwn = m_dir->filePath(QStringLiteral(".out.jpg.backup"));
    QVERIFY(write(usersOwn, "the user's"));
    QVERIFY(QFile::link(victim, planted));
    // And one at the predictable name of older saves.
    const QString predictable = QStringLiteral("%1.%2.tmp").arg(output).arg(m_saver->processId());
    QVERIFY(QFile::link(victim, predictable));
    QVERIFY(write(leftover, "half"));
    // Owner-only rights make this file look like a real temporary of the save, which is created
    // with mode 0600.
    QVERIFY(QFile::setPermissions(leftover, QFile::ReadOwner | QFile::WriteOwner));
    QFile held(inUse);
    QVERIFY(held.open(QIODevice::WriteOnly));
    QVERIFY(held.setPermissions(QFile::ReadOwner | QFile::WriteOwner));
    held.write("writing");
    held.flush();

    send(fileCommand(photo, output));
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), 0);
    QFile file(victim);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), QByteArray("keep me"));
    // The planted link is neither followed nor removed, although its name holds the id of a dead
    // process just as the leftover's does.
    QVERIFY(QFileInfo(planted).isSymLink());
    QVERIFY(!QFileInfo(output).isSymLink());
    QCOMPARE(QImageReader(output).size(), QSize(64, 48));
    QStringList expected = {QFileInfo(planted).fileName(), QStringLiteral(".out.jpg.backup"), QFileInfo(inUse).fileName(),
                            QStringLiteral("in.jpg"), QStringLiteral("out.jpg"), QFileInfo(predictable).fileName(),
                            QStringLiteral("victim.txt")};
    // Both lists are sorted in the same way, so that the comparison does not hang on the order in
    // which the folder is read. The leftover with the letters B is the one file missing from the
    // expected names.
    std::sort(expected.begin(), expected.end());
    QStringList entries = folderEntries(m_dir->path());
    std::sort(entries.begin(), entries.end());
    QCOMPARE(entries, expected);
}

// Another program writes the output after the main program sent the command: before the saver
// reads it, or while the saver renders (after its checks). Only a command that carries the
// user's consent replaces that file, down to the final rename; otherwise it stays byte for byte
// and the save fails as "same name".
void TestSaver::aFileThatAppearsIsReplacedOnlyWithConsent_data()
{
    QTest::addColumn<bool>("whileRendering");
    QTest::addColumn<bool>("consent");
    QTest::newRow("before the command is read") << false << false;
    QTest::newRow("while it renders") << true << false;
    QTest::newRow("before the command is read, replace agreed") << false << true;
    QTest::newRow("while it renders, replace agreed") << true << true;
}

void TestSaver::aFileThatAppearsIsReplacedOnlyWithConsent()
{
    QFETCH(bool, whileRendering);
    QFETCH(bool, consent);
    QVERIFY(startSaver());
    // The large picture keeps the saver busy long enough for the other program's file to be
    // written during the render; for the other case a small one will do.
    const QString input = whileRendering ? bigInput() : writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 64, 48);
    const QSize inputSize = whileRendering ? QSize(6000, 4000) : QSize(64, 48);
    const QString output = m_dir->filePath(QStringLiteral("out.jpg"));
    const QByteArray theirs = "another program's file";
    const auto writeTheirs = [&] {
        QFile file(output);
        return file.open(QIODevice::WriteOnly) && file.write(theirs) == theirs.size();
    };
    const Cmd::CFileProcessCommand command = fileCommand(input, output);
    if (whileRendering) {
        send(consent ? replacing(command) : command);
        QVERIFY(waitUntil([this] { return hasStarted(); }));
        // Checks the premise: had the save already ended, the file written next would come after
        // it and the row would test nothing.
        QVERIFY(finished().isEmpty());
        QVERIFY(writeTheirs());
    } else {
        // Stopping the process fixes the order. The command waits in the socket while the file is
        // written, and the saver finds both when it continues; without the stop it might run its
        // checks first.
        QVERIFY(::kill(pid_t(m_saver->processId()), SIGSTOP) == 0);
        // The stopped saver reads the command only once it goes on.
        send(consent ? replacing(command) : command);
        QVERIFY(writeTheirs());
        QVERIFY(::kill(pid_t(m_saver->processId()), SIGCONT) == 0);
    }
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), consent ? int(Cmd::NoError) : int(Cmd::OutputFileExists));
    if (consent) {
        // The other program's text is no picture, so a readable size equal to that of the input
        // shows that the file was replaced by the saved image.
        QCOMPARE(QImageReader(output).size(), inputSize);
    } else {
        QFile file(output);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), theirs);
    }
    // Waits for the idle report before looking at the folder, so that the save is completely over.
    // The folder must hold no temporary whether the save replaced the file or failed.
    QVERIFY(waitUntil([this] { return m_exchange->replies.last().isProgress(0, 0); }));
    QVERIFY2(temporariesOf(m_dir->path(), QStringLiteral("out.jpg")).isEmpty(),
             qPrintable(folderEntries(m_dir->path()).join(QLatin1Char(' '))));
}

// Kills the saver during a write over an existing file. The old content must survive, as the new
// one is first written to a temporary beside it. A second saver then has to finish the job and
// clear away what the first one left.
void TestSaver::killedWhileWritingLeavesTheTargetIntact()
{
    QVERIFY(startSaver());
    const QString input = bigInput();
    const QString output = m_dir->filePath(QStringLiteral("big.tif"));
    {
        QFile old(output);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("the earlier output");
    }
    send(replacing(fileCommand(input, output)));
    // The temporary shows that writing has begun, and the output gets its new content only with
    // the rename at the end, so the kill falls in between.
    QVERIFY(waitUntil([&] { return !temporariesOf(m_dir->path(), QStringLiteral("big.tif")).isEmpty(); }));
    ::kill(pid_t(m_saver->processId()), SIGKILL);
    QVERIFY(saverExited());
    QCOMPARE(m_saver->exitStatus(), QProcess::CrashExit);
    QFile old(output);
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("the earlier output"));
    old.close();
    // What the killed save left: its own exclusively created file (mode 0600), never a link.
    const QStringList left = temporariesOf(m_dir->path(), QStringLiteral("big.tif"));
    // The killed process had no chance to tidy up, so its one temporary must still be there. If
    // there were none, the second half of this test would prove nothing about clearing leftovers.
    QCOMPARE(left.size(), 1);
    const QFileInfo leftover(m_dir->filePath(left.first()));
    QVERIFY(!leftover.isSymLink());
    // The mask leaves the read and write rights of user, group and others, and just the two of the
    // user may be set.
    QCOMPARE(leftover.permissions() & (QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::WriteGroup
                                       | QFile::ReadOther | QFile::WriteOther),
             QFile::ReadUser | QFile::WriteUser);

    // The next saver replaces the output and removes what the killed one left.
    m_exchange->replies.clear();
    // The replies of the first run were cleared above, because finishedCount() and finished()
    // would otherwise mix them with those of this saver.
    QVERIFY(startSaver());
    const QString small = writePhoto(m_dir->filePath(QStringLiteral("small.jpg")), 64, 48);
    send(replacing(fileCommand(small, output, 90, true)));
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), 0);
    const QStringList expected = {QStringLiteral("big.jpg"), QStringLiteral("big.tif"), QStringLiteral("small.jpg")};
    // An exact comparison, so that the temporary of the killed saver must be gone and the new save
    // must not have left one either.
    QCOMPARE(folderEntries(m_dir->path()), expected);
    QSize size;
    // Reading the file back as a picture shows that it is complete, and its size tells the small
    // photo from the large one of the broken save.
    QVERIFY(!pixelsOf(output, &size).isEmpty());
    QCOMPARE(size, QSize(64, 48));
}

void TestSaver::fullVolumeFailsTheWriteAndKeepsTheOldFile()
{
    // 16 MiB pass the free-space check; the 16-bit TIFF of 36 MB does not fit.
    const QString volume = m_dir->filePath(QStringLiteral("volume"));
    QVERIFY(QDir().mkpath(volume));
    if (!canMountTmpfs(volume))
        QSKIP("no tmpfs can be mounted in a mount namespace of its own here (unshare -m refused)");
    // As a 16-bit RGB TIFF this takes 3000 * 2000 * 3 * 2 = 36000000 bytes without compression,
    // more than twice the volume of 16 MiB (16777216 bytes).
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 3000, 2000);
    QVERIFY(startSaver(onTmpfs(volume, QStringLiteral("16m"))));
    const QString seen = QStringLiteral("/proc/%1/root%2").arg(m_saver->processId()).arg(volume);
    const QString output = volume + QStringLiteral("/out.tif");
    {
        // The old file can be laid down only now, through the root of the saver's process: the
        // volume exists from the start of the saver on, and the same path without that prefix
        // would lead to the folder underneath.
        QFile old(seen + QStringLiteral("/out.tif"));
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    send(replacing(fileCommand(photo, output)));
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), int(Cmd::ProcessingError));
    // The started reply shows that the checks were passed and the failure came while the file was
    // being made. A refusal for lack of space would have no such reply.
    QVERIFY(hasStarted());
    // The old output is the only entry, so the temporary that filled the volume was removed after
    // the failure.
    QCOMPARE(folderEntries(seen), QStringList{QStringLiteral("out.tif")});
    QFile old(seen + QStringLiteral("/out.tif"));
    QVERIFY(old.open(QIODevice::ReadOnly));
    QCOMPARE(old.readAll(), QByteArray("old"));
}

void TestSaver::withoutLoopbackTheSaverEndsAt255_data()
{
    QTest::addColumn<bool>("loopbackDown");
    QTest::newRow("no port to listen on") << false;
    QTest::newRow("loopback interface down") << true;
}

void TestSaver::withoutLoopbackTheSaverEndsAt255()
{
    QFETCH(bool, loopbackDown);
    // The saver listens only on 127.0.0.1, from its stored port upwards to 32767; here it may
    // start only at 32767, which is held (by this test, or already by another program).
    QTcpServer holder;
    // The later savers of this program start from the default port again: at
    // 32767 alone, any other program holding it would stop them.
    const auto forgetPort = qScopeGuard([] { store(IPC::TcpSessionSecret::portKey(kSaver), QVariant()); });
    if (!loopbackDown) {
        // The result does not matter: if another program already has the port, it is just as
        // unavailable to the saver.
        holder.listen(QHostAddress::LocalHost, 32767);
        store(IPC::TcpSessionSecret::portKey(kSaver), 32767);
    } else if (QProcess::execute(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral("true")}) != 0) {
        QSKIP("no network namespace of its own can be made here (unshare -rn refused)");
    }
    // Cleared so that "finished" at the end can only have been written by the saver of this row.
    store(kFlagKey, QVariant());
    // The saver runs under a QProcess of its own, as it is expected to end by itself before any
    // exchange with the driver can begin.
    QProcess saver;
    saver.setProcessChannelMode(QProcess::ForwardedChannels);
    // In a network namespace of its own, whose loopback interface is down.
    if (loopbackDown)
        saver.start(QStringLiteral("unshare"), {QStringLiteral("-rn"), QStringLiteral(LNVO3_SAVER)});
    else
        saver.start(QStringLiteral(LNVO3_SAVER), QStringList());
    QVERIFY(saver.waitForFinished(kWaitMs));
    // The failure to listen must be an orderly end with code 255, with the flag set to "finished"
    // and no secret stored, so that it does not look like a crash.
    QCOMPARE(saver.exitStatus(), QProcess::NormalExit);
    QCOMPARE(saver.exitCode(), 255);
    QCOMPARE(stored(kFlagKey).toString(), QStringLiteral("finished"));
    QVERIFY(!stored(IPC::TcpSessionSecret::secretKey(kSaver)).isValid());
}

void TestSaver::keystoningGivesTheEngineRender()
{
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 300, 200);
    const QString output = m_dir->filePath(QStringLiteral("k.tif"));
    const Orvane::Dictionary keystoning{{"KeystoningActive", Orvane::Value(true)},
                                        {"KeystoningUpDown", Orvane::Value(40.0)},
                                        {"KeystoningLeftRight", Orvane::Value(-25.0)}};
    // Eight bits, because rowsOf() counts one byte per sample and the comparison below is byte for
    // byte. Without loss from compression, the file can be expected to match the engine's render
    // exactly.
    send(fileCommand(photo, output, 90, true, false, keystoning));
    QVERIFY(finishedCount(1));
    QCOMPARE(finished().first().code(), 0);

    // The engine is started in the test's own process once the saver has finished, and both
    // renders are made before it is shut down again.
    QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
    const std::unique_ptr<Orvane::PixelData> keystoned = engineRender(photo, keystoning, true);
    const std::unique_ptr<Orvane::PixelData> uncorrected = engineRender(photo, Orvane::Dictionary(), true);
    Orvane::Engine::Finalize();
    QVERIFY(keystoned && uncorrected);
    const QByteArray expected = rowsOf(*keystoned);
    // Makes sure that these values change the picture. If they did not, a saver that ignored the
    // keystoning would pass the comparison below.
    QVERIFY(expected != rowsOf(*uncorrected));
    QVERIFY(pixelsOf(output) == expected);
}

void TestSaver::calibrationModule_data()
{
    QTest::addColumn<QString>("module");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("corrected");
    QTest::addColumn<QString>("logged");
    // module: where "CafFileName" points. "folder": the module folder's own copy.
    QTest::newRow("module of the folder") << "folder" << "Auto" << true << "Calibration module was loaded";
    QTest::newRow("empty path") << "empty" << "Auto" << false << "Calibration path is empty.";
    // The type is compared with its case, so "auto" leads to no correction. The module is not even
    // tried then, which is why the log must say nothing about calibration.
    QTest::newRow("lower-case auto") << "folder" << "auto" << false << "";
    QTest::newRow("outside the folder") << "outside" << "Auto" << false << "Calibration module loading error";
    QTest::newRow("link out of the folder") << "link" << "Auto" << false << "Calibration module loading error";
    QTest::newRow("not a module id") << "badId" << "Auto" << false << "Calibration module loading error";
}

void TestSaver::calibrationModule()
{
    QFETCH(QString, module);
    QFETCH(QString, type);
    QFETCH(bool, corrected);
    QFETCH(QString, logged);
    const QString shipped =
        QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lnvo3/caf/C36841a_000.caf");
    QVERIFY2(QFile::exists(shipped), qPrintable(shipped));
    const QString modules = CStorageLocation::cafDataPath();
    const QString outside = m_dir->filePath(QStringLiteral("C36841a_000.caf"));
    // In the "link" row this copy is what the link in the module folder points to: the path lies
    // inside the folder, the file does not.
    QVERIFY(QFile::copy(shipped, outside));
    QString caf;
    if (module == QLatin1String("folder") || module == QLatin1String("link"))
        caf = modules + QStringLiteral("/C36841a_000.caf");
    else if (module == QLatin1String("badId"))
        caf = modules + QStringLiteral("/lens.caf");
    else if (module == QLatin1String("outside"))
        caf = outside;
    QFile::remove(caf);
    if (module == QLatin1String("link"))
        QVERIFY(QFile::link(outside, caf));
    else if (module != QLatin1String("outside") && !caf.isEmpty())
        QVERIFY(QFile::copy(shipped, caf));

    // logText() should give the lines of this row alone; a message from an earlier row would
    // satisfy or spoil the checks at the end.
    QDir(CStorageLocation::loggerFilesPath()).removeRecursively();
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 400, 300, 1,
                                     {QStringLiteral("Exif.Image.Make Canon"),
                                      QStringLiteral("Exif.Image.Model Canon PowerShot G12"),
                                      QStringLiteral("Exif.Photo.FocalLength Rational 6100/1000")});
    const QString output = m_dir->filePath(QStringLiteral("c.tif"));
    const QString reference = m_dir->filePath(QStringLiteral("ref.tif"));
    // The corrections go into the first file only. The reference is the same photo saved with the
    // same format options and no dictionary, so a difference between the two can come only from
    // the correction.
    const Orvane::Dictionary distortion{{"DistortionActive", Orvane::Value(true)},
                                        {"DistortionType", Orvane::Value(type.toStdString())}};
    Cmd::CFileProcessCommand command = fileCommand(photo, output, 90, true, false, distortion);
    command.setParameter(Cmd::Keys::CafFileName, caf);
    send(command);
    send(fileCommand(photo, reference, 90, true));
    QVERIFY(finishedCount(2));
    QCOMPARE(finished().at(0).code(), 0);
    QCOMPARE(finished().at(1).code(), 0);
    // The saver is ended before its log is read, so that the lines of the whole run are in the
    // files.
    send(Cmd::CQuitCommand());
    QVERIFY(saverExited());
    QFile::remove(caf);

    const QByteArray pixels = pixelsOf(output);
    QVERIFY(!pixels.isEmpty());
    QCOMPARE(pixels != pixelsOf(reference), corrected);
    const QString text = logText();
    QVERIFY(!text.isEmpty());
    // The first letter is left out so that both "Calibration" and "calibration" are found.
    if (logged.isEmpty())
        QVERIFY2(!text.contains(QStringLiteral("alibration")), qPrintable(text));
    else
        QVERIFY2(text.contains(logged), qPrintable(text));
    QCOMPARE(text.contains(QStringLiteral("Calibration module was loaded")), corrected);
}

// Sends a well-formed command from a second connection that has not proved who it is. The saver
// must neither carry it out nor answer, even though the same command from the driver would be
// saved.
void TestSaver::unauthenticatedSocketGetsNothingDone()
{
    QVERIFY(startSaver());
    const QString photo = writePhoto(m_dir->filePath(QStringLiteral("in.jpg")), 64, 48);
    const QString output = m_dir->filePath(QStringLiteral("out.jpg"));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, quint16(stored(IPC::TcpSessionSecret::portKey(kSaver)).toInt()));
    QVERIFY(socket.waitForConnected(kWaitMs));
    // The message has the framing and the envelope that the saver expects, so it cannot be dropped
    // merely for its form.
    socket.write(IPC::CTcpFrameParser::frame(IPC::CTransportGate::envelope(kDriver, fileCommand(photo, output).toByteArray())));
    socket.flush();
    // There is no event that announces "nothing happened", so the test waits for a fixed time,
    // ample for a picture of 64 x 48, before it checks.
    QTest::qWait(1500);
    QVERIFY(!QFile::exists(output));
    QVERIFY(m_exchange->replies.isEmpty());
}

void TestSaver::saverEndsWithItsParent()
{
    // A shell starts the saver and is then killed: the saver follows it.
    QProcess shell;
    // The shell puts the saver in the background, prints its process id and then stays in wait, so
    // that it is alive as the parent until the test kills it.
    shell.start(QStringLiteral("sh"), {QStringLiteral("-c"), QStringLiteral("'%1' & echo $!; wait").arg(LNVO3_SAVER)});
    QVERIFY(shell.waitForReadyRead(kWaitMs));
    const pid_t saver = pid_t(shell.readLine().trimmed().toLongLong());
    QVERIFY(saver > 0);
    // The stored secret shows that the saver has come up. Without this wait the shell could die
    // while the saver is still starting, which is a different case.
    QVERIFY(waitUntil([] { return stored(IPC::TcpSessionSecret::secretKey(kSaver)).isValid(); }));
    shell.kill();
    QVERIFY(shell.waitForFinished(kWaitMs));
    // Signal 0 sends nothing and only asks whether the process exists; the call fails once it is
    // gone.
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
    const QString text = logText();
    // Without the logger library there is no text to check, so the test is skipped after the
    // setting has been put back.
    if (text.isEmpty())
        QSKIP("the logger library is not built here");
    QVERIFY(QRegularExpression(QStringLiteral("Current time \\(UTC\\): \\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ")).match(text).hasMatch());
    QVERIFY(text.contains(QStringLiteral("Orvane Lineavo 3 Version: 3.1.251.0")));
    QVERIFY(text.contains(QStringLiteral("CE version: OrvaneFramework-7.1.2.1711161940")));
    QVERIFY(QRegularExpression(QStringLiteral("UID: [0-9a-f]{16}\\b")).match(text).hasMatch());
    QVERIFY(text.contains(QStringLiteral("Enter to initialization of CE (tileMemorySize = 2048 MB, tempMemorySize = 2048 MB)")));
    // The parameters are logged once for each of the two files, while the engine is shut down
    // once, at the end of the run, and not after every file.
    QCOMPARE(text.count(QStringLiteral("CE params:")), 2);
    QCOMPARE(text.count(QStringLiteral("CE uninitialized")), 1);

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
    // The folder was removed before this run, so an entry in it could only have been made by the
    // saver with the logger switched off.
    QVERIFY(folderEntries(logs).isEmpty());
}

// Runs the tests with a QCoreApplication, so no display is needed; QImage and QImageReader work
// without a GUI application.
QTEST_GUILESS_MAIN(TestSaver)
#include "tst_saver.moc"
