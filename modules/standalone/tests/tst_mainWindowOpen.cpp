// Opening and closing photographs in the real application and window: the
// start from the command line, the views and title of an opened image, the
// undo history of a new image, processing errors, the no-image state, the
// application's state and, in second processes, the host run whose image
// never processes and the crash-test actions.
#include "Application.h"
#include "DictionaryHooks.h"
#include "MainWindow.h"
#include "WindowTestSupport.h"

#include <CAFModulesManager.h>
#include <CBaseGraphicsScene.h>
#include <CEParameterKeys.h>
#include <CEutils.h>
#include <CEutilsPoints.h>
#include <CUndoController.h>
#include <IProcessEngine.h>
#include <PhotoshopDataStructure.h>
#include <RecordingLogger.h>
#include <MainWindowUiLocker.h>

#include <CCorrectionModuleHost.h>
#include <DelayedCall.h>
#include <Settings.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtTest/QtTest>
#include <CSettingsWidget.h>
#include <DockWidget.h>

#include <QtWidgets/QAction>
#include <QtWidgets/QDialog>
#include <QtWidgets/QDockWidget>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMenu>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QStackedWidget>

#include <functional>
#include <memory>

using namespace ORVANE_NAMESPACE;

namespace {

// A loaded machine renders slowly; a second process waits for each of its
// steps that long and so gets three times as long to end.
constexpr int kProcessingTimeoutMs = WindowTestSupport::kLoadedMachineTimeoutMs;
constexpr int kChildTimeoutMs = 3 * kProcessingTimeoutMs;
const char kChildVariable[] = "LNVO3_OPEN_TEST_CHILD";

QString samplePath(const QString &name)
{
    return qEnvironmentVariable("LNVO3_BUILD_DIR") + QStringLiteral("/share/lnvo3/samples/") + name;
}

CApplication *app()
{
    return static_cast<CApplication *>(QCoreApplication::instance());
}

CMainWindow *window()
{
    return static_cast<CMainWindow *>(app()->baseMainWindow());
}

IProcessEngine *engine()
{
    return app()->processEngine();
}

QString fileCannotBeOpened()
{
    return QCoreApplication::translate("CMainWindow", "Sorry, file could not be opened");
}

// Records the text of every dialog shown and closes it; `onShow` runs while
// the dialog is open (a second error arriving meanwhile, for example).
class CDialogRecorder : public QObject
{
public:
    CDialogRecorder() { QCoreApplication::instance()->installEventFilter(this); }

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = qobject_cast<QDialog *>(watched);
        if (!dialog || event->type() != QEvent::Show)
            return false;
        QStringList parts;
        for (const QLabel *label : dialog->findChildren<QLabel *>()) {
            if (!label->text().isEmpty())
                parts.append(label->text());
        }
        texts.append(parts.join(QLatin1Char(' ')));
        if (onShow) {
            const std::function<void()> hook = onShow;
            onShow = nullptr;
            hook();
        }
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard]() {
            if (guard)
                guard->reject();
        });
        return false;
    }

    int countContaining(const QString &part) const
    {
        int n = 0;
        for (const QString &text : texts)
            n += text.contains(part) ? 1 : 0;
        return n;
    }

    QStringList texts;
    std::function<void()> onShow;
};

// Saved for people to look at, once the window has painted.
void saveScreenshot(const QString &name)
{
    QDir dir(qEnvironmentVariable("LNVO3_BUILD_DIR") + QStringLiteral("/tests/screenshots"));
    dir.mkpath(QStringLiteral("."));
    QTest::qWait(300);
    QVERIFY(window()->grab().save(dir.filePath(name)));
}

bool tiltShiftActive()
{
    return engine()->resultDictionary().GetValueForKey(kCETiltShiftActive.toStdString()).AsBool();
}

void raiseError(int code)
{
    QVERIFY(QMetaObject::invokeMethod(window(), "onImageProcessingError", Qt::DirectConnection, Q_ARG(int, code)));
}

