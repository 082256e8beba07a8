// Saving and quitting in the real application and window, with the real
// image saver as a second process: the save options dialog and what it
// stores, the saved file's EXIF, failed saves that keep the work, the quit
// question while files are still being written, a saver that dies during the
// quit's wait, and, in second processes, the Lightroom and Photoshop saves.
#include "Application.h"
#include "DictionaryHooks.h"
#include "FileSaveDialog.h"
#include "MainWindow.h"
#include "PhotoshopHost.h"
#include "WindowDriving.h"

#include <BackgroundSaver.h>
#include <BackgroundSaverProgressWidget.h>
#include <ErrorCollection.h>
#include <CEParameterKeys.h>
#include <CESupportedFileFormat.h>
#include <CCorrectionModuleHost.h>
#include <CEutils.h>
#include <ColorBubbleCESlider.h>
#include <CSettingsWidget.h>
#include <CBaseGraphicsScene.h>
#include <CGraphicsPixmapItem.h>
#include <CBeforeAfterView.h>
#include <DataExchangeClientSide.h>
#include <HttpResponder.h>
#include <IProcessEngine.h>
#include <MainWindowUiLocker.h>
#include <MessageBox.h>
#include <MixpanelStatisticSender.h>
#include <NativeDialogs.h>
#include <PhotoshopDataStructure.h>
#include <ExivTags.h>
#include <FileItem.h>
#include <HiResImageLoaderTask.h>
#include <ImageLoaderResult.h>
#include <ProcessEngineJob.h>
#include <WorkerGate.h>
#include <RecordingLogger.h>
#include <Scripting.h>
#include <Settings.h>
#include <SharedUtils.h>
#include <StyledComboBox.h>
#include <storageLocation.h>

#include <QtCore/QCryptographicHash>
#include <QtCore/QDirIterator>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>
#include <QtCore/QMimeData>
#include <QtCore/QProcess>
#include <QtCore/QScopeGuard>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtCore/QTranslator>
#include <QtTest/QtTest>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>
#include <QtWidgets/QToolBar>
#include <QtWidgets/QToolButton>

#include <tiffio.h>

#include <csignal>
#include <functional>
#include <memory>

using namespace ORVANE_NAMESPACE;
using namespace WindowTestSupport;

namespace {

constexpr int kWaitMs = 60000;
const char kChildVariable[] = "LNVO3_SAVE_TEST_CHILD";
const char kAnotherProgramsFile[] = "another program's file";
const QString kJpegQualityKey = QStringLiteral("appJPEGCompression");
const QString kTiffChoiceKey = QStringLiteral("appTIFFParams");

CBackgroundSaver &saver()
{
    return CBackgroundSaver::instance();
}

QString text(const char *source)
{
    return QCoreApplication::translate("CMainWindow", source);
}

void saveShot(QWidget *widget, const QString &name)
{
    QDir dir(QStringLiteral("/tmp/shots"));
    dir.mkpath(QStringLiteral("."));
    QVERIFY(widget->grab().save(dir.filePath(name)));
}

// Answers the dialogs that appear, by class name, in order; a dialog without
// an answer is rejected. Every dialog's class and label texts are recorded.
class CDialogDriver : public QObject
{
public:
    using Answer = std::function<void(QDialog *)>;

    CDialogDriver() { QCoreApplication::instance()->installEventFilter(this); }
    ~CDialogDriver() override { QCoreApplication::instance()->removeEventFilter(this); }

    void answer(const QString &className, const Answer &a) { m_answers[className].append(a); }
    void clear()
    {
        m_answers.clear();
        shown.clear();
    }
    int count(const QString &className) const
    {
        int n = 0;
        for (const auto &entry : shown)
            n += entry.first == className ? 1 : 0;
        return n;
    }
    QString textsOf(const QString &className) const
    {
        QStringList all;
        for (const auto &entry : shown) {
            if (entry.first == className)
                all.append(entry.second);
        }
        return all.join(QLatin1Char('|'));
    }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || event->type() != QEvent::Show || !dialog->isWindow())
            return false;
        const QString className = QString::fromLatin1(dialog->metaObject()->className());
        QStringList parts;
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                parts.append(label->text());
        }
        shown.append({className, parts.join(QLatin1Char(' '))});
        Answer a;
        if (!m_answers.value(className).isEmpty())
            a = m_answers[className].takeFirst();
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard, a]() {
            if (!guard)
                return;
            if (a)
                a(guard);
            else
                guard->reject();
        });
        return false;
    }

    QList<QPair<QString, QString>> shown;

private:
    QMap<QString, QList<Answer>> m_answers;
};

void click(QDialog *dialog, const char *buttonName)
{
    auto *button = dialog->findChild<QPushButton *>(QString::fromLatin1(buttonName));
    QVERIFY2(button, buttonName);
    button->click();
}

// The window's drop handler, reached as the drag's target reaches it.
class CDropTarget : public CMainWindow
{
public:
    static void drop(CMainWindow *window, QDropEvent *event) { (window->*(&CDropTarget::dropEvent))(event); }
};

bool setTags(const QString &path, const QStringList &assignments)
{
    QStringList args{QStringLiteral("-q")};
    for (const QString &a : assignments)
        args << QStringLiteral("-M") << a;
    args << path;
    return QProcess::execute(QStringLiteral("exiv2"), args) == 0;
}

QByteArray fileHash(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha1);
}

// An RGB TIFF of the picture with 8 or 16 bits per sample.
bool writeTiff(const QString &path, const QImage &picture, int bits)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB888);
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, rgb.width());
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, rgb.height());
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    bool ok = true;
    std::vector<quint16> wide(size_t(rgb.width()) * 3);
    for (int y = 0; y < rgb.height() && ok; ++y) {
        const uchar *line = rgb.constScanLine(y);
        if (bits == 16) {
            for (size_t i = 0; i < wide.size(); ++i)
                wide[i] = quint16(line[i] * 257);
            ok = TIFFWriteScanline(tif, wide.data(), y, 0) == 1;
        } else {
            ok = TIFFWriteScanline(tif, const_cast<uchar *>(line), y, 0) == 1;
        }
    }
    TIFFClose(tif);
    return ok;
}

// A 64 x 48 RGB TIFF of one colour whose fourth sample is an unassociated
// alpha: 0 in the left quarter, half in the second, full in the right half.
bool writeTiffWithAlpha(const QString &path, QRgb colour, int bits)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "w");
    if (!tif)
        return false;
    const int width = 64, height = 48;
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    const uint16_t extra = EXTRASAMPLE_UNASSALPHA;
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, &extra);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, 16);
    const quint16 scale = bits == 16 ? 257 : 1;
    std::vector<quint16> wide(size_t(width) * 4);
    std::vector<uchar> narrow(wide.size());
    for (int x = 0; x < width; ++x) {
        const int alpha = x < width / 4 ? 0 : x < width / 2 ? 128 : 255;
        const int samples[4] = {qRed(colour), qGreen(colour), qBlue(colour), alpha};
        for (int c = 0; c < 4; ++c) {
            wide[size_t(x) * 4 + c] = quint16(samples[c] * scale);
            narrow[size_t(x) * 4 + c] = uchar(samples[c]);
        }
    }
    bool ok = true;
    for (int y = 0; y < height && ok; ++y)
        ok = TIFFWriteScanline(tif, bits == 16 ? static_cast<void *>(wide.data()) : narrow.data(), y, 0) == 1;
    TIFFClose(tif);
    return ok;
}

// The pixels of a TIFF file as libtiff's own reader gives them.
QImage readTiff(const QString &path)
{
    TIFF *tif = TIFFOpen(QFile::encodeName(path).constData(), "r");
    if (!tif)
        return QImage();
    uint32_t width = 0, height = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    QImage image(int(width), int(height), QImage::Format_ARGB32);
    std::vector<uint32_t> raster(size_t(width) * height);
    if (image.isNull()
        || !TIFFReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0)) {
        TIFFClose(tif);
        return QImage();
    }
    TIFFClose(tif);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t p = raster[size_t(y) * width + x];
            image.setPixel(int(x), int(y), qRgb(int(TIFFGetR(p)), int(TIFFGetG(p)), int(TIFFGetB(p))));
        }
    return image;
}

// "r g b" of the picture at a fraction of its width, half its height; "" off it.
QString colourAt(const QImage &image, double across)
{
    if (image.isNull())
        return QString();
    const QColor c = image.pixelColor(qBound(0, int(image.width() * across), image.width() - 1), image.height() / 2);
    return QStringLiteral("%1 %2 %3").arg(c.red()).arg(c.green()).arg(c.blue());
}

bool closeColours(const QString &a, const QString &b)
{
    const QStringList p = a.split(QLatin1Char(' ')), q = b.split(QLatin1Char(' '));
    if (p.size() != 3 || q.size() != 3)
        return false;
    for (int c = 0; c < 3; ++c) {
        if (qAbs(p[c].toInt() - q[c].toInt()) > 2)
            return false;
    }
    return true;
}

pid_t saverPid()
{
    return pid_t(saver().client()->lastSaverPid());
}

bool saverAlive()
{
    const pid_t pid = saverPid();
    return pid > 0 && ::kill(pid, 0) == 0;
}

// Runs this test program again as a second process in one of the roles below.
// With dismissDialogs every dialog it shows is rejected at once; with
// serveMeanwhile this process's own event loop turns while the child runs.
int runChild(const QString &role, const QStringList &arguments, QByteArray *output, bool dismissDialogs = true,
             bool serveMeanwhile = false)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), role);
    if (dismissDialogs)
        env.insert(QStringLiteral("LNVO3_TEST_DISMISS_DIALOGS"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    const bool ended = serveMeanwhile
                           ? child.waitForStarted(kWaitMs)
                                 && QTest::qWaitFor([&child]() { return child.state() == QProcess::NotRunning; },
                                                    kWaitMs * 2)
                           : child.waitForFinished(kWaitMs * 2);
    if (!ended) {
        child.kill();
        child.waitForFinished();
        *output = child.readAll();
        return -1000;
    }
    *output = child.readAll();
    return child.exitStatus() == QProcess::NormalExit ? qint8(child.exitCode()) : -1000;
}

// The filter texts of another interface language.
class CFilterTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char *context, const char *source, const char * = nullptr, int = -1) const override
    {
        if (qstrcmp(context, "CGlobalStrings") == 0 && qstrcmp(source, "%1 Image files") == 0)
            return QStringLiteral("%1 Bilddateien");
        return QString();
    }
};

} // namespace

