// The crop module on a fake engine and a scene host: its ratio rules, its
// state bytes, its scene set-up, the handle drag and its reactions to the
// host and the engine.
#include "CropTestSupport.h"

#include "CropCorrection.h"
#include "CropGraphicsItems.h"
#include "CropGraphicsRect.h"

#include <CUndoController.h>
#include <RecordingLogger.h>
#include <Settings.h>

#include <QtCore/QDataStream>
#include <QtTest/QSignalSpy>

#include <cmath>

using ORVANE_NAMESPACE::CSettings;

namespace {

const QString kCrop = QStringLiteral("Crop");

struct Fixture
{
    // The order matters: engine and scene are ready and the spy is connected before
    // setCorrectionModuleHost(), which builds the items and announces the grid once. The rectangle
    // can be asked for only after that call.
    explicit Fixture(const QSize &sceneSize = QSize(1000, 800), const QSize &opened = QSize(1000, 800))
        : host(&scene)
    {
        scene.setSceneRect(QRectF(QPointF(0, 0), QSizeF(sceneSize)));
        engine.opened = opened;
        engine.result = sceneSize;
        TestApplication::instance()->engine = &engine;
        host.engine = &engine;
        host.enabled = QStringList{kCrop};
        gridSpy.reset(new QSignalSpy(&module, &CCropCorrection::cropShowGridChanged));
        module.setCorrectionModuleHost(&host);
        rect = module.cropGraphicsRect();
    }
    // Members go in reverse order after this body: spy, module, host, engine, then the scene, so
    // the module is destroyed while its host and engine still exist.
    ~Fixture() { TestApplication::instance()->engine = nullptr; }

    // Manual crop on (x, y, w, h) of the scene, with the crop current.
    void manual(const QRectF &sceneRect)
    {
        host.correction = kCrop;
        // Switching to manual and then sending the engine's signal lets the module react to a
        // rendering first; the rectangle is placed after that, so the reaction cannot replace it.
        // The log is cleared last, and a test sees just its own activities.
        module.activateSpecificCorrection(CropMode::manualCrop());
        emit engine.transformOutParamsChanged();
        place(sceneRect);
        host.activities.clear();
    }
    void place(const QRectF &sceneRect)
    {
        rect->mainRect()->setRect(0, 0, sceneRect.width(), sceneRect.height());
        rect->mainRect()->setPos(sceneRect.topLeft());
        rect->updateItemsFromMainRect();
    }
    QRectF current() const { return QRectF(rect->mainRect()->pos(), rect->mainRect()->rect().size()); }
    CCropPoint *handle(const QString &name) const
    {
        for (CCropPoint *p : rect->cropPoints())
            if (p->name() == name)
                return p;
        return nullptr;
    }
    void drag(const QString &name, const QPointF &proposed, const QPointF &pointer)
    {
        // Goes past the mouse events straight to the rectangle's slot. The proposal is where the
        // handle asks to go, the pointer is where the mouse is; they can differ, since the
        // pointer's box from the fixed corner decides whether the ratio turns.
        rect->onPointPosWillChanged(handle(name), proposed, pointer);
    }

    QGraphicsScene scene;
    AffineEngine engine;
    SceneHost host;
    CCropCorrection module;
    QScopedPointer<QSignalSpy> gridSpy;
    CCropGraphicsRect *rect = nullptr;
};

// Walks a state map and, through its byte arrays, the maps nested in it. Rectangles and points are
// looked at; other values, plain doubles included, pass unchecked.
bool allFinite(const QVariantMap &map)
{
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        const QVariant &v = it.value();
        if (v.type() == QVariant::RectF) {
            const QRectF r = v.toRectF();
            if (!std::isfinite(r.x()) || !std::isfinite(r.y()) || !std::isfinite(r.width())
                || !std::isfinite(r.height()))
                return false;
        } else if (v.type() == QVariant::PointF) {
            const QPointF p = v.toPointF();
            if (!std::isfinite(p.x()) || !std::isfinite(p.y()))
                return false;
        } else if (v.type() == QVariant::ByteArray && !allFinite(readMap(v.toByteArray()))) {
            return false;
        }
    }
    return true;
}

} // namespace

class TestCropModule : public QObject
{
    Q_OBJECT
private slots:
    void init();

    void ratioText_data();
    void ratioText();
    void ratioQueries();
    void ownRatioOnTurnedImage();

    void setUp();
    void setUpWithoutGroup();

    void stateFollowsSceneSize();
    void onlyNewestRestoreApplies();
    void newImageDropsPendingRestore();
    void restoreFollowsTheEngineAutoCropRect_data();
    void restoreFollowsTheEngineAutoCropRect();
    void stateOfSizelessScene();
    void storedGuardsAreLowered();

    void userMoveSwitchesToManual();
    void outlineChangeTurnsTheManualCropAutomatic_data();
    void outlineChangeTurnsTheManualCropAutomatic();
    void autoCropRect_data();
    void autoCropRect();
    void minimumSize_data();
    void minimumSize();
    void initialSetUp_data();
    void initialSetUp();
    void displayRule_data();
    void displayRule();
    void resetAndApply();
    void constrainPullsBackOntoAutoCrop();

    void handleDrag_data();
    void handleDrag();
    void flipTurnsRatio();
    void refusedFlipKeepsEngineRatio();
    void dragWithoutEngine();
    void refitOnSceneChange();
    void dragHoldsUndoCounter();
    void keyRepeatKeepsStep();
};

// QtTest calls this before every test and data row. The settings outlive a test, so a stored value
// from one row, such as the enabled flag in initialSetUp(), would change the defaults the next one
// expects.
void TestCropModule::init()
{
    CSettings settings;
    for (const char *key : {"CropCorrection/cropIsEnable", "CropCorrection/cropIsConstrainToImage",
                            "CropOverlayOpacity", "cropPanelShowGrid"})
        settings.remove(QLatin1String(key));
}

