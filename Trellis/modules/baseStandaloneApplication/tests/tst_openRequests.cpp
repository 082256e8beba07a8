// Open requests that reach a running application from outside its windows:
// open-file events, hand-overs of a second start and "bringToTop"; and the
// open after a drop, which must not discard unsaved work.
#include "BaseApplication.h"
#include "BaseMainWindow.h"
#include "SingleInstance.h"

#include <IProcessEngine.h>
#include <OrvaneImageWrapper.h>

#include <MessageBox.h>
#include <NativeDialogs.h>
#include <Scripting.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QFileOpenEvent>
#include <QtGui/QImage>
#include <QtTest/QtTest>
#include <QtWidgets/QDialog>
#include <QtWidgets/QPushButton>

using namespace ORVANE_NAMESPACE;

namespace {

class CFakeEngine : public IProcessEngine
{
public:
    QString openedImagePath() const override { return path; }
    bool hasOpenedImage() const override { return !path.isEmpty(); }
    bool isInInitialState() const override { return false; }
    bool hasUnsavedCorrections() const override { return modified; }
    // The edit against the last save: what the window's questions judge.
    bool isPictureChanged() const override { return modified; }
    QString path;
    bool modified = false;
};

class CFakeWindow : public CBaseMainWindow
{
public:
    CFakeWindow(CBaseApplication *app, CFakeEngine *engine) : CBaseMainWindow(app), m_engine(engine) {}
    void setImageActionsEnabled(bool) override {}
    void browseFolderOfFile(const QString &) override {}
    void resetForNewImage() override {}
    int availableDockHeight() const override { return height(); }
    void setQuitEnabled(bool) override {}
    bool isCropToolInactive() const override { return true; }
    QList<IViewInterface *> imageViews() const override { return {}; }
    bool openImage(const COrvaneImageWrapperPtr &image, bool) override
    {
        opened.append(image->storedFilePath());
        m_engine->path = image->storedFilePath();
        return true;
    }
    bool openHostImage(const COrvaneImageWrapperPtr &) override { return false; }
    QByteArray serializeOwnState() override { return QByteArray(); }
    void deserializeOwnState(const QByteArray &, bool, const QString &) override {}
    bool openFolder(const QString &) override { return false; }
    void clearOpenedImage() override {}
    bool returnResultToPhotoshop() override { return false; }
    bool saveOpenedFileTo(const QString &path) override
    {
        saveAttempts.append(path);
        return saveSucceeds;
    }
    void setImageModified(bool m) override { modified = m; }
    bool isImageModified() const override { return modified; }
    void setOpenedFileTitle(const QString &) override {}
    void saveWindowState() override {}
    bool openMultipleImages() override
    {
        ++multipleImageAnswers;
        return true;
    }
    QStringList opened;
    QStringList saveAttempts;
    int multipleImageAnswers = 0;
    bool modified = false;
    bool saveSucceeds = false;

private:
    CFakeEngine *m_engine;
};

class CFakeApplication : public CBaseApplication
{
public:
    using CBaseApplication::CBaseApplication;
    IProcessEngine *processEngine() override { return &engine; }
    QByteArray saveApplicationState() override { return QByteArray(); }
    void restoreApplicationState(const QByteArray &) override {}
    CFakeWindow *window() const { return static_cast<CFakeWindow *>(baseMainWindow()); }
    CFakeEngine engine;

protected:
    AppInitCode processMultipleImages() override { return InitFailed; }
    AppInitCode processBatchWithPreset() override { return InitFailed; }
    AppInitCode processBatchWithoutPreset() override { return InitFailed; }
    CBaseMainWindow *createMainWindow() override { return new CFakeWindow(this, &engine); }
    void processCommandLineParameters(const QHash<QString, QString> &) override {}
    QObject *createStatisticHandler() override { return nullptr; }
};

CFakeApplication *app()
{
    return static_cast<CFakeApplication *>(QCoreApplication::instance());
}

void postOpen(const QString &path)
{
    QCoreApplication::postEvent(QCoreApplication::instance(), new QFileOpenEvent(path));
}

// A second start of its own with `file`: another process whose application
// object hands the file over to this one; it ends with its initialisation code.
void startSecondStart(QProcess &process, const QString &file,
                      QProcess::ProcessChannelMode channels = QProcess::ForwardedErrorChannel)
{
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments({QStringLiteral("--hand-over"), file});
    process.setProcessChannelMode(channels);
    process.start();
}

constexpr int kProcessTimeoutMs = 60000;

// True once the process has ended, also when that was seen already.
bool hasEnded(QProcess &process)
{
    return process.state() == QProcess::NotRunning || process.waitForFinished(kProcessTimeoutMs);
}

} // namespace

