// Previous and next image in the real application and window, over the real
// image browser showing a temporary folder of photographs; the neighbour
// search over plain rows; the scripting slots driven by a real script through
// the script runner; the style-sheet reload.
#include "Application.h"
#include "DictionaryHooks.h"
#include "MainWindow.h"
#include "MainWindowFilesNavigator.h"
#include "MainWindowUiLocker.h"
#include "WindowTestSupport.h"

#include <CBaseGraphicsScene.h>
#include <CCorrectionModuleHost.h>
#include <CEutils.h>
#include <CRectangleNode.h>
#include <CSettingsWidget.h>
#include <CUndoController.h>
#include <CropGraphicsItems.h>
#include <CustomUndoCommands.h>
#include <FileDataModel.h>
#include <IProcessEngine.h>
#include <RecordingLogger.h>
#include <ThumbnailsView.h>

#include <Scripting.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QStandardItemModel>
#include <QtTest/QtTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QSlider>
#include <QtWidgets/QUndoStack>

#include <memory>

using namespace ORVANE_NAMESPACE;
using namespace WindowTestSupport;

namespace {

// Upper limit in milliseconds for one wait. The waits poll and return as soon as their condition
// holds, so the full minute is spent only when something fails.
constexpr int kProcessingTimeoutMs = 60000;
// Item roles for a row's source path and partner path. browserRows() reads the first from the real
// browser, and neighbourSearch() fills both in its own model, so the numbers must agree with those
// the browser and the navigator use.
constexpr int kSourcePathRole = Qt::UserRole + 1;
constexpr int kPartnerPathRole = Qt::UserRole + 2;

CThumbnailsView *browser()
{
    return window()->form().imageBrowserView;
}

QAction *prevAction()
{
    return window()->form().actionSwitchToPrevFile;
}

QAction *nextAction()
{
    return window()->form().actionSwitchToNextFile;
}

// Takes the settings widget becoming enabled as the sign that the image is ready. initTestCase()
// needs this form because its image is opened by initialize(), with no watch around it.
bool waitForFirstProcessing()
{
    return QTest::qWaitFor([]() { return window()->form().settingsWidget->isEnabled(); }, kProcessingTimeoutMs);
}

// Watches the engine from before an open until the new image's first
// processing put it on the before scene and its first parameters reached the
// corrections, which start its undo history.
class CProcessingWatch
{
public:
    // Both spies connect here, and a spy counts only signals sent after it was connected. The
    // watch must therefore be constructed before the call that opens the image.
    CProcessingWatch()
        : m_finished(engine()->asQObject(), SIGNAL(processingFinished())),
          m_transformed(engine()->asQObject(), SIGNAL(transformOutParamsChanged()))
    {
    }
    bool wait()
    {
        return QTest::qWaitFor(
            [this]() {
                // The counts keep growing while other waits run the event loop, so a signal that
                // came before wait() was called still counts. The remaining conditions ask for the
                // present state, so a signal followed by an empty scene or a disabled settings
                // widget does not end the wait.
                return m_finished.count() > 0 && m_transformed.count() > 0 && engine()->isPictureLoaded() &&
                    !window()->beforeScene()->isEmpty() && window()->form().settingsWidget->isEnabled();
            },
            kProcessingTimeoutMs);
    }

private:
    QSignalSpy m_finished;
    QSignalSpy m_transformed;
};

bool activateWindow()
{
    // Qt matches shortcuts against the active window, so showing the window is not enough for the
    // arrow keys. The result tells whether activation really happened within Qt's default wait.
    window()->show();
    window()->activateWindow();
    QApplication::setActiveWindow(window());
    return QTest::qWaitForWindowActive(window());
}

// Runs `step` (a key or an action) and waits until `expected` is open and processed.
bool stepTo(const std::function<void()> &step, const QString &expected)
{
    // Must stand before step(), which may send its signals before it returns.
    CProcessingWatch watch;
    step();
    // The path is waited for first, then the processing. If the path never becomes the expected
    // one, the second wait is skipped and the result is false.
    return QTest::qWaitFor([&expected]() { return engine()->openedImagePath() == expected; }, kProcessingTimeoutMs) &&
        watch.wait();
}

// A key as the user presses it: on the active window, once it is no longer
// locked by the processing of the image just opened.
bool waitUntilUnlocked()
{
    return QTest::qWaitFor([]() { return !window()->uiLocker()->isApplied(); }, kProcessingTimeoutMs);
}

void pressKey(Qt::Key key)
{
    // The results of both waits are dropped, so the key is sent even after a timeout. Callers have
    // to check the outcome themselves, as they do through stepTo() or by comparing the opened
    // path.
    activateWindow();
    waitUntilUnlocked();
    QTest::keyClick(window(), key);
}

bool open(const QString &path)
{
    // Declared before openFile() for the same reason as in stepTo(). When openFile() returns false
    // the wait is skipped, so a refused open fails at once and not after a minute.
    CProcessingWatch watch;
    return window()->openFile(path, true, QString()) && watch.wait();
}

// The browser's rows, in the order the navigator walks them.
QStringList browserRows()
{
    QStringList rows;
    const QAbstractItemModel *model = browser()->model();
    // Rows come in model order, which need not be the order in which the files were created. Tests
    // therefore take their expected neighbours from this list and not from the file names.
    for (int row = 0; row < model->rowCount(); ++row)
        rows.append(model->index(row, 0).data(kSourcePathRole).toString());
    return rows;
}

// Shows `folder` in the browser and waits until it lists `count` rows.
bool browse(const QString &folder, int count)
{
    browser()->showFolder(folder);
    // The count is the number of rows the browser shows, not the number of files in the folder:
    // singleImageDisablesBoth() puts three files there and waits for 1.
    return QTest::qWaitFor([count]() { return browser()->model()->rowCount() == count; }, kProcessingTimeoutMs);
}

// Sample photographs copied into `dir` under the given names.
bool copySamples(const QTemporaryDir &dir, const QStringList &names)
{
    static const QStringList samples = {QStringLiteral("Kite.jpg"), QStringLiteral("Path.jpg"),
                                        QStringLiteral("Autumn.jpg"), QStringLiteral("BytheWater.jpg")};
    // The samples repeat after the fourth name: index 3 gets BytheWater.jpg and index 4 would get
    // Kite.jpg again. Three names use Kite, Path and Autumn.
    for (int i = 0; i < names.size(); ++i) {
        // QFile::copy does not overwrite, so a name that already exists in the folder makes the
        // whole call return false. The files copied before it stay.
        if (!QFile::copy(samplePath(samples.at(i % samples.size())), dir.filePath(names.at(i))))
            return false;
    }
    return true;
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    // Opening for writing replaces old content. The file object is destroyed on return, which
    // flushes and closes it, so the caller can read the file straight away.
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}


// Lets a script move the clock of the timed undo steps.
class CScriptClock : public QObject
{
    Q_OBJECT
public:
    CScriptClock()
    {
        // The installed function captures this object, so it must not outlive it; the destructor
        // takes it out again. Time stands still between calls to advance(), which makes the
        // merging of undo steps independent of how fast the script runs.
        CTimedCustomUndoCommnd::setClock([this]() { return m_now; });
    }
    ~CScriptClock() override { CTimedCustomUndoCommnd::setClock(nullptr); }

public slots:
    // A public slot, so that the script can call it by name as testClock.advance(). Steps add up:
    // advance(100) and then advance(1500) leave the clock 1600 ms after its start.
    void advance(int msec) { m_now = m_now.addMSecs(msec); }

private:
    QDateTime m_now = QDateTime::currentDateTime();
};

} // namespace