void TestCropModule::ratioText_data()
{
    QTest::addColumn<int>("rotation");
    QTest::addColumn<double>("current");
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("engineRatio");
    QTest::addColumn<double>("displayRatio");
    // The opened image is 6000 by 4000, own ratio 1.5. Text 0 asks for that ratio, and the current
    // crop decides which way round it goes.
    QTest::newRow("own ratio, landscape crop") << 0 << 1.5 << "0" << 1.5 << 1.5;
    QTest::newRow("own ratio, portrait crop") << 0 << 0.5 << "0" << 1 / 1.5 << 1 / 1.5;
    // On a turned image the engine's ratio is the reciprocal of the shown one.
    QTest::newRow("own ratio, turned image") << 1 << 1.5 << "0" << 1 / 1.5 << 1.5;
    QTest::newRow("16/9 on a portrait crop") << 0 << 0.75 << "1.77778" << 1 / 1.77778 << 1 / 1.77778;
    QTest::newRow("16/9 on a landscape crop") << 0 << 1.5 << "1.77778" << 1.77778 << 1.77778;
    // At exactly 1.0 the crop has no orientation, so the typed ratio is kept as it stands; on the
    // turned image of the next row the reciprocal appears on the display side.
    QTest::newRow("square never inverts") << 0 << 1.0 << "1.5" << 1.5 << 1.5;
    QTest::newRow("square on a turned image") << 1 << 1.0 << "1.5" << 1.5 << 1 / 1.5;
    // -1 marks a free crop and is not inverted, turned image or not.
    QTest::newRow("free") << 0 << 1.5 << "-1" << -1.0 << -1.0;
    QTest::newRow("free on a turned image") << 1 << 1.5 << "-1" << -1.0 << -1.0;
    QTest::newRow("not a number is the own ratio") << 0 << 1.5 << "abc" << 1.5 << 1.5;
}

void TestCropModule::ratioText()
{
    QFETCH(int, rotation);
    QFETCH(double, current);
    QFETCH(QString, text);
    QFETCH(double, engineRatio);
    QFETCH(double, displayRatio);
    Fixture f(QSize(1200, 800), QSize(6000, 4000));
    f.engine.rotation = rotation;
    // Set-up has already stored the image's ratio. Emptying the dictionary makes sure the value
    // read below comes from the touched control.
    f.engine.parameters = Orvane::Dictionary();
    f.rect->setAspectRatio(current);
    f.module.additionalControlTouched(text);
    bool present = false;
    QVERIFY(qFuzzyCompare(f.engine.cropRatio(&present), engineRatio));
    QVERIFY(present);
    QVERIFY(qFuzzyCompare(f.rect->aspectRatio(), displayRatio));
}

void TestCropModule::ratioQueries()
{
    Fixture f(QSize(1200, 800), QSize(6000, 4000));
    f.engine.changeCEPropertyFloat(kCECropRatio, 1.5);
    // The stored 1.5 equals 6000 / 4000 and is reported as 0, the code for the image's own ratio;
    // 0.6667 below comes back as stored.
    QCOMPARE(f.module.ratioFromEngine(), 0.0);
    f.engine.changeCEPropertyFloat(kCECropRatio, 0.6667);
    QCOMPARE(f.module.ratioFromEngine(), 0.6667);
    f.engine.parameters = Orvane::Dictionary();
    QCOMPARE(f.module.ratioFromEngine(), 0.0);

    // A ratio and its reciprocal count as the same, 1 / 1.5 being 2/3; 0.6667 misses that by about
    // 0.00003 and is refused. 0 stands for the image's ratio, which does not exist once the opened
    // size is invalid.
    QVERIFY(f.module.isSameRatio(1.5, 2.0 / 3.0));
    QVERIFY(!f.module.isSameRatio(1.5, 0.6667));
    QVERIFY(f.module.isSameRatio(0, 1.5));
    f.engine.opened = QSize(-1, -1);
    QVERIFY(!f.module.isSameRatio(0, 1.5));
}

void TestCropModule::ownRatioOnTurnedImage()
{
    Fixture f(QSize(800, 1200), QSize(6000, 4000));
    f.engine.rotation = 1;
    // Called by name and argument type through the meta-object, so a renamed slot or another
    // argument type fails here at run time, not when compiling.
    QVERIFY(QMetaObject::invokeMethod(&f.module, "setRatio", Q_ARG(double, 0)));
    QCOMPARE(f.engine.cropRatio(), 0.0);
    QCOMPARE(f.rect->aspectRatio(), 0.0);
}

void TestCropModule::setUp()
{
    Fixture f;
    QStringList names;
    QList<int> ids;
    for (CCropPoint *p : f.rect->cropPoints()) {
        names.append(p->name());
        ids.append(p->m_handleId);
        QVERIFY(!p->isPositionReportedOnPress());
    }
    QCOMPARE(names, QStringList({"CropLeftTop", "CropMidleTop", "CropRightTop", "CropLeftMidle", "CropRightMidle",
                                 "CropLeftBottom", "CropMidleBottom", "CropRightBottom"}));
    // The list runs row by row from the top left, but the ids do not: they are the handle numbers
    // of the ratio calculator, 1 to 3 along the top, 4 right, 5 to 7 along the bottom and 8 left.
    QCOMPARE(ids, QList<int>({1, 2, 3, 8, 4, 5, 6, 7}));
    QCOMPARE(f.module.overlayRect()->maskAlpha(), 153);
    QVERIFY(f.module.overlayRect()->isVisible());
    QCOMPARE(f.module.cropType(), int(CCropCorrection::AutoCrop));
    QCOMPARE(f.gridSpy->count(), 1);
    QCOMPARE(f.gridSpy->first().first().toBool(), true);
    for (CLine *line : f.rect->gridLines())
        QVERIFY(line->isVisible());
    QCOMPARE(f.rect->minCropRectSize(), 32);
    // The image's own ratio was handed over.
    QCOMPARE(f.engine.cropRatio(), 1000.0 / 800.0);
}