class TestOpenRequests : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_dir;
    QString m_a, m_b, m_c;

    QString makeJpeg(const QString &name)
    {
        // The engine adapter refuses pictures under 32 x 32.
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkRed);
        const QString path = m_dir.filePath(name);
        return image.save(path, "JPEG") ? path : QString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(CBaseApplication::engineStarted());
        QCOMPARE(app()->initialize(nullptr), CBaseApplication::InitWindowShown);
        QVERIFY(app()->window());
        m_a = makeJpeg("a.jpg");
        m_b = makeJpeg("b.jpg");
        m_c = makeJpeg("c.jpg");
        QVERIFY(!m_a.isEmpty() && !m_b.isEmpty() && !m_c.isEmpty());
    }

    // What the application object sets up for the whole process.
    void constructionRegistersTypesAndFontStrategy()
    {
        const int imageType = QMetaType::type("OrvaneImagePtr");
        QVERIFY(imageType != QMetaType::UnknownType);
        QCOMPARE(imageType, qMetaTypeId<COrvaneImageWrapperPtr>());
        QVERIFY(QApplication::font().styleStrategy() & 0x0400); // ForceIntegerMetrics
    }

    void init()
    {
        app()->window()->opened.clear();
        app()->window()->multipleImageAnswers = 0;
    }

    void burstOfOpenEventsIsHandledOnce()
    {
        postOpen(m_a);
        postOpen(m_b);
        postOpen(m_c);
        QTRY_COMPARE(app()->window()->multipleImageAnswers, 1);
        QVERIFY(app()->window()->opened.isEmpty());
    }

    void singleOpenEventOpensTheFile()
    {
        postOpen(m_a);
        QTRY_COMPARE(app()->window()->opened, QStringList{m_a});
    }

    // A file that arrives under a modal dialog is opened once the dialog is gone.
    void openEventUnderModalDialogIsNotLost()
    {
        QDialog dialog;
        dialog.setModal(true);
        dialog.open();
        QTRY_VERIFY(QApplication::activeModalWidget() == &dialog);
        postOpen(m_b);
        QTimer::singleShot(1200, &dialog, &QDialog::reject);
        QTRY_COMPARE_WITH_TIMEOUT(app()->window()->opened, QStringList{m_b}, 5000);
    }

    void handedOverFilesAreOpened_data()
    {
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<int>("opened");
        QTest::addColumn<int>("refusals");
        QTest::newRow("one") << QStringList{"c.jpg"} << 1 << 0;
        QTest::newRow("several") << QStringList{"a.jpg", "b.jpg"} << 0 << 1;
    }
    void handedOverFilesAreOpened()
    {
        QFETCH(QStringList, files);
        QFETCH(int, opened);
        QFETCH(int, refusals);
        QStringList paths;
        for (const QString &name : files)
            paths.append(m_dir.filePath(name));
        app()->onSingleApplicationMessageReceived(QString(), paths);
        QTRY_COMPARE(app()->window()->multipleImageAnswers + app()->window()->opened.size(), 1);
        QCOMPARE(app()->window()->opened.size(), opened);
        QCOMPARE(app()->window()->multipleImageAnswers, refusals);
    }

    void bringToTopRestoresMinimizedWindow()
    {
        CFakeWindow *window = app()->window();
        window->showMinimized();
        QTRY_VERIFY(window->windowState() & Qt::WindowMinimized);
        app()->onSingleApplicationMessageReceived(QStringLiteral("bringToTop"), {});
        QVERIFY(!(window->windowState() & Qt::WindowMinimized));
        window->showMaximized();
    }

    // A start that hands its file over while the previous hand-over waits on
    // the save question is opened after it: nothing is dropped.
    void handOverUnderSaveQuestionIsOpenedAfterIt()
    {
        CFakeWindow *window = app()->window();
        window->opened.clear();
        app()->engine.path = m_a;
        app()->engine.modified = true;

        QProcess second, third;
        int thirdCode = -1;
        connect(&third, qOverload<int, QProcess::ExitStatus>(&QProcess::finished), this,
                [&](int code) { thirdCode = code; });
        QSignalSpy delivered(app()->singleInstance(), &CSingleInstance::messageReceived);
        // Runs inside the question's own event loop.
        QTimer watch;
        connect(&watch, &QTimer::timeout, this, [&]() {
            auto *box = qobject_cast<CMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            if (third.state() == QProcess::NotRunning && thirdCode == -1) {
                startSecondStart(third, m_c);
                return;
            }
            // The third start waits until its file opens, after the question.
            if (delivered.count() < 2)
                return;
            QVERIFY(thirdCode == -1);
            if (QPushButton *discard = box->findChild<QPushButton *>(QStringLiteral("discardButton")))
                discard->click();
        });
        watch.start(20);
        startSecondStart(second, m_b);
        QTRY_COMPARE_WITH_TIMEOUT(window->opened, (QStringList{m_b, m_c}), kProcessTimeoutMs);
        watch.stop();
        QVERIFY(hasEnded(third));
        QCOMPARE(thirdCode, int(CBaseApplication::InitHandedOver));
        QVERIFY(hasEnded(second));
        QCOMPARE(second.exitCode(), int(CBaseApplication::InitHandedOver));
        app()->engine.modified = false;
    }

    // An instance stalled past the sender's time-out: the sender reports the
    // failure, and the instance does not open the file when it wakes.
    void handOverGivenUpBySenderIsNotOpened()
    {
        CFakeWindow *window = app()->window();
        window->opened.clear();
        app()->engine.path = m_a;
        app()->engine.modified = false;

        QProcess givenUp;
        // The sender says so in a box, which its dismisser closes.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LNVO3_TEST_DISMISS_DIALOGS"), QStringLiteral("1"));
        givenUp.setProcessEnvironment(environment);
        startSecondStart(givenUp, m_b, QProcess::SeparateChannels);
        // Blocks this event loop: the instance answers nothing meanwhile.
        QVERIFY(givenUp.waitForFinished(kProcessTimeoutMs));
        QCOMPARE(givenUp.exitCode(), int(CBaseApplication::InitFailed));
        const QString said = QString::fromLocal8Bit(givenUp.readAllStandardError());
        QVERIFY2(said.contains(QStringLiteral("Dialog shown: ")) && said.contains(QStringLiteral("does not answer")),
                 qPrintable(said));

        // A later start is taken; the one given up, which came first, never is.
        QProcess next;
        startSecondStart(next, m_c);
        QTRY_COMPARE_WITH_TIMEOUT(window->opened, QStringList{m_c}, kProcessTimeoutMs);
        QVERIFY(hasEnded(next));
        QCOMPARE(next.exitCode(), int(CBaseApplication::InitHandedOver));
    }

    // The user answers Save, the save fails: the dropped picture must not
    // replace the unsaved one.
    void dropAfterFailedSaveKeepsTheWork()
    {
        QTemporaryDir scriptDir;
        const QString script = scriptDir.filePath("s.js");
        QFile file(script);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("// answers come from the test\n");
        file.close();
        Singleton<CScripting>::instance().setPathToScript(script);
        CMessageBox::initializeScripting();

        CFakeWindow *window = app()->window();
        window->opened.clear();
        app()->engine.path = m_a;
        app()->engine.modified = true;
        window->saveSucceeds = false;

        QMetaObject::invokeMethod(m_scriptAnswers(), "setSaveDiscardCancelMessage", Q_ARG(int, QMessageBox::Save));
        Singleton<CNativeDialogs>::instance().setSaveFileName(m_dir.filePath("saved.jpg"));
        QVERIFY(QMetaObject::invokeMethod(window, "delayedOpenImage", Q_ARG(QString, m_b)));
        QCOMPARE(window->saveAttempts, QStringList{m_dir.filePath("saved.jpg")});
        QVERIFY(window->opened.isEmpty());

        // Once the save works the drop goes ahead.
        window->saveSucceeds = true;
        QMetaObject::invokeMethod(m_scriptAnswers(), "setSaveDiscardCancelMessage", Q_ARG(int, QMessageBox::Save));
        Singleton<CNativeDialogs>::instance().setSaveFileName(m_dir.filePath("saved.jpg"));
        QVERIFY(QMetaObject::invokeMethod(window, "delayedOpenImage", Q_ARG(QString, m_b)));
        QCOMPARE(window->opened, QStringList{m_b});
    }

private:
    static QObject *m_scriptAnswers()
    {
        // The never-shown box that holds the scripted answers.
        for (QWidget *w : QApplication::topLevelWidgets()) {
            if (qobject_cast<CMessageBox *>(w))
                return w;
        }
        return nullptr;
    }
};

int main(int argc, char *argv[])
{
    if (argc == 3 && qstrcmp(argv[1], "--hand-over") == 0) {
        int startArgc = 2;
        char *startArgv[] = {argv[0], argv[2], nullptr};
        CFakeApplication application(startArgc, startArgv);
        return int(application.initialize(nullptr));
    }
    // The application gets no test options: it would take them for files.
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    CFakeApplication application(appArgc, appArgv);
    TestOpenRequests test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_openRequests.moc"
