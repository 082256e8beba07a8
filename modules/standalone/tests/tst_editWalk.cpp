// One edit state in the real main window: the rows where the crop meets the
// perspective and horizon tools and the history, a refused perspective Apply
// and what follows it, and a seeded walk of random user steps that checks
// Escape, undo and redo, "Constrain to image" and the tools shown after every
// step, and the ways out and the saves; and the quit after a save, judged
// against what the files hold. A walk that fails prints its seed and steps;
// LNVO3_EDIT_WALK=seed:steps replays it alone.
#include "EditWalk.h"
#include "ShownDialogs.h"
#include "WindowDriving.h"

#include <ARModel.h>
#include <ARWidget.h>
#include <StyledComboBox.h>
#include <CEutils.h>
#include <CInternalSlider.h>
#include <COutsidePanelWidget.h>
#include <DictionaryHooks.h>
#include <FileUtils.h>
#include <RecordingLogger.h>

#include <BackgroundSaver.h>
#include <CropCorrection.h>

#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>
#include <QtTest/QtTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QFileDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

#include <cstdio>

using namespace WindowTestSupport;
using EditWalk::Edit;

namespace {

// Seeds and lengths of the walks every run takes. Each found a fault of its
// own while the edit was kept in three places: 1 the crop button after a
// perspective tool, 6 the rectangle tool after the miniature effect, 9 Escape
// after slider steps inside a tool, 16 Escape in a tool an undo reopened,
// 31 an undo onto a crop, 59 "Constrain to image" after a perspective change.
// Later ones found faults the one edit state had left: 300030 the refusal of
// a perspective rendering replaced by Escape took Escape's step back out of
// the history; 500028 an undo that left the engine's output as it was kept
// the crop's automatic rectangle from before its edit's rendering ended.
// With the ways out: 105005 a save cancelled in the strip still counted as
// saving its edit, so leaving the picture at once asked nothing; 104107 a
// quit waiting for two saves ended when the saver reported its queue empty
// after the first; 102002 a save's failure after a cancelled save of the same
// picture was not shown; 105027 Auto crop after a save was no work to lose;
// 101082 a picture reopened while a save over its file was under way is
// saved in this process, which the saver never hears of; 104080 a picture
// opened afresh and one whose perspective tool closed must compare equal.
// 702034 a panel's reset after a save whose rendering's last report came in
// while the window was judged quiet: the automatic crop it brings was still
// to come, so the walk took the reset's edit too early. 405065 and 508060 the
// crop tool closed unchanged (by Return, or by a way out after an undo into
// it) cut one pixel row less than the automatic crop it showed; 502108 a way
// out waited for a save over the picture that holds its edit. 3000018 C
// twice after a perspective change closed the crop tool before its frame was
// laid out: the frame from before was kept as a manual crop.
const struct
{
    quint32 seed;
    int steps;
} kWalks[] = {{1, 40}, {6, 40}, {9, 40}, {16, 40}, {31, 40}, {59, 40}, {300030, 25}, {500028, 25}, {105005, 25}, {104107, 25},
               {102002, 25}, {105027, 25}, {101082, 25}, {104080, 25},
               {702034, 25}, {405065, 25}, {508060, 25}, {502108, 25}, {3000018, 25}};

// Set in the process that runs one walk.
const char kChildVariable[] = "LNVO3_EDIT_WALK_PROCESS";
constexpr int kChildMs = 500000;

QString sizeText(const QSize &size)
{
    return QStringLiteral("%1x%2").arg(size.width()).arg(size.height());
}

// Runs this program again with `arguments` in a process of its own (a way
// out may end the program); true when it passed, its output printed if not.
bool passesInItsOwnProcess(const QString &folder, const QStringList &arguments, const QStringList &variables)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::MergedChannels);
    QStringList environment = EditWalk::childEnvironment(folder);
    environment << variables << QString::fromLatin1(kChildVariable) + QStringLiteral("=1");
    child.setEnvironment(environment);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    if (!child.waitForStarted()) {
        std::fprintf(stderr, "%s\n", qPrintable(child.errorString()));
        return false;
    }
    const bool finished = child.waitForFinished(kChildMs);
    const QByteArray output = child.readAll();
    if (!finished)
        child.kill(), child.waitForFinished();
    const bool passed = finished && child.exitStatus() == QProcess::NormalExit && child.exitCode() == 0;
    if (!passed)
        std::fprintf(stderr, "%s\n%s (exit code %d)\n", output.constData(),
                     finished ? "the process failed" : "the process did not end", child.exitCode());
    return passed;
}

// A click through the window system on a widget of the main window.
void clickOnTheWindow(QWidget *widget)
{
    const QPoint at = window()->mapFromGlobal(widget->mapToGlobal(widget->rect().center()));
    QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier, at);
}

// Answers the dialogs of a way out as a row says and keeps what they showed.
class CWayOutDialogs : public QObject
{
public:
    CWayOutDialogs() { QCoreApplication::instance()->installEventFilter(this); }
    ~CWayOutDialogs() override { QCoreApplication::instance()->removeEventFilter(this); }