void TestCropModule::setUpWithoutGroup()
{
    // Made before the module gets its host, so that the assertion raised there is recorded.
    CRecordingLogger logger;
    QGraphicsScene scene;
    SceneHost host(&scene);
    // Without a group there is nothing to hang the items on, so no rectangle is made and the later
    // calls meet a null one.
    host.noGroups = true;
    AffineEngine engine;
    engine.opened = QSize(100, 100);
    host.engine = &engine;
    CCropCorrection module;
    module.setCorrectionModuleHost(&host);
    QVERIFY(!module.cropGraphicsRect());
    QVERIFY(logger.count(QStringLiteral("ASSERT")) >= 1);
    // Everything that needs the items quietly does nothing.
    module.additionalControlTouched(QStringLiteral("1.5"));
    module.additionalControlTouched(CropMode::constrainToImage());
    module.activateSpecificCorrection(CropMode::manualCrop());
    emit engine.transformOutParamsChanged();
    module.applyCorrection();
    module.resetForNewImage();
    module.deserialize(module.serialize(), false);
}

void TestCropModule::stateFollowsSceneSize()
{
    Fixture f(QSize(1000, 500));
    f.manual(QRectF(100, 100, 300, 200));
    const QRectF normalised = f.rect->normalizedCropRect();
    // 100 / 1000, 100 / 500, 300 / 1000 and 200 / 500: the state is in fractions of the scene,
    // which is what lets it survive another size.
    QCOMPARE(normalised, QRectF(0.1, 0.2, 0.3, 0.4));
    const QByteArray state = f.module.serialize();
    const QRectF manual = f.module.lastUsedManualCropRect();

    f.scene.setSceneRect(0, 0, 2000, 1000);
    // Moves the crop away first, so the expected place can come from the restored state alone.
    f.place(QRectF(0, 0, 50, 50));
    f.module.deserialize(state, false);
    QCOMPARE(f.current(), QRectF(200, 200, 600, 400));
    QCOMPARE(f.rect->normalizedCropRect(), normalised);
    QCOMPARE(f.rect->cropRect(), normalised);
    QCOMPARE(f.module.lastUsedManualCropRect(), manual);
    QCOMPARE(f.module.overlayRect()->cropRect(), QRectF(200, 200, 600, 400));
}

void TestCropModule::onlyNewestRestoreApplies()
{
    Fixture f;
    f.manual(QRectF(100, 100, 300, 200));
    const QByteArray first = f.module.serialize();
    f.place(QRectF(200, 200, 100, 100));
    const QByteArray second = f.module.serialize();
    f.place(QRectF(0, 0, 500, 500));

    // With true as second argument the restore waits for the engine's next
    // transformOutParamsChanged(); a second one replaces the first, so one state at most is
    // waiting.
    f.module.deserialize(first, true);
    f.module.deserialize(second, true);
    QCOMPARE(f.current(), QRectF(0, 0, 500, 500));
    emit f.engine.transformOutParamsChanged();
    QCOMPARE(f.current(), QRectF(200, 200, 100, 100));
    QVERIFY(!f.module.hasPendingState());

    // An immediate restore drops the pending one.
    f.module.deserialize(first, true);
    f.module.deserialize(second, false);
    QVERIFY(!f.module.hasPendingState());
    // Had the waiting state survived, this signal would lay out the first rectangle, (100, 100,
    // 300, 200), over the second.
    emit f.engine.transformOutParamsChanged();
    QCOMPARE(f.current(), QRectF(200, 200, 100, 100));
}

void TestCropModule::newImageDropsPendingRestore()
{
    Fixture f;
    f.manual(QRectF(100, 100, 300, 200));
    const QByteArray state = f.module.serialize();
    f.module.deserialize(state, true);
    // The waiting bytes belong to the old image; applying them to the new one would bring back a
    // manual crop it never had.
    f.module.resetForNewImage();
    QVERIFY(!f.module.hasPendingState());
    emit f.engine.transformOutParamsChanged();
    QCOMPARE(f.module.cropType(), int(CCropCorrection::AutoCrop));
    QCOMPARE(f.rect->normalizedCropRect(), QRectF(0, 0, 1, 1));
}

void TestCropModule::restoreFollowsTheEngineAutoCropRect_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<bool>("hasOutput");
    QTest::addColumn<bool>("follows");
    // Following needs both an automatic crop and an engine that holds output; drop either and the
    // rectangle from the bytes stays.
    QTest::newRow("automatic crop") << false << true << true;
    QTest::newRow("automatic crop, no rendering yet") << false << false << false;
    QTest::newRow("manual crop") << true << true << false;
}