// A copy of a sample photograph whose EXIF says the camera was turned right.
QString turnedCopy(const QTemporaryDir &dir)
{
    const QString path = dir.filePath(QStringLiteral("turned.jpg"));
    if (!QFile::copy(samplePath(QStringLiteral("Kite.jpg")), path))
        return QString();
    const int rc = QProcess::execute(QStringLiteral("exiv2"), {QStringLiteral("-q"), QStringLiteral("-M"),
                                                               QStringLiteral("set Exif.Image.Orientation Short 6"),
                                                               path});
    return rc == 0 ? path : QString();
}

// Runs this test program again as a second process in one of the child roles below.
int runChild(const QString &role, const QStringList &arguments, QByteArray *output)
{
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QString::fromLatin1(kChildVariable), role);
    env.insert(QStringLiteral("LNVO3_TEST_DISMISS_DIALOGS"), QStringLiteral("1"));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForFinished(kChildTimeoutMs)) {
        child.kill();
        child.waitForFinished();
        if (output)
            *output = child.readAll();
        return -1000;
    }
    if (output)
        *output = child.readAll();
    return child.exitStatus() == QProcess::NormalExit ? qint8(child.exitCode()) : -1000;
}

} // namespace

class TestMainWindowOpen : public QObject
{
    Q_OBJECT
public:
    explicit TestMainWindowOpen(CRecordingLogger *logger) : m_logger(logger) {}

private:
    CRecordingLogger *m_logger;
    std::unique_ptr<CDialogRecorder> m_dialogs;

    // The settings column alone does not tell: once a picture has been shown
    // it is enabled again when the open's block lifts, which on a loaded
    // machine comes before the engine has rendered anything of the new one.
    static bool waitForFirstProcessing()
    {
        return QTest::qWaitFor(
            []() {
                return engine()->isPictureLoaded() && !window()->beforeScene()->isEmpty()
                       && window()->form().settingsWidget->isEnabled() && WindowTestSupport::windowIsQuiet();
            },
            kProcessingTimeoutMs);
    }