    QString saveAsName; // what Save As is given; empty: it is cancelled
    const char *question = "cancelButton";
    QStringList shown;  // each dialog: its class and texts
    int questions = 0;  // "The picture has been modified…"

    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *dialog = event->type() == QEvent::Show ? qobject_cast<QDialog *>(watched) : nullptr;
        if (!dialog || !dialog->isWindow())
            return false;
        QStringList texts;
        for (const QLabel *label : dialog->findChildren<QLabel *>())
            texts << label->text();
        shown << QString::fromLatin1(dialog->metaObject()->className()) + QStringLiteral(": ")
                     + texts.join(QLatin1Char(' ')).simplified();
        std::function<void(QDialog *)> answer = [](QDialog *d) { d->reject(); };
        auto button = [](const char *name) {
            return [name](QDialog *d) {
                if (auto *b = d->findChild<QPushButton *>(QString::fromLatin1(name)))
                    b->click();
                else
                    d->reject();
            };
        };
        if (dialog->inherits("CFileSaveDialog")) {
            answer = button("okButton");
        } else if (auto *files = qobject_cast<QFileDialog *>(dialog)) {
            const QString name = saveAsName;
            if (!name.isEmpty())
                answer = [files, name](QDialog *) {
                    files->selectFile(name);
                    static_cast<QDialog *>(files)->accept();
                };
        } else if (dialog->findChild<QPushButton *>(QStringLiteral("discardButton"))) {
            ++questions;
            answer = button(question);
        } else if (auto *box = qobject_cast<QMessageBox *>(dialog)) {
            // Replace the file there: the row named it.
            if (box->button(QMessageBox::Yes))
                answer = [box](QDialog *) { box->button(QMessageBox::Yes)->click(); };
        } else if (dialog->findChild<QPushButton *>(QStringLiteral("yesButton"))) {
            answer = button("yesButton");
        }
        QPointer<QDialog> guard(dialog);
        QTimer::singleShot(0, dialog, [guard, answer] {
            if (guard)
                answer(guard);
        });
        return false;
    }
};

} // namespace

class TestEditWalk : public QObject
{
    Q_OBJECT
private:
    QTemporaryDir m_folder;
    QString m_picture;