// The bytes were taken before the rendering of their edit ended; an
// immediate restore brings no new output, so in automatic crop the rectangle
// and the frame are the engine's output, not the bytes' older copy.
void TestCropModule::restoreFollowsTheEngineAutoCropRect()
{
    QFETCH(bool, manual);
    QFETCH(bool, hasOutput);
    QFETCH(bool, follows);
    Fixture f;
    const QRectF older(0.2, 0.2, 0.5, 0.5);
    const QRectF rendered(0.1, 0.15, 0.7, 0.6);
    // The signal makes the module take the engine's rectangle and remember it, so this older one
    // is what the bytes will hold.
    f.engine.autoCrop = older;
    emit f.engine.transformOutParamsChanged();
    if (manual)
        f.manual(QRectF(100, 100, 300, 200));
    const QByteArray state = f.module.serialize();
    // Changed without a signal, so the module can learn of it only by asking the engine during
    // deserialize().
    f.engine.autoCrop = rendered;
    f.engine.hasOutput = hasOutput;

    f.module.deserialize(state, false);
    const QRectF expected = follows ? rendered : older;
    QVERIFY2(closeTo(f.module.lastUsedAutoCropRect(), expected, 1e-9),
             qPrintable(QStringLiteral("%1,%2 %3x%4")
                            .arg(f.module.lastUsedAutoCropRect().x())
                            .arg(f.module.lastUsedAutoCropRect().y())
                            .arg(f.module.lastUsedAutoCropRect().width())
                            .arg(f.module.lastUsedAutoCropRect().height())));
    if (!manual)
        QVERIFY(closeTo(f.rect->cropRect(), expected, 1e-9));
}

void TestCropModule::stateOfSizelessScene()
{
    CRecordingLogger logger;
    Fixture f;
    f.manual(QRectF(100, 100, 300, 200));
    const QRectF stored = f.rect->cropRect();
    // Between images the items are in no scene with a size.
    QGraphicsItemGroup *group = f.host.itemGroupFor(kCrop);
    // removeItem() gives the item to the caller, which is why both are added again below: the
    // scene then owns and deletes them as before.
    f.scene.removeItem(group);
    f.scene.removeItem(f.module.overlayRect());
    // With no scene size to divide by, the last kept fractions are returned instead.
    QCOMPARE(f.rect->normalizedCropRect(), stored);
    const QByteArray state = f.module.serialize();
    const QVariantMap map = readMap(state);
    QVERIFY(allFinite(map));
    // Positions in scene units mean nothing without a scene, so both parts leave them out and the
    // restore rebuilds them from the fractions: 0.125 * 800 = 100 for y.
    QVERIFY(!readMap(map.value("cropGraphicsRect").toByteArray()).contains("mainRectPos"));
    QVERIFY(!readMap(map.value("overlayRect").toByteArray()).contains("rect"));

    f.scene.addItem(group);
    f.scene.addItem(f.module.overlayRect());
    f.module.deserialize(state, false);
    QVERIFY(std::isfinite(f.current().x()) && std::isfinite(f.current().width()));
    QCOMPARE(f.current(), QRectF(100, 100, 300, 200));
}

void TestCropModule::storedGuardsAreLowered()
{
    Fixture f;
    f.manual(QRectF(100, 100, 300, 200));
    // The state is a map whose parts are maps packed into byte arrays; the inner one has to be
    // unpacked, changed and packed again before it goes back.
    QVariantMap map = readMap(f.module.serialize());
    QVariantMap rect = readMap(map.value("cropGraphicsRect").toByteArray());
    // Guards like these belong to a running handler. Taken over from a stored state they would
    // stay up, and scene changes and user moves would no longer reach the crop.
    rect.insert("inOnSceneRectChanged", true);
    rect.insert("isPointsMovedByMainRect", true);
    map.insert("cropGraphicsRect", writeMap(rect));
    map.insert("ignoreCropRectMoving", true);
    map.insert("cropType", int(CCropCorrection::AutoCrop));
    f.module.deserialize(writeMap(map), false);
    QVERIFY(!f.module.isCropRectMovingIgnored());
    QVERIFY(!f.rect->inOnSceneRectChanged());
    QVERIFY(!f.rect->isPointsMovedByMainRect());
    // With the guard raised while the geometry was laid out, the stored
    // rectangle was kept.
    QCOMPARE(f.rect->cropRect(), QRectF(0.1, 0.125, 0.3, 0.25));

    // Scene changes and user moves still reach the crop.
    f.scene.setSceneRect(0, 0, 2000, 1600);
    QCOMPARE(f.current(), QRectF(200, 200, 600, 400));
    emit f.rect->cropRectMoved();
    QCOMPARE(f.host.activityTexts(), QStringList{"AdditionalControlTouched/manualCrop"});
}

void TestCropModule::userMoveSwitchesToManual()
{
    Fixture f;
    QCOMPARE(f.module.cropType(), int(CCropCorrection::AutoCrop));
    f.host.activities.clear();
    f.engine.autoCrop = QRectF(0.1, 0.1, 0.8, 0.8);
    emit f.engine.transformOutParamsChanged();
    QCOMPARE(f.rect->cropRect(), QRectF(0.1, 0.1, 0.8, 0.8));
    // A rectangle laid out from the engine must not count as a user move, or a rendering would
    // turn an automatic crop manual.
    QVERIFY(f.host.activities.isEmpty());

    emit f.rect->cropRectMoved();
    // The module asks the host through an activity; the control touch that a host would send back
    // is played by the call below.
    QCOMPARE(f.host.activityTexts(), QStringList{"AdditionalControlTouched/manualCrop"});
    f.module.additionalControlTouched(CropMode::manualCrop());
    QCOMPARE(f.module.cropType(), int(CCropCorrection::ManualCrop));
}