class TestMainWindowSave : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_photo;
    // The usage-statistics service: it takes requests and never answers.
    HttpResponder m_tracking;
    CDialogDriver *m_driver = nullptr;
    double m_edit = 0.1;

    static bool open(const QString &path)
    {
        return window()->openFile(path, true, QString())
               && QTest::qWaitFor([]() { return window()->form().settingsWidget->isEnabled(); }, kWaitMs)
               && QTest::qWaitFor([]() { return !window()->uiLocker()->isApplied(); }, kWaitMs);
    }

    // Back to the photograph the tests start from, the edit left unasked.
    void backToThePhoto()
    {
        window()->setImageModified(false);
        engine()->setCurrentDictionaryAsSaveDictionary();
        QVERIFY(open(m_photo));
    }

    // Opens a copy of the photograph named `name` and removes its file: its
    // saves are rendered in this process.
    bool openAGoneCopy(const QString &name)
    {
        const QString copy = target(name);
        QFile::remove(copy);
        return QFile::copy(m_photo, copy) && open(copy) && QFile::remove(copy);
    }

    // A new correction, so that the picture differs from its saved state.
    void edit()
    {
        m_edit += 0.05;
        engine()->changePropertyBool(kCEKeystoningActive, true);
        QVERIFY(engine()->changeCEPropertyFloat(kCEKeystoningUpDown, m_edit));
        engine()->forceProcessImage();
        QVERIFY(QTest::qWaitFor([]() { return !engine()->isProcessingActive(); }, kWaitMs));
        QVERIFY(QTest::qWaitFor([]() { return !window()->uiLocker()->isApplied(); }, kWaitMs));
        QVERIFY(engine()->isPictureChanged());
        window()->setImageModified(true);
    }

    // The properties of the "Image saved" events that reached the service.
    QList<QJsonObject> imageSavedProperties() const
    {
        const QByteArray prefix = "/track/?ip=1&data=";
        QList<QJsonObject> events;
        for (const HttpResponder::Request &request : m_tracking.requests()) {
            const QByteArray data = QByteArray::fromPercentEncoding(request.target.mid(prefix.size()));
            const QJsonObject event = QJsonDocument::fromJson(QByteArray::fromBase64(data)).object();
            if (event.value(QStringLiteral("event")).toString() == QLatin1String("Image saved"))
                events.append(event.value(QStringLiteral("properties")).toObject());
        }
        return events;
    }
    // Their output formats.
    QStringList imageSavedFormats() const
    {
        QStringList formats;
        for (const QJsonObject &properties : imageSavedProperties())
            formats.append(properties.value(QStringLiteral("Output format")).toString());
        return formats;
    }
    int imageSavedEvents() const { return imageSavedFormats().size(); }

    QString target(const QString &name) const { return m_dir.filePath(name); }

    // Saves through the window, answering the options dialog with `answer`.
    bool save(const QString &path, const CDialogDriver::Answer &answer)
    {
        if (answer)
            m_driver->answer(QStringLiteral("CFileSaveDialog"), answer);
        return window()->saveOpenedFileTo(path);
    }

    static bool waitUntilSaverIdle()
    {
        return QTest::qWaitFor([]() { return !saver().isProcessing(); }, kWaitMs);
    }

    // The start of the rows whose way out waits for a held save: BytheWater.jpg
    // and Path.jpg in a folder of the row's own, the first open with the
    // browser on the folder and turned right, a subfolder X for the save's
    // output, and the saver stopped (its pid in `held`, which the caller
    // continues when it is done).
    struct HeldSaveStart
    {
        QString folder, first, next, sub, output;
        QSize onDisk, turned;
    };
    void turnAndHoldTheSaver(const QString &prefix, HeldSaveStart *start, pid_t *held)
    {
        start->folder = m_dir.filePath(QStringLiteral("%1-%2").arg(prefix, QString::number(qHash(QTest::currentDataTag()))));
        QVERIFY(QDir().mkpath(start->folder));
        start->first = QDir(start->folder).filePath(QStringLiteral("BytheWater.jpg"));
        start->next = QDir(start->folder).filePath(QStringLiteral("Path.jpg"));
        QVERIFY(QFile::copy(samplePath(QStringLiteral("BytheWater.jpg")), start->first));
        QVERIFY(QFile::copy(samplePath(QStringLiteral("Path.jpg")), start->next));
        start->onDisk = QImage(start->first).size();
        QVERIFY(open(start->first));
        ensureSaverRunning();
        QMetaObject::invokeMethod(window(), "setImageBrowserLocalDir", Qt::DirectConnection,
                                  Q_ARG(QString, start->folder), Q_ARG(bool, false), Q_ARG(bool, true));
        QTRY_VERIFY_WITH_TIMEOUT(ui().actionSwitchToNextFile->isEnabled(), kWaitMs);
        QVERIFY(QTest::qWaitFor(quiet, kWaitMs));
        ui().actionRotate_Right->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(
            engine()->getSizeOfProcessedResultImage() == start->onDisk.transposed() && quiet(), kWaitMs);
        start->turned = engine()->getSizeOfProcessedResultImage();
        start->sub = QDir(start->folder).filePath(QStringLiteral("X"));
        QVERIFY(QDir().mkpath(start->sub));
        start->output = QDir(start->sub).filePath(QStringLiteral("a.jpeg"));
        *held = saverPid();
        QVERIFY(::kill(*held, SIGSTOP) == 0);
    }

    // A saver process that runs and has nothing to do.
    void ensureSaverRunning()
    {
        if (saverAlive())
            return;
        QSignalSpy done(&saver(), &CBackgroundSaver::imageSaveComplete);
        QVERIFY(save(target(QStringLiteral("warm-up.jpg")), [](QDialog *d) { click(d, "okButton"); }));
        QVERIFY(done.wait(kWaitMs));
        QVERIFY(waitUntilSaverIdle());
        QVERIFY(saverAlive());
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // The link beside the test programs is shared with the edit walk's
        // test, which may run at the same time: one that is right stays.
        const QString link = Orvane_IPC_Protocol::CDataExchangeClientSide::saverProgram();
        if (QFileInfo(link).canonicalFilePath() != QFileInfo(QStringLiteral(LNVO3_SAVER)).canonicalFilePath()) {
            QFile::remove(link);
            QVERIFY(QFile::link(QStringLiteral(LNVO3_SAVER), link));
        }
        HttpResponder::Answer silent;
        silent.silent = true;
        m_tracking.setAnswer("/track/", silent);
        QSettings(CStorageLocation::getPreferencesFilePath(), QSettings::IniFormat)
            .setValue(g_statisticsTrackingHostKey, m_tracking.hostSetting());
        setStatisticSent(true);
        QVERIFY(CBaseApplication::engineStarted());
        QCOMPARE(app()->initialize(nullptr), CBaseApplication::InitWindowShown);
        QVERIFY(window());
        m_driver = new CDialogDriver();
        m_photo = m_dir.filePath(QStringLiteral("camera.jpg"));
        QVERIFY(QFile::copy(samplePath(QStringLiteral("Kite.jpg")), m_photo));
        QVERIFY(setTags(m_photo, {QStringLiteral("set Exif.Image.Make Ascii TestCam"),
                                  QStringLiteral("set Exif.Image.Model Ascii Model 7"),
                                  QStringLiteral("set Exif.Image.Orientation Short 6")}));
        QVERIFY(open(m_photo));
        CSettings settings(nullptr, false);
        settings.remove(kJpegQualityKey);
        settings.remove(kTiffChoiceKey);
    }

    void cleanupTestCase()
    {
        waitUntilSaverIdle();
        window()->setImageModified(false);
        delete m_driver;
        m_driver = nullptr;
    }

    void init()
    {
        m_driver->clear();
        QVERIFY(waitUntilSaverIdle());
    }

    // Save As offers one filter per savable format, in the interface's
    // language, with the wanted format's filter preselected.
    void saveAsFiltersComeFromTheFormats()
    {
        CFilterTranslator translator;
        QCoreApplication::installTranslator(&translator);
        QStringList filters;
        QString selected;
        m_driver->answer(QStringLiteral("QFileDialog"), [&](QDialog *d) {
            auto *files = static_cast<QFileDialog *>(d);
            filters = files->nameFilters();
            selected = files->selectedNameFilter();
            d->reject();
        });
        QVERIFY(!window()->saveOpenedFileAs(QStringLiteral("tif")));
        QCoreApplication::removeTranslator(&translator);
        QCOMPARE(filters, (QStringList{QStringLiteral("JPEG Bilddateien (*.jpeg *.jpe *.jpg)"),
                                       QStringLiteral("TIFF Bilddateien (*.tiff *.tif)")}));
        QCOMPARE(selected, filters.value(1));
    }

    // The quality starts at 80, the accepted one is stored and offered next;
    // Cancel saves and stores nothing, on either page.
    void jpegQualityIsRemembered()
    {
        edit();
        int shownFirst = -1, shownSecond = -1;
        QSignalSpy completed(&saver(), &CBackgroundSaver::imageSaveComplete);
        QVERIFY(save(target(QStringLiteral("q65.jpg")), [&shownFirst](QDialog *d) {
            auto *dialog = static_cast<CFileSaveDialog *>(d);
            QCOMPARE(dialog->tiffOptionsAmount(), -1);
            shownFirst = dialog->jpegSlider()->innerSlider()->value();
            saveShot(dialog, QStringLiteral("saveDialog-jpeg.png"));
            dialog->jpegSlider()->innerSlider()->setValue(65);
            click(dialog, "okButton");
        }));
        QCOMPARE(shownFirst, 80);
        QCOMPARE(CSettings(nullptr, false).value(kJpegQualityKey).toInt(), 65);
        QCOMPARE(saver().pendingCommands().value(0).jpegQuality, 65);
        QVERIFY(completed.wait(kWaitMs));
        QVERIFY(QFileInfo(target(QStringLiteral("q65.jpg"))).size() > 0);

        edit();
        QVERIFY(!save(target(QStringLiteral("cancelled.jpg")), [&shownSecond](QDialog *d) {
            shownSecond = static_cast<CFileSaveDialog *>(d)->jpegSlider()->innerSlider()->value();
            static_cast<CFileSaveDialog *>(d)->jpegSlider()->innerSlider()->setValue(30);
            click(d, "cancelButton");
        }));
        QCOMPARE(shownSecond, 65);
        QVERIFY(!QTest::qWaitFor([]() { return saver().isProcessing(); }, 200));
        QCOMPARE(CSettings(nullptr, false).value(kJpegQualityKey).toInt(), 65);
        QVERIFY(!save(target(QStringLiteral("cancelled.tif")), [](QDialog *d) { click(d, "cancelButton"); }));
        QVERIFY(!CSettings(nullptr, false).contains(kTiffChoiceKey));
        QVERIFY(window()->isImageModified());
        QVERIFY(!QFileInfo::exists(target(QStringLiteral("cancelled.jpg"))));
    }

    // A JPEG source offers the two 8-bit entries; the entry decides the flags
    // sent to the saver and is stored.
    void tiffChoicesOfAJpegSource_data()
    {
        QTest::addColumn<int>("choice");
        QTest::addColumn<bool>("compress");
        QTest::addColumn<bool>("convert");
        QTest::newRow("8 bit compressed") << 0 << true << true;
        QTest::newRow("8 bits") << 1 << false << true;
    }
    void tiffChoicesOfAJpegSource()
    {
        QFETCH(int, choice);
        QFETCH(bool, compress);
        QFETCH(bool, convert);
        edit();
        int offered = -1;
        QStringList entries;
        const QString path = target(QStringLiteral("choice%1.tif").arg(choice));
        QVERIFY(save(path, [&](QDialog *d) {
            auto *dialog = static_cast<CFileSaveDialog *>(d);
            offered = dialog->tiffOptionsAmount();
            for (int i = 0; i < dialog->tiffComboBox()->count(); ++i)
                entries.append(dialog->tiffComboBox()->itemText(i));
            if (choice == 1)
                saveShot(dialog, QStringLiteral("saveDialog-tiff.png"));
            dialog->tiffComboBox()->setCurrentIndex(choice);
            click(dialog, "okButton");
        }));
        QCOMPARE(offered, 2);
        QCOMPARE(entries, (QStringList{QCoreApplication::translate("FileSaveDialog", "converted and compressed"),
                                       QCoreApplication::translate("FileSaveDialog", "converted")}));
        const CBackgroundSaver::FileProcessCommand sent = saver().pendingCommands().value(0);
        QCOMPARE(sent.outputFile, path);
        QCOMPARE(sent.tiffCompression, compress);
        QCOMPARE(sent.tiff8Bits, convert);
        QCOMPARE(sent.jpegQuality, 100);
        QCOMPARE(CSettings(nullptr, false).value(kTiffChoiceKey).toInt(), choice);
        QVERIFY(waitUntilSaverIdle());
        QVERIFY(QFileInfo(path).size() > 0);
    }

    // A 16-bit TIFF source offers "16 bits" too, which sends both flags false;
    // the stored entry is preselected.
    void sixteenBitSourceOffersThreeEntries()
    {
        const QString source = m_dir.filePath(QStringLiteral("deep.tif"));
        QVERIFY(writeTiff(source, QImage(samplePath(QStringLiteral("Kite.jpg"))), 16));
        QVERIFY2(open(source), qPrintable(m_driver->textsOf(QStringLiteral("CMessageBox"))));
        edit();
        CSettings(nullptr, false).setValue(kTiffChoiceKey, 2);
        int offered = -1, preselected = -1;
        QVERIFY(save(target(QStringLiteral("deep-out.tif")), [&](QDialog *d) {
            auto *dialog = static_cast<CFileSaveDialog *>(d);
            offered = dialog->tiffOptionsAmount();
            preselected = dialog->tiffComboBox()->currentIndex();
            click(dialog, "okButton");
        }));
        QCOMPARE(offered, 3);
        QCOMPARE(preselected, 2);
        const CBackgroundSaver::FileProcessCommand sent = saver().pendingCommands().value(0);
        QVERIFY(!sent.tiffCompression);
        QVERIFY(!sent.tiff8Bits);
        QVERIFY(waitUntilSaverIdle());
        window()->setImageModified(false);
        QVERIFY(open(m_photo));
    }

    void targetFormatsWithoutADialogPage_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("png") << QStringLiteral("out.png");
        QTest::newRow("no extension") << QStringLiteral("out");
        QTest::newRow("empty path") << QString();
    }
    void targetFormatsWithoutADialogPage()
    {
        QFETCH(QString, name);
        edit();
        QVERIFY(!window()->saveOpenedFileTo(name.isEmpty() ? QString() : target(name)));
        QCOMPARE(m_driver->count(QStringLiteral("CFileSaveDialog")), 0);
        QVERIFY(!saver().isProcessing());
        QVERIFY(window()->isImageModified());
    }

    // The saver writes the file with the input's EXIF, upright, under our
    // name; the statistics hear of it only once it is written.
    void savedFileKeepsTheExifAndCountsOnCompletion()
    {
        edit();
        QStringList reported;
        QStringList existedWhenReported;
        const QString path = target(QStringLiteral("exif.jpg"));
        const QMetaObject::Connection c =
            connect(window(), &CMainWindow::updateImageSavedStatistics, this, [&](const QString &format) {
                reported.append(format);
                existedWhenReported.append(QFileInfo::exists(path) ? QStringLiteral("yes") : QStringLiteral("no"));
            });
        // Also when a check below fails: a report after it would write to these lists gone.
        const auto release = qScopeGuard([c] { disconnect(c); });
        const int savedEventsBefore = imageSavedEvents();
        QSignalSpy completed(&saver(), &CBackgroundSaver::imageSaveComplete);
        QVERIFY(save(path, [](QDialog *d) { click(d, "okButton"); }));
        QVERIFY(!window()->isImageModified());
        QVERIFY(reported.isEmpty());
        QVERIFY2(completed.wait(kWaitMs), qPrintable(QStringLiteral("no completion; the saver %1, the file %2")
                                                         .arg(QLatin1String(saver().isProcessing() ? "busy" : "idle"),
                                                              QLatin1String(QFileInfo::exists(path) ? "written" : "missing"))));
        disconnect(c);
        QCOMPARE(reported, QStringList{QStringLiteral("JPG")});
        QCOMPARE(existedWhenReported, QStringList{QStringLiteral("yes")});
        const QMap<QString, QString> tags = exivTags(path);
        QCOMPARE(tags.value(QStringLiteral("Exif.Image.Make")), QStringLiteral("TestCam"));
        QCOMPARE(tags.value(QStringLiteral("Exif.Image.Model")), QStringLiteral("Model 7"));
        QCOMPARE(tags.value(QStringLiteral("Exif.Image.Orientation")), QStringLiteral("1"));
        QCOMPARE(tags.value(QStringLiteral("Exif.Image.Software")), QStringLiteral("Orvane Lineavo 3"));
        // The statistics service has the request and never answers: the quit
        // goes on all the same.
        QTRY_COMPARE_WITH_TIMEOUT(imageSavedEvents(), savedEventsBefore + 1, kWaitMs);
        QVERIFY(waitUntilSaverIdle());
        QCOMPARE(window()->canQuit(), int(QMessageBox::Discard));
    }

    // A target the saver cannot write: the error is reported, the picture is
    // unsaved again, no statistics go out, and quitting asks.
    void failedSaveKeepsTheWork()
    {
        QFile plain(m_dir.filePath(QStringLiteral("plain.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a folder");
        plain.close();
        edit();
        QSignalSpy failed(&saver(), &CBackgroundSaver::imageSaveError);
        QSignalSpy statistics(window(), &CMainWindow::updateImageSavedStatistics);
        QVERIFY(save(plain.fileName() + QStringLiteral("/out.jpg"), [](QDialog *d) { click(d, "okButton"); }));
        QVERIFY(!window()->isImageModified());
        QVERIFY(failed.wait(kWaitMs));
        // Judged again once the report has been taken.
        QTRY_VERIFY(window()->isImageModified());
        QCOMPARE(statistics.count(), 0);
        QVERIFY(waitUntilSaverIdle());

        m_driver->clear();
        m_driver->answer(QStringLiteral("CMessageBox"), [](QDialog *d) { click(d, "cancelButton"); });
        QCOMPARE(window()->canQuit(), int(QMessageBox::Cancel));
        QVERIFY(m_driver->textsOf(QStringLiteral("CMessageBox")).contains(QStringLiteral("modified")));
    }

    // Files still in the saver: the question names one or several, and
    // "Don't quit" keeps the window and the files.
    void quitWithPendingFilesAsks_data()
    {
        QTest::addColumn<int>("files");
        QTest::addColumn<QString>("firstLine");
        QTest::newRow("one") << 1 << text("Your image is not saved yet.");
        QTest::newRow("three") << 3 << text("Some of your images are not saved yet.");
    }
    void quitWithPendingFilesAsks()
    {
        QFETCH(int, files);
        QFETCH(QString, firstLine);
        ensureSaverRunning();
        QVERIFY(::kill(saverPid(), SIGSTOP) == 0);
        for (int i = 0; i < files; ++i) {
            edit();
            QVERIFY(save(target(QStringLiteral("pending%1-%2.jpg").arg(files).arg(i)),
                         [](QDialog *d) { click(d, "okButton"); }));
        }
        QCOMPARE(saver().pendingFileCount(), files);
        m_driver->answer(QStringLiteral("CMessageBox"), [](QDialog *d) { click(d, "dontQuitButton"); });
        const int answer = window()->canQuit();
        QVERIFY(::kill(saverPid(), SIGCONT) == 0);
        QCOMPARE(answer, int(QMessageBox::Cancel));
        QCOMPARE(m_driver->textsOf(QStringLiteral("CMessageBox")),
                 firstLine + QStringLiteral("\n") + text("Do you want to quit anyway?"));
        QCOMPARE(saver().pendingFileCount(), files);
        QVERIFY(waitUntilSaverIdle());
        for (int i = 0; i < files; ++i)
            QVERIFY(QFileInfo(target(QStringLiteral("pending%1-%2.jpg").arg(files).arg(i))).size() > 0);
    }

    // Five files on their way: the strip under the views shows the batch.
    void fiveFileBatchShowsTheStrip()
    {
        ensureSaverRunning();
        QVERIFY(::kill(saverPid(), SIGSTOP) == 0);
        for (int i = 0; i < 5; ++i) {
            edit();
            QVERIFY(save(target(QStringLiteral("batch%1.jpg").arg(i)), [](QDialog *d) { click(d, "okButton"); }));
        }
        QTest::qWait(400);
        saveShot(window(), QStringLiteral("savingStrip-fiveFiles.png"));
        QVERIFY(::kill(saverPid(), SIGCONT) == 0);
        QTest::qWait(600);
        saveShot(window(), QStringLiteral("savingStrip-fiveFiles-running.png"));
        QVERIFY(waitUntilSaverIdle());
        for (int i = 0; i < 5; ++i)
            QVERIFY(QFileInfo(target(QStringLiteral("batch%1.jpg").arg(i))).size() > 0);
    }

    // The quit's own save is waited for; a saver that dies meanwhile is
    // started again and sent the file again, so the quit goes on once the
    // file is written, and nothing is reported.
    void saverDeathDuringTheQuitWaitIsRecovered()
    {
        ensureSaverRunning();
        edit();
        const pid_t stopped = saverPid();
        QVERIFY(::kill(stopped, SIGSTOP) == 0);
        const QString path = target(QStringLiteral("at-quit.jpg"));
        m_driver->answer(QStringLiteral("CMessageBox"), [](QDialog *d) { click(d, "saveButton"); });
        m_driver->answer(QStringLiteral("QFileDialog"), [path](QDialog *d) {
            auto *files = static_cast<QFileDialog *>(d);
            files->selectFile(path);
            static_cast<QDialog *>(files)->accept();
        });
        m_driver->answer(QStringLiteral("CFileSaveDialog"), [](QDialog *d) { click(d, "okButton"); });
        bool sawDisabled = false;
        QTimer killer;
        connect(&killer, &QTimer::timeout, this, [&]() {
            if (!sawDisabled && !window()->isEnabled()) {
                sawDisabled = true;
                ::kill(stopped, SIGKILL);
            }
        });
        killer.start(20);
        QSignalSpy ended(window(), &CBaseMainWindow::quitAttemptEnded);
        const int answer = window()->canQuit();
        QCOMPARE(answer, int(QMessageBox::Save));
        // The quit waits from the event loop, the window disabled.
        QVERIFY(window()->isQuitWaiting());
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
        killer.stop();
        QVERIFY(sawDisabled);
        QCOMPARE(ended.first().first().toBool(), true);
        QVERIFY(QFileInfo(path).size() > 0);
        QVERIFY(window()->isEnabled());
        QVERIFY(!window()->isImageModified());
        QVERIFY2(!m_driver->textsOf(QStringLiteral("CMessageBox"))
                      .contains(text("The image saver stopped before your image was saved.")),
                 qPrintable(m_driver->textsOf(QStringLiteral("CMessageBox"))));
        QVERIFY(waitUntilSaverIdle());
    }

    // Compare held and released, then Ctrl+W: either answer closes the
    // picture without a crash, and "Save" writes the file first. Closing
    // leaves the after scene without its rectangle, which the tools on it
    // must not lay out from.
    void closeAfterCompare_data()
    {
        QTest::addColumn<bool>("saving");
        QTest::newRow("don't save") << false;
        QTest::newRow("save") << true;
    }
    void closeAfterCompare()
    {
        QFETCH(bool, saving);
        CMainWindow *w = window();
        Ui_MainWindow &ui = w->form();
        if (!engine()->isPictureLoaded())
            QVERIFY(open(m_photo));
        edit();
        w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(w));
        QTest::keyPress(w, Qt::Key_D);
        QTRY_VERIFY(ui.graphicsViewSingle->isShowingOtherScene() || ui.graphicsViewDAfter->isShowingOtherScene());
        QTest::keyRelease(w, Qt::Key_D);
        QTRY_VERIFY(!ui.graphicsViewSingle->isShowingOtherScene() && !ui.graphicsViewDAfter->isShowingOtherScene());

        const QString path = target(saving ? QStringLiteral("compared.jpg") : QStringLiteral("not-saved.jpg"));
        QSignalSpy completed(&saver(), &CBackgroundSaver::imageSaveComplete);
        m_driver->answer(QStringLiteral("CMessageBox"),
                         [saving](QDialog *d) { click(d, saving ? "saveButton" : "discardButton"); });
        m_driver->answer(QStringLiteral("QFileDialog"), [path](QDialog *d) {
            auto *files = static_cast<QFileDialog *>(d);
            files->selectFile(path);
            static_cast<QDialog *>(files)->accept();
        });
        m_driver->answer(QStringLiteral("CFileSaveDialog"), [](QDialog *d) { click(d, "okButton"); });
        QTest::keyClick(w, Qt::Key_W, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(!engine()->isPictureLoaded(), kWaitMs);
        QTRY_COMPARE(ui.stackedWidget->currentWidget(), ui.pageImageBrowser);
        QCOMPARE(m_driver->count(QStringLiteral("CMessageBox")), 1);
        if (saving) {
            QVERIFY(completed.count() > 0 || completed.wait(kWaitMs));
            QVERIFY(QFileInfo(path).size() > 0);
        } else {
            QVERIFY(!QFileInfo::exists(path));
        }
        // The scene stays without a rectangle of its own until the next picture.
        QVERIFY(!w->afterScene()->hasImageRect());
        QVERIFY(open(m_photo));
        QVERIFY(w->afterScene()->hasImageRect());
    }

    // Lightroom edits a TIFF written beside its camera original: no dialog,
    // the handed file is written, the original stays as it was.
    void lightroomSavesTheHandedFileWithoutADialog()
    {
        QTemporaryDir dir;
        const QString original = dir.filePath(QStringLiteral("shot.jpg"));
        const QString handed = dir.filePath(QStringLiteral("shot-Edit.tif"));
        QVERIFY(QFile::copy(samplePath(QStringLiteral("Kite.jpg")), original));
        QVERIFY(writeTiff(handed, QImage(original), 8));
        const QStringList when{QStringLiteral("set Exif.Photo.DateTimeOriginal Ascii 2024:05:01 10:20:30")};
        QVERIFY(setTags(original, when + QStringList{QStringLiteral("set Exif.Image.Make Ascii TestCam")}));
        QVERIFY(setTags(handed, when + QStringList{QStringLiteral("set Exif.Image.Software Ascii Orvane Lineavo 3")}));
        const QByteArray originalBefore = fileHash(original);
        const QByteArray handedBefore = fileHash(handed);

        QByteArray output;
        QCOMPARE(runChild(QStringLiteral("lightroom"), {handed}, &output), 0);
        QVERIFY2(output.contains("Saved: 1"), output.constData());
        QVERIFY2(output.contains("Save dialogs: 0"), output.constData());
        QVERIFY2(output.contains("Opened: " + handed.toUtf8()), output.constData());
        QCOMPARE(fileHash(original), originalBefore);
        QVERIFY(fileHash(handed) != handedBefore);
        QVERIFY(QFileInfo(handed).size() > 0);
    }

    // Lightroom's Save that cannot write the handed file says so: no options
    // were asked, and the window stays with the work.
    void lightroomSaveThatFailsIsTold()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("handed"));
        QVERIFY(QDir().mkpath(folder));
        const QString handed = QDir(folder).filePath(QStringLiteral("shot-Edit.tif"));
        QVERIFY(writeTiff(handed, QImage(samplePath(QStringLiteral("Kite.jpg"))), 8));
        QByteArray output;
        QCOMPARE(runChild(QStringLiteral("lightroom"), {handed, QStringLiteral("folder gone")}, &output), 0);
        QVERIFY2(output.contains("Saved: 0"), output.constData());
        QVERIFY2(output.contains("Dialog shown: " + text("The picture could not be saved.").toUtf8()), output.constData());
    }

    // Photoshop: with the connector alive the pixels go back without a
    // question and the service hears of an image saved to "Buffer", with the
    // perspective the user set; without it the exchange files go and the
    // user is asked.
    void photoshopHandBack_data()
    {
        QTest::addColumn<bool>("hostAlive");
        QTest::addColumn<int>("upDown");
        QTest::addColumn<QString>("perspective");
        QTest::newRow("connector running") << true << 0 << "None";
        QTest::newRow("connector running, Up / Down moved") << true << 40 << "Manual";
        QTest::newRow("connector gone") << false << 0 << QString();
    }
    void photoshopHandBack()
    {
        QFETCH(bool, hostAlive);
        QFETCH(int, upDown);
        QFETCH(QString, perspective);
        QProcess host;
        host.start(QStringLiteral("sleep"), {QStringLiteral("120")});
        QVERIFY(host.waitForStarted());
        const qint64 pid = host.processId();
        if (!hostAlive) {
            host.kill();
            host.waitForFinished();
        }
        QTemporaryDir dir;
        const QString settingsFile = dir.filePath(QStringLiteral("exchange"));
        // Large enough for the perspective to change the megapixels shown.
        const int width = 1200, height = 1000;
        QString picture;
        QVERIFY(writeHostRecord(settingsFile, pid, &picture, width, height));

        // The service answers during this run: the hand-back's event waits
        // for its reply, and the process ends right after it.
        HttpResponder::Answer silent;
        silent.silent = true;
        const auto restoreSilence = qScopeGuard([&]() { m_tracking.setAnswer("/track/", silent); });
        m_tracking.setAnswer("/track/", HttpResponder::Answer());
        const int bufferEventsBefore = imageSavedFormats().count(QStringLiteral("Buffer"));

        QByteArray output;
        const int code =
            runChild(QStringLiteral("photoshop"), {settingsFile, QString::number(upDown)}, &output, true, true);
        // The child has ended: what it sent is in the service's socket now.
        const int bufferEvents = bufferEventsBefore + (hostAlive ? 1 : 0);
        const auto countBufferEvents = [this]() { return imageSavedFormats().count(QStringLiteral("Buffer")); };
        QVERIFY2(QTest::qWaitFor([&]() { return countBufferEvents() >= bufferEvents; }, kWaitMs),
                 qPrintable(QStringLiteral("formats heard: ") + imageSavedFormats().join(QStringLiteral(", "))));
        QCOMPARE(countBufferEvents(), bufferEvents);
        if (hostAlive) {
            host.kill();
            host.waitForFinished();
            const QJsonObject event = imageSavedProperties().constLast();
            QCOMPARE(event.value(QStringLiteral("Output format")).toString(), QStringLiteral("Buffer"));
            QCOMPARE(event.value(QStringLiteral("Perspective correction")).toString(), perspective);
            // The host's input, not the picture handed back.
            QCOMPARE(event.value(QStringLiteral("Input megapixels")).toString(), QStringLiteral("1.2"));
        }
        QVERIFY2(output.contains(hostAlive ? "Returned: 1" : "Returned: 0"), output.constData());
        const QByteArray question = "Dialog shown: "
                                    + QCoreApplication::translate(
                                          "CMainWindow", "Photoshop has been crashed. Would you like to save image to the file?")
                                          .toUtf8();
        QCOMPARE(output.count(question), hostAlive ? 0 : 1);
        if (hostAlive) {
            QCOMPARE(code, 0);
            PhotoshopDataStructure back;
            back.setSettingsFileName(settingsFile.toStdString());
            QVERIFY(back.deserialize());
            // The perspective changes the picture's size: the corrected one went back.
            QCOMPARE(back.pictureWidth() == width, upDown == 0);
            if (upDown != 0)
                QVERIFY2(qAbs(double(back.pictureWidth()) * back.pictureHeight() - double(width) * height) > 100000,
                         qPrintable(QStringLiteral("%1 x %2").arg(back.pictureWidth()).arg(back.pictureHeight())));
        } else {
            QVERIFY(!QFileInfo::exists(settingsFile));
            QVERIFY(!QFileInfo::exists(picture));
        }
    }

    // The folder Save As proposes: the last save folder, else the picture's,
    // else the pictures folder, else the home folder, never the program's
    // own, where an installed system lets nobody write.
    void saveAsProposesAFolderOfTheUser_data()
    {
        QTest::addColumn<bool>("lastSaveFolder");
        QTest::addColumn<bool>("pictureFolder");
        QTest::addColumn<bool>("picturesFolder");
        QTest::addColumn<QString>("proposed");
        QTest::newRow("last save folder") << true << true << true << "last";
        QTest::newRow("picture's folder") << false << true << true << "picture";
        QTest::newRow("pictures folder") << false << false << true << "pictures";
        QTest::newRow("home folder") << false << false << false << "home";
    }
    void saveAsProposesAFolderOfTheUser()
    {
        QFETCH(bool, lastSaveFolder);
        QFETCH(bool, pictureFolder);
        QFETCH(bool, picturesFolder);
        QFETCH(QString, proposed);
        const auto reopen = qScopeGuard([this] {
            if (!open(m_photo))
                qWarning("the photograph did not open again");
        });
        QTemporaryDir last;
        QScopedPointer<QTemporaryDir> pictureDir(new QTemporaryDir);
        const QString picture = pictureDir->filePath(QStringLiteral("Kite.jpg"));
        QVERIFY(QFile::copy(samplePath(QStringLiteral("Kite.jpg")), picture));
        QVERIFY(open(picture));
        const QString pictureFolderPath = pictureDir->path();
        if (!pictureFolder)
            pictureDir.reset();
        CSettings settings(nullptr, false);
        if (lastSaveFolder)
            settings.setValue(QStringLiteral("OrvaneLastSaveDir"), last.path());
        else
            settings.remove(QStringLiteral("OrvaneLastSaveDir"));
        const auto forget = qScopeGuard([] { CSettings(nullptr, false).remove(QStringLiteral("OrvaneLastSaveDir")); });
        const QString pictures = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
        QVERIFY2(QFileInfo(pictures).isDir(), qPrintable(pictures));
        const QString picturesAway = pictures + QStringLiteral("-away");
        if (!picturesFolder)
            QVERIFY(QDir().rename(pictures, picturesAway));
        const auto restorePictures = qScopeGuard([&] {
            if (!picturesFolder)
                QDir().rename(picturesAway, pictures);
        });

        QString shown;
        m_driver->answer(QStringLiteral("QFileDialog"), [&shown](QDialog *d) {
            shown = static_cast<QFileDialog *>(d)->selectedFiles().value(0);
            d->reject();
        });
        QVERIFY(!window()->saveOpenedFileAs(QString()));
        const QMap<QString, QString> folders{{QStringLiteral("last"), last.path()},
                                             {QStringLiteral("picture"), pictureFolderPath},
                                             {QStringLiteral("pictures"), pictures},
                                             {QStringLiteral("home"), QDir::homePath()}};
        QCOMPARE(QFileInfo(shown).absolutePath(), folders.value(proposed));
    }

    // Save As with a name typed into the dialog: a name whose own suffix
    // names no picture type gets the chosen type's extension, also when the
    // type was changed in the dialog and whatever dots its folders hold; a
    // picture type that is no output type is refused with a message, nothing
    // is written and the work stays unsaved. `start` is the folder the dialog
    // opens in, `written` the file expected, both under one temporary folder.
    void saveAsTypedName_data()
    {
        QTest::addColumn<QString>("start");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("format");
        QTest::addColumn<bool>("tiffChosenInTheDialog");
        QTest::addColumn<QString>("written");
        QTest::newRow("bare name, JPEG") << "" << "ohne" << "" << false << "ohne.jpg";
        QTest::newRow("bare name, TIFF") << "" << "ohne" << "tif" << false << "ohne.tif";
        QTest::newRow("bare name, TIFF chosen in the dialog") << "" << "ohne" << "" << true << "ohne.tif";
        QTest::newRow("dot in the name") << "" << "Kite.v2" << "" << false << "Kite.v2.jpg";
        QTest::newRow("dot in the name, TIFF") << "" << "Kite.v2" << "tif" << false << "Kite.v2.tif";
        QTest::newRow("a folder up") << "sub" << "../x" << "" << false << "x.jpg";
        QTest::newRow("into a dotted folder") << "" << "my.album/x" << "" << false << "my.album/x.jpg";
        QTest::newRow("from a dotted folder") << "my.album" << "x" << "" << false << "my.album/x.jpg";
        QTest::newRow("output type in capitals") << "" << "x.JPG" << "" << false << "x.JPG";
        QTest::newRow("TIFF typed, JPEG chosen") << "" << "x.tif" << "" << false << "x.tif";
        QTest::newRow("no output type") << "" << "x.png" << "" << false << "";
    }
    void saveAsTypedName()
    {
        QFETCH(QString, start);
        QFETCH(QString, typed);
        QFETCH(QString, format);
        QFETCH(bool, tiffChosenInTheDialog);
        QFETCH(QString, written);
        if (!engine()->isPictureLoaded())
            QVERIFY(open(m_photo));
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("sub")));
        QVERIFY(QDir(dir.path()).mkpath(QStringLiteral("my.album")));
        CSettings(nullptr, false).setValue(QStringLiteral("OrvaneLastSaveDir"), dir.filePath(start));
        edit();
        QString shownFilter;
        m_driver->answer(QStringLiteral("QFileDialog"), [&](QDialog *d) {
            if (tiffChosenInTheDialog) {
                auto *types = d->findChild<QComboBox *>(QStringLiteral("fileTypeCombo"));
                QVERIFY(types);
                types->setFocus();
                QTest::keyClick(types, Qt::Key_Down);
            }
            shownFilter = static_cast<QFileDialog *>(d)->selectedNameFilter();
            auto *name = d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            name->setFocus();
            name->selectAll();
            // Pasted: typed key by key, a folder's name would open the
            // completion list, which takes the keys.
            name->setText(typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        m_driver->answer(QStringLiteral("CFileSaveDialog"), [](QDialog *d) { click(d, "okButton"); });
        const bool saved = window()->saveOpenedFileAs(format);
        QVERIFY2(shownFilter.startsWith(format == QLatin1String("tif") || tiffChosenInTheDialog ? "TIFF" : "JPEG"),
                 qPrintable(shownFilter));
        QCOMPARE(saved, !written.isEmpty());
        const auto filesWritten = [&dir]() {
            QStringList files;
            QDirIterator it(dir.path(), QDir::Files, QDirIterator::Subdirectories);
            while (it.hasNext())
                files << QDir(dir.path()).relativeFilePath(it.next());
            return files;
        };
        if (written.isEmpty()) {
            QVERIFY2(m_driver->textsOf(QStringLiteral("CMessageBox")).contains(typed + QStringLiteral("” cannot be saved")),
                     qPrintable(m_driver->textsOf(QStringLiteral("CMessageBox"))));
            QVERIFY(window()->isImageModified());
            QVERIFY(waitUntilSaverIdle());
            QCOMPARE(filesWritten(), QStringList());
            window()->setImageModified(false);
            return;
        }
        QCOMPARE(m_driver->count(QStringLiteral("CMessageBox")), 0);
        QVERIFY(!window()->isImageModified());
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(dir.filePath(written)).size() > 0, kWaitMs);
        QVERIFY(waitUntilSaverIdle());
        QCOMPARE(filesWritten(), QStringList{written});
        // Written in the type its name says.
        QFile file(dir.filePath(written));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const bool tiff = written.endsWith(QLatin1String(".tif"), Qt::CaseInsensitive);
        QCOMPARE(file.read(2), tiff ? QByteArray("II") : QByteArray("\xff\xd8"));
    }

    // Photoshop gone, quitting with unsaved work: "No" to saving to a file
    // quits, so does a finished save; a cancelled save keeps the window.
    void photoshopQuitWithTheHostGone_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("saved");
        QTest::newRow("no") << "no" << true << false;
        QTest::newRow("yes, saved") << "yes-save" << true << true;
        QTest::newRow("yes, save cancelled") << "yes-cancel" << false << false;
    }
    void photoshopQuitWithTheHostGone()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QFETCH(bool, saved);
        QTemporaryDir dir;
        const QString settingsFile = dir.filePath(QStringLiteral("exchange"));
        QString picture;
        QVERIFY(writeHostRecord(settingsFile, endedProcessId(), &picture));
        const QString savePath = dir.filePath(QStringLiteral("kept.jpg"));

        QByteArray output;
        QCOMPARE(runChild(QStringLiteral("photoshop-quit"), {settingsFile, answer, savePath}, &output, false), 0);
        QVERIFY2(output.contains(closes ? "Closed: 1" : "Closed: 0"), output.constData());
        QVERIFY2(output.contains("Accepted: 0"), output.constData());
        QCOMPARE(QFileInfo(savePath).size() > 0, saved);
    }

    // Photoshop gone, quitting with unsaved work, Save and then Yes to saving
    // to a file: the proposed name, accepted as it stands, is saved and the
    // window closes.
    void photoshopQuitSavesTheProposalAsItStands()
    {
        QTemporaryDir dir;
        const QString settingsFile = dir.filePath(QStringLiteral("exchange"));
        QString picture;
        QVERIFY(writeHostRecord(settingsFile, endedProcessId(), &picture));
        QTemporaryDir saveFolder;
        CSettings(nullptr, false).setValue(QStringLiteral("OrvaneLastSaveDir"), saveFolder.path());

        QByteArray output;
        QCOMPARE(runChild(QStringLiteral("photoshop-quit-proposal"), {settingsFile}, &output, false), 0);
        QVERIFY2(output.contains("Closed: 1"), output.constData());
        const QStringList files = QDir(saveFolder.path()).entryList(QDir::Files);
        QCOMPARE(files, QStringList{QStringLiteral("Untitled.jpeg")});
        QVERIFY(QFileInfo(saveFolder.filePath(files.first())).size() > 0);
    }

    // Photoshop ended while the picture was being edited, then Save:
    // the offer to save to a file instead. A finished save closes the window;
    // "No", or a cancelled Save As, keeps it, and Save asks again. Nothing
    // goes back to the host in either case. A file another program writes at
    // the chosen name while the options are asked is kept: the save fails,
    // with a box, and the window stays.
    void photoshopSaveWithTheHostGone_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<int>("boxes");
        QTest::newRow("yes, saved") << "yes-save" << true << 1;
        QTest::newRow("no") << "no" << false << 2;
        QTest::newRow("yes, save cancelled") << "yes-cancel" << false << 2;
        QTest::newRow("yes, a file appears at the name") << "yes-appears" << false << 3;
    }
    void photoshopSaveWithTheHostGone()
    {
        QFETCH(QString, answer);
        QFETCH(bool, closes);
        QFETCH(int, boxes);
        QTemporaryDir dir;
        QTemporaryDir saveFolder;
        CSettings(nullptr, false).setValue(QStringLiteral("OrvaneLastSaveDir"), saveFolder.path());

        QByteArray output;
        const int code = runChild(QStringLiteral("photoshop-save"), {dir.path(), answer}, &output, false);
        // The child's whole output, which a failure message would cut short.
        if (code != 0 || !output.contains(closes ? "Closed: 1" : "Closed: 0"))
            qWarning("%s", output.constData());
        QCOMPARE(code, 0);
        QVERIFY2(output.contains(closes ? "Closed: 1" : "Closed: 0"), output.constData());
        QVERIFY2(output.contains(QByteArray("Questions: ") + QByteArray::number(boxes)), output.constData());
        QVERIFY2(output.contains("Accepted: 0"), output.constData());
        const bool appears = answer == QLatin1String("yes-appears");
        // Nothing of a failed save is left beside the file.
        const QStringList saved = QDir(saveFolder.path()).entryList(QDir::Files | QDir::Hidden);
        QCOMPARE(saved, closes || appears ? QStringList{QStringLiteral("Untitled.jpeg")} : QStringList());
        if (closes)
            QVERIFY(QFileInfo(saveFolder.filePath(saved.first())).size() > 0);
        if (appears) {
            QFile file(saveFolder.filePath(saved.first()));
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray(kAnotherProgramsFile));
            QVERIFY2(output.contains(text("Your image could not be saved.").toUtf8()), output.constData());
        }
    }

    // After the tests that count statistics events (whose service never
    // answers), as each save here sends one more.
    // A TIFF whose fourth sample is an unassociated alpha has its colour
    // multiplied by the alpha at either depth: the transparent part black, a
    // half-transparent part at half its colour. The editor, the thumbnail and
    // the saved file agree.
    void unassociatedAlphaIsOneRuleForBothDepths_data()
    {
        QTest::addColumn<int>("bits");
        QTest::newRow("8 bits") << 8;
        QTest::newRow("16 bits") << 16;
    }
    void unassociatedAlphaIsOneRuleForBothDepths()
    {
        QFETCH(int, bits);
        const QRgb colour = qRgb(200, 100, 50);
        const QString source = m_dir.filePath(QStringLiteral("alpha-%1.tif").arg(bits));
        QVERIFY(writeTiffWithAlpha(source, colour, bits));
        const auto reopen = qScopeGuard([this] {
            window()->setImageModified(false);
            if (!open(m_photo))
                qWarning("the photograph did not open again");
        });
        // The colour times the alpha, rounded, in the three columns.
        const QStringList expected{QStringLiteral("0 0 0"), QStringLiteral("100 50 25"), QStringLiteral("200 100 50")};
        const double columns[3] = {0.125, 0.375, 0.75};

        QVERIFY2(open(source), qPrintable(m_driver->textsOf(QStringLiteral("CMessageBox"))));
        QVERIFY(QTest::qWaitFor([]() { return !engine()->isProcessingActive(); }, kWaitMs));
        const QImage editor = window()->afterScene()->loResItem()->pixmap().toImage();
        const QImage before = window()->beforeScene()->loResItem()->pixmap().toImage();

        CFileItemPtr item(new CFileItem);
        item->init(QFileInfo(source), CESupportedFileFormat::fileFormat(QFileInfo(source), true), nullptr, nullptr);
        CProcessEngineJob job;
        CHiResImageLoaderTask task(item, nullptr);
        QSignalSpy loaded(&task, &CImageLoaderTask::hiResImageLoaded);
        QSignalSpy failed(&task, &CImageLoaderTask::imageLoadFatalError);
        job.runTask(&task);
        QVERIFY2(loaded.count() == 1, qPrintable(failed.isEmpty() ? QStringLiteral("no thumbnail")
                                                                  : failed.first().at(1).toString()));
        const QImage thumbnail = loaded.first().first().value<CImageLoaderResult>().image();

        // Saved as it is: no correction moves the columns.
        window()->setImageModified(true);
        const QString saved = target(QStringLiteral("alpha-%1-out.tif").arg(bits));
        QSignalSpy completed(&saver(), &CBackgroundSaver::imageSaveComplete);
        QVERIFY(save(saved, [](QDialog *d) { click(d, "okButton"); }));
        QVERIFY(completed.wait(kWaitMs));
        QVERIFY(waitUntilSaverIdle());
        const QImage file = readTiff(saved);

        const QList<QPair<QString, QImage>> paths{{QStringLiteral("editor"), editor},
                                                  {QStringLiteral("before view"), before},
                                                  {QStringLiteral("thumbnail"), thumbnail},
                                                  {QStringLiteral("saved file"), file}};
        QStringList faults;
        for (const auto &path : paths) {
            for (int i = 0; i < 3; ++i) {
                const QString shown = colourAt(path.second, columns[i]);
                if (!closeColours(shown, expected[i]))
                    faults << QStringLiteral("%1 column %2: %3, expected %4").arg(path.first).arg(i).arg(shown, expected[i]);
            }
        }
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QStringLiteral("; "))));
    }

    // The opened file gone: its saves are rendered in this process, with no
    // wait in the window. The save is handed over at once; a quit meanwhile
    // asks whether to go without it, and the question closes once it ends.
    // Written: nothing is left to ask. Failed: its own box says so, and the
    // edit is work to lose again.
    void aSaveMadeHereEndsOnItsOwn_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("written") << false;
        QTest::newRow("fails") << true;
    }
    void aSaveMadeHereEndsOnItsOwn()
    {
        QFETCH(bool, fails);
        const auto back = qScopeGuard([this] { backToThePhoto(); });
        QVERIFY(openAGoneCopy(QStringLiteral("gone.jpg")));
        edit();
        QFile plain(m_dir.filePath(QStringLiteral("plain-here.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.write("not a folder");
        plain.close();
        const QString path = fails ? plain.fileName() + QStringLiteral("/out.jpg") : target(QStringLiteral("made-here.jpg"));
        QFile::remove(path);
        QSignalSpy ended(engine()->asQObject(), SIGNAL(localSaveEnded(quint64, bool, QString)));

        CWorkerGate gate;
        const auto respond = [&gate](QDialog *d) {
            QStringList texts;
            for (const QLabel *label : d->findChildren<QLabel *>())
                texts << label->text();
            const QString all = texts.join(QLatin1Char(' '));
            if (all.contains(text("Your image is not saved yet.")))
                gate.open(); // the save ends, and the question with it
            else if (all.contains(QStringLiteral("modified")))
                click(d, "cancelButton");
            else
                d->reject();
        };
        QVERIFY(save(path, [](QDialog *d) { click(d, "okButton"); }));
        // Handed over, not waited for.
        QCOMPARE(ended.count(), 0);
        QVERIFY(engine()->hasSaveInThisProcess());
        QCOMPARE(saver().pendingFileCount(), 0);
        QVERIFY(!window()->isImageModified());
        for (int i = 0; i < 3; ++i)
            m_driver->answer(QStringLiteral("CMessageBox"), respond);
        const int answer = window()->canQuit();
        gate.open();
        const QString texts = m_driver->textsOf(QStringLiteral("CMessageBox"));
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
        QCOMPARE(ended.first().at(1).toBool(), !fails);
        QVERIFY2(texts.startsWith(text("Your image is not saved yet.")), qPrintable(texts));
        if (!fails) {
            QCOMPARE(answer, int(QMessageBox::Discard));
            QVERIFY2(!texts.contains(QStringLiteral("modified")), qPrintable(texts));
            QVERIFY(QImage(path).size() == engine()->getSizeOfProcessedResultImage());
            return;
        }
        QCOMPARE(answer, int(QMessageBox::Cancel));
        QVERIFY2(texts.contains(text("Your image could not be saved.")), qPrintable(texts));
        QVERIFY2(texts.contains(QStringLiteral("modified")), qPrintable(texts));
        QVERIFY(window()->isImageModified());
    }

    // Every way out of a picture waits for the picture's saves, with the
    // window taking no input, and asks nothing meanwhile. A save that then
    // fails keeps the picture with a warning, and its edit is work to lose
    // again; saves that are written let the way out go on.
    void leavingWaitsForThePicturesSaves_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("fails");
        for (const char *way : {"next", "previous", "browser", "Ctrl+O", "Ctrl+W", "second start", "recent picture",
                                "drop"})
            QTest::newRow(way) << QString::fromLatin1(way) << true;
        QTest::newRow("next, written") << QStringLiteral("next") << false;
        QTest::newRow("Ctrl+O, written") << QStringLiteral("Ctrl+O") << false;
        QTest::newRow("second start, written") << QStringLiteral("second start") << false;
    }
    void leavingWaitsForThePicturesSaves()
    {
        QFETCH(QString, way);
        QFETCH(bool, fails);
        pid_t held = 0;
        const auto back = qScopeGuard([this, &held] {
            if (held)
                ::kill(held, SIGCONT);
            waitUntilSaverIdle();
            backToThePhoto();
        });
        // Rotated right, then Save As into a folder the saver will find gone.
        HeldSaveStart start;
        turnAndHoldTheSaver(QStringLiteral("leave"), &start, &held);
        if (QTest::currentTestFailed())
            return;
        const QString &first = start.first;
        const QString &other = start.next;
        const QString &sub = start.sub;
        const QString &output = start.output;
        const QSize onDisk = start.onDisk;
        const QSize shown = start.turned;
        m_driver->answer(QStringLiteral("QFileDialog"), [output](QDialog *d) {
            static_cast<QFileDialog *>(d)->selectFile(output);
            d->accept();
        });
        m_driver->answer(QStringLiteral("CFileSaveDialog"), [](QDialog *d) { click(d, "okButton"); });
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kWaitMs));
        press(Qt::Key_S, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(engine()->hasSaveInFlight() && !QApplication::activeModalWidget(), kWaitMs);
        QVERIFY(!window()->isImageModified());
        if (fails)
            QVERIFY(QDir(sub).removeRecursively());
        m_driver->clear();

        const auto leave = [&] {
            if (way == QLatin1String("next") || way == QLatin1String("previous")) {
                QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kWaitMs));
                press(way == QLatin1String("next") ? Qt::Key_Right : Qt::Key_Left);
            } else if (way == QLatin1String("browser")) {
                QWidget *button = ui().toolBar->widgetForAction(ui().action_Close);
                QVERIFY(button && button->isVisible());
                QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  button->mapTo(window(), button->rect().center()));
            } else if (way == QLatin1String("Ctrl+O") || way == QLatin1String("Ctrl+W")) {
                QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kWaitMs));
                press(way == QLatin1String("Ctrl+O") ? Qt::Key_O : Qt::Key_W, Qt::ControlModifier);
            } else if (way == QLatin1String("second start")) {
                app()->onSingleApplicationMessageReceived(QString(), QStringList{other});
            } else if (way == QLatin1String("recent picture")) {
                QMetaObject::invokeMethod(window(), "onUserWantsToOpenFile", Qt::DirectConnection,
                                          Q_ARG(QString, other));
            } else {
                QMimeData data;
                data.setUrls({QUrl::fromLocalFile(other)});
                QDropEvent drop(QPointF(window()->rect().center()), Qt::CopyAction, &data, Qt::LeftButton,
                                Qt::NoModifier);
                // Delivered as the drag's target gets it (no drag runs here to make the window one).
                CDropTarget::drop(window(), &drop);
            }
        };
        if (way == QLatin1String("Ctrl+O") && !fails) {
            m_driver->answer(QStringLiteral("QFileDialog"), [other](QDialog *d) {
                static_cast<QFileDialog *>(d)->selectFile(other);
                d->accept();
            });
        }
        leave();
        // The way out waits from the event loop: no question, no dialog, no input.
        QTRY_VERIFY_WITH_TIMEOUT(!window()->isEnabled(), kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(engine()->hasSaveInFlight(), kWaitMs);
        QCOMPARE(engine()->openedImagePath(), first);
        QVERIFY(!window()->isEnabled());
        QVERIFY2(m_driver->shown.isEmpty(), qPrintable(m_driver->shown.value(0).first));
        QVERIFY(::kill(held, SIGCONT) == 0);
        held = 0;

        if (!fails) {
            if (way == QLatin1String("browser") || way == QLatin1String("Ctrl+W"))
                QTRY_VERIFY_WITH_TIMEOUT(!engine()->hasOpenedImage(), kWaitMs);
            else
                QTRY_COMPARE_WITH_TIMEOUT(engine()->openedImagePath(), other, kWaitMs);
            QTRY_VERIFY_WITH_TIMEOUT(window()->isEnabled(), kWaitMs);
            QCOMPARE(QImage(output).size(), shown);
            QVERIFY2(!m_driver->textsOf(QStringLiteral("CMessageBox")).contains(text("Your image could not be saved.")),
                     qPrintable(m_driver->textsOf(QStringLiteral("CMessageBox"))));
            return;
        }
        QTRY_VERIFY_WITH_TIMEOUT(m_driver->textsOf(QStringLiteral("CMessageBox")).contains(text("Your image could not be saved.")),
                                 kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(window()->isEnabled(), kWaitMs);
        QCOMPARE(engine()->openedImagePath(), first);
        QVERIFY(!QFileInfo::exists(output));
        QCOMPARE(QImage(first).size(), onDisk);
        QCOMPARE(engine()->getSizeOfProcessedResultImage(), shown);
        QVERIFY(window()->isImageModified());
        // The same way out asks about the work now; Cancel keeps the picture.
        m_driver->clear();
        m_driver->answer(QStringLiteral("CMessageBox"), [](QDialog *d) { click(d, "cancelButton"); });
        leave();
        QTRY_VERIFY_WITH_TIMEOUT(m_driver->textsOf(QStringLiteral("CMessageBox")).contains(QStringLiteral("modified")),
                                 kWaitMs);
        QTRY_VERIFY_WITH_TIMEOUT(!QApplication::activeModalWidget() && windowIsQuiet(), kWaitMs);
        QCOMPARE(engine()->openedImagePath(), first);
        QCOMPARE(engine()->getSizeOfProcessedResultImage(), shown);
    }

    // Another program changes the opened picture's file (rewrites it in
    // place, as cat or cp onto it do, or renames another file over it): a
    // save over it writes the picture shown, and nothing is left to lose.
    void saveOverAPictureAnotherProgramChanged_data()
    {
        QTest::addColumn<bool>("inPlace");
        QTest::newRow("rewritten in place") << true;
        QTest::newRow("replaced by a rename") << false;
    }
    void saveOverAPictureAnotherProgramChanged()
    {
        QFETCH(bool, inPlace);
        const QString folder = m_dir.filePath(QStringLiteral("changed-%1").arg(inPlace));
        QVERIFY(QDir().mkpath(folder));
        const QString opened = QDir(folder).filePath(QStringLiteral("Path.jpg"));
        QFile::remove(opened);
        QVERIFY(QFile::copy(samplePath(QStringLiteral("Path.jpg")), opened));
        const auto back = qScopeGuard([this] {
            waitUntilSaverIdle();
            backToThePhoto();
        });
        QVERIFY(open(opened));
        ensureSaverRunning();
        QVERIFY(QTest::qWaitFor(quiet, kWaitMs));
        const QSize onDisk = QImage(opened).size();
        ui().actionRotate_Right->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(engine()->getSizeOfProcessedResultImage() == onDisk.transposed() && quiet(), kWaitMs);
        const QTransform right = QTransform().rotate(90);
        const QImage shown = QImage(samplePath(QStringLiteral("Path.jpg"))).transformed(right);
        const QImage otherTurned = QImage(samplePath(QStringLiteral("BytheWater.jpg"))).transformed(right);

        QFile other(samplePath(QStringLiteral("BytheWater.jpg")));
        QVERIFY(other.open(QIODevice::ReadOnly));
        const QByteArray bytes = other.readAll();
        if (inPlace) {
            QFile file(opened);
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
        } else {
            const QString written = QDir(folder).filePath(QStringLiteral("x"));
            QFile file(written);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(bytes), qint64(bytes.size()));
            file.close();
            QVERIFY(::rename(QFile::encodeName(written).constData(), QFile::encodeName(opened).constData()) == 0);
        }
        QVERIFY(save(opened, [](QDialog *d) { click(d, "okButton"); }));
        QTRY_VERIFY_WITH_TIMEOUT(!engine()->hasSaveInFlight(), kWaitMs);
        QSize saved;
        const double fromShown = meanDifference(shown, opened, &saved);
        QSize ignored;
        const double fromOther = meanDifference(otherTurned, opened, &ignored);
        QCOMPARE(saved, shown.size());
        QVERIFY2(fromShown >= 0 && fromShown < 3 && fromOther > 10,
                 qPrintable(QStringLiteral("%1 a channel from the picture shown, %2 from the other").arg(fromShown).arg(fromOther)));
        QVERIFY(!window()->hasWorkToLose());
        // Rewritten again by the other program: the edit it held is work to lose.
        QFile file(opened);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        QCOMPARE(file.write(bytes), qint64(bytes.size()));
        file.close();
        QVERIFY(window()->hasWorkToLose());
    }

    // A way out that waited for a held save goes on with the answer it was
    // given: one question. The wait says what it waits for. A picture handed
    // over meanwhile is the request carried on: it opens once the saves are
    // written, and a failed save names it as not opened.
    void aWayOutThatWaitedAsksOnce_data()
    {
        QTest::addColumn<QString>("way");
        QTest::addColumn<bool>("handOver");
        QTest::addColumn<bool>("fails");
        QTest::addColumn<bool>("quitTakesOver");
        QTest::newRow("next, written") << "next" << false << false << false;
        QTest::newRow("Ctrl+W, written") << "Ctrl+W" << false << false << false;
        QTest::newRow("next, a hand-over meanwhile, written") << "next" << true << false << false;
        QTest::newRow("next, a hand-over meanwhile, the save failing") << "next" << true << true << false;
        QTest::newRow("next, a hand-over meanwhile, a quit takes over and is called off")
            << "next" << true << false << true;
    }
    void aWayOutThatWaitedAsksOnce()
    {
        QFETCH(QString, way);
        QFETCH(bool, handOver);
        QFETCH(bool, fails);
        QFETCH(bool, quitTakesOver);
        const QString handed = m_dir.filePath(QStringLiteral("Kite.jpg"));
        QFile::remove(handed);
        QVERIFY(QFile::copy(samplePath(QStringLiteral("Kite.jpg")), handed));
        pid_t held = 0;
        const auto back = qScopeGuard([this, &held] {
            if (held)
                ::kill(held, SIGCONT);
            waitUntilSaverIdle();
            m_driver->clear();
            backToThePhoto();
        });
        // Turned, and saved with the saver held; then turned again, an edit newer than that save.
        HeldSaveStart start;
        turnAndHoldTheSaver(QStringLiteral("once"), &start, &held);
        if (QTest::currentTestFailed())
            return;
        const QString &first = start.first;
        const QString &next = start.next;
        const QString &sub = start.sub;
        const QString &output = start.output;
        const QSize onDisk = start.onDisk;
        const QSize turned = start.turned;
        QVERIFY(save(output, [](QDialog *d) { click(d, "okButton"); }));
        QTRY_VERIFY_WITH_TIMEOUT(engine()->hasSaveInFlight() && !QApplication::activeModalWidget(), kWaitMs);
        ui().actionRotate_Right->trigger();
        QTRY_VERIFY_WITH_TIMEOUT(engine()->getSizeOfProcessedResultImage() == onDisk && quiet(), kWaitMs);
        QVERIFY(engine()->isPictureChanged());
        if (fails)
            QVERIFY(QDir(sub).removeRecursively());

        m_driver->clear();
        m_driver->answer(QStringLiteral("CMessageBox"), [](QDialog *d) { click(d, "discardButton"); });
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kWaitMs));
        if (way == QLatin1String("next"))
            press(Qt::Key_Right);
        else
            press(Qt::Key_W, Qt::ControlModifier);
        // Don't save: the way out waits for the held save, and says so.
        QTRY_VERIFY_WITH_TIMEOUT(!window()->isEnabled(), kWaitMs);
        QCOMPARE(m_driver->count(QStringLiteral("CMessageBox")), 1);
        const auto *waitLabel = window()->findChild<QLabel *>(QStringLiteral("savesWaitLabel"));
        QVERIFY(waitLabel);
        QTRY_VERIFY_WITH_TIMEOUT(waitLabel->isVisible(), kWaitMs);
        QCOMPARE(waitLabel->text(), text("Waiting for your image to be saved…"));
        if (handOver) {
            const auto *log = static_cast<CRecordingLogger *>(ORVANE_NAMESPACE::g_logger);
            const int carried = log->count(QStringLiteral("The way out that waits goes on with a later request"));
            app()->onSingleApplicationMessageReceived(QString(), QStringList{handed});
            // Taken, and carried by the way out: no question, nothing opened yet.
            QTRY_COMPARE_WITH_TIMEOUT(log->count(QStringLiteral("The way out that waits goes on with a later request")),
                                      carried + 1, kWaitMs);
            QCOMPARE(m_driver->count(QStringLiteral("CMessageBox")), 1);
            QCOMPARE(engine()->openedImagePath(), first);
        }
        if (quitTakesOver) {
            // "Don't quit" at the quit's question about the save under way; the
            // picture handed over is still to open, after its own question.
            m_driver->answer(QStringLiteral("CMessageBox"), [](QDialog *d) { click(d, "dontQuitButton"); });
            m_driver->answer(QStringLiteral("CMessageBox"), [](QDialog *d) { click(d, "discardButton"); });
            QVERIFY(!window()->close());
            QTRY_VERIFY_WITH_TIMEOUT(m_driver->count(QStringLiteral("CMessageBox")) == 2 && window()->isEnabled(), kWaitMs);
        }
        QVERIFY(::kill(held, SIGCONT) == 0);
        held = 0;
        QTRY_VERIFY_WITH_TIMEOUT(window()->isEnabled() && !QApplication::activeModalWidget(), kWaitMs);
        QVERIFY(!waitLabel->isVisible());
        const QString texts = m_driver->textsOf(QStringLiteral("CMessageBox"));
        if (quitTakesOver) {
            // The quit was a way out of its own; the hand-over opens after it, with its question.
            QTRY_COMPARE_WITH_TIMEOUT(engine()->openedImagePath(), handed, kWaitMs);
            QCOMPARE(m_driver->textsOf(QStringLiteral("CMessageBox")).count(QStringLiteral("modified")), 2);
            QCOMPARE(QImage(output).size(), turned);
            return;
        }
        QCOMPARE(texts.count(QStringLiteral("modified")), 1);
        if (fails) {
            QVERIFY2(texts.contains(text("Your image could not be saved.")), qPrintable(texts));
            QVERIFY2(texts.contains(text("Not opened: %1").arg(QStringLiteral("Kite.jpg"))), qPrintable(texts));
            QCOMPARE(engine()->openedImagePath(), first);
            QVERIFY(!QFileInfo::exists(output));
            return;
        }
        QCOMPARE(QImage(output).size(), turned);
        if (handOver)
            QTRY_COMPARE_WITH_TIMEOUT(engine()->openedImagePath(), handed, kWaitMs);
        else if (way == QLatin1String("next"))
            QTRY_COMPARE_WITH_TIMEOUT(engine()->openedImagePath(), next, kWaitMs);
        else
            QTRY_VERIFY_WITH_TIMEOUT(!engine()->hasOpenedImage(), kWaitMs);
        QCOMPARE(m_driver->count(QStringLiteral("CMessageBox")), 1);
    }

    // A key or a click that comes while Save As waits on its timer opens it
    // first: the file is the edit as it was asked for, never a tool's view.
    // A second Ctrl+S is that same Save As: one dialog, and none after it.
    void saveAsPendingComesBeforeATool_data()
    {
        QTest::addColumn<QString>("then");
        QTest::newRow("C") << "C";
        QTest::newRow("the rectangle tool's button") << "click";
        QTest::newRow("Ctrl+S again") << "Ctrl+S";
    }
    void saveAsPendingComesBeforeATool()
    {
        QFETCH(QString, then);
        const QString copy = target(QStringLiteral("pending-%1.jpg").arg(then));
        QFile::remove(copy);
        QVERIFY(QFile::copy(samplePath(QStringLiteral("BytheWater.jpg")), copy));
        const auto back = qScopeGuard([this] {
            if (host()->currentCorrectionId() != noTool())
                press(Qt::Key_Escape);
            QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), noTool(), kWaitMs);
            waitUntilSaverIdle();
            backToThePhoto();
        });
        QVERIFY(open(copy));
        const QSize onDisk = QImage(copy).size();
        // A crop: C, the top-left corner dragged in, Return.
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kWaitMs));
        press(Qt::Key_C);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), QStringLiteral("Crop"), kWaitMs);
        QVERIFY(dragToolHandle(QStringLiteral("Crop"), false, QPoint(90, 60), Qt::NoModifier));
        QVERIFY(pressAndMoveHistory(Qt::Key_Return, Qt::NoModifier, 1));
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), noTool(), kWaitMs);
        QVERIFY(QTest::qWaitFor(quiet, kWaitMs));
        const QSize shown = engine()->getSizeOfProcessedResultImage();
        QVERIFY2(shown.width() < onDisk.width() && shown.height() < onDisk.height(),
                 qPrintable(QStringLiteral("%1x%2").arg(shown.width()).arg(shown.height())));

        const QString output = target(QStringLiteral("pending-out-%1.jpeg").arg(then));
        QFile::remove(output);
        m_driver->clear();
        m_driver->answer(QStringLiteral("QFileDialog"), [output](QDialog *d) {
            static_cast<QFileDialog *>(d)->selectFile(output);
            d->accept();
        });
        m_driver->answer(QStringLiteral("CFileSaveDialog"), [](QDialog *d) { click(d, "okButton"); });
        QSignalSpy ended(engine()->asQObject(), SIGNAL(backgroundSaveEnded(quint64, bool)));
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kWaitMs));
        auto *rect = ui().settingsWidget->findChild<QAbstractButton *>(QStringLiteral("rectTool"));
        QVERIFY(rect);
        if (then == QLatin1String("click"))
            ui().scrollArea->ensureWidgetVisible(rect, 0, 0);
        press(Qt::Key_S, Qt::ControlModifier);
        // At once, well within the timer's wait.
        if (then == QLatin1String("C")) {
            press(Qt::Key_C);
        } else if (then == QLatin1String("Ctrl+S")) {
            press(Qt::Key_S, Qt::ControlModifier);
        } else {
            const QPoint at = window()->mapFromGlobal(rect->mapToGlobal(rect->rect().center()));
            QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
        }
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() > 0, kWaitMs);
        QVERIFY(ended.first().at(1).toBool());
        QCOMPARE(QImage(output).size(), shown);
        // The key came back before the save ended: no Save As waits after the one answered.
        QVERIFY2(!window()->isSaveAsPending(),
                 qPrintable(QStringLiteral("another Save As waits; %1 shown so far")
                                .arg(m_driver->count(QStringLiteral("QFileDialog")))));
        QCOMPARE(m_driver->count(QStringLiteral("QFileDialog")), 1);
        // The key's command went on after the dialog; the click was the dialog's.
        if (then == QLatin1String("C"))
            QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), QStringLiteral("Crop"), kWaitMs);
        else
            QCOMPARE(host()->currentCorrectionId(), noTool());
    }

    // A save made here (the opened file gone) keeps a file that another program
    // wrote at its target after the user was asked, when there was none: the
    // save fails with its own box, and the file is as that program wrote it.
    void aSaveMadeHereKeepsAFileThatAppearedAtItsTarget()
    {
        const auto back = qScopeGuard([this] { backToThePhoto(); });
        QVERIFY(openAGoneCopy(QStringLiteral("gone-before-save.jpg")));
        edit();
        QVERIFY(QDir().mkpath(target(QStringLiteral("appears-here"))));
        const QString path = target(QStringLiteral("appears-here/a.jpg"));
        QFile::remove(path);
        const QByteArray theirs = "another program's file";
        QSignalSpy ended(engine()->asQObject(), SIGNAL(localSaveEnded(quint64, bool, QString)));
        const int boxesBefore = m_driver->shown.size();
        {
            // The worker held: the save is asked for and confirmed, then the file appears.
            CWorkerGate gate;
            QVERIFY(save(path, [](QDialog *d) { click(d, "okButton"); }));
            QVERIFY(engine()->hasSaveInThisProcess());
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(theirs), qint64(theirs.size()));
        }
        QTRY_COMPARE_WITH_TIMEOUT(ended.count(), 1, kWaitMs);
        QCOMPARE(ended.first().at(1).toBool(), false);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), theirs);
        // Nothing of the save is left beside it.
        QCOMPARE(QDir(target(QStringLiteral("appears-here"))).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("a.jpg")});
        const auto boxes = [this, boxesBefore] {
            QStringList texts;
            for (int i = boxesBefore; i < m_driver->shown.size(); ++i)
                texts << m_driver->shown.at(i).second;
            return texts.join(QLatin1Char('|'));
        };
        QTRY_VERIFY2_WITH_TIMEOUT(boxes().contains(text("Your image could not be saved.")), qPrintable(boxes()), kWaitMs);
        QVERIFY(window()->isImageModified());
    }

    // Every save's outcome reaches the strip, kept by the save itself: a save
    // that fails after a cancelled save of the same files, saves whose savers
    // all die before they report anything, and a save whose output another
    // program wrote after the user was asked (never replaced). The files on
    // disk and the strip's text are the measure.
    void everyFailedSaveReachesTheStrip_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("errors");
        QTest::newRow("after a cancelled save to the same output") << "cancelled" << int(ApplicationCommand::OutputFolderNotFound) << 1;
        QTest::newRow("three saver deaths before any progress") << "deaths" << int(ApplicationCommand::ProcessingError) << 2;
        QTest::newRow("a saver that dies and cannot start again") << "restartsFail" << int(ApplicationCommand::ProcessingError) << 2;
        QTest::newRow("a saver that cannot start") << "cannotStart" << int(ApplicationCommand::ProcessingError) << 2;
        QTest::newRow("a file appears at the target") << "appears" << int(ApplicationCommand::OutputFileExists) << 1;
    }
    void everyFailedSaveReachesTheStrip()
    {
        QFETCH(QString, how);
        QFETCH(int, code);
        QFETCH(int, errors);
        CBackgroundSaverProgressWidget *strip = saver().progressWidget();
        QVERIFY(strip);
        auto *label = strip->findChild<QLabel *>(QStringLiteral("errorLabel"));
        const QString folder = target(how);
        QVERIFY(QDir().mkpath(folder));
        // Nothing kept of earlier rows.
        QVERIFY(QMetaObject::invokeMethod(strip, "runHideAnimation"));
        QTRY_VERIFY(!strip->isVisible());
        // As a user gets there: a save that succeeded, its strip at "Done!" and then slid shut
        // (by the slot its timer calls), so no batch is on screen when the failures come.
        {
            QSignalSpy done(&saver(), &CBackgroundSaver::imageSaveComplete);
            QVERIFY(save(folder + QStringLiteral("/warm.jpg"), [](QDialog *d) { click(d, "okButton"); }));
            QVERIFY(done.wait(kWaitMs));
            QVERIFY(waitUntilSaverIdle());
        }
        QTRY_VERIFY2_WITH_TIMEOUT(strip->isVisible() && label->text().contains(QLatin1String("Done")),
                                  qPrintable(QStringLiteral("visible %1: %2").arg(strip->isVisible()).arg(label->text())),
                                  kWaitMs);
        QVERIFY(QMetaObject::invokeMethod(strip, "runHideAnimation"));
        QTRY_VERIFY(!strip->isVisible());
        QCOMPARE(strip->errors()->count(), 0);
        QVERIFY(saverAlive());
        const QString a = folder + QStringLiteral("/a.jpg");
        const QString b = folder + QStringLiteral("/b.jpg");
        const auto ok = [](QDialog *d) { click(d, "okButton"); };
        const QByteArray theirs = "another program's file";
        QSignalSpy ended(&saver(), &CBackgroundSaver::saveEnded);
        QSignalSpy started(&saver(), &CBackgroundSaver::imageSaveStarted);
        // Each saver started from here on is stopped (or, as one that cannot load, ended) the
        // moment its start is reported: the link is made from this thread's event loop, so it
        // never reads a command.
        const bool deaths = how == QLatin1String("deaths") || how == QLatin1String("restartsFail")
                            || how == QLatin1String("cannotStart");
        const int holdSignal = how == QLatin1String("deaths") ? SIGSTOP : SIGKILL;
        if (how == QLatin1String("cannotStart")) {
            // No saver, and the end of the last one handled: the next save starts one.
            QSignalSpy gone(&saver(), &CBackgroundSaver::batchFinished);
            QVERIFY(::kill(saverPid(), SIGKILL) == 0);
            QVERIFY(gone.wait(kWaitMs));
        }
        QMetaObject::Connection hold;
        if (deaths) {
            hold = connect(saver().client(), &Orvane_IPC_Protocol::CDataExchangeClientSide::daemonStarted,
                           saver().client(), [holdSignal] { QVERIFY(::kill(saverPid(), holdSignal) == 0); },
                           Qt::DirectConnection);
        }
        const auto release = qScopeGuard([hold] { QObject::disconnect(hold); });
        const pid_t held = saverPid();
        if (how != QLatin1String("cannotStart"))
            QVERIFY(::kill(held, SIGSTOP) == 0);
        edit();
        QVERIFY(save(a, ok));
        if (how == QLatin1String("cancelled")) {
            // Cancelled before the saver got to it, then the same output again where its
            // folder has gone by the time the options are confirmed.
            strip->findChild<QToolButton *>(QStringLiteral("cancelButton"))->click();
            QVERIFY(::kill(held, SIGCONT) == 0);
            QTRY_VERIFY_WITH_TIMEOUT(ended.count() == 1 && !saver().isProcessing(), kWaitMs);
            QCOMPARE(ended.first().at(1).toBool(), false);
            edit();
            QVERIFY(save(a, [folder](QDialog *d) {
                QDir(folder).removeRecursively();
                click(d, "okButton");
            }));
        } else if (deaths) {
            edit();
            QVERIFY(save(b, ok));
            // The stopped saver and each one started after it die before they report: killed
            // here, or ending as they start.
            QList<pid_t> killed;
            const int kills = how == QLatin1String("deaths") ? 3 : how == QLatin1String("restartsFail") ? 1 : 0;
            for (int i = 0; i < kills; ++i) {
                QVERIFY2(QTest::qWaitFor([&] { return !killed.contains(saverPid()) && saverAlive(); }, kWaitMs),
                         qPrintable(QStringLiteral("no saver after %1 deaths, %2 saves ended").arg(i).arg(ended.count())));
                killed << saverPid();
                QVERIFY(::kill(killed.last(), SIGKILL) == 0);
            }
        } else {
            QFile file(a);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(theirs), qint64(theirs.size()));
            file.close();
            QVERIFY(::kill(held, SIGCONT) == 0);
        }
        QTRY_VERIFY_WITH_TIMEOUT(ended.count() == errors + (how == QLatin1String("cancelled") ? 1 : 0)
                                     && !saver().isProcessing(),
                                 kWaitMs);
        QVERIFY(waitUntilSaverIdle());
        for (int i = 0; i < ended.count(); ++i)
            QCOMPARE(ended.at(i).at(1).toBool(), false);
        if (deaths)
            QCOMPARE(started.count(), 0);
        // Disk: nothing was written; a file the user did not agree to replace is as it was.
        if (how == QLatin1String("appears")) {
            QFile file(a);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), theirs);
        } else {
            QVERIFY(!QFileInfo::exists(a));
            QVERIFY(!QFileInfo::exists(b));
        }
        // The window: the strip at its end with the errors' link.
        const QString link = errors == 1 ? QStringLiteral("Show 1 error") : QStringLiteral("Show %1 errors").arg(errors);
        QTRY_VERIFY2_WITH_TIMEOUT(strip->isVisible() && label->isVisible() && label->text().contains(link),
                                  qPrintable(QStringLiteral("visible %1: %2").arg(strip->isVisible()).arg(label->text())),
                                  kWaitMs);
        QCOMPARE(strip->errors()->errors().keys(),
                 QList<ApplicationCommand::SaveErrorCode>(QVector<ApplicationCommand::SaveErrorCode>(
                                                              errors, ApplicationCommand::SaveErrorCode(code))
                                                              .toList()));
        QTRY_VERIFY(window()->isImageModified());
        // Slid fully open.
        QTRY_COMPARE(strip->height(), 81);
        saveShot(window(), QStringLiteral("failedSave-%1.png").arg(how));
    }

    // A save the saver refuses at once (here: after it was told to quit) is
    // reported as failed, so the save commands keep the picture unsaved.
    // Last: the saver takes no file after this.
    void saveRefusedAtOnceFails()
    {
        ensureSaverRunning();
        saver().closeDaemon();
        edit();
        QSignalSpy failed(&saver(), &CBackgroundSaver::imageSaveError);
        QVERIFY(!save(target(QStringLiteral("refused.jpg")), [](QDialog *d) { click(d, "okButton"); }));
        QCOMPARE(failed.count(), 1);
        QVERIFY(window()->isImageModified());
        window()->setImageModified(false);
    }

};