    static bool open(const QString &path)
    {
        return window()->openFile(path, true, QString()) && waitForFirstProcessing();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CBaseApplication::engineStarted());
        QCOMPARE(app()->initialize(nullptr), CBaseApplication::InitImageOpened);
        QVERIFY(window());
        m_dialogs = std::make_unique<CDialogRecorder>();
    }

    void init() { m_dialogs->texts.clear(); }

    // The command line's photograph: single view, title, size line, and a
    // history that starts empty once the first processing is done.
    void commandLineImageIsShownWithAnEmptyHistory()
    {
        const QString path = samplePath(QStringLiteral("Kite.jpg"));
        QCOMPARE(engine()->openedImagePath(), path);
        QCOMPARE(window()->form().stackedWidget->currentWidget(), window()->form().pageSingleView);
        QCOMPARE(window()->windowTitle(), QStringLiteral("Orvane Lineavo 3.1 - Kite.jpg"));
        QCOMPARE(m_logger->count(QStringLiteral("Opened image file size: ") + QString::number(QFileInfo(path).size())),
                 1);
        QVERIFY(waitForFirstProcessing());
        QVERIFY(!window()->beforeScene()->isEmpty());
        QCOMPARE(CUndoController::instance().undoStack()->count(), 0);
        QVERIFY(!window()->form().actionUndo->isEnabled());
        QVERIFY(!window()->form().actionRedo->isEnabled());
        // Nothing was changed yet: quitting asks nothing.
        QVERIFY(!window()->isImageModified());
    }

    void doubleViewWhenChecked()
    {
        window()->onViewDouble();
        QVERIFY(window()->form().actionView_Double->isChecked());
        QVERIFY(open(samplePath(QStringLiteral("Path.jpg"))));
        QVERIFY(window()->form().actionView_Double->isChecked());
        QCOMPARE(window()->form().stackedWidget->currentWidget(), window()->form().pageBeforeAfter);
        saveScreenshot(QStringLiteral("mainWindowOpen-double.png"));
        window()->onViewSingle();
        QVERIFY(open(samplePath(QStringLiteral("Kite.jpg"))));
        QCOMPARE(window()->form().stackedWidget->currentWidget(), window()->form().pageSingleView);
    }

    // A dock the user floated stays where it is when the next image opens.
    void floatingDockSurvivesTheNextOpen()
    {
        QVERIFY(open(samplePath(QStringLiteral("Kite.jpg"))));
        QDockWidget *dock = window()->form().dockWidgetSettings;
        dock->setFloating(true);
        const QPoint place(200, 150);
        dock->move(place);
        QVERIFY(open(samplePath(QStringLiteral("Kite.jpg"))));
        QVERIFY(dock->isFloating());
        QVERIFY(dock->isVisible());
        QCOMPARE(dock->pos(), place);
        CSettings settings(nullptr, false);
        QVERIFY(settings.value(QStringLiteral("app_floating") + dock->objectName()).toBool());

        dock->setFloating(false);
        QVERIFY(open(samplePath(QStringLiteral("Kite.jpg"))));
        QVERIFY(!dock->isFloating());
        QVERIFY(window()->form().settingsWidgetWithButton->isVisible());
    }

    // The keystoning tools start from the points of the camera's orientation.
    void keystoningDefaultsFollowTheExifRotation()
    {
        CEutils::setDefaultKeystoningPoints(1);
        const Orvane::ValueArray turned = CEutils::defaultEightPoints();
        CEutils::setDefaultKeystoningPoints(0);
        const Orvane::ValueArray upright = CEutils::defaultEightPoints();
        QVERIFY(!(turned == upright));

        QTemporaryDir dir;
        const QString path = turnedCopy(dir);
        QVERIFY(!path.isEmpty());
        QVERIFY(open(path));
        QVERIFY(CEutils::defaultEightPoints() == turned);
        QVERIFY(open(samplePath(QStringLiteral("Kite.jpg"))));
        QVERIFY(CEutils::defaultEightPoints() == upright);
    }

    void unopenableFileIsReported()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("broken.jpg"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(4096, 'x'));
        file.close();
        QVERIFY(!window()->openFile(path, true, QString()));
        QCOMPARE(m_dialogs->texts.size(), 1);
        // The image that was open stays open.
        QCOMPARE(engine()->openedImagePath(), samplePath(QStringLiteral("Kite.jpg")));
    }

    void processingErrorsAfterTheFirstProcessing_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("text");
        QTest::newRow("0 is silent") << 0 << QString();
        QTest::newRow("3 is silent") << 3 << QString();
        QTest::newRow("7: anchor points")
            << 7
            << QCoreApplication::translate("CMainWindow",
                                           "Perspective correction cannot be applied from current anchor points location");
        QTest::newRow("any other")
            << 12 << QCoreApplication::translate("CMainWindow", "Image can not be processed with current parameters");
    }
    // One box at a time, and the step that failed goes out of the history
    // before the box shows: behind it the window shows the state the user
    // returns to.
    void processingErrorsAfterTheFirstProcessing()
    {
        QFETCH(int, code);
        QFETCH(QString, text);
        QVERIFY(waitForFirstProcessing());
        CUndoController &undo = CUndoController::instance();
        QVERIFY(engine()->changePropertyBool(kCETiltShiftActive, true));
        undo.createUndoCommand(QStringLiteral("Failing step"));
        const int steps = undo.undoStack()->count();
        QVERIFY(steps >= 1);

        int indexBehindTheBox = -1;
        bool tiltShiftBehindTheBox = true;
        // Another error while the box is open.
        m_dialogs->onShow = [&]() {
            indexBehindTheBox = undo.undoStack()->index();
            tiltShiftBehindTheBox = tiltShiftActive();
            raiseError(code == 7 ? 12 : 7);
        };
        raiseError(code);
        m_dialogs->onShow = nullptr;
        if (text.isEmpty()) {
            QVERIFY(m_dialogs->texts.isEmpty());
            QCOMPARE(undo.undoStack()->count(), steps);
            undo.undo();
            return;
        }
        QCOMPARE(m_dialogs->texts.size(), 1);
        QVERIFY2(m_dialogs->texts.first().contains(text), qPrintable(m_dialogs->texts.first()));
        QCOMPARE(indexBehindTheBox, steps - 1);
        QVERIFY(!tiltShiftBehindTheBox);
        QCOMPARE(undo.undoStack()->index(), steps - 1);
        QVERIFY(!tiltShiftActive());
    }

    // An image that never processed is reported once and closed.
    void errorBeforeTheFirstProcessingClosesTheImage()
    {
        QVERIFY(window()->openFile(samplePath(QStringLiteral("Path.jpg")), true, QString()));
        m_dialogs->onShow = []() { raiseError(5); };
        raiseError(5);
        QCOMPARE(m_dialogs->countContaining(fileCannotBeOpened()), 1);
        QCOMPARE(m_dialogs->texts.size(), 1);
        QVERIFY(!engine()->hasOpenedImage());
        QCOMPARE(window()->form().stackedWidget->currentWidget(), window()->form().pageImageBrowser);
    }

    void closingReturnsToTheNoImageState()
    {
        QVERIFY(open(samplePath(QStringLiteral("Kite.jpg"))));
        QVERIFY(window()->closeOpenedFile());
        const Ui_MainWindow &ui = window()->form();
        QVERIFY(!engine()->hasOpenedImage());
        QCOMPARE(ui.stackedWidget->currentWidget(), ui.pageImageBrowser);
        QCOMPARE(window()->windowTitle(), QStringLiteral("Orvane Lineavo 3.1"));
        for (const QLabel *label : {ui.labelSingleSize, ui.labelDBeforeSize, ui.labelDAfterSize})
            QVERIFY(label->text().isEmpty());
        QCOMPARE(CUndoController::instance().undoStack()->count(), 0);
        QVERIFY(!ui.actionUndo->isEnabled());
        QVERIFY(!ui.action_Close->isEnabled());
        QVERIFY(window()->beforeScene()->isEmpty());
        saveScreenshot(QStringLiteral("mainWindowOpen-closed.png"));
    }

    // Saving is offered only for a modified JPEG or TIFF while no tool is open.
    void saveFollowsTheModifiedState()
    {
        QVERIFY(open(samplePath(QStringLiteral("Kite.jpg"))));
        // The bottom buttons are live again once the processing's block is lifted.
        QTRY_VERIFY(!window()->uiLocker()->isApplied());
        const Ui_MainWindow &ui = window()->form();
        window()->setImageModified(false);
        QVERIFY(!ui.saveButton->isEnabled());
        window()->setImageModified(true);
        QVERIFY(ui.saveButton->isEnabled());
        QVERIFY(window()->isImageModified());

        QVERIFY(QMetaObject::invokeMethod(window(), "onCropTool"));
        QCOMPARE(app()->correctionModuleHost()->currentCorrectionId(), QStringLiteral("Crop"));
        window()->setImageModified(true);
        QVERIFY(!ui.saveButton->isEnabled());
        QVERIFY(app()->correctionModuleHost()->cancelCurrentCorrection());
        window()->setImageModified(false);
    }

    void openFolderNeedsAnExistingFolder()
    {
        QVERIFY(!window()->openFolder(QStringLiteral("/no/such/folder")));
        QVERIFY(!CDelayedCall::isActive(window(), "delayedDoOpenFolder"));
        QVERIFY(window()->openFolder(QDir::tempPath()));
        QVERIFY(CDelayedCall::isActive(window(), "delayedDoOpenFolder"));
        CDelayedCall::discard(window(), "delayedDoOpenFolder");
    }

    void applicationStateRoundTrip()
    {
        QVERIFY(open(samplePath(QStringLiteral("Kite.jpg"))));
        const Orvane::Dictionary before = engine()->resultDictionary();
        const QByteArray state = app()->saveApplicationState();
        QDataStream stream(state);
        QMap<QString, QByteArray> map;
        stream >> map;
        QVERIFY(map.contains(QStringLiteral("ProcessEngine")));
        QVERIFY(map.contains(QStringLiteral("MainWindow")));
        // The calibration modules' own state stays out of the application's.
        CAFModulesManager &modules = Singleton<CAFModulesManager>::instance();
        QVERIFY(!modules.isSerializationLocked());
        QVERIFY(!modules.serialize().isEmpty());
        QVERIFY(map.contains(modules.key()));
        QVERIFY(map.value(modules.key()).isEmpty());
        // Already locked by its owner: still left out, and still locked afterwards.
        modules.setSerializationLocked(true);
        QMap<QString, QByteArray> lockedMap;
        const QByteArray lockedState = app()->saveApplicationState();
        QDataStream lockedStream(lockedState);
        lockedStream >> lockedMap;
        QVERIFY(modules.isSerializationLocked());
        modules.setSerializationLocked(false);
        QVERIFY(lockedMap.contains(modules.key()));
        QVERIFY(lockedMap.value(modules.key()).isEmpty());

        QVERIFY(engine()->changePropertyBool(kCETiltShiftActive, true));
        QSignalSpy restored(app(), &CApplication::appStateWasRestored);
        app()->restoreApplicationState(state);
        QCOMPARE(restored.count(), 1);
        QVERIFY(engine()->resultDictionary() == before);

        // Damaged bytes restore nothing and still report once.
        QVERIFY(engine()->changePropertyBool(kCETiltShiftActive, true));
        app()->restoreApplicationState(state.left(state.size() / 2));
        app()->restoreApplicationState(QByteArray());
        QCOMPARE(restored.count(), 3);
        QVERIFY(tiltShiftActive());
    }

    // A host run (Lightroom) whose image never processes closes its window
    // and ends with -1 instead of staying on an empty image.
    void hostRunWithAnImageThatNeverProcessesEndsWithMinusOne()
    {
        QByteArray output;
        QCOMPARE(runChild(QStringLiteral("hostOpenError"), {samplePath(QStringLiteral("Kite.jpg"))}, &output), -1);
        QCOMPARE(output.count("Dialog shown: " + fileCannotBeOpened().toUtf8()), 1);
    }

    // Photoshop runs with a window: the connector reads the outcome from the
    // exchange record, with the corrected pixels the window handed back.
    void photoshopRunWritesItsOutcomeBack_data()
    {
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<int>("pictureWidth");
        QTest::newRow("accepted result") << QStringLiteral("photoshopResult") << 0 << 64;
        QTest::newRow("image never processes") << QStringLiteral("photoshopOpenError") << -1 << 0;
    }
    void photoshopRunWritesItsOutcomeBack()
    {
        QFETCH(QString, role);
        QFETCH(int, exitCode);
        QFETCH(int, pictureWidth);
        QTemporaryDir dir;
        const QString settingsFile = dir.filePath(QStringLiteral("exchange"));
        PhotoshopDataStructure record;
        record.setSettingsFileName(settingsFile.toStdString());
        record.setValue(g_PS_KEY_SHOWUI, true);
        record.setValue(g_PS_KEY_HOST_APP_NAME, std::string("Photoshop"));
        const int width = 64, height = 48;
        std::vector<unsigned char> pixels(size_t(width) * 3 * height, 0x80);
        QVERIFY(record.serialize(pixels.data(), width, height, 8));

        QByteArray output;
        const int code = runChild(role, {settingsFile}, &output);
        QVERIFY2(code == exitCode, output.constData());
        QCOMPARE(output.count("Dialog shown: " + fileCannotBeOpened().toUtf8()), exitCode == -1 ? 1 : 0);
        PhotoshopDataStructure back;
        back.setSettingsFileName(settingsFile.toStdString());
        QVERIFY(back.deserialize());
        bool ok = false;
        QCOMPARE(back.exitCode(&ok), exitCode);
        QVERIFY(ok);
        QCOMPARE(back.pictureWidth(), pictureWidth);
    }

    void crashActions_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<bool>("shown");
        QTest::newRow("nothing") << QString() << QStringList() << false;
        QTest::newRow("setting true") << QStringLiteral("true") << QStringList() << true;
        QTest::newRow("setting True") << QStringLiteral("True") << QStringList() << false;
        QTest::newRow("option TRUE") << QString() << QStringList{QStringLiteral("--mkcrm=TRUE")} << true;
        QTest::newRow("option false") << QString() << QStringList{QStringLiteral("--mkcrm=false")} << false;
    }
    void crashActions()
    {
        QFETCH(QString, setting);
        QFETCH(QStringList, arguments);
        QFETCH(bool, shown);
        {
            CSettings settings(nullptr, false);
            if (setting.isEmpty())
                settings.remove(QStringLiteral("crashForceRegisterKey"));
            else
                settings.setValue(QStringLiteral("crashForceRegisterKey"), setting);
            settings.sync();
        }
        QByteArray output;
        QCOMPARE(runChild(QStringLiteral("crashActions"), arguments, &output), 0);
        QVERIFY2(output.contains(shown ? "Crash actions: shown" : "Crash actions: none"), output.constData());
        // A host's title names no file (the run is in Aperture's mode).
        QVERIFY2(output.contains("Title: Orvane Lineavo 3.1\n"), output.constData());
        CSettings settings(nullptr, false);
        settings.remove(QStringLiteral("crashForceRegisterKey"));
    }
};

