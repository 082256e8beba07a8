// Keys and the wheel as the window system hands them to the real main window:
// through its shortcuts, the application's event filters and the settings
// column's scroll area, to the value bubbles, sliders, the file browser and
// its rename editor, and the crop and Escape commands.
#include "ShownDialogs.h"
#include "WindowDriving.h"

#include <ARCtrl/ARModel.h>
#include <ARCtrl/ARWidget.h>
#include <StyledComboBox.h>
#include <CBaseGraphicsScene.h>
#include <CBeforeAfterView.h>
#include <CBubbleWidget.h>
#include <CCorrectionModuleHost.h>
#include <CESlider.h>
#include <COutsidePanelWidget.h>
#include <CEutils.h>
#include <CInternalSlider.h>
#include <CropCorrection.h>
#include <CropGraphicsRect.h>
#include <DictionaryHooks.h>
#include <CSettingsWidget.h>
#include <CRectangleNode.h>
#include <CUndoController.h>
#include <CustomUndoCommands.h>
#include <IProcessEngine.h>
#include <MainWindowUiLocker.h>
#include <RecordingLogger.h>
#include <ThumbnailsView.h>
#include <TiltShiftCorrection.h>
#include <TiltShiftItemGroup.h>
#include <TiltShiftLineItem.h>
#include <CropGraphicsItems.h>

#include <OrvaneFramework/Image.h>

#include <QtCore/QPointer>
#include <QtCore/QScopeGuard>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImageReader>
#include <QtGui/QWheelEvent>
#include <QtGui/QWindow>
#include <QtTest/QtTest>
#include <QtTest/qtestspontaneevent.h>
#include <QtWidgets/QAbstractButton>
#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QAction>
#include <QtWidgets/QComboBox>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QSlider>
#include <QtWidgets/QStackedWidget>

using namespace ORVANE_NAMESPACE;

namespace {

const QString kNoTool = WindowTestSupport::noTool();

using namespace WindowTestSupport;

// Every tool: its button in the settings column (none: the crop key) and the
// correction it makes current.
const struct
{
    const char *name, *button, *tool;
} kTools[] = {{"perspective rectangle", "rectTool", "Keystoning"},
              {"perspective vertical parallel", "verticalTool", "Keystoning"},
              {"horizon", "horizonHTool", "Horizon"},
              {"crop", "", "Crop"},
              {"miniature effect", "tiltshiftTool", "TiltShift"}};

// Scrolls the settings column to show `widget` with room below for a notch.
void scrollColumnTo(QWidget *widget)
{
    QScrollBar *bar = ui().scrollArea->verticalScrollBar();
    ui().scrollArea->ensureWidgetVisible(widget, 0, 0);
    bar->setValue(std::min(bar->value(), bar->maximum() - 40));
    QCoreApplication::processEvents();
}

void type(const QString &text)
{
    for (const QChar c : text)
        QTest::keyClick(window()->windowHandle(), c.toLatin1());
}

// A wheel notch at `widget`'s centre as the window system's arrives: a
// spontaneous event through the application's notify, which hands it from
// the widget under the pointer on to its parents until one accepts it.
void wheelOver(QWidget *widget, int delta)
{
    const QPoint local = widget->rect().center();
    QWheelEvent wheel(QPointF(local), QPointF(widget->mapToGlobal(local)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QSpontaneKeyEvent::setSpontaneous(&wheel);
    QCoreApplication::instance()->notify(widget, &wheel);
    QCoreApplication::processEvents();
}

bool openPhoto(const QString &path)
{
    QSignalSpy finished(engine()->asQObject(), SIGNAL(processingFinished()));
    if (!window()->openFile(path, false, QString()))
        return false;
    const bool settled = QTest::qWaitFor(
        [&] { return finished.count() > 0 && engine()->isPictureLoaded() && quiet(); }, 20000);
    QCoreApplication::processEvents();
    return settled;
}

// Clicks the number of a focused slider's value bubble, as a user opens its
// editor; null when no editor took the focus.
QLineEdit *openBubbleEditor(QSlider *inner)
{
    auto *withBubble = qobject_cast<CInternalSlider *>(inner);
    const auto shown = [&] { return withBubble->bubble() && withBubble->bubble()->isVisible(); };
    if (!withBubble || !QTest::qWaitFor(shown, 20000))
        return nullptr;
    QLabel *number = withBubble->bubble()->findChild<QLabel *>();
    if (!number)
        return nullptr;
    // The bubble may be a window of its own; the click goes to the window under it.
    const QPoint global = number->mapToGlobal(number->rect().center());
    QWidget *top = QApplication::topLevelAt(global);
    if (!top || !top->windowHandle())
        top = inner->window();
    QTest::mouseClick(top->windowHandle(), Qt::LeftButton, Qt::NoModifier, top->mapFromGlobal(global));
    QLineEdit *editor = nullptr;
    QTest::qWaitFor([&] {
        editor = qobject_cast<QLineEdit *>(QApplication::focusWidget());
        return editor && editor->isVisible();
    }, 20000);
    return editor;
}

// The picture as Save As writes it, decoded; null when the save failed.
QImage savedPicture(const QString &path)
{
    QFile::remove(path);
    if (!engine()->saveOpenedFileSync(path, 95, false, false, Orvane::GetFileFormatFromPath(path.toUtf8().constData())))
        return QImage();
    QImageReader reader(path);
    return reader.read();
}

// The mean absolute difference of two pictures of one size, per channel.
double meanDifference(const QImage &a, const QImage &b)
{
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar *p = x.constScanLine(row);
        const uchar *q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(x.width()) * x.height() * 3);
}

} // namespace

class TestMainWindowKeys : public QObject
{
    Q_OBJECT
public:
    explicit TestMainWindowKeys(CRecordingLogger *logger) : m_logger(logger) {}

private:
    CRecordingLogger *m_logger;
    QTemporaryDir m_folder;
    std::unique_ptr<CShownDialogs> m_dialogs;
    // The river picture before a tool, without and with a crop.
    struct Picture
    {
        QSize shown;
        QImage saved;
    };
    QMap<bool, Picture> m_pictureBefore;