namespace {

class CSaveDialogCounter : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<CFileSaveDialog *>(watched))
            ++count;
        return false;
    }
    int count = 0;
};

// Answers the save options dialog: accepts it or rejects it.
class CSaveOptionsAnswer : public QObject
{
public:
    explicit CSaveOptionsAnswer(bool accept) : m_accept(accept) {}
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<CFileSaveDialog *>(watched);
        if (event->type() == QEvent::Show && dialog) {
            const bool accept = m_accept;
            QTimer::singleShot(0, dialog, [dialog, accept]() { accept ? dialog->accept() : dialog->reject(); });
        }
        return false;
    }

private:
    bool m_accept;
};

int withApplication(std::vector<QByteArray> arguments, const std::function<int(CApplication &)> &body)
{
    std::vector<char *> args;
    for (QByteArray &a : arguments)
        args.push_back(a.data());
    int argc = int(args.size());
    args.push_back(nullptr);
    CApplication application(argc, args.data());
    CESupportedFileFormat::addSupportedFormat(Orvane::kFileFormatTIFF);
    if (application.initialize(nullptr) != CBaseApplication::InitWindowShown)
        return 10;
    return body(application);
}

bool waitForProcessing(CMainWindow *mainWindow)
{
    return QTest::qWaitFor([mainWindow]() { return mainWindow->form().settingsWidget->isEnabled(); }, kWaitMs);
}