// QTest runs the private slots in the order they are declared, after initTestCase(). They share
// one application, one window and the three images in m_dir, so tests that rename or delete files
// work in a temporary folder of their own.
class TestMainWindowNavigation : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

    QString path(const QString &name) const { return m_dir.filePath(name); }

private slots:
    void initTestCase()
    {
        QVERIFY(CBaseApplication::engineStarted());
        // InitImageOpened is expected because main() hands the application an image path as its
        // command-line argument.
        QCOMPARE(app()->initialize(nullptr), CBaseApplication::InitImageOpened);
        QVERIFY(window());
        QVERIFY(window()->filesNavigator());
        QVERIFY(m_dir.isValid());
        QVERIFY(copySamples(m_dir, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}));
        // The start image must be finished before the first test; otherwise its late signals could
        // be counted by the watch of a later open.
        QVERIFY(waitForFirstProcessing());
        QVERIFY(activateWindow());
    }

    // The search over plain rows: wrap-around, skipped rows, a row found by
    // the file it stands for, and the cases without neighbours.
    void neighbourSearch_data()
    {
        // Names are given without a folder, which neighbourSearch() adds. An empty previous or
        // next means that no neighbour is expected.
        QTest::addColumn<QStringList>("rows");
        QTest::addColumn<QString>("opened");
        QTest::addColumn<QString>("previous");
        QTest::addColumn<QString>("next");

        const QStringList abc = {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")};
        // The values after the rows are the opened file, its previous and its next: from b.jpg
        // back to a.jpg and on to c.jpg.
        QTest::newRow("middle") << abc << "b.jpg"
                                << "a.jpg"
                                << "c.jpg";
        QTest::newRow("last wraps to first") << abc << "c.jpg"
                                             << "b.jpg"
                                             << "a.jpg";
        QTest::newRow("first wraps to last") << abc << "a.jpg"
                                             << "c.jpg"
                                             << "b.jpg";
        // The skipped rows stand directly beside b.jpg, one on each side, so a search that looked
        // only at the adjacent row would give a wrong answer in both directions.
        QTest::newRow("hidden and unsupported skipped")
            << QStringList{QStringLiteral("a.jpg"), QStringLiteral(".hidden.jpg"), QStringLiteral("b.jpg"),
                           QStringLiteral("notes.txt"), QStringLiteral("c.jpg")}
            << "b.jpg"
            << "a.jpg"
            << "c.jpg";
        // With two images both directions reach the same file: next is the following row, previous
        // wraps round to it.
        QTest::newRow("two images") << QStringList{QStringLiteral("a.jpg"), QStringLiteral("b.jpg")} << "a.jpg"
                                    << "b.jpg"
                                    << "b.jpg";
        // Walking round the list comes back to b.jpg itself, which must not be reported as its own
        // neighbour.
        QTest::newRow("nothing else supported")
            << QStringList{QStringLiteral("notes.txt"), QStringLiteral("b.jpg"), QStringLiteral(".hidden.jpg")}
            << "b.jpg"
            << ""
            << "";
        QTest::newRow("one row") << QStringList{QStringLiteral("b.jpg")} << "b.jpg"
                                 << ""
                                 << "";
        // Without a row for the opened file there is no place to start from, so both results stay
        // empty even though three usable images are listed.
        QTest::newRow("opened not listed") << abc << "d.jpg"
                                           << ""
                                           << "";
        QTest::newRow("no image opened") << abc << ""
                                         << ""
                                         << "";
        // The row stands for the opened file (its partner path).
        QTest::newRow("found by partner path") << abc << "partner-of-b.jpg"
                                               << "a.jpg"
                                               << "c.jpg";
    }

    void neighbourSearch()
    {
        QFETCH(QStringList, rows);
        QFETCH(QString, opened);
        QFETCH(QString, previous);
        QFETCH(QString, next);

        // A new folder for each data row, so that copying the same names again does not fail on
        // files left by the row before.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QStandardItemModel model;
        for (const QString &name : rows) {
            // Each row has a real file behind it. The hidden one is a full copy of Kite.jpg, so it
            // can be skipped only for its name, not for its content.
            QVERIFY(name.endsWith(QLatin1String(".txt")) ? writeFile(dir.filePath(name), "text")
                                                         : QFile::copy(samplePath(QStringLiteral("Kite.jpg")),
                                                                       dir.filePath(name)));
            auto *item = new QStandardItem(name);
            item->setData(dir.filePath(name), kSourcePathRole);
            // Only b.jpg carries a partner path, and no file of that name is created. The partner
            // case thus finds its row by the stored path alone.
            if (name == QLatin1String("b.jpg"))
                item->setData(dir.filePath(QStringLiteral("partner-of-b.jpg")), kPartnerPathRole);
            // The model takes ownership of the item here and deletes it with itself.
            model.appendRow(item);
        }
        // An empty name stays empty. Passed to filePath() it would become the folder's path and no
        // longer match an empty result.
        auto full = [&dir](const QString &name) { return name.isEmpty() ? QString() : dir.filePath(name); };
        // A start value that is no valid answer. It shows that the search really writes an empty
        // string when there is no neighbour and does not just leave its outputs alone.
        QString foundPrevious = QStringLiteral("unset");
        QString foundNext = QStringLiteral("unset");
        CMainWindowFilesNavigator::neighbourFilesInModel(&model, full(opened), &foundPrevious, &foundNext);
        QCOMPARE(foundPrevious, full(previous));
        QCOMPARE(foundNext, full(next));
    }

    // Right on the last row opens the first; Left on the first opens the
    // last; the image is not added to the recent files.
    void arrowKeysWrapAround()
    {
        QVERIFY(browse(m_dir.path(), 3));
        const QStringList rows = browserRows();
        // Starting on the last row makes the very first Right a wrap-around: with rows 0, 1, 2 it
        // goes from 2 to 0, and the Left after it from 0 back to 2.
        QVERIFY(open(rows.last()));
        // Polled, because the actions may be enabled a little after the processing that open()
        // waits for.
        QTRY_VERIFY(prevAction()->isEnabled() && nextAction()->isEnabled());

        QVERIFY2(stepTo([]() { pressKey(Qt::Key_Right); }, rows.first()), qPrintable(engine()->openedImagePath()));
        QTRY_VERIFY(prevAction()->isEnabled());
        QVERIFY2(stepTo([]() { pressKey(Qt::Key_Left); }, rows.last()), qPrintable(engine()->openedImagePath()));

        // The actions themselves, from the menu or the tool bar.
        QVERIFY2(stepTo([]() { nextAction()->trigger(); }, rows.first()), qPrintable(engine()->openedImagePath()));
        // The picture below should show the window at rest, with the lock gone and both buttons
        // enabled.
        QVERIFY(waitUntilUnlocked());
        QTRY_VERIFY(prevAction()->isEnabled() && nextAction()->isEnabled());
        // Saving an image does not create missing folders, so the folder has to exist first.
        QDir().mkpath(QStringLiteral("/tmp/shots"));
        QVERIFY(window()->grab().save(QStringLiteral("/tmp/shots/mainWindowNavigation-stepped.png")));
        QCOMPARE(prevAction()->toolTip(), QStringLiteral("Previous image (Left)"));
        QCOMPARE(nextAction()->toolTip(), QStringLiteral("Next image (Right)"));
    }

    // One image among files the browser cannot show: nothing to step to, and
    // the arrow keys do nothing.
    void singleImageDisablesBoth()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(copySamples(dir, {QStringLiteral("only.jpg"), QStringLiteral(".hidden.jpg")}));
        QVERIFY(writeFile(dir.filePath(QStringLiteral("notes.txt")), "text"));
        // One row from three files: the hidden image and the text file are not listed.
        QVERIFY(browse(dir.path(), 1));
        const QString only = dir.filePath(QStringLiteral("only.jpg"));
        QVERIFY(open(only));
        QVERIFY(waitUntilUnlocked());
        QTRY_VERIFY(!prevAction()->isEnabled() && !nextAction()->isEnabled());
        // The keys are sent although both actions are disabled. stepTo() cannot be used here,
        // since it waits for a processing that should not come.
        pressKey(Qt::Key_Right);
        pressKey(Qt::Key_Left);
        QCOMPARE(engine()->openedImagePath(), only);
    }

    // An active tool holds the image; the actions come back when it closes.
    void activeToolDisablesBoth()
    {
        QVERIFY(browse(m_dir.path(), 3));
        const QStringList rows = browserRows();
        // The middle of three rows has a neighbour on both sides, so the actions found disabled
        // further down are not a matter of missing neighbours.
        QVERIFY(open(rows.at(1)));
        QTRY_VERIFY(prevAction()->isEnabled() && nextAction()->isEnabled());

        window()->form().actionCrop->trigger();
        // This id stands for no open tool, so any other value means that the crop tool has
        // started.
        QTRY_VERIFY(app()->correctionModuleHost()->currentCorrectionId() != QLatin1String("Empty_Correction_ID"));
        // The lock is waited out first, so that the disabled actions are checked after processing
        // and are put down to the tool and not to a busy window.
        QVERIFY(waitUntilUnlocked());
        QVERIFY(!prevAction()->isEnabled());
        QVERIFY(!nextAction()->isEnabled());
        pressKey(Qt::Key_Right);
        QCOMPARE(engine()->openedImagePath(), rows.at(1));

        // Closing the tool without applying it must be enough to bring both actions back, with no
        // other image opened.
        QVERIFY(app()->correctionModuleHost()->cancelCurrentCorrection());
        QTRY_VERIFY(prevAction()->isEnabled() && nextAction()->isEnabled());
    }

    // A focused text field or slider takes the arrow key; the image stays.
    void focusedEditorTakesTheKey_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::newRow("line edit") << "lineEdit";
        QTest::newRow("slider") << "slider";
    }

    void focusedEditorTakesTheKey()
    {
        QFETCH(QString, kind);
        QVERIFY(browse(m_dir.path(), 3));
        const QStringList rows = browserRows();
        QVERIFY(open(rows.at(1)));
        QTRY_VERIFY(nextAction()->isEnabled());

        // The editor also has a Qt parent, but deleting a child removes it from its parent, so
        // there is no second deletion. Owning it here lets the test remove it halfway through.
        std::unique_ptr<QWidget> editor;
        // Gives one number for either kind of editor: the cursor position or the slider value. It
        // holds a plain pointer and may be called only while the editor exists, so not after
        // editor.reset().
        std::function<int()> state;
        if (kind == QLatin1String("lineEdit")) {
            auto *edit = new QLineEdit(QStringLiteral("abc"), window()->centralWidget());
            // A line edit created with text has its cursor at the end, where Right could not move
            // it. From 0 one key press gives 1, the same as one step of the slider.
            edit->setCursorPosition(0);
            state = [edit]() { return edit->cursorPosition(); };
            editor.reset(edit);
        } else {
            auto *slider = new QSlider(Qt::Horizontal, window()->centralWidget());
            slider->setRange(0, 10);
            state = [slider]() { return slider->value(); };
            editor.reset(slider);
        }
        QVERIFY(waitUntilUnlocked());
        editor->show();
        editor->setFocus();
        // A widget gets the focus only in an active window and perhaps not at once, hence the
        // polling.
        QTRY_VERIFY(editor->hasFocus());

        // Sent to the focused widget, where a real key press arrives first, and not to the window
        // as pressKey() does.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Right);
        QCOMPARE(state(), 1);
        QCOMPARE(engine()->openedImagePath(), rows.at(1));

        // With the focus elsewhere the key steps.
        editor.reset();
        // The editor is gone by now, and the same key that it took before must step from the
        // middle row to the last.
        window()->setFocus();
        QVERIFY2(stepTo([]() { pressKey(Qt::Key_Right); }, rows.at(2)), qPrintable(engine()->openedImagePath()));
    }

    // Renamed in the browser: the engine and the title follow, and stepping
    // goes on from the renamed row.
    void renamedOpenedImageKeepsItsNeighbours()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(copySamples(dir, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg")}));
        QVERIFY(browse(dir.path(), 3));
        const QStringList rows = browserRows();
        QVERIFY(open(rows.at(1)));

        const QString renamed = dir.filePath(QStringLiteral("renamed.jpg"));
        // The file is renamed on disk first and the model is told afterwards. The engine's path
        // and the title are then checked without waiting, so they must have followed by the time
        // renameEntry() returns.
        QVERIFY(QFile::rename(rows.at(1), renamed));
        QCOMPARE(browser()->fileModel()->renameEntry(QFileInfo(rows.at(1)), QFileInfo(renamed)), 0);
        QCOMPARE(engine()->openedImagePath(), renamed);
        QVERIFY(window()->windowTitle().endsWith(QLatin1String("renamed.jpg")));

        // Read again, because the new name can put the row in another place. If renamed.jpg sorts
        // last, at index 2 of 3, then (2 + 1) % 3 = 0 and the next image is the first row.
        const QStringList after = browserRows();
        const int at = after.indexOf(renamed);
        QVERIFY(at >= 0);
        QVERIFY2(stepTo([]() { pressKey(Qt::Key_Right); }, after.at((at + 1) % after.size())), qPrintable(engine()->openedImagePath()));
    }

    // Deleted while open: its former neighbours are still reached, and once
    // another image is open the browser's rows count again.
    void removedOpenedImageKeepsItsNeighbours()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        QVERIFY(copySamples(dir, {QStringLiteral("a.jpg"), QStringLiteral("b.jpg"), QStringLiteral("c.jpg"),
                                  QStringLiteral("d.jpg")}));
        QVERIFY(browse(dir.path(), 4));
        const QStringList rows = browserRows();
        QVERIFY(open(rows.at(1)));

        QVERIFY(QFile::remove(rows.at(1)));
        // The return value is the number of entries removed. The deleted image is still open in
        // the engine, and there is now no row for it in the browser.
        QCOMPARE(browser()->fileModel()->removeEntriesBySourcePath({QFileInfo(rows.at(1))}), 1);
        QTRY_COMPARE(browser()->model()->rowCount(), 3);
        QTRY_VERIFY(prevAction()->isEnabled() && nextAction()->isEnabled());

        // With a, b, c, d listed and b removed, Right from b reaches c. The Left that follows must
        // reach a, since c and a have become adjacent rows.
        QVERIFY2(stepTo([]() { pressKey(Qt::Key_Right); }, rows.at(2)), qPrintable(engine()->openedImagePath()));
        // From the new image the rows are searched again.
        QVERIFY2(stepTo([]() { pressKey(Qt::Key_Left); }, rows.at(0)), qPrintable(engine()->openedImagePath()));
    }

    // The developer's reload joins the tree's sheets in order; the missing
    // language sheet is left out without a message.
    void styleSheetReload()
    {
        const QString folder = qEnvironmentVariable("LNVO3_SOURCE_DIR") + QStringLiteral("/resources/qss/");
        QByteArray expected;
        // The order is part of the check: the sheets are joined byte for byte, and in a style
        // sheet a later rule wins over an equal earlier one.
        for (const char *name : {"custom.qss", "slider.qss", "settings.qss", "mac.qss"}) {
            QFile file(folder + QLatin1String(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            expected += file.readAll();
        }
        const QString before = qApp->styleSheet();
        // Called by name through the meta-object, so a missing slot shows up as false. The direct
        // connection runs it before the next line compares the sheets.
        QVERIFY(QMetaObject::invokeMethod(window(), "onUpdate_qss", Qt::DirectConnection));
        QCOMPARE(qApp->styleSheet(), QString::fromUtf8(expected));
        QVERIFY(!QApplication::activeModalWidget());
        qApp->setStyleSheet(before);
    }

    // Kept last: after a run the runner stays in its scripting mode.
    void scriptDrivesTheWindow()
    {
        QVERIFY(open(path(QStringLiteral("a.jpg"))));
        // Taken before the crop tool opens. The script gets its centre as the target for the node
        // and its edges as the limits for the clamping check.
        const QRectF image = window()->afterScene()->sceneRect();
        QVERIFY(!image.isEmpty());

        // A slider of the edit: a step that changed nothing would leave no trace.
        auto *slider = window()->form().settingsWidget->findChild<QSlider *>(QStringLiteral("sliderUpDown_Slider"));
        QVERIFY(slider);
        // The script sets 10, 20 and 30, so starting from 0 each of the three commands is a real
        // change.
        QCOMPARE(slider->value(), 0);
        // Lives on the stack and is handed to the script by pointer, so it has to stay in scope
        // until the run is over.
        CScriptClock clock;
        CScripting &scripting = CScripting::instance();
        scripting.makeObjectScriptable(QStringLiteral("testClock"), &clock);
        // The program quits at the end of a run; the test goes on.
        disconnect(&scripting, SIGNAL(testFinished()), window(), SLOT(close()));

        // The crop handles exist while the crop tool is open.
        {
            // The handles take their places from the processing the open tool asks for.
            QSignalSpy finished(engine()->asQObject(), SIGNAL(processingFinished()));
            window()->form().actionCrop->trigger();
            QTRY_VERIFY(app()->correctionModuleHost()->currentCorrectionId() != QLatin1String("Empty_Correction_ID"));
            QVERIFY(QTest::qWaitFor(
                []() { return !engine()->isProcessingActive() && !engine()->hasTasksForProcessing(); },
                kProcessingTimeoutMs));
            // The count is asked first because wait() notices only new signals. If the processing
            // has already finished during the wait above, waiting for another would run into the
            // timeout.
            QVERIFY(finished.count() > 0 || finished.wait(kProcessingTimeoutMs));
            QVERIFY(waitUntilUnlocked());
        }
        QUndoStack *stack = CUndoController::instance().undoStack();
        // Counted after the crop tool has opened, so that steps already on the stack stay out of
        // the evaluation at the end.
        const int stepsBefore = stack->count();

        // Each arg() fills the lowest placeholder left, so the calls must keep this order: %1 the
        // text file, %2 and %3 the image centre, %4 to %7 left, top, right and bottom, %8 the
        // image b.jpg.
        const QString script = QStringLiteral(R"(
function check(what, actual, expected) {
    scripting.log(what + ": " + actual);
    scripting.compare(actual, expected);
}
// An unknown name moves nothing and has no position.
check("unknown", mainWindow.movePoint("NoSuchPoint", 10, 10), false);
check("unknown position", mainWindow.getPointPosition("NoSuchPoint") === undefined, true);
check("unreadable file", mainWindow.movePointNormalized("AfterKeystoningLeftTop", "%1", 0.5, 0.5), false);
// The crop first: a moved node makes the engine work again, which can move
// the crop rectangle meanwhile.
// The top edge's handle takes only the y coordinate.
var top = mainWindow.getPointPosition("CropMidleTop");
check("crop handle", mainWindow.movePoint("CropMidleTop", Math.round(top.x) + 100, Math.round(top.y) + 40), true);
var moved = mainWindow.getPointPosition("CropMidleTop");
scripting.log("crop handle from " + top.x + "," + top.y + " to " + moved.x + "," + moved.y);
check("crop x kept", Math.abs(moved.x - top.x) < 1, true);
// Where the edge lands is the crop rectangle's own rule; it moved vertically only.
check("crop y moved", Math.abs(moved.y - top.y) > 1, true);
check("corner", mainWindow.movePointNormalized("CropLeftTop", "%8", 0.25, 0.25), true);
// A node of the after scene keeps to the image.
check("node", mainWindow.movePoint("AfterKeystoningLeftTop", %2, %3), true);
var p = mainWindow.getPointPosition("AfterKeystoningLeftTop");
check("node x", p.x, %2);
check("node y", p.y, %3);
check("clamped", mainWindow.movePoint("AfterKeystoningLeftTop", -100, -100), true);
p = mainWindow.getPointPosition("AfterKeystoningLeftTop");
check("clamped x", p.x >= %4 && p.x <= %6, true);
check("clamped y", p.y >= %5 && p.y <= %7, true);
check("clamped off", p.x == -100 || p.y == -100, false);
// Without its prefix the node is looked for on the before scene only.
check("before scene", mainWindow.movePoint("KeystoningLeftTop", 10, 10), false);
// Two slider commands back to back are one step; 1.5 s later a second.
scripting.setSlider(mainWindow, "sliderUpDown_Slider", 10);
testClock.advance(100);
scripting.setSlider(mainWindow, "sliderUpDown_Slider", 20);
testClock.advance(1500);
scripting.setSlider(mainWindow, "sliderUpDown_Slider", 30);
)")
                                   .arg(path(QStringLiteral("notes.txt")))
                                   .arg(qRound(image.center().x()))
                                   .arg(qRound(image.center().y()))
                                   .arg(image.left())
                                   .arg(image.top())
                                   .arg(image.right())
                                   .arg(image.bottom())
                                   .arg(path(QStringLiteral("b.jpg")));
        // Written before the run, because the script passes this file as an image and expects the
        // call to return false.
        QVERIFY(writeFile(path(QStringLiteral("notes.txt")), "not an image"));
        const QString scriptPath = path(QStringLiteral("navigationScript.js"));
        QVERIFY(writeFile(scriptPath, script.toUtf8()));
        scripting.setPathToScript(scriptPath);
        scripting.run();

        // The report lies beside the script and takes its base name: navigationScript.js gives
        // navigationScriptReport.txt. It is opened right after run(), so the script has to be
        // finished when run() returns.
        QFile report(path(QStringLiteral("navigationScriptReport.txt")));
        QVERIFY(report.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(report.readAll());
        // The whole report is the failure message, so the values that check() logged show which
        // comparison went wrong.
        QVERIFY2(!scripting.hasFailed(), qPrintable(text));
        QVERIFY2(text.contains(QLatin1String("\nPASS\n")), qPrintable(text));

        QStringList scriptSteps;
        // Only steps added during the script are looked at, and the text filter passes over those
        // that other commands may have left, such as moving the crop handles.
        for (int i = stepsBefore; i < stack->count(); ++i) {
            if (stack->text(i) == QLatin1String("Slider value changed from script"))
                scriptSteps.append(stack->text(i));
        }
        // 10 and 20 are 100 ms apart on the script clock and merge into one step; 30 follows 1500
        // ms after 20 and starts the second.
        QCOMPARE(scriptSteps.size(), 2);
        QCOMPARE(slider->value(), 30);
    }
};

int main(int argc, char *argv[])
{
    CRecordingLogger logger;
    // appArgv points into this array and Qt keeps using the arguments, so the array, appArgc and
    // appArgv must all outlive the application object.
    QByteArray image = samplePath(QStringLiteral("Kite.jpg")).toUtf8();
    // Counts the program name and the image path, not the closing null pointer. The arguments of
    // the real command line go to qExec() below, so test options are not taken for images.
    int appArgc = 2;
    char *appArgv[] = {argv[0], image.data(), nullptr};
    CApplication application(appArgc, appArgv);
    // Both hooks are in place before qExec(), since initTestCase() opens and processes the first
    // image.
    CEutils::setProcessingHook(applyDefaultParameters);
    CEutils::setStateHook(cleanupStateParameters);
    TestMainWindowNavigation test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainWindowNavigation.moc"