// The step that changes the outline turns a manual crop automatic; a state
// handed back (undo, redo, cancel) brings its own outline along and switches
// nothing at the next step.
void TestCropModule::outlineChangeTurnsTheManualCropAutomatic_data()
{
    QTest::addColumn<bool>("manual");
    QTest::addColumn<QByteArray>("first");   // outline at the step that notes it
    QTest::addColumn<QByteArray>("second");  // outline at the next step
    QTest::addColumn<bool>("restoreFirst");  // the first step's state handed back before the next step
    QTest::addColumn<bool>("inTool");        // the crop tool is current
    QTest::addColumn<int>("after");
    const int manual = CCropCorrection::ManualCrop;
    const int automatic = CCropCorrection::AutoCrop;
    // The switch needs a manual crop, a changed outline and a tool other than the crop being
    // current; the rows below take these away one at a time.
    QTest::newRow("manual, outline changed") << true << QByteArray("a") << QByteArray("b") << false << false
                                             << automatic;
    QTest::newRow("manual, outline kept") << true << QByteArray("a") << QByteArray("a") << false << false << manual;
    QTest::newRow("automatic, outline changed") << false << QByteArray("a") << QByteArray("b") << false << false
                                                << automatic;
    QTest::newRow("manual, first outline unknown") << true << QByteArray() << QByteArray("b") << false << false
                                                   << manual;
    // Outline a is noted, changes to b, and a is handed back with the state. The next step again
    // sees a, so nothing counts as changed.
    QTest::newRow("manual, the state before the change handed back")
        << true << QByteArray("a") << QByteArray("a") << true << false << manual;
    QTest::newRow("manual, outline changed in the crop tool")
        << true << QByteArray("a") << QByteArray("b") << false << true << manual;
}

void TestCropModule::outlineChangeTurnsTheManualCropAutomatic()
{
    QFETCH(bool, manual);
    QFETCH(QByteArray, first);
    QFETCH(QByteArray, second);
    QFETCH(bool, restoreFirst);
    QFETCH(bool, inTool);
    QFETCH(int, after);
    Fixture f;
    if (manual)
        f.manual(QRectF(100, 100, 500, 400));
    // Set after manual(), which makes the crop current.
    f.host.correction = inTool ? kCrop : emptyCorrectionId();
    CUndoController &undo = CUndoController::instance();
    f.engine.outline = first;
    // The first step notes the outline, and the bytes taken next carry that note along. A later
    // step compares with the note.
    emit undo.stepAboutToBeRecorded();
    const QByteArray noted = f.module.serialize();
    if (restoreFirst) {
        // A later step changed the outline; the history hands the first back.
        f.engine.outline = "b";
        emit undo.stepAboutToBeRecorded();
        // Checks that the change really switched the crop, so that the restore below has something
        // to undo.
        QCOMPARE(f.module.cropType(), int(CCropCorrection::AutoCrop));
        f.module.deserialize(noted, false);
    }
    f.engine.outline = second;
    emit undo.stepAboutToBeRecorded();
    QCOMPARE(f.module.cropType(), after);
}

void TestCropModule::autoCropRect_data()
{
    QTest::addColumn<QRectF>("automatic");
    QTest::addColumn<QRectF>("cleaned");
    QTest::newRow("inside") << QRectF(0.1, 0.1, 0.8, 0.8) << QRectF(0.1, 0.1, 0.8, 0.8);
    // Raising the left edge from -0.2 to 0 keeps the right edge at 0.3, so the width shrinks from
    // 0.5 to 0.3.
    QTest::newRow("left edge raised") << QRectF(-0.2, 0.1, 0.5, 0.5) << QRectF(0, 0.1, 0.3, 0.5);
    QTest::newRow("right and bottom clamped") << QRectF(0.5, 0.5, 0.8, 0.8) << QRectF(0.5, 0.5, 0.5, 0.5);
    // Wholly outside the image: dropped, the previous rectangle stays.
    QTest::newRow("left of the image") << QRectF(-0.5, 0.1, 0.3, 0.3) << QRectF();
    QTest::newRow("below the image") << QRectF(0.1, 1.2, 0.3, 0.3) << QRectF();
    QTest::newRow("no area") << QRectF(0.1, 0.1, 0, 0.5) << QRectF();
}

void TestCropModule::autoCropRect()
{
    QFETCH(QRectF, automatic);
    QFETCH(QRectF, cleaned);
    Fixture f;
    // A good rectangle goes in first, so a dropped one can be told from a reset to the full image.
    f.engine.autoCrop = QRectF(0.2, 0.2, 0.5, 0.5);
    emit f.engine.transformOutParamsChanged();
    f.engine.autoCrop = automatic;
    emit f.engine.transformOutParamsChanged();
    const QRectF expected = cleaned.isNull() ? QRectF(0.2, 0.2, 0.5, 0.5) : cleaned;
    QVERIFY(closeTo(f.rect->cropRect(), expected, 1e-9));
    QVERIFY(closeTo(f.module.lastUsedAutoCropRect(), expected, 1e-9));
}

void TestCropModule::minimumSize_data()
{
    QTest::addColumn<QSize>("opened");
    QTest::addColumn<int>("minimum");
    // The rows fit a fiftieth of the shorter side with a floor of 32: 1000 / 50 = 20 is raised,
    // 3000 / 50 = 60 stands and 1600 / 50 = 32 meets the floor exactly.
    QTest::newRow("1000 x 3000") << QSize(1000, 3000) << 32;
    QTest::newRow("4000 x 3000") << QSize(4000, 3000) << 60;
    QTest::newRow("2560 x 1600") << QSize(2560, 1600) << 32;
    QTest::newRow("no image") << QSize(-1, -1) << 32;
}

void TestCropModule::minimumSize()
{
    QFETCH(QSize, opened);
    QFETCH(int, minimum);
    Fixture f(QSize(1000, 800), opened);
    f.module.resetForNewImage();
    QCOMPARE(f.rect->minCropRectSize(), 32);
    emit f.engine.transformOutParamsChanged();
    QCOMPARE(f.rect->minCropRectSize(), minimum);
}

void TestCropModule::initialSetUp_data()
{
    QTest::addColumn<QVariant>("stored");
    QTest::addColumn<QString>("activity");
    // A missing setting acts like a stored true. The text ends in a slash because the activity's
    // argument is empty.
    QTest::newRow("no setting") << QVariant() << "ModuleActivate/";
    QTest::newRow("enabled") << QVariant(true) << "ModuleActivate/";
    QTest::newRow("disabled") << QVariant(false) << "ModuleDeactivate/";
}