int runChildRole(const QString &role, char *argv[])
{
    if (role == QLatin1String("lightroom")) {
        std::vector<QByteArray> arguments{QByteArray(argv[0]), QByteArray("--plugin-name=lightroom"),
                                          QByteArray(argv[1])};
        // With a second argument the handed file's folder is gone when Save comes.
        const bool folderGone = argv[2] != nullptr;
        return withApplication(arguments, [folderGone](CApplication &application) {
            auto *mainWindow = static_cast<CMainWindow *>(application.baseMainWindow());
            if (!waitForProcessing(mainWindow))
                return 11;
            CSaveDialogCounter dialogs;
            application.installEventFilter(&dialogs);
            application.processEngine()->changeCEPropertyFloat(kCEKeystoningUpDown, 0.3);
            if (folderGone && !QDir(QFileInfo(mainWindow->openedFilePath()).absolutePath()).removeRecursively())
                return 12;
            const bool saved = folderGone ? mainWindow->saveOpenedFile()
                                          : mainWindow->saveOpenedFileTo(mainWindow->openedFilePath());
            std::printf("Saved: %d\nSave dialogs: %d\nOpened: %s\n", saved ? 1 : 0, dialogs.count,
                        qPrintable(mainWindow->openedFilePath()));
            std::fflush(stdout);
            return 0;
        });
    }
    if (role == QLatin1String("photoshop")) {
        std::vector<QByteArray> arguments{QByteArray(argv[0]), QByteArray("--plugin-name=photoshop"),
                                          QByteArray("--process-image"), QByteArray(argv[1])};
        const int upDown = QByteArray(argv[2]).toInt();
        return withApplication(arguments, [upDown](CApplication &application) {
            auto *mainWindow = static_cast<CMainWindow *>(application.baseMainWindow());
            if (upDown != 0) {
                // The perspective's Up / Down slider, moved one step as a key press
                // moves it; no tool is chosen.
                auto *slider = mainWindow->findChild<CIntegerBubbleCESlider *>(QStringLiteral("sliderUpDown"));
                if (!slider || !waitForProcessing(mainWindow))
                    return 11;
                slider->setValue(upDown, true);
                if (!waitForProcessing(mainWindow))
                    return 12;
            }
            const bool returned = mainWindow->returnResultToPhotoshop();
            std::printf("Returned: %d\n", returned ? 1 : 0);
            std::fflush(stdout);
            if (!returned)
                return 0;
            mainWindow->setImageModified(false);
            setResultAccepted(true);
            QTimer::singleShot(0, mainWindow, &QWidget::close);
            return application.run();
        });
    }
    if (role == QLatin1String("photoshop-quit")) {
        std::vector<QByteArray> arguments{QByteArray(argv[0]), QByteArray("--plugin-name=photoshop"),
                                          QByteArray("--process-image"), QByteArray(argv[1])};
        const QString answer = QString::fromLocal8Bit(argv[2]);
        const QString savePath = QString::fromLocal8Bit(argv[3]);
        return withApplication(arguments, [answer, savePath](CApplication &application) {
            auto *mainWindow = static_cast<CMainWindow *>(application.baseMainWindow());
            if (!waitForProcessing(mainWindow))
                return 11;
            // The questions take queued answers, as in a scripted run.
            QTemporaryDir scriptDir;
            const QString script = scriptDir.filePath(QStringLiteral("answers.js"));
            QFile file(script);
            if (!file.open(QIODevice::WriteOnly) || file.write("// answers come from the test\n") <= 0)
                return 12;
            file.close();
            Singleton<CScripting>::instance().setPathToScript(script);
            CMessageBox::initializeScripting();
            QObject *answers = nullptr;
            for (QWidget *w : QApplication::topLevelWidgets()) {
                if (qobject_cast<CMessageBox *>(w))
                    answers = w;
            }
            if (!answers)
                return 13;
            QMetaObject::invokeMethod(answers, "setSaveDiscardCancelMessage", Q_ARG(int, QMessageBox::Save));
            QMetaObject::invokeMethod(answers, "setYesNoMessage", Q_ARG(bool, answer != QLatin1String("no")));
            Singleton<CNativeDialogs>::instance().setSaveFileName(savePath);
            CSaveOptionsAnswer options(answer == QLatin1String("yes-save"));
            application.installEventFilter(&options);
            application.processEngine()->changeCEPropertyFloat(kCEKeystoningUpDown, 0.3);
            mainWindow->setImageModified(true);
            const bool closed = mainWindow->close();
            std::printf("Closed: %d\nAccepted: %d\n", closed ? 1 : 0, isResultAccepted() ? 1 : 0);
            std::fflush(stdout);
            return 0;
        });
    }
    if (role == QLatin1String("photoshop-quit-proposal")) {
        std::vector<QByteArray> arguments{QByteArray(argv[0]), QByteArray("--plugin-name=photoshop"),
                                          QByteArray("--process-image"), QByteArray(argv[1])};
        return withApplication(arguments, [](CApplication &application) {
            auto *mainWindow = static_cast<CMainWindow *>(application.baseMainWindow());
            if (!waitForProcessing(mainWindow))
                return 11;
            CDialogDriver driver;
            driver.answer(QStringLiteral("CMessageBox"), [](QDialog *d) { click(d, "saveButton"); });
            driver.answer(QStringLiteral("CMessageBox"), [](QDialog *d) { click(d, "yesButton"); });
            driver.answer(QStringLiteral("QFileDialog"), [](QDialog *d) {
                std::printf("Proposed: %s\n", qPrintable(static_cast<QFileDialog *>(d)->selectedFiles().value(0)));
                d->accept();
            });
            driver.answer(QStringLiteral("CFileSaveDialog"), [](QDialog *d) { click(d, "okButton"); });
            application.processEngine()->changeCEPropertyFloat(kCEKeystoningUpDown, 0.3);
            mainWindow->setImageModified(true);
            const bool closed = mainWindow->close();
            std::printf("Closed: %d\n", closed ? 1 : 0);
            std::fflush(stdout);
            return 0;
        });
    }
    if (role == QLatin1String("photoshop-save")) {
        // The host is a process of this run, ended while the picture is edited.
        QProcess host;
        host.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        const QString settingsFile = QString::fromLocal8Bit(argv[1]) + QStringLiteral("/exchange");
        QString picture;
        if (!host.waitForStarted() || !writeHostRecord(settingsFile, host.processId(), &picture))
            return 14;
        std::vector<QByteArray> arguments{QByteArray(argv[0]), QByteArray("--plugin-name=photoshop"),
                                          QByteArray("--process-image"), QFile::encodeName(settingsFile)};
        const QString answer = QString::fromLocal8Bit(argv[2]);
        return withApplication(arguments, [&host, answer](CApplication &application) {
            auto *mainWindow = static_cast<CMainWindow *>(application.baseMainWindow());
            if (!waitForProcessing(mainWindow))
                return 11;
            CDialogDriver driver;
            driver.answer(QStringLiteral("CMessageBox"),
                          [answer](QDialog *d) { click(d, answer == QLatin1String("no") ? "noButton" : "yesButton"); });
            QString chosen;
            if (answer == QLatin1String("yes-save") || answer == QLatin1String("yes-appears")) {
                driver.answer(QStringLiteral("QFileDialog"), [&chosen](QDialog *d) {
                    chosen = static_cast<QFileDialog *>(d)->selectedFiles().value(0);
                    d->accept();
                });
                driver.answer(QStringLiteral("CFileSaveDialog"), [answer, &chosen](QDialog *d) {
                    // Another program writes at the name while the options are asked.
                    if (answer == QLatin1String("yes-appears")) {
                        QFile file(chosen);
                        if (!file.open(QIODevice::WriteOnly) || file.write(kAnotherProgramsFile) <= 0)
                            std::printf("Could not write at %s\n", qPrintable(chosen));
                    }
                    click(d, "okButton");
                });
            }
            // An edit outside any tool, which Save takes.
            application.correctionModuleHost()->cancelCurrentCorrection();
            application.processEngine()->changeCEPropertyFloat(kCEKeystoningUpDown, 0.3);
            mainWindow->setImageModified(true);
            host.kill();
            if (!host.waitForFinished())
                return 12;
            // A click on Save as the window system delivers it: at its place in the window.
            QPushButton *save = mainWindow->form().saveButton;
            const auto pressSave = [&driver, mainWindow, save]() {
                const int before = driver.count(QStringLiteral("CMessageBox"));
                // The window takes no command while it renders the edit.
                if (!QTest::qWaitFor([save]() { return save->isVisible() && save->isEnabled(); }, kWaitMs)) {
                    std::printf("Save is %s and %s\n", save->isVisible() ? "shown" : "hidden",
                                save->isEnabled() ? "enabled" : "disabled");
                    return false;
                }
                QTest::mouseClick(mainWindow->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                                  save->mapTo(mainWindow, save->rect().center()));
                const auto answered = [&]() {
                    return driver.count(QStringLiteral("CMessageBox")) > before && !QApplication::activeModalWidget();
                };
                return QTest::qWaitFor(answered, kWaitMs);
            };
            if (!pressSave())
                return 13;
            const bool closed = !mainWindow->isVisible();
            if (!closed && !pressSave())
                return 15;
            std::printf("Closed: %d\nQuestions: %d\nAccepted: %d\nDialogs: %s\n", closed ? 1 : 0,
                        driver.count(QStringLiteral("CMessageBox")), isResultAccepted() ? 1 : 0,
                        qPrintable(driver.textsOf(QStringLiteral("CMessageBox"))));
            std::fflush(stdout);
            return 0;
        });
    }
    return 20;
}

} // namespace

int main(int argc, char *argv[])
{
    const QString role = qEnvironmentVariable(kChildVariable);
    if (!role.isEmpty())
        return runChildRole(role, argv);

    CRecordingLogger logger;
    QByteArray program(argv[0]);
    int appArgc = 1;
    char *appArgv[] = {program.data(), nullptr};
    CApplication application(appArgc, appArgv);
    // As the program does: TIFF is opened and saved too.
    CESupportedFileFormat::addSupportedFormat(Orvane::kFileFormatTIFF);
    CEutils::setProcessingHook(applyDefaultParameters);
    CEutils::setStateHook(cleanupStateParameters);
    TestMainWindowSave test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainWindowSave.moc"