    // The photograph of the tests, opened from a folder of three.
    QString photo() const { return m_folder.filePath(QStringLiteral("b-Kite.jpg")); }

    void openThePhoto()
    {
        if (engine()->openedImagePath() != photo() || !engine()->isPictureLoaded())
            QVERIFY(openPhoto(photo()));
        if (host()->currentCorrectionId() != kNoTool)
            host()->cancelCurrentCorrection();
        if (ui().stackedWidget->currentWidget() == ui().pageImageBrowser)
            window()->onViewSingle();
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
    }

    // The photograph open and the crop tool opened by its key.
    bool openTheCropTool()
    {
        openThePhoto();
        if (QTest::currentTestFailed() || !QTest::qWaitFor([] { return focused(window()); }, 20000))
            return false;
        press(Qt::Key_C);
        return host()->currentCorrectionId() == QLatin1String("Crop");
    }

    // The drag that `tool`'s first or second handle gets, in view pixels.
    static QPoint dragOffset(const QString &tool, bool second)
    {
        if (tool == QLatin1String("Horizon"))
            return second ? QPoint(0, -40) : QPoint(0, 60);
        if (tool == QLatin1String("Crop"))
            return second ? QPoint(-90, -60) : QPoint(90, 60);
        if (tool == QLatin1String("TiltShift"))
            return second ? QPoint(30, 40) : QPoint(0, 60);
        return second ? QPoint(-90, 60) : QPoint(90, 60);
    }