void TestCropModule::initialSetUp()
{
    QFETCH(QVariant, stored);
    QFETCH(QString, activity);
    if (stored.isValid()) {
        CSettings settings;
        settings.setValue(QStringLiteral("CropCorrection/cropIsEnable"), stored);
    }
    {
        CSettings settings;
        settings.setValue(QStringLiteral("CropCorrection/cropIsConstrainToImage"), true);
    }
    Fixture f;
    f.module.resetForNewImage();
    // The stored flag is true, yet the reset clears it; it is taken up again at the first result,
    // not before.
    QVERIFY(!f.module.constrainToImage());
    f.host.activities.clear();
    emit f.engine.transformOutParamsChanged();
    QCOMPARE(f.host.activityTexts(), QStringList{activity});
    QVERIFY(f.module.constrainToImage());
    // Only the first result after the new image does this.
    f.host.activities.clear();
    emit f.engine.transformOutParamsChanged();
    QVERIFY(f.host.activities.isEmpty());
}

void TestCropModule::displayRule_data()
{
    QTest::addColumn<QString>("current");
    QTest::addColumn<bool>("manual");
    QTest::addColumn<bool>("cropActive");
    QTest::addColumn<bool>("maskVisible");
    // In every row the engine's own cropping and the mask are opposites: either the whole picture
    // is shown with the mask over it, or the engine cuts it.
    QTest::newRow("crop tool in manual crop") << "Crop" << true << false << true;
    QTest::newRow("horizon tool") << "Horizon" << false << false << true;
    QTest::newRow("keystoning tool") << "Keystoning" << false << false << true;
    QTest::newRow("tilt-shift tool") << "TiltShift" << false << false << true;
    QTest::newRow("no tool") << "Empty_Correction_ID" << false << true << false;
    QTest::newRow("distortion tool") << "Distortion" << true << true << false;
    QTest::newRow("crop current in automatic crop") << "Crop" << false << true << false;
}

void TestCropModule::displayRule()
{
    QFETCH(QString, current);
    QFETCH(bool, manual);
    QFETCH(bool, cropActive);
    QFETCH(bool, maskVisible);
    Fixture f;
    if (manual)
        f.module.additionalControlTouched(CropMode::manualCrop());
    f.host.correction = current;
    emit f.host.hostNotifier.correctionOrModuleStateIsChanged();
    QCOMPARE(f.engine.boolParameter(kCECropActive), cropActive);
    QCOMPARE(f.engine.boolParameter(kCECropAuto), !manual);
    QCOMPARE(f.module.overlayRect()->isVisible(), maskVisible);
    QCOMPARE(f.host.itemGroupFor(kCrop)->isVisible(), manual && current == kCrop);
}

void TestCropModule::resetAndApply()
{
    Fixture f;
    f.manual(QRectF(100, 80, 500, 400));
    f.module.applyCorrection();
    QCOMPARE(f.engine.storedCropRect, QRectF(0.1, 0.1, 0.5, 0.5));
    QVERIFY(f.engine.boolParameter(kCECropActive));
    QVERIFY(!f.engine.boolParameter(kCECropAuto));
    QCOMPARE(f.module.lastUsedManualCropRect(), QRectF(0.1, 0.1, 0.5, 0.5));

    f.engine.removed.clear();
    f.module.resetCorrection();
    QCOMPARE(f.engine.removed, QStringList({QString::fromStdString(kCECropRect.toStdString()),
                                            QString::fromStdString(kCECropRatio.toStdString())}));
    QCOMPARE(f.rect->normalizedCropRect(), QRectF(0, 0, 1, 1));

    // An unchanged enabled state writes nothing.
    f.module.setEnabled(false, {});
    // With the key gone, a write by the repeated call would bring it back and be seen.
    CSettings().remove(QStringLiteral("CropCorrection/cropIsEnable"));
    f.module.setEnabled(false, {});
    QVERIFY(!CSettings().contains(QStringLiteral("CropCorrection/cropIsEnable")));
}

void TestCropModule::constrainPullsBackOntoAutoCrop()
{
    Fixture f;
    f.manual(QRectF(100, 100, 300, 200));
    // Inside the image only the flag and the setting change.
    f.module.additionalControlTouched(CropMode::constrainToImage());
    QVERIFY(f.host.activities.isEmpty());
    QVERIFY(CSettings().value(QStringLiteral("CropCorrection/cropIsConstrainToImage")).toBool());
    f.module.additionalControlTouched(CropMode::freeToImage());

    // The image now covers only scene y >= 150.
    f.engine.toInitial = QTransform::fromTranslate(0, -150);
    f.module.additionalControlTouched(CropMode::constrainToImage());
    // The top edge at scene 100 is image -50, outside, so the module asks for the automatic crop
    // and reports a correction applied.
    QCOMPARE(f.host.activityTexts(), QStringList({"AdditionalControlTouched/autoCrop", "CorrectionApplyed/"}));

    // A scene change in constrained manual crop falls back on the automatic
    // rectangle without taking that for a user move (free ratio: no refit).
    f.host.activities.clear();
    // The fake host just logged the request above, so the module is still in manual crop at this
    // point.
    f.engine.changeCEPropertyFloat(kCECropRatio, -1);
    f.rect->setAspectRatio(-1);
    f.engine.autoCrop = QRectF(0.1, 0.3, 0.5, 0.5);
    f.scene.setSceneRect(0, 0, 1000, 801);
    QCOMPARE(f.engine.autoCropRequests.last(), true);
    QVERIFY(closeTo(f.rect->cropRect(), QRectF(0.1, 0.3, 0.5, 0.5), 1e-9));
    QVERIFY(f.host.activities.isEmpty());
}