namespace {

// Builds the application on the given arguments, initialises it and hands
// it to `body`; 10 when the start did not show the window.
int withApplication(std::vector<QByteArray> arguments, const std::function<int(CApplication &)> &body)
{
    std::vector<char *> args;
    for (QByteArray &a : arguments)
        args.push_back(a.data());
    int argc = int(args.size());
    args.push_back(nullptr);
    CApplication application(argc, args.data());
    if (application.initialize(nullptr) != CBaseApplication::InitWindowShown)
        return 10;
    return body(application);
}

// The second-process roles.
int runChildRole(const QString &role, int argc, char *argv[])
{
    if (role == QLatin1String("photoshopResult")) {
        std::vector<QByteArray> arguments{QByteArray(argv[0]), QByteArray("--plugin-name=photoshop"),
                                          QByteArray("--process-image"), QByteArray(argv[1])};
        return withApplication(arguments, [](CApplication &application) {
            // What the window's Save does in Photoshop: the corrected pixels go to the host.
            const QSharedPointer<Orvane::PixelData> pixels = application.processEngine()->processOpenedImageForPS();
            if (!pixels)
                return 11;
            application.setPhotoshopResult(pixels);
            application.processEngine()->setCurrentDictionaryAsSaveDictionary();
            application.baseMainWindow()->setImageModified(false);
            setResultAccepted(true);
            QTimer::singleShot(0, application.baseMainWindow(), &QWidget::close);
            return application.run();
        });
    }
    const bool photoshop = role == QLatin1String("photoshopOpenError");
    if (role == QLatin1String("hostOpenError") || photoshop) {
        std::vector<QByteArray> arguments{QByteArray(argv[0])};
        if (photoshop)
            arguments.insert(arguments.end(), {QByteArray("--plugin-name=photoshop"), QByteArray("--process-image")});
        else
            arguments.emplace_back("--plugin-name=lightroom");
        arguments.emplace_back(argv[1]);
        return withApplication(arguments, [](CApplication &application) {
            // The processing fails before any picture reached the views.
            QMetaObject::invokeMethod(application.baseMainWindow(), "onImageProcessingError", Qt::DirectConnection,
                                      Q_ARG(int, 5));
            return application.run();
        });
    }
    if (role == QLatin1String("crashActions")) {
        // A host mode: the test itself is the running Standalone instance.
        std::vector<QByteArray> arguments(argv, argv + argc);
        arguments.emplace_back("--plugin-name=aperture");
        arguments.push_back(samplePath(QStringLiteral("Kite.jpg")).toUtf8());
        return withApplication(arguments, [](CApplication &application) {
            auto *mainWindow = static_cast<CMainWindow *>(application.baseMainWindow());
            const bool shown = mainWindow->form().menu_Help->actions().contains(mainWindow->form().actionMake_Crash);
            std::printf("Crash actions: %s\n", shown ? "shown" : "none");
            std::printf("Title: %s\n", qPrintable(mainWindow->windowTitle()));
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
        return runChildRole(role, argc, argv);

    CRecordingLogger logger;
    // The application opens the photograph given on its own command line; the
    // test options stay with the test runner.
    QByteArray image = samplePath(QStringLiteral("Kite.jpg")).toUtf8();
    int appArgc = 2;
    char *appArgv[] = {argv[0], image.data(), nullptr};
    CApplication application(appArgc, appArgv);
    CEutils::setProcessingHook(applyDefaultParameters);
    CEutils::setStateHook(cleanupStateParameters);
    TestMainWindowOpen test(&logger);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainWindowOpen.moc"