    // The picture without a black pixel of its own, a new history, no
    // correction; with `crop` a crop made as a user makes it: C, the top-left
    // corner dragged, Return.
    void start(bool crop)
    {
        QString error;
        QVERIFY2(EditWalk::startOn(m_picture, &error), qPrintable(error));
        if (!crop)
            return;
        const QSize whole = engine()->getSizeOfProcessedResultImage();
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kLoadedMachineTimeoutMs));
        press(Qt::Key_C);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), QStringLiteral("Crop"), kLoadedMachineTimeoutMs);
        QVERIFY(dragToolHandle(QStringLiteral("Crop"), false, QPoint(90, 60), Qt::NoModifier));
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kLoadedMachineTimeoutMs));
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), noTool(), kLoadedMachineTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(windowIsQuiet(), kLoadedMachineTimeoutMs);
        QVERIFY(engine()->getSizeOfProcessedResultImage() != whole);
    }

    // "Constrain to image" set by a click on the crop panel's box.
    void setConstrainToImage(bool on)
    {
        auto *box = ui().settingsWidget->findChild<QCheckBox *>(QStringLiteral("cbConstrainToImage"));
        QVERIFY(box);
        if (box->isChecked() == on)
            return;
        clickInTheColumn(box);
        QTRY_COMPARE(box->isChecked(), on);
        QTRY_VERIFY_WITH_TIMEOUT(windowIsQuiet(), kLoadedMachineTimeoutMs);
    }

    // The tool of `button` opened by a click, its first handle dragged.
    void openAndDrag(const QString &button, const QString &tool)
    {
        auto *widget = ui().settingsWidget->findChild<QAbstractButton *>(button);
        QVERIFY(widget);
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kLoadedMachineTimeoutMs));
        clickInTheColumn(widget);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), tool, kLoadedMachineTimeoutMs);
        const QPoint offset = tool == QLatin1String("Horizon") ? QPoint(0, 60) : QPoint(90, 60);
        QVERIFY2(dragToolHandle(tool, false, offset, Qt::NoModifier), "the drag made no undo step");
    }

    // The crop made (kept in `cropped`, at the history position `position`),
    // then the row's tool opened by its button and its first handle dragged;
    // false when a step failed.
    bool cropThenDragTheTool(Edit *cropped = nullptr, int *position = nullptr)
    {
        QFETCH(QString, button);
        QFETCH(QString, tool);
        start(true);
        if (QTest::currentTestFailed())
            return false;
        if (cropped)
            *cropped = EditWalk::currentEdit();
        if (position)
            *position = undoStack()->index();
        openAndDrag(button, tool);
        return !QTest::currentTestFailed();
    }

    // The perspective rectangle tool opened by its button (at the history
    // position `opened`), its top-left node dragged past the bottom-right one
    // by `past`; `moved` is that node.
    void crossTheRectangleNodes(ToolHandle *moved, QPoint *past, int *opened)
    {
        auto *button = ui().settingsWidget->findChild<QAbstractButton *>(QStringLiteral("rectTool"));
        QVERIFY(button);
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kLoadedMachineTimeoutMs));
        clickInTheColumn(button);
        const QString tool = QStringLiteral("Keystoning");
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), tool, kLoadedMachineTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(windowIsQuiet(), kLoadedMachineTimeoutMs);
        *opened = undoStack()->index();
        QGraphicsView *view = ui().graphicsViewSingle;
        *moved = toolHandle(tool, false);
        CRectangleNode *bottomRight = nullptr;
        for (CRectangleNode *node : visibleNodes(view)) {
            const QPointF p = node->scenePos();
            if (!bottomRight || p.x() + p.y() > bottomRight->scenePos().x() + bottomRight->scenePos().y())
                bottomRight = node;
        }
        QVERIFY(moved->item && bottomRight && bottomRight != moved->item);
        *past = view->mapFromScene(bottomRight->scenePos()) - moved->inViewport(view) + QPoint(60, 40);
        QVERIFY2(dragToolHandle(tool, false, *past, Qt::NoModifier), "the drag made no undo step");
    }

    // The palette slider `name`, given the focus by a click on its handle,
    // moved by `presses` presses of `key`.
    void moveSlider(const QString &name, Qt::Key key, int presses)
    {
        CESlider *owner = paletteSlider(name);
        QVERIFY(owner);
        QSlider *inner = owner->innerSlider();
        ui().scrollArea->ensureWidgetVisible(inner, 0, 0);
        QCoreApplication::processEvents();
        const QRect handle = static_cast<SliderWithHandleFunction *>(inner)->handleRect();
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          window()->mapFromGlobal(inner->mapToGlobal(handle.center())));
        QVERIFY2(QTest::qWaitFor([&] { return focused(inner) && windowIsQuiet(); }, kLoadedMachineTimeoutMs),
                 qPrintable(QStringLiteral("%1 took no focus from the click").arg(name)));
        for (int i = 0; i < presses; ++i)
            pressToTheFocus(key);
    }

    // A key to the window, which takes the focus first.
    void pressAndSettle(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kLoadedMachineTimeoutMs));
        pressToTheFocus(key, modifiers);
    }

    // A key to the widget that has the focus.
    void pressToTheFocus(Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(key, modifiers);
        QCoreApplication::processEvents();
        QVERIFY(QTest::qWaitFor(windowIsQuiet, kLoadedMachineTimeoutMs));
    }

    // The output as saved shows nothing outside the picture.
    static void verifyNoAreaOutside(const char *when)
    {
        const QImage output = EditWalk::renderedResult(3);
        QVERIFY(!output.isNull());
        QPoint at;
        const int black = EditWalk::blackPixels(output, &at);
        QVERIFY2(black == 0, qPrintable(QStringLiteral("%1: %2 pixels outside the picture in the %3 output at 1/8, "
                                                       "the first at %4,%5; shown %6")
                                            .arg(QString::fromLatin1(when))
                                            .arg(black)
                                            .arg(sizeText(output.size()))
                                            .arg(at.x())
                                            .arg(at.y())
                                            .arg(sizeText(engine()->getSizeOfProcessedResultImage()))));
    }

    static void verifySameEdit(const Edit &expected, const Edit &actual, const char *what)
    {
        const QString differs = EditWalk::difference(expected, actual, true);
        QVERIFY2(differs.isEmpty(), qPrintable(QStringLiteral("%1: %2").arg(QString::fromLatin1(what), differs)));
    }

    // The ratio chosen in the crop tool's chooser, with its keys (`keys`) or
    // as a pick in its list; the list closed, the chooser keeping the focus.
    static void chooseRatio(double ratio, bool keys)
    {
        auto *chooser = window()->findChild<ARWidget *>();
        QVERIFY(chooser && chooser->comboBox() && chooser->model());
        QComboBox *box = chooser->comboBox();
        QTRY_VERIFY(box->isVisible());
        ui().scrollArea->ensureWidgetVisible(box);
        QVERIFY(QTest::qWaitFor([&] { return focused(box); }, kLoadedMachineTimeoutMs));
        const int row = chooser->model()->findRatioIndex(ratio);
        QVERIFY(row >= 0);
        if (!keys) {
            QVERIFY(QMetaObject::invokeMethod(box, "activated", Q_ARG(int, row)));
            QVERIFY(QTest::qWaitFor(windowIsQuiet, kLoadedMachineTimeoutMs));
        }
        for (int i = 0; i < 12 && box->currentIndex() != row; ++i) {
            press(box->currentIndex() < row ? Qt::Key_Down : Qt::Key_Up);
            QVERIFY(QTest::qWaitFor(windowIsQuiet, kLoadedMachineTimeoutMs));
        }
        QCOMPARE(box->currentIndex(), row);
        QVERIFY(!box->isEditable());
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget *>(box));
    }

    static void toolRows()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tool");
        QTest::newRow("perspective rectangle") << "rectTool" << "Keystoning";
        QTest::newRow("horizon") << "horizonHTool" << "Horizon";
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        QString error;
        QVERIFY2(EditWalk::useSaver(QStringLiteral(LNVO3_SAVER), &error), qPrintable(error));
        m_picture = EditWalk::brightPicture(m_folder.path(), &error);
        QVERIFY2(!m_picture.isEmpty(), qPrintable(error));
        if (qEnvironmentVariableIsSet(kChildVariable))
            QVERIFY2(EditWalk::takeQuitSignals(&error), qPrintable(error));
        QCOMPARE(app()->initialize(nullptr), CBaseApplication::InitWindowShown);
        QVERIFY(window());
        window()->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
    }

    void cleanupTestCase()
    {
        if (window())
            window()->setImageModified(false);
    }

    // A crop, a tool's change applied (the crop turns automatic), then three
    // undos: the manual crop from before the tool is back, and an undo and a
    // redo onto that position give it again.
    void undoGivesBackTheManualCrop_data() { toolRows(); }
    void undoGivesBackTheManualCrop()
    {
        Edit cropped;
        int position = 0;
        if (!cropThenDragTheTool(&cropped, &position))
            return;
        pressAndSettle(Qt::Key_Return);
        QCOMPARE(host()->currentCorrectionId(), noTool());
        QVERIFY(engine()->getSizeOfProcessedResultImage() != cropped.shown);
        while (undoStack()->index() > position)
            QVERIFY(pressAndMoveHistory(Qt::Key_Z, Qt::ControlModifier, -1));
        const Edit undone = EditWalk::currentEdit();
        verifySameEdit(cropped, undone, "three undos");
        QVERIFY(pressAndMoveHistory(Qt::Key_Z, Qt::ControlModifier, -1));
        QVERIFY(pressAndMoveHistory(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier, 1));
        verifySameEdit(undone, EditWalk::currentEdit(), "an undo and a redo onto the same position");
    }

    // After a tool's change one C opens the crop tool, shown with its frame,
    // handles and pane; Escape then leaves the tool's change with an
    // automatic crop: nothing outside the picture.
    void cropKeyAfterAChangeOpensTheCropTool_data() { toolRows(); }
    void cropKeyAfterAChangeOpensTheCropTool()
    {
        if (!cropThenDragTheTool())
            return;
        pressAndSettle(Qt::Key_C);
        QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Crop"));
        const QString missing = EditWalk::missingOfTheTool(QStringLiteral("Crop"));
        QVERIFY2(missing.isEmpty(), qPrintable(QStringLiteral("the crop tool is without ") + missing));
        pressAndSettle(Qt::Key_Escape);
        QCOMPARE(host()->currentCorrectionId(), noTool());
        verifyNoAreaOutside("Escape from the crop tool");
    }

    // C after a tool's change, and at once a second key, before the rendering
    // that lays the crop tool's frame out: a second C or Return closes the
    // tool with the manual crop it would have started from, Escape cancels
    // it. The first manual crop starts from the automatic one, so nothing
    // outside the picture either way.
    void cropKeyThenAKeyAtOnce_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("constrain");
        QTest::addColumn<int>("second");
        QTest::newRow("perspective rectangle, Constrain to image, C twice")
            << "rectTool" << "Keystoning" << true << int(Qt::Key_C);
        QTest::newRow("perspective vertical, Constrain to image, C twice")
            << "verticalTool" << "Keystoning" << true << int(Qt::Key_C);
        QTest::newRow("horizon, Constrain to image, C twice") << "horizonHTool" << "Horizon" << true << int(Qt::Key_C);
        QTest::newRow("perspective vertical, C twice") << "verticalTool" << "Keystoning" << false << int(Qt::Key_C);
        QTest::newRow("perspective vertical, Constrain to image, C and Return")
            << "verticalTool" << "Keystoning" << true << int(Qt::Key_Return);
        QTest::newRow("perspective vertical, Constrain to image, C and Escape")
            << "verticalTool" << "Keystoning" << true << int(Qt::Key_Escape);
    }
    void cropKeyThenAKeyAtOnce()
    {
        QFETCH(QString, button);
        QFETCH(QString, tool);
        QFETCH(bool, constrain);
        QFETCH(int, second);
        start(false);
        if (QTest::currentTestFailed())
            return;
        setConstrainToImage(constrain);
        if (QTest::currentTestFailed())
            return;
        openAndDrag(button, tool);
        if (QTest::currentTestFailed())
            return;
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kLoadedMachineTimeoutMs));
        press(Qt::Key_C);
        press(Qt::Key(second));
        QTRY_VERIFY_WITH_TIMEOUT(windowIsQuiet(), kLoadedMachineTimeoutMs);
        QCOMPARE(host()->currentCorrectionId(), noTool());
        QCOMPARE(cropModule()->cropType(),
                 int(second == Qt::Key_Escape ? CCropCorrection::AutoCrop : CCropCorrection::ManualCrop));
        verifyNoAreaOutside("the crop tool closed at once");
    }

    // In a tool that an undo reopened, Escape gives the edit from before the
    // undo, and Return applies the change as the first Return did.
    void toolReopenedByAnUndo_data() { toolRows(); }
    void toolReopenedByAnUndo()
    {
        QFETCH(QString, tool);
        if (!cropThenDragTheTool())
            return;
        pressAndSettle(Qt::Key_Return);
        QCOMPARE(host()->currentCorrectionId(), noTool());
        const Edit applied = EditWalk::currentEdit();
        verifyNoAreaOutside("the first Return");
        QVERIFY(pressAndMoveHistory(Qt::Key_Z, Qt::ControlModifier, -1));
        QCOMPARE(host()->currentCorrectionId(), tool);
        pressAndSettle(Qt::Key_Escape);
        QCOMPARE(host()->currentCorrectionId(), noTool());
        verifySameEdit(applied, EditWalk::currentEdit(), "Escape in the reopened tool");
        verifyNoAreaOutside("Escape in the reopened tool");

        QVERIFY(pressAndMoveHistory(Qt::Key_Z, Qt::ControlModifier, -1));
        QCOMPARE(host()->currentCorrectionId(), tool);
        pressAndSettle(Qt::Key_Return);
        QCOMPARE(host()->currentCorrectionId(), noTool());
        const Edit again = EditWalk::currentEdit();
        QCOMPARE(sizeText(again.shown), sizeText(applied.shown));
        const QString differs = EditWalk::difference(applied, again, false);
        QVERIFY2(differs.isEmpty(), qPrintable(differs));
        verifyNoAreaOutside("Return in the reopened tool");
    }

    // A geometry change by a palette slider's keys turns a manual crop
    // automatic: nothing outside the picture, with "Constrain to image" or
    // without.
    void sliderChangeOutsideTheTools_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<bool>("constrain");
        QTest::newRow("Up / Down") << "sliderUpDown" << false;
        QTest::newRow("Up / Down, Constrain to image") << "sliderUpDown" << true;
        QTest::newRow("horizon Angle") << "angleSlider" << false;
    }
    void sliderChangeOutsideTheTools()
    {
        QFETCH(QString, slider);
        QFETCH(bool, constrain);
        start(true);
        if (QTest::currentTestFailed())
            return;
        setConstrainToImage(constrain);
        if (QTest::currentTestFailed())
            return;
        CESlider *owner = paletteSlider(slider);
        QVERIFY(owner);
        QSlider *inner = owner->innerSlider();
        QVERIFY(QTest::qWaitFor([&] { return focused(inner); }, kLoadedMachineTimeoutMs));
        const QSize before = engine()->getSizeOfProcessedResultImage();
        for (int i = 0; i < 4; ++i) {
            press(Qt::Key_Right);
            QVERIFY(QTest::qWaitFor(windowIsQuiet, kLoadedMachineTimeoutMs));
        }
        QVERIFY(engine()->getSizeOfProcessedResultImage() != before);
        verifyNoAreaOutside("the slider's change");
    }

    // The rectangle tool with its top-left node dragged past the bottom-right
    // one cannot be applied: Return says so once and the tool stays, with the
    // copy from when it became current. Undo and redo still move through the
    // tool's steps and Escape's, Escape gives the edit from before the tool,
    // and nodes put right again apply.
    void refusedApply_data()
    {
        QTest::addColumn<bool>("undoRedo");
        QTest::addColumn<bool>("validDrag");
        QTest::addColumn<bool>("escape");
        QTest::addColumn<int>("refusals");
        // The first refusal comes from a quit (Ctrl+Q), which closes the tool
        // as Return would: the quit ends there and the window stays.
        QTest::addColumn<bool>("quitFirst");
        QTest::newRow("Escape") << false << false << true << 1 << false;
        QTest::newRow("Return refused twice, Escape") << false << false << true << 2 << false;
        QTest::newRow("undo and redo, Escape, undo and redo") << true << false << true << 1 << false;
        QTest::newRow("a valid drag, Escape") << false << true << true << 1 << false;
        QTest::newRow("a valid drag, Return") << false << true << false << 1 << false;
        QTest::newRow("Ctrl+Q refused, Escape") << false << false << true << 1 << true;
        QTest::newRow("Ctrl+Q refused, a valid drag, Return") << false << true << false << 1 << true;
    }
    void refusedApply()
    {
        QFETCH(bool, undoRedo);
        QFETCH(bool, validDrag);
        QFETCH(bool, escape);
        QFETCH(int, refusals);
        QFETCH(bool, quitFirst);
        start(false);
        if (QTest::currentTestFailed())
            return;
        const Edit untouched = EditWalk::currentEdit();
        CShownDialogs dialogs;
        auto boxes = [&] { return dialogs.texts.join(QLatin1Char('|')); };
        const QString tool = QStringLiteral("Keystoning");
        ToolHandle moved;
        QPoint past;
        int opened = 0;
        crossTheRectangleNodes(&moved, &past, &opened);
        if (QTest::currentTestFailed())
            return;
        const Edit crossed = EditWalk::currentEdit();
        const int crossedAt = undoStack()->index();

        for (int refusal = 1; refusal <= refusals; ++refusal) {
            if (quitFirst && refusal == 1)
                pressAndSettle(Qt::Key_Q, Qt::ControlModifier);
            else
                pressAndSettle(Qt::Key_Return);
            QVERIFY(window()->isVisible());
            QVERIFY2(QTest::qWaitFor([&] { return dialogs.texts.size() >= refusal && windowIsQuiet(); },
                                     kLoadedMachineTimeoutMs),
                     qPrintable(boxes()));
            QCOMPARE(host()->currentCorrectionId(), tool);
            QVERIFY2(dialogs.texts.size() == refusal, qPrintable(boxes()));
            QVERIFY2(dialogs.texts.last().contains(QLatin1String("cannot be applied from current anchor points")),
                     qPrintable(boxes()));
            QCOMPARE(undoStack()->index(), crossedAt);
            verifySameEdit(crossed, EditWalk::currentEdit(), "the refused Return");
        }

        if (undoRedo) {
            QVERIFY(ui().actionUndo->isEnabled());
            QVERIFY(pressAndMoveHistory(Qt::Key_Z, Qt::ControlModifier, -1));
            QCOMPARE(undoStack()->index(), opened);
            QCOMPARE(host()->currentCorrectionId(), tool);
            QVERIFY(ui().actionRedo->isEnabled());
            QVERIFY(pressAndMoveHistory(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier, 1));
            QCOMPARE(host()->currentCorrectionId(), tool);
            verifySameEdit(crossed, EditWalk::currentEdit(), "an undo and a redo after the refusal");
        }
        if (validDrag) {
            // Back to a little beside where it started.
            QVERIFY2(dragHandle(tool, [&] { return moved; }, QPoint(30, 20) - past, Qt::NoModifier),
                     "the drag back made no undo step");
        }
        const Edit inTheTool = EditWalk::currentEdit();
        const int leftAt = undoStack()->index();
        pressAndSettle(escape ? Qt::Key_Escape : Qt::Key_Return);
        QVERIFY2(dialogs.texts.size() == refusals, qPrintable(boxes()));
        QCOMPARE(host()->currentCorrectionId(), noTool());
        QCOMPARE(undoStack()->index(), leftAt + 1);
        if (!escape) {
            QVERIFY(!EditWalk::difference(untouched, EditWalk::currentEdit(), true).isEmpty());
            return;
        }
        verifySameEdit(untouched, EditWalk::currentEdit(), "Escape after the refusal");
        QCOMPARE(sizeText(engine()->getSizeOfProcessedResultImage()), sizeText(untouched.shown));
        if (!undoRedo)
            return;
        QVERIFY(ui().actionUndo->isEnabled());
        QVERIFY(pressAndMoveHistory(Qt::Key_Z, Qt::ControlModifier, -1));
        QCOMPARE(host()->currentCorrectionId(), tool);
        verifySameEdit(inTheTool, EditWalk::currentEdit(), "an undo of Escape");
        QVERIFY(ui().actionUndo->isEnabled());
        QVERIFY(ui().actionRedo->isEnabled());
        QVERIFY(pressAndMoveHistory(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier, 1));
        QCOMPARE(host()->currentCorrectionId(), noTool());
        verifySameEdit(untouched, EditWalk::currentEdit(), "a redo of Escape");
        QVERIFY2(dialogs.texts.size() == refusals, qPrintable(boxes()));
    }

    // Another module's tool asked for with the rectangle tool's nodes crossed:
    // the rectangle tool closes as its Return would, which is refused. The
    // box shows once, the rectangle tool stays with its nodes and its copy,
    // and Escape gives the edit from before it. Over a manual crop (the
    // automatic one of a turned outline, kept in the crop tool) that a slider
    // in the rectangle tool turns automatic, the refused crop tool leaves
    // nothing behind: Escape gives that manual crop, frame and all.
    void refusedHandOver_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("manualCrop");
        QTest::newRow("C") << QString() << false;
        QTest::newRow("the crop button") << "cropTool" << false;
        QTest::newRow("the horizon line tool") << "horizonHTool" << false;
        QTest::newRow("C over a manual crop") << QString() << true;
    }
    void refusedHandOver()
    {
        QFETCH(QString, button);
        QFETCH(bool, manualCrop);
        start(false);
        if (QTest::currentTestFailed())
            return;
        if (manualCrop) {
            auto *box = ui().settingsWidget->findChild<QCheckBox *>(QStringLiteral("cbConstrainToImage"));
            QVERIFY(box);
            clickInTheColumn(box);
            QTRY_VERIFY_WITH_TIMEOUT(box->isChecked() && windowIsQuiet(), kLoadedMachineTimeoutMs);
            moveSlider(QStringLiteral("sliderLeftRight"), Qt::Key_Left, 2);
            if (QTest::currentTestFailed())
                return;
            pressAndSettle(Qt::Key_C);
            QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Crop"));
            pressAndSettle(Qt::Key_Return);
            QCOMPARE(host()->currentCorrectionId(), noTool());
            QVERIFY(cropModule() && cropModule()->cropType() == CCropCorrection::ManualCrop);
        }
        const Edit untouched = EditWalk::currentEdit();
        CShownDialogs dialogs;
        const QString tool = QStringLiteral("Keystoning");
        ToolHandle moved;
        QPoint past;
        int opened = 0;
        crossTheRectangleNodes(&moved, &past, &opened);
        if (QTest::currentTestFailed())
            return;
        if (manualCrop) {
            moveSlider(QStringLiteral("sliderUpDown"), Qt::Key_Left, 3);
            if (QTest::currentTestFailed())
                return;
            QCOMPARE(host()->currentCorrectionId(), tool);
            // The outline changed under the manual crop: it turned automatic.
            QVERIFY(cropModule()->cropType() == CCropCorrection::AutoCrop);
        }
        const Edit crossed = EditWalk::currentEdit();
        const int crossedAt = undoStack()->index();
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kLoadedMachineTimeoutMs));
        if (button.isEmpty()) {
            press(Qt::Key_C);
        } else {
            auto *widget = ui().settingsWidget->findChild<QAbstractButton *>(button);
            QVERIFY(widget);
            clickInTheColumn(widget);
        }
        // Both the other tool's step and the closing one go.
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return !dialogs.texts.isEmpty() && host()->currentCorrectionId() == tool
                                && undoStack()->index() == crossedAt && windowIsQuiet();
                     },
                     kLoadedMachineTimeoutMs),
                 qPrintable(QStringLiteral("%1 current, history %2/%3, boxes: %4")
                                .arg(host()->currentCorrectionId())
                                .arg(undoStack()->index())
                                .arg(undoStack()->count())
                                .arg(dialogs.texts.join(QLatin1Char('|')))));
        QVERIFY2(dialogs.texts.size() == 1, qPrintable(dialogs.texts.join(QLatin1Char('|'))));
        QVERIFY(dialogs.texts.first().contains(QLatin1String("cannot be applied from current anchor points")));
        verifySameEdit(crossed, EditWalk::currentEdit(), "the refused hand-over");
        pressAndSettle(Qt::Key_Escape);
        QCOMPARE(host()->currentCorrectionId(), noTool());
        verifySameEdit(untouched, EditWalk::currentEdit(), "Escape after the refused hand-over");
        QVERIFY2(dialogs.texts.size() == 1, qPrintable(dialogs.texts.join(QLatin1Char('|'))));
    }

    // The crop tool's size label reads the size the saver writes: a corner
    // dragged, the automatic rectangle a horizon turn leaves, a ratio chosen.
    void cropLabelIsTheSavedSize_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<double>("ratio"); // 0: none chosen
        QTest::addColumn<QPoint>("drag");
        QTest::newRow("a corner dragged") << 0.0 << 0.0 << QPoint(90, 60);
        QTest::newRow("horizon 12.3 degrees") << 12.3 << 0.0 << QPoint();
        QTest::newRow("4/3") << 0.0 << 4.0 / 3.0 << QPoint();
    }
    void cropLabelIsTheSavedSize()
    {
        QFETCH(double, angle);
        QFETCH(double, ratio);
        QFETCH(QPoint, drag);
        start(false);
        if (QTest::currentTestFailed())
            return;
        QCOMPARE(sizeText(engine()->getSizeOfProcessedResultImage()), QStringLiteral("2560x1600"));
        if (angle != 0) {
            CESlider *slider = paletteSlider(QStringLiteral("angleSlider"));
            QVERIFY(slider);
            slider->setValue(angle, true);
            QTRY_VERIFY_WITH_TIMEOUT(windowIsQuiet(), kLoadedMachineTimeoutMs);
        }
        pressAndSettle(Qt::Key_C);
        QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Crop"));
        if (!drag.isNull())
            QVERIFY(dragToolHandle(QStringLiteral("Crop"), false, drag, Qt::NoModifier));
        // Picked in the list: the whole picture's rectangle fitted to the ratio.
        if (ratio > 0) {
            chooseRatio(ratio, false);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kLoadedMachineTimeoutMs));
        const QString label = cropModule()->cropSizeLabel()->text();
        pressAndSettle(Qt::Key_Return);
        QCOMPARE(host()->currentCorrectionId(), noTool());
        QString error;
        const QSize saved = EditWalk::saveThroughTheWindow(m_folder.filePath(QStringLiteral("label.jpg")), &error);
        QVERIFY2(saved.isValid(), qPrintable(error));
        QCOMPARE(sizeText(engine()->getSizeOfProcessedResultImage()), sizeText(saved));
        QCOMPARE(label, OrvaneUtils::sizeToString(saved));
    }

    // Return right after a ratio is chosen in the chooser (its list closed)
    // applies the crop, as it does everywhere else in the tool.
    void returnAfterChoosingARatioApplies()
    {
        start(false);
        if (QTest::currentTestFailed())
            return;
        pressAndSettle(Qt::Key_C);
        QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Crop"));
        chooseRatio(1.5, true);
        if (QTest::currentTestFailed())
            return;
        const int index = undoStack()->index();
        press(Qt::Key_Return);
        QCoreApplication::processEvents();
        QTRY_VERIFY_WITH_TIMEOUT(windowIsQuiet(), kLoadedMachineTimeoutMs);
        QCOMPARE(host()->currentCorrectionId(), noTool());
        QCOMPARE(undoStack()->index(), index + 1);
        QCOMPARE(undoStack()->undoText(), QStringLiteral("Apply and close tool"));
        const QSize shown = engine()->getSizeOfProcessedResultImage();
        QVERIFY2(qAbs(shown.width() - 1.5 * shown.height()) <= 1.5, qPrintable(sizeText(shown)));
    }

    // A panel's reset records its step whether or not the edit was just
    // saved: Ctrl+Z gives back the edit from before it, the one on disk.
    void panelResetAfterASave_data()
    {
        QTest::addColumn<bool>("save");
        QTest::newRow("after a save") << true;
        QTest::newRow("without a save") << false;
    }
    void panelResetAfterASave()
    {
        QFETCH(bool, save);
        start(false);
        if (QTest::currentTestFailed())
            return;
        const QSize whole = engine()->getSizeOfProcessedResultImage();
        CESlider *owner = paletteSlider(QStringLiteral("sliderUpDown"));
        QVERIFY(owner);
        QVERIFY(QTest::qWaitFor([&] { return focused(owner->innerSlider()); }, kLoadedMachineTimeoutMs));
        for (int i = 0; i < 10; ++i) {
            press(Qt::Key_Right);
            QVERIFY(QTest::qWaitFor(windowIsQuiet, kLoadedMachineTimeoutMs));
        }
        const QSize edited = engine()->getSizeOfProcessedResultImage();
        QVERIFY(edited != whole);
        const QString path = m_folder.filePath(QStringLiteral("reset.jpg"));
        if (save) {
            QString error;
            const QSize saved = EditWalk::saveThroughTheWindow(path, &error);
            QVERIFY2(saved.isValid(), qPrintable(error));
            QCOMPARE(sizeText(saved), sizeText(edited));
        }
        QWidget *frame = owner;
        while (frame && !qobject_cast<COutsidePanelWidget *>(frame))
            frame = frame->parentWidget();
        QVERIFY(frame);
        auto *reset = frame->findChild<QPushButton *>(QStringLiteral("pushButtonReset"));
        QVERIFY(reset);
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kLoadedMachineTimeoutMs));
        clickInTheColumn(reset);
        QTRY_COMPARE_WITH_TIMEOUT(sizeText(engine()->getSizeOfProcessedResultImage()), sizeText(whole),
                                  kLoadedMachineTimeoutMs);
        QTRY_VERIFY_WITH_TIMEOUT(windowIsQuiet(), kLoadedMachineTimeoutMs);
        QVERIFY(pressAndMoveHistory(Qt::Key_Z, Qt::ControlModifier, -1));
        QCOMPARE(sizeText(engine()->getSizeOfProcessedResultImage()), sizeText(edited));
        if (save)
            QCOMPARE(sizeText(QImageReader(path).size()), sizeText(edited));
    }

    // Work to lose is the edit shown against what the files hold. After a
    // save over the opened picture (turned, or its perspective changed) the
    // picture as opened is in no file: an undo or Reset All back to it is
    // asked about at the quit, and saved then
    // it is written whole. A crop tool opened and closed with nothing changed
    // leaves the picture of the last save: the quit asks nothing. Each row
    // ends the program, so it runs in a process of its own.
    void quitAfterASave_data()
    {
        QTest::addColumn<QString>("back");
        QTest::addColumn<bool>("asks");
        QTest::newRow("a save over the picture, Ctrl+Z") << "Ctrl+Z" << true;
        QTest::newRow("a save over the picture, Reset All") << "Reset All" << true;
        QTest::newRow("a perspective change, Ctrl+S, C") << "C" << false;
    }
    void quitAfterASave()
    {
        QFETCH(QString, back);
        QFETCH(bool, asks);
        const QString row = QString::fromLatin1(QTest::currentDataTag());
        if (!qEnvironmentVariableIsSet(kChildVariable)) {
            QVERIFY2(passesInItsOwnProcess(m_folder.filePath(QStringLiteral("quit-") + back),
                                           {QStringLiteral("quitAfterASave:") + row}, {}),
                     qPrintable(row));
            return;
        }
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        const QString picture = folder.filePath(QStringLiteral("P.jpg"));
        QVERIFY(QFile::copy(m_picture, picture));
        QString error;
        QVERIFY2(EditWalk::startOn(picture, &error), qPrintable(error));
        const QSize opened = engine()->getSizeOfProcessedResultImage();
        CWayOutDialogs dialogs;
        auto boxes = [&] { return dialogs.shown.join(QLatin1Char('|')); };
        // Save As by Ctrl+S, written.
        auto saveAs = [&](const QString &name) {
            dialogs.saveAsName = name;
            const QSize shown = engine()->getSizeOfProcessedResultImage();
            pressAndSettle(Qt::Key_S, Qt::ControlModifier);
            QVERIFY2(QTest::qWaitFor(
                         [&] {
                             return QImageReader(name).size() == shown && !CBackgroundSaver::instance().isProcessing()
                                    && !QApplication::activeModalWidget() && windowIsQuiet();
                         },
                         kLoadedMachineTimeoutMs),
                     qPrintable(QStringLiteral("%1 is %2, shown %3; dialogs: %4")
                                    .arg(name, sizeText(QImageReader(name).size()), sizeText(shown), boxes())));
        };
        // A perspective change by the Up / Down slider's keys.
        auto changePerspective = [&] {
            QSlider *upDown = paletteSlider(QStringLiteral("sliderUpDown"))->innerSlider();
            clickInTheColumn(upDown);
            QVERIFY(QTest::qWaitFor([&] { return focused(upDown); }, kLoadedMachineTimeoutMs));
            for (int i = 0; i < 3; ++i)
                pressToTheFocus(Qt::Key_Right);
            QVERIFY(engine()->getSizeOfProcessedResultImage() != opened);
        };
        QString saved = picture;
        if (back == QLatin1String("C")) {
            changePerspective();
            saved = folder.filePath(QStringLiteral("saved.jpg"));
            saveAs(saved);
            pressAndSettle(Qt::Key_C);
            QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Crop"));
        } else {
            if (back == QLatin1String("Ctrl+Z")) {
                pressAndSettle(Qt::Key_R, Qt::ControlModifier);
                QCOMPARE(engine()->getSizeOfProcessedResultImage(), opened.transposed());
            } else {
                changePerspective();
            }
            const QSize changed = engine()->getSizeOfProcessedResultImage();
            saveAs(picture);
            if (back == QLatin1String("Ctrl+Z")) {
                QVERIFY(pressAndMoveHistory(Qt::Key_Z, Qt::ControlModifier, -1));
            } else {
                QWidget *reset = window()->findChild<QWidget *>(QStringLiteral("resetAllCorrections"));
                QVERIFY(reset && reset->isVisible() && reset->isEnabled());
                clickOnTheWindow(reset);
            }
            QVERIFY(QTest::qWaitFor([&] { return engine()->getSizeOfProcessedResultImage() == opened && windowIsQuiet(); },
                                    kLoadedMachineTimeoutMs));
            // The file holds the change, the window the picture as opened.
            QCOMPARE(sizeText(QImageReader(picture).size()), sizeText(changed));
            dialogs.question = "cancelButton";
            pressAndSettle(Qt::Key_Q, Qt::ControlModifier);
            QVERIFY2(QTest::qWaitFor([&] { return (dialogs.questions == 1 && windowIsQuiet()) || !window()->isVisible(); },
                                     kLoadedMachineTimeoutMs)
                         && dialogs.questions == 1,
                     qPrintable(QStringLiteral("the quit asked nothing; visible %1; dialogs: %2")
                                    .arg(window()->isVisible())
                                    .arg(boxes())));
            QVERIFY(window()->isVisible());
            QCOMPARE(engine()->getSizeOfProcessedResultImage(), opened);
            // Saved at the quit, the picture as opened is written whole.
            dialogs.question = "saveButton";
            saved = folder.filePath(QStringLiteral("original.jpg"));
            dialogs.saveAsName = saved;
        }
        const int questions = dialogs.questions;
        if (!asks)
            dialogs.question = "cancelButton";
        QVERIFY(QTest::qWaitFor([] { return focused(window()); }, kLoadedMachineTimeoutMs));
        press(Qt::Key_Q, Qt::ControlModifier);
        // A question not expected is answered Cancel: the window stays.
        QVERIFY2(QTest::qWaitFor([&] { return !window()->isVisible() || (!asks && dialogs.questions > questions); },
                                 kLoadedMachineTimeoutMs)
                     && !window()->isVisible(),
                 qPrintable(QStringLiteral("the program did not end; dialogs: %1").arg(boxes())));
        QCOMPARE(dialogs.questions - questions, asks ? 1 : 0);
        if (back == QLatin1String("C")) {
            // Closed by the quit, the tool left a manual crop: the flag changed, the picture did not.
            QCOMPARE(host()->currentCorrectionId(), noTool());
            QCOMPARE(int(cropModule()->cropType()), int(CCropCorrection::ManualCrop));
        }
        const QImage shown = EditWalk::renderedResult(3);
        QVERIFY(!shown.isNull());
        QSize onDisk;
        const double differs = meanDifference(shown, saved, &onDisk);
        QCOMPARE(sizeText(onDisk), sizeText(engine()->getSizeOfProcessedResultImage()));
        QVERIFY2(differs >= 0 && differs < 3, qPrintable(QStringLiteral("%1 differs from the picture shown by %2 a channel")
                                                             .arg(saved)
                                                             .arg(differs)));
        if (asks) {
            // The original's pixels: those of the test's own copy.
            QSize original;
            QImageReader reader(m_picture);
            reader.setScaledSize(shown.size());
            const double fromOriginal = meanDifference(reader.read(), saved, &original);
            QVERIFY2(fromOriginal >= 0 && fromOriginal < 3, qPrintable(QString::number(fromOriginal)));
        }
    }

    // The seeded walks; LNVO3_EDIT_WALK=seed:steps runs that one walk instead.
    void walk_data()
    {
        QTest::addColumn<uint>("seed");
        QTest::addColumn<int>("steps");
        const QString replay = qEnvironmentVariable("LNVO3_EDIT_WALK");
        if (!replay.isEmpty()) {
            QTest::addRow("seed %s", qPrintable(replay))
                << replay.section(QLatin1Char(':'), 0, 0).toUInt() << replay.section(QLatin1Char(':'), 1, 1).toInt();
            return;
        }
        for (const auto &walk : kWalks)
            QTest::addRow("seed %u, %d steps", walk.seed, walk.steps) << uint(walk.seed) << walk.steps;
    }
    // A walk may end the program: each runs in a process of its own, this
    // program again with the walk's seed.
    void walk()
    {
        QFETCH(uint, seed);
        QFETCH(int, steps);
        QVERIFY(steps > 0);
        if (!qEnvironmentVariableIsSet(kChildVariable)) {
            QVERIFY2(passesInItsOwnProcess(m_folder.filePath(QStringLiteral("process-%1").arg(seed)),
                                           {QStringLiteral("walk")},
                                           {QStringLiteral("LNVO3_EDIT_WALK=%1:%2").arg(seed).arg(steps)}),
                     "the walk's process failed");
            return;
        }
        EditWalk::CWalk walk(seed, steps, m_folder.path());
        const bool passed = walk.run();
        // The steps go to the output whole: a check's message is cut short.
        if (!passed)
            std::fprintf(stderr, "%s", qPrintable(walk.report()));
        if (walk.programEnded())
            std::fprintf(stderr, "the walk ended with the program after %d steps\n", int(walk.steps().size()));
        QVERIFY2(passed, qPrintable(walk.failure()));
    }
};

int main(int argc, char *argv[])
{
    // The application gets no test options: it would take them for files.
    int appArgc = 1;
    char *appArgv[] = {argv[0], nullptr};
    CRecordingLogger logger;
    CApplication application(appArgc, appArgv);
    // The engine hooks of the program.
    CEutils::setProcessingHook(applyDefaultParameters);
    CEutils::setStateHook(cleanupStateParameters);
    TestEditWalk test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_editWalk.moc"