void TestCropModule::handleDrag_data()
{
    QTest::addColumn<QString>("handle");
    QTest::addColumn<double>("ratio");
    QTest::addColumn<bool>("constrain");
    QTest::addColumn<QPointF>("proposed");
    QTest::addColumn<QRectF>("expected");
    const double r = 4.0 / 3.0;
    // The start is 400 by 300 at (100, 100), so the right edge is 500 and the bottom 400. The
    // right edge stops at 1000, giving width 900.
    QTest::newRow("free right handle past the border")
        << "CropRightMidle" << -1.0 << false << QPointF(1200, 250) << QRectF(100, 100, 900, 300);
    // Dragged past the fixed bottom at 400, the top stops 32 above it, at 368.
    QTest::newRow("free top handle past the bottom")
        << "CropMidleTop" << -1.0 << false << QPointF(300, 450) << QRectF(100, 368, 400, 32);
    // Height 32 needs width 32 * 4/3 = 128/3, spread evenly about x = 300.
    QTest::newRow("4/3 top handle past the bottom")
        << "CropMidleTop" << r << false << QPointF(300, 450) << QRectF(300 - 64.0 / 3, 368, 128.0 / 3, 32);
    // 50 across and 37.5 down is the 4/3 diagonal, so the proposal is taken as it is.
    QTest::newRow("4/3 corner on its diagonal")
        << "CropLeftTop" << r << false << QPointF(150, 137.5) << QRectF(150, 137.5, 350, 262.5);
    QTest::newRow("4/3 top handle keeps the centre line")
        << "CropMidleTop" << r << false << QPointF(300, 40) << QRectF(300 - 240, 40, 480, 360);
    // x stops at 0, width 500 gives height 375, and about y = 250 the top is 250 - 187.5 = 62.5.
    QTest::newRow("4/3 left handle outside uses the calculator")
        << "CropLeftMidle" << r << false << QPointF(-40, 250) << QRectF(0, 62.5, 500, 375);
    // Free, both edges go to the border, 900 by 700; at 4/3 the width of 900 sets the height to
    // 675.
    for (const auto &entry : {std::make_pair("free", -1.0), std::make_pair("4/3", r)}) {
        QTest::newRow(qPrintable(QStringLiteral("%1 bottom-right stays on the picture").arg(entry.first)))
            << "CropRightBottom" << entry.second << false << QPointF(1100, 900)
            << (entry.second < 0 ? QRectF(100, 100, 900, 700) : QRectF(100, 100, 900, 675));
    }
    // The image covers scene y >= 50 only.
    QTest::newRow("constrained free top handle stops on the image")
        << "CropMidleTop" << -1.0 << true << QPointF(300, 0) << QRectF(100, 50, 400, 350);
    // With a ratio the move is refused as a whole, where the free handle above slides to the image
    // border.
    QTest::newRow("constrained 4/3 top handle off the image is refused")
        << "CropMidleTop" << r << true << QPointF(300, 20) << QRectF(100, 100, 400, 300);
}

void TestCropModule::handleDrag()
{
    QFETCH(QString, handle);
    QFETCH(double, ratio);
    QFETCH(bool, constrain);
    QFETCH(QPointF, proposed);
    QFETCH(QRectF, expected);
    Fixture f;
    f.manual(QRectF(100, 100, 400, 300));
    f.rect->setAspectRatio(ratio);
    if (constrain) {
        // Scene y = 50 becomes image y = 0, and a height of 750 reaches down to the scene's bottom
        // at 800.
        f.engine.toInitial = QTransform::fromTranslate(0, -50);
        f.engine.opened = QSize(1000, 750);
        f.module.additionalControlTouched(CropMode::constrainToImage());
    }
    // The pointer on the proposal, which never spans a flipped box here.
    f.drag(handle, proposed, proposed);
    QVERIFY2(closeTo(f.current(), expected),
             qPrintable(QStringLiteral("%1 %2 %3 %4")
                            .arg(f.current().x())
                            .arg(f.current().y())
                            .arg(f.current().width())
                            .arg(f.current().height())));
    const QRectF picture(0, 0, 1000, 800);
    QVERIFY(picture.adjusted(-0.1, -0.1, 0.1, 0.1).contains(f.current()));
}

void TestCropModule::flipTurnsRatio()
{
    Fixture f;
    f.manual(QRectF(100, 100, 400, 300));
    // Engine and rectangle keep the ratio separately, so both are set; the flip has to change
    // both, and the handles' copies too.
    f.engine.changeCEPropertyFloat(kCECropRatio, 4.0 / 3.0);
    f.rect->setAspectRatio(4.0 / 3.0);
    // The pointer spans a box taller than wide from the fixed corner.
    f.drag(QStringLiteral("CropLeftTop"), QPointF(450, 100), QPointF(450, 100));
    // From the fixed corner (500, 400) the pointer's box is 50 by 300, so 4/3 turns into 3/4 and
    // 400 by 300 becomes 300 by 400 with the same corner.
    QCOMPARE(f.current(), QRectF(200, 0, 300, 400));
    QCOMPARE(f.rect->aspectRatio(), 0.75);
    QCOMPARE(f.engine.cropRatio(), 0.75);
    for (CCropPoint *p : f.rect->cropPoints())
        QCOMPARE(p->m_ratio, 0.75);

    // Under 3/4 a pointer box wider than tall turns it back to 4/3.
    f.drag(QStringLiteral("CropLeftTop"), QPointF(100, 350), QPointF(100, 350));
    QCOMPARE(f.rect->aspectRatio(), 4.0 / 3.0);
    QCOMPARE(f.engine.cropRatio(), 4.0 / 3.0);
}