    // The river picture open in the single view, no tool open, every
    // correction reset and, with `crop`, a crop made with the crop tool:
    // C, the top-left corner dragged, Return.
    void startFromTheRiverPicture(bool crop)
    {
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("BytheWater.jpg")));
        if (host()->currentCorrectionId() != kNoTool)
            host()->cancelCurrentCorrection();
        if (ui().stackedWidget->currentWidget() == ui().pageImageBrowser)
            window()->onViewSingle();
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        QVERIFY(QMetaObject::invokeMethod(window(), "onResetAll"));
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        const QSize whole = engine()->getSizeOfProcessedResultImage();
        QVERIFY(whole.isValid() && !whole.isEmpty());
        if (!crop)
            return;
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_C);
        QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Crop"));
        QVERIFY(dragToolHandle(QStringLiteral("Crop"), false, dragOffset(QStringLiteral("Crop"), false),
                               Qt::NoModifier));
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), kNoTool, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(quiet() && engine()->getSizeOfProcessedResultImage() != whole, 20000);
        QCOMPARE(cropModule()->cropType(), int(CCropCorrection::ManualCrop));
    }

    // Opens a tool as the user does: the crop tool by its key, the others
    // by their button in the settings column.
    void openTool(const QString &button, const QString &tool)
    {
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        if (button.isEmpty()) {
            press(Qt::Key_C);
        } else {
            auto *widget = ui().settingsWidget->findChild<QAbstractButton *>(button);
            QVERIFY(widget);
            clickInTheColumn(widget);
        }
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), tool, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
    }

    // What the window shows and Save As writes, kept to compare with later.
    Picture picture(const QString &name)
    {
        if (!QTest::qWaitFor(quiet, 20000))
            qWarning("the window is still busy");
        return {engine()->getSizeOfProcessedResultImage(), savedPicture(m_folder.filePath(name))};
    }
    // The set-up above, the picture kept in `before`, then the tool opened;
    // false when a step failed.
    bool openToolOnTheRiverPicture(const QString &button, const QString &tool, bool crop, Picture *before)
    {
        startFromTheRiverPicture(crop);
        if (QTest::currentTestFailed())
            return false;
        // The same set-up gives the same picture: it is saved once for each.
        const QSize shown = engine()->getSizeOfProcessedResultImage();
        Picture &kept = m_pictureBefore[crop];
        if (kept.saved.isNull() || kept.shown != shown)
            kept = picture(crop ? QStringLiteral("before-cropped.jpg") : QStringLiteral("before.jpg"));
        *before = kept;
        openTool(button, tool);
        return !QTest::currentTestFailed();
    }
    static void compareWithBefore(const Picture &after, const Picture &before)
    {
        QVERIFY(!before.saved.isNull() && !after.saved.isNull());
        QCOMPARE(before.saved.size(), before.shown);
        QCOMPARE(after.shown, before.shown);
        QCOMPARE(after.saved.size(), before.saved.size());
        const double difference = meanDifference(after.saved, before.saved);
        QVERIFY2(difference < 0.5, qPrintable(QString::number(difference)));
    }

    // The Up/Down slider's handle moved by Right x10, then Ctrl+Z back to
    // the start of the history; `edited` is the size the edit showed.
    static void editUpDownAndUndoIt(QSize *edited)
    {
        const QSize whole = engine()->getSizeOfProcessedResultImage();
        QSlider *upDown = paletteSlider(QStringLiteral("sliderUpDown"))->innerSlider();
        clickInTheColumn(upDown);
        QTRY_VERIFY_WITH_TIMEOUT(focused(upDown), 20000);
        for (int i = 0; i < 10; ++i) {
            press(Qt::Key_Right);
            QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        }
        *edited = engine()->getSizeOfProcessedResultImage();
        QVERIFY(*edited != whole);
        while (undoStack()->canUndo())
            QVERIFY(pressAndMoveHistory(Qt::Key_Z, Qt::ControlModifier, -1));
        QCOMPARE(engine()->getSizeOfProcessedResultImage(), whole);
        QVERIFY(ui().actionRedo->isEnabled());
    }

    static CESlider *maskOpacity()
    {
        return ui().correctionToolPane->findChild<CESlider *>(QStringLiteral("slBackgroundOpacity"));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        for (const char *name : {"a-Path.jpg", "b-Kite.jpg", "c-Autumn.jpg"}) {
            const QString file = QString::fromLatin1(name);
            QVERIFY(QFile::copy(samplePath(file.mid(2)), m_folder.filePath(file)));
        }
        QCOMPARE(app()->initialize(nullptr), CBaseApplication::InitWindowShown);
        QVERIFY(window());
        window()->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        m_dialogs = std::make_unique<CShownDialogs>("CPreferencesDlg");
    }

    void init() { m_dialogs->texts.clear(); }

    void cleanup() { QVERIFY2(m_dialogs->texts.isEmpty(), qPrintable(m_dialogs->texts.join(QLatin1Char('|')))); }

    // Before any picture: C opens nothing and records nothing.
    void cropKeyWithoutAPicture()
    {
        QVERIFY(!engine()->isPictureLoaded());
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        const int steps = undoStack()->count();
        press(Qt::Key_C);
        QMetaObject::invokeMethod(window(), "onCropTool");
        QCOMPARE(host()->currentCorrectionId(), kNoTool);
        QCOMPARE(undoStack()->count(), steps);
    }

    // In the file browser Return opens the selected picture, and commits the
    // rename editor without opening another one or the picture.
    void returnInTheFileBrowser()
    {
        // The window starts on the browser page, no picture open.
        QCOMPARE(ui().stackedWidget->currentWidget(), ui().pageImageBrowser);
        QVERIFY(QMetaObject::invokeMethod(window(), "setImageBrowserLocalDir", Qt::DirectConnection,
                                          Q_ARG(QString, m_folder.path()), Q_ARG(bool, false), Q_ARG(bool, true)));
        CThumbnailsView *view = ui().imageBrowserView;
        QAbstractItemModel *model = view->model();
        auto row = [&](const QString &name) {
            for (int i = 0; i < model->rowCount(view->rootIndex()); ++i) {
                const QModelIndex index = model->index(i, 0, view->rootIndex());
                if (index.data(Qt::DisplayRole).toString().startsWith(name))
                    return index;
            }
            return QModelIndex();
        };
        QTRY_VERIFY_WITH_TIMEOUT(row(QStringLiteral("a-Path")).isValid() && row(QStringLiteral("c-Autumn")).isValid(),
                                 20000);

        // The rename editor: Return renames and closes it, and opens nothing.
        view->setCurrentIndex(row(QStringLiteral("a-Path")));
        QTRY_VERIFY_WITH_TIMEOUT(focused(view), 20000);
        view->edit(view->currentIndex());
        QLineEdit *editor = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((editor = qobject_cast<QLineEdit *>(QApplication::focusWidget())) && editor->isVisible(),
                                 20000);
        QCOMPARE(editor->objectName(), QStringLiteral("ThumbnailsViewEditor"));
        editor->selectAll();
        type(QStringLiteral("renamed"));
        press(Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo::exists(m_folder.filePath(QStringLiteral("renamed.jpg"))), 20000);
        QVERIFY(!QFileInfo::exists(m_folder.filePath(QStringLiteral("a-Path.jpg"))));
        QTRY_VERIFY_WITH_TIMEOUT(!editor->isVisible(), 20000);
        QVERIFY(!view->isPersistentEditorOpen(view->currentIndex()));
        QCOMPARE(QApplication::focusWidget(), view);
        QVERIFY(!engine()->isPictureLoaded());

        // Return on a selected picture opens it.
        view->setCurrentIndex(row(QStringLiteral("c-Autumn")));
        view->selectionModel()->select(view->currentIndex(), QItemSelectionModel::ClearAndSelect);
        QTRY_VERIFY_WITH_TIMEOUT(focused(view), 20000);
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(engine()->openedImagePath(), m_folder.filePath(QStringLiteral("c-Autumn.jpg")),
                                  20000);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
    }
    // A value typed into a slider's bubble is applied by Return and by the
    // keypad's Enter: the slider moves, the editor closes, one undo step.
    void bubbleValueAppliedByReturnAndEnter_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("key");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<double>("value");
        QTest::newRow("Up / Down, Return") << "sliderUpDown" << int(Qt::Key_Return) << "12" << 12.0;
        QTest::newRow("Left / Right, keypad Enter") << "sliderLeftRight" << int(Qt::Key_Enter) << "-7" << -7.0;
        QTest::newRow("Angle, Return") << "angleSlider" << int(Qt::Key_Return) << "3" << 3.0;
    }
    void bubbleValueAppliedByReturnAndEnter()
    {
        QFETCH(QString, slider);
        QFETCH(int, key);
        QFETCH(QString, typed);
        QFETCH(double, value);
        openThePhoto();
        CESlider *owner = paletteSlider(slider);
        QVERIFY(owner);
        QSlider *inner = owner->innerSlider();
        QTRY_VERIFY_WITH_TIMEOUT(inner->isVisible(), 20000);
        ui().scrollArea->ensureWidgetVisible(owner);
        // Focused, the slider shows its bubble; a click on its number opens the editor.
        QTRY_VERIFY_WITH_TIMEOUT(focused(inner), 20000);
        QLineEdit *editor = openBubbleEditor(inner);
        QVERIFY(editor);
        // The editor opens with its text selected.
        type(typed);
        const int steps = undoStack()->count();
        press(Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QVERIFY(!editor->isVisible());
        QCOMPARE(owner->value().toDouble(), value);
        QTRY_COMPARE_WITH_TIMEOUT(undoStack()->count(), steps + 1, 20000);
        QCOMPARE(undoStack()->undoText(), QStringLiteral("Slider value changed"));
        QCOMPARE(host()->currentCorrectionId(), kNoTool);
    }

    // Arrow keys step a focused palette slider at every press; none of them
    // reaches the window's previous and next picture keys.
    void arrowKeysStepAFocusedSlider_data()
    {
        QTest::addColumn<QString>("slider");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("step");
        QTest::newRow("Angle, Right") << "angleSlider" << int(Qt::Key_Right) << 1;
        QTest::newRow("Up / Down, Right") << "sliderUpDown" << int(Qt::Key_Right) << 1;
        QTest::newRow("Up / Down, Left") << "sliderUpDown" << int(Qt::Key_Left) << -1;
    }
    void arrowKeysStepAFocusedSlider()
    {
        QFETCH(QString, slider);
        QFETCH(int, key);
        QFETCH(int, step);
        openThePhoto();
        CESlider *owner = paletteSlider(slider);
        QVERIFY(owner);
        QSlider *inner = owner->innerSlider();
        ui().scrollArea->ensureWidgetVisible(owner);
        QTRY_VERIFY_WITH_TIMEOUT(focused(inner), 20000);
        const int start = inner->value();
        for (int i = 1; i <= 5; ++i) {
            press(Qt::Key(key));
            QCOMPARE(inner->value(), start + i * step);
            // Each step is processed before the next press, as a user's pace
            // gives. A run long enough for the views' progress label switches
            // the window's close button off and on, and the window comes back
            // from that re-created; the run here may be too short for it.
            QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
            window()->enableClosing(false);
            window()->enableClosing(true);
            QVERIFY(QTest::qWaitForWindowExposed(window()));
            QTRY_VERIFY_WITH_TIMEOUT((QApplication::setActiveWindow(window()), window()->isActiveWindow()), 20000);
            QVERIFY2(inner->hasFocus(), qPrintable(QApplication::focusWidget()
                                                       ? QApplication::focusWidget()->objectName()
                                                       : QStringLiteral("no focus")));
        }
        QCOMPARE(engine()->openedImagePath(), photo());
        owner->resetToDefault();
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
    }

    // A wheel notch over a slider that was not clicked scrolls the column by
    // 15 pixels and leaves the slider; over a clicked one it steps the slider
    // and the column stays.
    void wheelOverTheSettingsColumn()
    {
        openThePhoto();
        CESlider *owner = paletteSlider(QStringLiteral("sliderUpDown"));
        QVERIFY(owner);
        QSlider *inner = owner->innerSlider();
        QScrollBar *bar = ui().scrollArea->verticalScrollBar();
        QTRY_VERIFY_WITH_TIMEOUT(inner->isVisible(), 20000);
        QVERIFY2(bar->maximum() > 60, qPrintable(QString::number(bar->maximum())));
        scrollColumnTo(owner);
        const int scrolled = bar->value();
        const int value = inner->value();
        wheelOver(inner, -120);
        QCOMPARE(inner->value(), value);
        QCOMPARE(bar->value(), scrolled + 15);

        // Clicked on its handle, the slider takes the wheel.
        const QRect handle = static_cast<SliderWithHandleFunction *>(inner)->handleRect();
        QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                          window()->mapFromGlobal(inner->mapToGlobal(handle.center())));
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        const int clicked = inner->value();
        const int position = bar->value();
        wheelOver(inner, 120);
        QCOMPARE(inner->value(), clicked + 13);
        QCOMPARE(bar->value(), position);
        owner->resetToDefault();
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);

        // Over the Perspective "Auto correct" list the column scrolls too; the
        // list keeps its choice.
        auto *autoMode = ui().settingsWidget->findChild<QComboBox *>(QStringLiteral("cbAutoCorrectMode"));
        QVERIFY(autoMode && autoMode->isVisible());
        scrollColumnTo(autoMode);
        const int index = autoMode->currentIndex();
        const int before = bar->value();
        wheelOver(autoMode, -120);
        QCOMPARE(autoMode->currentIndex(), index);
        QCOMPARE(bar->value(), before + 15);
    }

    // C without a picture does nothing; with one the first C opens the crop
    // tool and the second applies it, each an undo step.
    void cropKeyTwice()
    {
        openThePhoto();
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        const int steps = undoStack()->count();
        press(Qt::Key_C);
        QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Crop"));
        // The window shown again around the processing gives no slider the
        // focus: no value bubble comes up over Perspective "Intensity".
        auto *intensity = qobject_cast<CInternalSlider *>(
            paletteSlider(QStringLiteral("keystoningSliderIntensity"))->innerSlider());
        QVERIFY(intensity);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        window()->enableClosing(false);
        window()->enableClosing(true);
        QVERIFY(QTest::qWaitForWindowExposed(window()));
        QTRY_VERIFY_WITH_TIMEOUT((QApplication::setActiveWindow(window()), window()->isActiveWindow()), 20000);
        QVERIFY(!intensity->hasFocus());
        QVERIFY(!intensity->bubble() || !intensity->bubble()->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_C);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), kNoTool, 20000);
        QCOMPARE(undoStack()->count(), steps + 2);
        QCOMPARE(undoStack()->text(steps + 1), QStringLiteral("Activate crop tool"));
    }

    // An undo that reopens the applied crop tool makes the applied crop the
    // state from before the tool: Escape after a second undo inside it
    // returns to that crop, not to what the second undo brought back.
    void escapeAfterTwoUndosInsideTheTool()
    {
        openThePhoto();
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_C);
        QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Crop"));
        auto *crop = qobject_cast<CCropCorrection *>(host()->moduleById(QStringLiteral("Crop"))->qobject());
        QVERIFY(crop && crop->cropGraphicsRect());
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        const QRectF first(0.1, 0.1, 0.5, 0.5);
        const QRectF second(0.3, 0.35, 0.4, 0.3);
        for (const QRectF &rect : {first, second}) {
            QVERIFY(crop->cropGraphicsRect()->setCropRect(rect));
            CUndoController::instance().createUndoCommand(QStringLiteral("Crop rect moved"));
            QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        }
        auto near = [](const QRectF &a, const QRectF &b) {
            return qAbs(a.x() - b.x()) < 1e-3 && qAbs(a.y() - b.y()) < 1e-3 && qAbs(a.width() - b.width()) < 1e-3 &&
                   qAbs(a.height() - b.height()) < 1e-3;
        };
        QVERIFY(focused(window()));
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), kNoTool, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), QStringLiteral("Crop"), 20000);
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_Z, Qt::ControlModifier);
        const bool undone =
            QTest::qWaitFor([&] { return near(crop->cropGraphicsRect()->normalizedCropRect(), first); }, 20000);
        const QRectF shown = crop->cropGraphicsRect()->normalizedCropRect();
        QStringList history;
        for (int i = 0; i < undoStack()->count(); ++i)
            history << undoStack()->text(i);
        QVERIFY2(undone, qPrintable(QStringLiteral("crop %1 %2 %3 %4, tool %5, quiet %6, history at %7 of: %8")
                                        .arg(shown.x())
                                        .arg(shown.y())
                                        .arg(shown.width())
                                        .arg(shown.height())
                                        .arg(host()->currentCorrectionId())
                                        .arg(WindowTestSupport::windowIsQuiet())
                                        .arg(undoStack()->index())
                                        .arg(history.join(QStringLiteral(", ")))));
        QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Crop"));
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), kNoTool, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        const QRectF after = crop->cropGraphicsRect()->normalizedCropRect();
        QVERIFY2(near(after, second), qPrintable(QStringLiteral("%1 %2 %3 %4")
                                                     .arg(after.x())
                                                     .arg(after.y())
                                                     .arg(after.width())
                                                     .arg(after.height())));
    }

    // The crop tool pane's mask opacity sets no engine parameter: moving it
    // is no fault.
    void maskOpacitySliderMovesQuietly()
    {
        QVERIFY(openTheCropTool());
        CESlider *opacity = maskOpacity();
        QVERIFY(opacity);
        QTRY_VERIFY_WITH_TIMEOUT(focused(opacity->innerSlider()), 20000);
        m_logger->clear();
        const int start = opacity->innerSlider()->value();
        press(Qt::Key_Left);
        QCOMPARE(opacity->innerSlider()->value(), start - 1);
        press(Qt::Key_Right);
        QCOMPARE(opacity->innerSlider()->value(), start);
        QVERIFY2(m_logger->count(QStringLiteral("ASSERT")) == 0, qPrintable(m_logger->lines().join(QLatin1Char('\n'))));
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        host()->cancelCurrentCorrection();
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
    }

    // Return with nothing focused applies the open tool.
    void returnWithoutAnEditorAppliesTheTool()
    {
        openThePhoto();
        auto *horizon = ui().settingsWidget->findChild<QAbstractButton *>(QStringLiteral("horizonHTool"));
        QVERIFY(horizon);
        horizon->click();
        QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Horizon"));
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        const int steps = undoStack()->count();
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), kNoTool, 20000);
        QCOMPARE(undoStack()->text(undoStack()->count() - 1), QStringLiteral("Apply and close tool"));
        QVERIFY(undoStack()->count() > steps);
    }

    // Return and the keypad Enter apply the open tool while a slider has the
    // focus: the slider takes neither.
    void returnWithAFocusedSliderAppliesTheTool_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }
    void returnWithAFocusedSliderAppliesTheTool()
    {
        QFETCH(int, key);
        QVERIFY(openTheCropTool());
        CESlider *opacity = maskOpacity();
        QVERIFY(opacity);
        QTRY_VERIFY_WITH_TIMEOUT(focused(opacity->innerSlider()), 20000);
        // The closed tool's pane goes with its slider.
        QPointer<QSlider> inner = opacity->innerSlider();
        const int value = inner->value();
        QSignalSpy moved(inner.data(), &QSlider::valueChanged);
        press(Qt::Key(key), key == Qt::Key_Enter ? Qt::KeypadModifier : Qt::NoModifier);
        QVERIFY(!inner || inner->value() == value);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), kNoTool, 20000);
        QCOMPARE(undoStack()->text(undoStack()->count() - 1), QStringLiteral("Apply and close tool"));
        QCOMPARE(moved.count(), 0);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
    }

    // The Escape that closes an open drop-down list only closes the list; the
    // next one closes the tool.
    void escapeClosingAListKeepsTheTool_data()
    {
        QTest::addColumn<QString>("toolButton");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("list");
        QTest::newRow("Perspective Auto correct, crop tool") << QString() << "Crop" << "cbAutoCorrectMode";
        QTest::newRow("Aspect Ratio, crop tool") << QString() << "Crop" << "ARWidget";
        QTest::newRow("Blur shape, miniature effect") << "tiltshiftTool" << "TiltShift" << "cbBlurShape";
    }
    void escapeClosingAListKeepsTheTool()
    {
        QFETCH(QString, toolButton);
        QFETCH(QString, tool);
        QFETCH(QString, list);
        if (toolButton.isEmpty()) {
            QVERIFY(openTheCropTool());
        } else {
            openThePhoto();
            auto *button = ui().settingsWidget->findChild<QAbstractButton *>(toolButton);
            QVERIFY(button);
            button->click();
        }
        QCOMPARE(host()->currentCorrectionId(), tool);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        QComboBox *box = nullptr;
        if (list == QLatin1String("ARWidget")) {
            auto *chooser = window()->findChild<ARWidget *>();
            box = chooser ? chooser->comboBox() : nullptr;
        } else {
            box = window()->findChild<QComboBox *>(list);
        }
        QVERIFY(box);
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 20000);
        const int index = box->currentIndex();
        QTRY_VERIFY_WITH_TIMEOUT(focused(box), 20000);
        box->showPopup();
        QTRY_VERIFY_WITH_TIMEOUT(QApplication::activePopupWidget() && box->view()->isVisible(), 20000);
        QCOMPARE(QApplication::activeWindow(), window());
        press(Qt::Key_Escape);
        QTRY_VERIFY_WITH_TIMEOUT(!box->view()->isVisible(), 20000);
        QVERIFY(!QApplication::activePopupWidget());
        QCOMPARE(box->currentIndex(), index);
        QCoreApplication::processEvents();
        QCOMPARE(host()->currentCorrectionId(), tool);
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), kNoTool, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
    }

    // Escape while a custom ratio is typed ends the typing: the chooser shows
    // its choice from before and the crop tool stays; a second one closes it.
    void escapeInTheCustomRatioField()
    {
        QVERIFY(openTheCropTool());
        auto *chooser = window()->findChild<ARWidget *>();
        QVERIFY(chooser && chooser->comboBox() && chooser->model());
        QComboBox *box = chooser->comboBox();
        QTRY_VERIFY_WITH_TIMEOUT(box->isVisible(), 20000);
        const int row = box->currentIndex();
        const QString text = box->currentText();
        QVERIFY(row >= 0 && row != chooser->model()->addEntryRow());
        QTRY_VERIFY_WITH_TIMEOUT(focused(box), 20000);
        // As a pick of "Add Custom..." in the list.
        QVERIFY(QMetaObject::invokeMethod(box, "activated", Q_ARG(int, chooser->model()->addEntryRow())));
        QVERIFY(box->isEditable() && box->lineEdit());
        QTRY_VERIFY_WITH_TIMEOUT(box->hasFocus(), 20000);
        type(QStringLiteral("3/"));
        QCOMPARE(box->lineEdit()->text(), QStringLiteral("3/"));
        press(Qt::Key_Escape);
        QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Crop"));
        QVERIFY(!box->isEditable());
        QCOMPARE(box->currentIndex(), row);
        QCOMPARE(box->currentText(), text);
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), kNoTool, 20000);
        QCOMPARE(box->currentIndex(), row);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
    }

    // A corner of the perspective rectangle dragged with Ctrl applies at once;
    // Ctrl+Z takes the drag back with the tool still open, and Escape then
    // leaves the picture as it was before the tool.
    void escapeAfterAnUndoInThePerspectiveRectangleTool()
    {
        openThePhoto();
        // Without the crop of an earlier test: the crop is suspended while
        // the perspective tool is open.
        QVERIFY(QMetaObject::invokeMethod(window(), "onResetAll"));
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        const QSize before = engine()->getSizeOfProcessedResultImage();
        QVERIFY(before.isValid() && !before.isEmpty());
        auto *rect = ui().settingsWidget->findChild<QAbstractButton *>(QStringLiteral("rectTool"));
        QVERIFY(rect);
        rect->click();
        QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Keystoning"));
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        // The tool may show the picture without an earlier crop.
        const QSize inTool = engine()->getSizeOfProcessedResultImage();
        // The top-left corner, with Ctrl held at the press and the release.
        QVERIFY2(dragToolHandle(QStringLiteral("Keystoning"), false, QPoint(90, 60), Qt::ControlModifier),
                 "the Ctrl-drag made no undo step");
        QTRY_VERIFY_WITH_TIMEOUT(engine()->getSizeOfProcessedResultImage() != inTool && quiet(), 20000);
        QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Keystoning"));

        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_Z, Qt::ControlModifier);
        QTRY_COMPARE_WITH_TIMEOUT(engine()->getSizeOfProcessedResultImage(), inTool, 20000);
        QCOMPARE(host()->currentCorrectionId(), QStringLiteral("Keystoning"));
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), kNoTool, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        QCOMPARE(engine()->getSizeOfProcessedResultImage(), before);
    }

    // Escape leaves every tool with the picture, shown and saved, as it was
    // before the tool, whatever was dragged, undone or redone inside it, and
    // with a crop made before kept.
    void escapeGivesThePictureFromBeforeTheTool_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("moves");
        QTest::addColumn<bool>("crop");
        // d: a drag, D: a drag of the second handle, c: a drag with Ctrl,
        // u: Ctrl+Z, r: the redo key.
        const struct
        {
            const char *name, *moves;
        } sequences[] = {{"nothing", ""},
                         {"one drag", "d"},
                         {"two drags, Ctrl+Z", "dDu"},
                         {"a drag, Ctrl+Z, redo", "dur"},
                         {"a Ctrl-drag, Ctrl+Z", "cu"}};
        for (const bool crop : {false, true}) {
            for (const auto &tool : kTools) {
                for (const auto &sequence : sequences) {
                    QTest::addRow("%s, %s%s", tool.name, sequence.name, crop ? ", cropped before" : "")
                        << QString::fromLatin1(tool.button) << QString::fromLatin1(tool.tool)
                        << QString::fromLatin1(sequence.moves) << crop;
                }
            }
        }
    }
    void escapeGivesThePictureFromBeforeTheTool()
    {
        QFETCH(QString, button);
        QFETCH(QString, tool);
        QFETCH(QString, moves);
        QFETCH(bool, crop);
        Picture before;
        if (!openToolOnTheRiverPicture(button, tool, crop, &before))
            return;
        for (const QChar move : moves) {
            switch (move.toLatin1()) {
            case 'd':
            case 'D':
            case 'c': {
                const bool second = move == QLatin1Char('D');
                QVERIFY2(dragToolHandle(tool, second, dragOffset(tool, second),
                                        move == QLatin1Char('c') ? Qt::ControlModifier : Qt::NoModifier),
                         "the drag made no undo step");
                break;
            }
            case 'u':
                QVERIFY(pressAndMoveHistory(Qt::Key_Z, Qt::ControlModifier, -1));
                break;
            case 'r':
                QVERIFY(pressAndMoveHistory(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier, 1));
                break;
            }
            QCOMPARE(host()->currentCorrectionId(), tool);
        }
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_Escape);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), kNoTool, 20000);
        compareWithBefore(picture(QStringLiteral("after.jpg")), before);
        if (crop && !QTest::currentTestFailed())
            QCOMPARE(cropModule()->cropType(), int(CCropCorrection::ManualCrop));
    }

    // Return in a perspective or horizon tool keeps a crop made before when
    // the tool changed nothing; a change the tool applies turns the crop
    // automatic.
    void returnKeepsTheCropWhenTheToolChangedNothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("drag");
        QTest::newRow("perspective rectangle, no edit") << "rectTool" << "Keystoning" << false;
        QTest::newRow("perspective vertical parallel, no edit") << "verticalTool" << "Keystoning" << false;
        QTest::newRow("horizon, no edit") << "horizonHTool" << "Horizon" << false;
        QTest::newRow("perspective rectangle, a drag") << "rectTool" << "Keystoning" << true;
        QTest::newRow("horizon, a drag") << "horizonHTool" << "Horizon" << true;
    }
    void returnKeepsTheCropWhenTheToolChangedNothing()
    {
        QFETCH(QString, button);
        QFETCH(QString, tool);
        QFETCH(bool, drag);
        Picture before;
        if (!openToolOnTheRiverPicture(button, tool, true, &before))
            return;
        if (drag)
            QVERIFY(dragToolHandle(tool, false, dragOffset(tool, false), Qt::NoModifier));
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), kNoTool, 20000);
        if (drag) {
            QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
            QCOMPARE(cropModule()->cropType(), int(CCropCorrection::AutoCrop));
            QVERIFY(engine()->getSizeOfProcessedResultImage() != before.shown);
            return;
        }
        compareWithBefore(picture(QStringLiteral("after.jpg")), before);
        if (!QTest::currentTestFailed())
            QCOMPARE(cropModule()->cropType(), int(CCropCorrection::ManualCrop));
    }

    // A panel's reset, or Reset All, that leaves the edit as it is records
    // nothing, on the picture as opened and after Ctrl+Z back to it: Undo
    // stays off and the Up/Down edit can still be redone.
    void resetOfAnUntouchedPanelRecordsNothing_data()
    {
        QTest::addColumn<QString>("panel");
        QTest::addColumn<bool>("undoneEdit");
        for (const char *panel : {"HorizonPane", "KeystoningPane", "Reset All"}) {
            QTest::addRow("%s, opened", panel) << QString::fromLatin1(panel) << false;
            QTest::addRow("%s, Up/Down edit undone", panel) << QString::fromLatin1(panel) << true;
        }
    }
    void resetOfAnUntouchedPanelRecordsNothing()
    {
        QFETCH(QString, panel);
        QFETCH(bool, undoneEdit);
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("BytheWater.jpg"), true));
        const QSize whole = engine()->getSizeOfProcessedResultImage();
        QSize edited;
        if (undoneEdit) {
            editUpDownAndUndoIt(&edited);
            if (QTest::currentTestFailed())
                return;
        }
        const int index = undoStack()->index();
        const int count = undoStack()->count();
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        if (panel == QLatin1String("Reset All")) {
            auto *resetAll = window()->findChild<QAbstractButton *>(QStringLiteral("resetAllCorrections"));
            QVERIFY(resetAll && resetAll->isVisible());
            QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              window()->mapFromGlobal(resetAll->mapToGlobal(resetAll->rect().center())));
        } else {
            auto *frame = ui().settingsWidget->findChild<COutsidePanelWidget *>(panel);
            QVERIFY(frame);
            auto *reset = frame->findChild<QPushButton *>(QStringLiteral("pushButtonReset"));
            QVERIFY(reset);
            clickInTheColumn(reset);
        }
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        QCOMPARE(engine()->getSizeOfProcessedResultImage(), whole);
        QCOMPARE(undoStack()->index(), index);
        QCOMPARE(undoStack()->count(), count);
        QVERIFY(!ui().actionUndo->isEnabled());
        QCOMPARE(ui().actionRedo->isEnabled(), undoneEdit);
        QVERIFY(!window()->isImageModified());
        if (!undoneEdit)
            return;
        while (undoStack()->canRedo())
            QVERIFY(pressAndMoveHistory(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier, 1));
        QCOMPARE(engine()->getSizeOfProcessedResultImage(), edited);
    }

    // A panel's reset that changes only a setting the panel shows, not the
    // picture, is a step: undo gives the setting back and redo takes it
    // again. With "Constrain to image" the crop's reset switches the
    // automatic crop on again, which on the picture as opened cuts nothing.
    void resetOfAShownSettingRecordsAStep()
    {
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("BytheWater.jpg"), true));
        auto *constrain = ui().settingsWidget->findChild<QAbstractButton *>(QStringLiteral("cbConstrainToImage"));
        auto *automatic = ui().settingsWidget->findChild<QAbstractButton *>(QStringLiteral("cropAutoTool"));
        QVERIFY(constrain && automatic);
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()) && quiet(), 20000);
        QVERIFY(!constrain->isChecked());
        QVERIFY(automatic->isChecked());
        clickInTheColumn(constrain);
        QTRY_VERIFY_WITH_TIMEOUT(constrain->isChecked() && quiet(), 20000);
        // Kept across pictures: the next test starts without it.
        auto constrainOff = qScopeGuard([constrain] {
            if (constrain->isChecked())
                clickInTheColumn(constrain);
            QTRY_VERIFY_WITH_TIMEOUT(!constrain->isChecked() && quiet(), 20000);
        });
        clickInTheColumn(automatic);
        QTRY_VERIFY_WITH_TIMEOUT(!automatic->isChecked() && quiet(), 20000);
        const int index = undoStack()->index();
        const Orvane::Dictionary edit = engine()->resultDictionary();

        auto *frame = ui().settingsWidget->findChild<COutsidePanelWidget *>(QStringLiteral("CropPane"));
        QVERIFY(frame);
        auto *reset = frame->findChild<QPushButton *>(QStringLiteral("pushButtonReset"));
        QVERIFY(reset);
        clickInTheColumn(reset);
        QTRY_VERIFY_WITH_TIMEOUT(automatic->isChecked() && quiet(), 20000);
        QVERIFY(engine()->isSameEdit(edit));
        QVERIFY(constrain->isChecked());
        QCOMPARE(undoStack()->index(), index + 1);
        QCOMPARE(undoStack()->count(), index + 1);
        QCOMPARE(undoStack()->text(index), QStringLiteral("Reset module"));

        QVERIFY(pressAndMoveHistory(Qt::Key_Z, Qt::ControlModifier, -1));
        QVERIFY(!automatic->isChecked());
        QVERIFY(pressAndMoveHistory(Qt::Key_Y, Qt::ControlModifier | Qt::ShiftModifier, 1));
        QVERIFY(automatic->isChecked());
    }

    // A tool opened and closed by Return with nothing changed leaves no work
    // to lose, on the picture as opened and after an edit undone back to it.
    // The miniature effect's tool switches the effect on: Return keeps its
    // blur, which is work to lose.
    void toolClosedUnchangedLeavesNothingToLose_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("undoneEdit");
        QTest::addColumn<bool>("changes");
        for (const auto &tool : kTools) {
            const QString id = QString::fromLatin1(tool.tool);
            for (const bool undone : {false, true}) {
                QTest::addRow("%s%s", tool.name, undone ? ", Up/Down edit undone" : "")
                    << QString::fromLatin1(tool.button) << id << undone << (id == QLatin1String("TiltShift"));
            }
        }
    }
    void toolClosedUnchangedLeavesNothingToLose()
    {
        QFETCH(QString, button);
        QFETCH(QString, tool);
        QFETCH(bool, undoneEdit);
        QFETCH(bool, changes);
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("BytheWater.jpg"), true));
        const QSize whole = engine()->getSizeOfProcessedResultImage();
        if (undoneEdit) {
            QSize edited;
            editUpDownAndUndoIt(&edited);
            if (QTest::currentTestFailed())
                return;
        }
        QVERIFY(!window()->isImageModified());
        openTool(button, tool);
        if (QTest::currentTestFailed())
            return;
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        press(Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(host()->currentCorrectionId(), kNoTool, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
        QCOMPARE(engine()->getSizeOfProcessedResultImage(), whole);
        QCOMPARE(engine()->isPictureChanged(), changes);
        QCOMPARE(window()->isImageModified(), changes);
    }

    // A click on a palette slider's handle takes the handle where it stands:
    // the value stays and the history gets no step, at each of a few handle
    // positions (on a slider with more values than pixels, some pixels of the
    // handle stand for a neighbouring value). Keys that then take the value
    // away and back within one merged step leave the history as it was, and
    // Ctrl+Z still gives each earlier position's state.
    void clickOnTheHandleKeepsTheValue_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::newRow("click") << QList<int>();
        QTest::newRow("click, Left, Right") << QList<int>{Qt::Key_Left, Qt::Key_Right};
        QTest::newRow("click, Right, Left") << QList<int>{Qt::Key_Right, Qt::Key_Left};
    }
    void clickOnTheHandleKeepsTheValue()
    {
        QFETCH(QList<int>, keys);
        QVERIFY(WindowTestSupport::openSample(QStringLiteral("BytheWater.jpg"), true));
        // The keys' steps merge whatever the machine's pace; a new position
        // is a step of its own.
        QDateTime now = QDateTime::currentDateTime();
        CTimedCustomUndoCommnd::setClock([&now] { return now; });
        const auto restoreClock = qScopeGuard([] { CTimedCustomUndoCommnd::setClock(nullptr); });
        CESlider *owner = paletteSlider(QStringLiteral("sliderUpDown"));
        QVERIFY(owner);
        auto *inner = qobject_cast<CInternalSlider *>(owner->innerSlider());
        QVERIFY(inner);
        const QSize whole = engine()->getSizeOfProcessedResultImage();
        const int first = inner->value();
        QVERIFY(undoStack()->count() == 0 && !ui().actionUndo->isEnabled());
        constexpr int kPositions = 4;
        for (int position = 0; position < kPositions; ++position) {
            if (position > 0) {
                now = now.addSecs(10);
                QTRY_VERIFY_WITH_TIMEOUT(focused(inner), 20000);
                const int index = undoStack()->index();
                press(Qt::Key_Right);
                QTRY_VERIFY_WITH_TIMEOUT(undoStack()->index() == index + 1 && quiet(), 20000);
                QCOMPARE(inner->value(), first + position);
                now = now.addSecs(10);
            }
            const int value = inner->value();
            const int index = undoStack()->index();
            const int count = undoStack()->count();
            const QSize size = engine()->getSizeOfProcessedResultImage();
            ui().scrollArea->ensureWidgetVisible(owner, 0, 0);
            QCoreApplication::processEvents();
            QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
            const QPoint handle = inner->handleRect().center();
            QTest::mouseClick(window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                              window()->mapFromGlobal(inner->mapToGlobal(handle)));
            QTRY_VERIFY_WITH_TIMEOUT(inner->hasFocus() && quiet(), 20000);
            QVERIFY2(inner->value() == value, qPrintable(QStringLiteral("the click at %1,%2 on a slider %3 wide moved %4 to %5")
                                                             .arg(handle.x()).arg(handle.y()).arg(inner->width())
                                                             .arg(value).arg(inner->value())));
            for (const int key : qAsConst(keys)) {
                press(Qt::Key(key));
                QTRY_VERIFY_WITH_TIMEOUT(quiet(), 20000);
            }
            QCOMPARE(inner->value(), value);
            QCOMPARE(engine()->getSizeOfProcessedResultImage(), size);
            QVERIFY2(undoStack()->index() == index && undoStack()->count() == count,
                     qPrintable(QStringLiteral("at %1 the history went from %2/%3 to %4/%5 (its last step: \"%6\")")
                                    .arg(value).arg(index).arg(count).arg(undoStack()->index())
                                    .arg(undoStack()->count()).arg(undoStack()->undoText())));
            QCOMPARE(ui().actionUndo->isEnabled(), index > 0);
            QVERIFY(!ui().actionRedo->isEnabled());
        }
        for (int position = kPositions - 1; position > 0; --position) {
            QVERIFY(pressAndMoveHistory(Qt::Key_Z, Qt::ControlModifier, -1));
            QCOMPARE(inner->value(), first + position - 1);
        }
        QCOMPARE(engine()->getSizeOfProcessedResultImage(), whole);
        QVERIFY(!ui().actionUndo->isEnabled());
        QVERIFY(!window()->isImageModified());
    }

    // A bubble that the pointer's hover brought up goes when the column moves
    // the slider away from the still pointer.
    void hoverBubbleGoesWhenTheSliderMovesAway()
    {
        openThePhoto();
        CESlider *owner = paletteSlider(QStringLiteral("sliderLeftRight"));
        QVERIFY(owner);
        auto *inner = qobject_cast<CInternalSlider *>(owner->innerSlider());
        QVERIFY(inner);
        scrollColumnTo(owner);
        QTRY_VERIFY_WITH_TIMEOUT(focused(window()), 20000);
        const QPoint pointer = QCursor::pos();
        QCursor::setPos(inner->mapToGlobal(inner->rect().center()));
        QTRY_VERIFY_WITH_TIMEOUT(inner->bubble() && inner->bubble()->isVisible(), 20000);
        QVERIFY(!inner->hasFocus());
        QScrollBar *bar = ui().scrollArea->verticalScrollBar();
        bar->setValue(bar->value() > bar->maximum() / 2 ? 0 : bar->maximum());
        QVERIFY(!inner->rect().contains(inner->mapFromGlobal(QCursor::pos())));
        QTRY_VERIFY_WITH_TIMEOUT(!inner->bubble()->isVisible(), 20000);
        QCursor::setPos(pointer);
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
    TestMainWindowKeys test(&logger);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_mainWindowKeys.moc"