void TestCropModule::refusedFlipKeepsEngineRatio()
{
    Fixture f;
    f.manual(QRectF(100, 100, 400, 300));
    f.engine.changeCEPropertyFloat(kCECropRatio, 4.0 / 3.0);
    f.rect->setAspectRatio(4.0 / 3.0);
    f.engine.toInitial = QTransform::fromTranslate(0, -50);
    f.engine.opened = QSize(1000, 750);
    f.module.additionalControlTouched(CropMode::constrainToImage());
    // The flipped rectangle would reach scene y = 0, off the image.
    CCropPoint *topLeft = f.handle(QStringLiteral("CropLeftTop"));
    // The handle works out its proposal from its own copy of the ratio, so that is set before
    // asking.
    topLeft->m_ratio = 4.0 / 3.0;
    const QPointF proposed = topLeft->computeConstrainedPosition(QPointF(450, 100));
    f.drag(QStringLiteral("CropLeftTop"), proposed, QPointF(450, 100));
    // A refused flip must leave no trace: a turned ratio in engine or rectangle would disagree
    // with the crop that stays 4/3.
    QCOMPARE(f.rect->aspectRatio(), 4.0 / 3.0);
    QCOMPARE(f.engine.cropRatio(), 4.0 / 3.0);
    // The same move resized normally around the fixed corner.
    QCOMPARE(f.current().bottomRight(), QPointF(500, 400));
    QVERIFY(closeTo(f.current().width() / f.current().height(), 4.0 / 3.0));
}

void TestCropModule::dragWithoutEngine()
{
    CRecordingLogger logger;
    Fixture f;
    f.manual(QRectF(100, 100, 400, 300));
    // Taken away after the crop is in place, so both calls below run into the missing engine; they
    // leave the rectangle alone and log at least two assertions in total.
    TestApplication::instance()->engine = nullptr;
    f.drag(QStringLiteral("CropRightMidle"), QPointF(700, 250), QPointF(700, 250));
    f.rect->onMainRectPosChanged(QPointF(10, 10));
    QCOMPARE(f.current(), QRectF(100, 100, 400, 300));
    QVERIFY(logger.count(QStringLiteral("ASSERT")) >= 2);
}

void TestCropModule::refitOnSceneChange()
{
    Fixture f(QSize(1500, 1000), QSize(4000, 3000));
    f.manual(QRectF(0, 0, 1500, 1000));
    f.engine.changeCEPropertyFloat(kCECropRatio, 1.5);
    f.rect->setAspectRatio(1.5);
    f.scene.setSceneRect(0, 0, 1000, 1000);
    // 1000 / 1.5 = 666.67; the fit takes height 666 and width 999 and centres them on (500, 500),
    // which gives 0.5 and 167.
    QVERIFY(closeTo(f.current(), QRectF(0.5, 167, 999, 666)));
    QVERIFY(!f.rect->inOnSceneRectChanged());

    // Not the current correction: the normalised rectangle is only re-laid.
    f.host.correction = emptyCorrectionId();
    f.scene.setSceneRect(0, 0, 2000, 1000);
    QVERIFY(closeTo(f.current(), QRectF(1, 167, 1998, 666)));
}

void TestCropModule::dragHoldsUndoCounter()
{
    Fixture f;
    f.manual(QRectF(100, 100, 400, 300));
    CUndoController &undo = CUndoController::instance();
    const int before = undo.dragCounter();
    for (QGraphicsItem *item : {static_cast<QGraphicsItem *>(f.handle(QStringLiteral("CropRightMidle"))),
                                static_cast<QGraphicsItem *>(f.rect->mainRect())}) {
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setButton(Qt::LeftButton);
        press.setButtons(Qt::LeftButton);
        press.setScenePos(item->scenePos());
        f.scene.sendEvent(item, &press);
        QCOMPARE(undo.dragCounter(), before + 1);
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setButton(Qt::LeftButton);
        release.setScenePos(item->scenePos());
        f.scene.sendEvent(item, &release);
        QEvent ungrab(QEvent::UngrabMouse);
        f.scene.sendEvent(item, &ungrab);
        // Release and ungrab are both sent before the count is read, so this also fails if an item
        // lowers the counter once for each.
        QCOMPARE(undo.dragCounter(), before);
    }
}

void TestCropModule::keyRepeatKeepsStep()
{
    Fixture f;
    f.manual(QRectF(100, 100, 400, 300));
    CCropRect *main = f.rect->mainRect();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier);
    f.scene.sendEvent(main, &press);
    QCOMPARE(f.current().topLeft(), QPointF(99, 100));
    // X11's auto-repeat: a release and a press per repeat.
    QKeyEvent repeatRelease(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier, QString(), true);
    f.scene.sendEvent(main, &repeatRelease);
    // The release of a repeat is ignored; taken at its word, it would clear the step although the
    // key is still held.
    QCOMPARE(main->keyStep(), QPointF(-1, 0));
    QKeyEvent repeatPress(QEvent::KeyPress, Qt::Key_Left, Qt::NoModifier, QString(), true);
    f.scene.sendEvent(main, &repeatPress);
    QKeyEvent up(QEvent::KeyPress, Qt::Key_Up, Qt::NoModifier);
    f.scene.sendEvent(main, &up);
    // The repeated press goes left to 98. Up then adds to the held step, making (-1, -1), so that
    // press moves to (97, 99).
    QCOMPARE(f.current().topLeft(), QPointF(97, 99));
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Left, Qt::NoModifier);
    f.scene.sendEvent(main, &release);
    // A real release takes out its own direction and leaves the other key's.
    QCOMPARE(main->keyStep(), QPointF(0, -1));
}

LNVO3_VIEW_TEST_MAIN(TestCropModule)
#include "tst_module.moc"
