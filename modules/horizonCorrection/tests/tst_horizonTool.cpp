// The horizon correction on the real process engine and engine stand-in: the
// reference line's measurement and its drawing gesture with their undo
// steps, the perspective switch shared with keystoning, deferred and damaged
// states, the levelling of drawn and real photographs, and undo and redo of
// every step of the panes.
#include "../../baseCorrection/tests/StubModule.h"
#include "../../baseCorrection/tests/ToolTestSupport.h"
#include "../../baseCorrection/tests/RealEngineRig.h"
#include "ColorBubbleCESlider.h"
#include "AppStyleSheets.h"
#include "CBaseCorrectionModule.h"
#include "CBaseCorrectionToolPane.h"
#include "CBaseGraphicsScene.h"
#include "CBeforeAfterView.h"
#include "CCorrectionItems.h"
#include "CCorrectionModuleHost.h"
#include "CEParameterKeys.h"
#include "CHorizonCorrection.h"
#include "CRectangleNode.h"
#include "CUndoController.h"
#include "HorizonGeometry.h"
#include "HorizonSettings.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "RecordingLogger.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QTemporaryDir>
#include <QtGui/QPainter>
#include <QtTest/QtTest>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtWidgets/QLayout>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <cmath>
#include <memory>

namespace {

// qGray gives about 162 for the sky, 54 for the sea and 245 for the cloud. horizonRow depends on
// the cloud staying on the bright side of the midpoint, so new colours must keep that order.
const QColor kSky(120, 170, 230);
const QColor kSea(20, 60, 110);
const QColor kCloud(245, 245, 245);

// A sky over a sea whose horizon rises `degrees` to the right through the centre.
QImage seascape(const QSize &size, double degrees)
{
    // The line follows y = cy - slope * (x - cx), because image rows grow downwards and a rise to
    // the right means smaller y. For 800x600 and 5 degrees the slope is about 0.0875, so the
    // horizon meets the left edge near row 335 and the right edge near row 265.
    QImage image(size, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(image.rect(), kSky);
    const double cx = size.width() / 2.0;
    const double cy = size.height() / 2.0;
    const double slope = std::tan(degrees * M_PI / 180.0);
    // The polygons reach a full picture width past the borders, so their own end edges stay out of
    // sight and the picture shows just the sloping boundary.
    const double far = size.width();
    QPolygonF sea;
    sea << QPointF(-far, cy + slope * (far + cx)) << QPointF(cx + far, cy - slope * far)
        << QPointF(cx + far, size.height() + far) << QPointF(-far, size.height() + far);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kSea);
    painter.drawPolygon(sea);
    // A band of cloud above, parallel to it: the detector wants two lines.
    const double up = size.height() / 5.0;
    QPolygonF cloud;
    cloud << QPointF(-far, cy - up + slope * (far + cx)) << QPointF(cx + far, cy - up - slope * far)
          << QPointF(cx + far, cy - up + 14 - slope * far) << QPointF(-far, cy - up + 14 + slope * (far + cx));
    painter.setBrush(kCloud);
    painter.drawPolygon(cloud);
    return image;
}

// Sub-pixel row where a column turns from sky to sea (-1 when it does not).
double horizonRow(const QImage &image, int x)
{
    // The threshold is (162 + 54) / 2 = 108. The edges of the cloud band stay above it, so the
    // scan from the top passes the cloud and stops at the sea.
    const int threshold = (qGray(kSky.rgb()) + qGray(kSea.rgb())) / 2;
    for (int y = 1; y < image.height(); ++y) {
        const int above = qGray(image.pixel(x, y - 1));
        const int here = qGray(image.pixel(x, y));
        // The crossing is interpolated between the two rows. With 162 above and 90 here the result
        // is y - 1 + 54 / 72, that is three quarters of the way to row y. This resolves the
        // antialiased edge finely enough for the tolerances of about one row used below.
        if (above >= threshold && here < threshold)
            return y - 1 + double(above - threshold) / std::max(1, above - here);
    }
    return -1;
}

double engineAngle(IProcessEngine *engine, bool *present = nullptr)
{
    // The value comes from the engine's result dictionary and not from the module, so comparing it
    // with rotationAngle() shows whether a change really got through. `present` tells a missing
    // key from a stored zero.
    const Orvane::Value value = engine->resultDictionary().GetValueForKey(kCEKeystoningHorizon.toStdString());
    if (present)
        *present = value.IsValid();
    return value.AsDouble();
}

bool engineFlag(IProcessEngine *engine, const CCEDualString &key)
{
    return engine->resultDictionary().GetValueForKey(key.toStdString()).AsBool();
}

QStringList undoTexts()
{
    // The list covers the whole stack, including undone commands that can still be redone. Tests
    // remember its size beforehand and look at mid(size) to see just the steps they caused.
    QUndoStack *stack = CUndoController::instance().undoStack();
    QStringList texts;
    for (int i = 0; i < stack->count(); ++i)
        texts.append(stack->text(i));
    return texts;
}

// The program's pieces around the module, destroyed as the application does:
// the view and the scene first, then the host with its modules, the engine last.
struct Rig
{
    Rig()
    {
        // The scene takes the application's engine when it is built.
        TestApplication::instance()->engine = engine.get();
        // The engine pointer has to be published before this line. The engine itself already
        // exists here, since member initialisers run before the constructor's body.
        scene = std::make_unique<CBaseGraphicsScene>(false);
        view = std::make_unique<CBeforeAfterView>();
        // As the main window does: the picture, the corrections, the forms.
        RealEngine::registerWithHistory(engine.get(), host, form);
        RealEngine::joinView(view.get(), scene.get(), engine.get(), host);
        view->resize(900, 600);
        host->registerModule(keystoning);
        host->registerModule(horizon);
        RealEngine::refreshLastStepOnLateOutput(engine.get());
        // The scene asks for previews only while its view is shown.
        view->show();
        // Waiting for the exposure keeps the first openFile() from asking for a preview while the
        // window is not yet on the screen.
        QTest::qWaitForWindowExposed(view.get());
    }
    ~Rig()
    {
        // The order is explicit because the default member order would not give it: host is a raw
        // pointer, which no member destructor would delete.
        view.reset();
        scene.reset();
        delete host;
        // The application's pointer is cleared before the engine goes, so nothing can reach a
        // destroyed engine through it.
        TestApplication::instance()->engine = nullptr;
        engine.reset();
    }

    // The picture takes the way through a real JPEG file, so its pixels come back slightly
    // changed; this is one reason why angles found in a picture are compared with a tolerance. A
    // failed save returns false without trying to open anything.
    bool open(const QImage &image, const QString &name)
    {
        const QString path = dir.filePath(name);
        return image.save(path, "JPEG", 95) && openFile(path);
    }
    // Brings the shared rig to a fresh start for a test: the picture open, the modules reset,
    // keystoning off, the engine idle and one "Open" entry in the history. It returns false when
    // the photo can't be read, the engine refuses it or no preview comes within a minute.
    bool openFile(const QString &path)
    {
        const COrvaneImageWrapperPtr photo = RealEngine::readPhoto(path);
        if (!photo)
            return false;
        // The spies are connected before openImage(), so signals sent during that call are counted
        // as well. Three of them serve just the warning text, to show how far a failed opening
        // got.
        QSignalSpy previews(scene.get(), &CBaseGraphicsScene::loResUpdated);
        QSignalSpy results(engine.get(), &CProcessEngine::loResResultImageProcessed);
        QSignalSpy opened(engine.get(), &CProcessEngine::fileOpenCompleted);
        QSignalSpy errors(engine.get(), &CProcessEngine::processingError);
        engine->resetBeforeOpen();
        if (!engine->openImage(photo, 1)) {
            qWarning("openImage failed");
            return false;
        }
        // QSignalSpy::wait() reacts to new signals and not to ones already received, so the count
        // is looked at first. Without that, a preview delivered early would cost the whole minute
        // and then fail.
        if (!(previews.count() > 0 || previews.wait(60000))) {
            qWarning("no preview %d %d %d", int(results.count()), int(opened.count()), int(errors.count()));
            return false;
        }
        // The rig outlives the single test, so the modules still carry the angle, mode and flags
        // of the test before. Settling afterwards lets the engine finish the work of this reset
        // before the history is cleared.
        host->resetForNewImage();
        keystoning->setEnabled(false, {});
        settle();
        // The first step after a restart only records where the history starts.
        CUndoController::instance().resetUndoStack();
        CUndoController::instance().createUndoCommand(QStringLiteral("Open"));
        return true;
    }
    // Lets the engine finish the preview a parameter change started, and
    // its new output transform reach the module.
    void settle()
    {
        // Works in stages: a short pause in which the change can reach the engine, a loop until no
        // task is left, then up to 400 ms for the transform signal. The result of that last wait
        // is ignored on purpose, because not each change produces a new transform.
        QSignalSpy transforms(engine.get(), &CProcessEngine::transformOutParamsChanged);
        QTest::qWait(50);
        while (engine->isProcessingActive() || engine->hasTasksForProcessing())
            QTest::qWait(20);
        transforms.wait(400);
        QTest::qWait(20);
    }
    // Actions enter through the host, which finds the module by its id. This also updates the
    // host's own state, such as currentCorrectionId(), which a direct call to the module could
    // bypass.
    void act(const QString &activity, const QString &argument = QString())
    {
        host->processUserActionAndNotify(QStringLiteral("Horizon"), activity, argument);
    }
    QImage resultImage()
    {
        // The widest visible pixmap is taken as the picture, which leaves out smaller pixmaps. On
        // equal widths the first one found stays, and QGraphicsScene lists the topmost items
        // first. With no visible pixmap the image is null, so callers that need a picture check
        // for it.
        QImage shown;
        for (QGraphicsItem *item : scene->items()) {
            auto *pixmap = dynamic_cast<QGraphicsPixmapItem *>(item);
            if (pixmap && pixmap->isVisible() && pixmap->pixmap().width() > shown.width())
                shown = pixmap->pixmap().toImage();
        }
        return shown;
    }

    // Declared first and therefore destroyed last, so the folder with the opened files outlives
    // the other members.
    QTemporaryDir dir;
    // Built before the host and the modules below, as members are initialised in the order of
    // their declaration.
    std::unique_ptr<CProcessEngine> engine = std::make_unique<CProcessEngine>();
    CCorrectionModuleHost *host = new CCorrectionModuleHost;
    // Keystoning as far as horizon cares: its enabled flag.
    KeyOnlyModule *keystoning = new KeyOnlyModule(QStringLiteral("Keystoning"), 3);
    // A plain pointer, valid as long as the host: after registerModule() the host deletes the
    // module.
    CHorizonCorrection *horizon = new CHorizonCorrection;
    std::unique_ptr<CBaseGraphicsScene> scene;
    std::unique_ptr<CBeforeAfterView> view;
    // Registered with the history, so it is never destroyed.
    FormWindow *form = new FormWindow;
};

// The module's line nodes, found by their names.
CRectangleNode *node(QGraphicsScene *scene, const QString &suffix)
{
    // The search goes over the scene's items each time instead of keeping pointers, so it also
    // notices a line that is gone and answers nullptr. The undo walk relies on that to describe a
    // state without a line.
    for (QGraphicsItem *item : scene->items()) {
        auto *candidate = dynamic_cast<CRectangleNode *>(item);
        if (candidate && candidate->name() == QStringLiteral("AfterHorizon") + suffix)
            return candidate;
    }
    return nullptr;
}

} // namespace

// Qt Test runs the slots in the order of their declaration, all on one shared rig. A test on the
// scene therefore starts with open(), and a test that changes an engine value which open() may not
// reset has to put it back itself.
class HorizonToolTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // Under this name and with its stream operators, a list of points can travel inside a
        // QVariant and be written to and read from a QDataStream. It has to be registered before
        // such a value is first streamed.
        qRegisterMetaType<QVector<QPointF>>("ToolPoints");
        qRegisterMetaTypeStreamOperators<QVector<QPointF>>("ToolPoints");
        // The engine library has to be up before the rig below creates its process engine;
        // cleanupTestCase() goes the opposite way.
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
        CRectangleNode::setDragPlatform(&m_drag);
        // One engine for the whole run: the undo history keeps the first one.
        m_rig = std::make_unique<Rig>();
    }
    void cleanupTestCase()
    {
        // The rig holds a live engine, so it is destroyed before Finalize(). The drag platform is
        // unset afterwards, when the rig's nodes are gone, and before m_drag itself is destroyed.
        m_rig.reset();
        CRectangleNode::setDragPlatform(nullptr);
        Orvane::Engine::Finalize();
    }

    // Pure measurement, including the keystoning stretch taken out first.
    void lineTilt_data()
    {
        // Mode 1 measures against the horizontal and mode 2 against the vertical. A positive tilt
        // is one that a clockwise turn on the screen corrects: a line rising to the right, or an
        // upright one whose lower end lies to the right.
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPointF>("first");
        QTest::addColumn<QPointF>("second");
        QTest::addColumn<double>("expected");
        const double t = std::atan(50.0 / 200.0) * 180.0 / M_PI; // 14.04
        QTest::newRow("horizontal rising") << 1 << QPointF(100, 200) << QPointF(300, 150) << t;
        // The order of the ends must not matter, since a user may draw the line from right to
        // left. A plain atan2 from first to second would give an angle near 180 degrees off here.
        QTest::newRow("horizontal, ends swapped") << 1 << QPointF(300, 150) << QPointF(100, 200) << t;
        QTest::newRow("horizontal falling") << 1 << QPointF(100, 150) << QPointF(300, 200) << -t;
        QTest::newRow("vertical, lower end right") << 2 << QPointF(200, 100) << QPointF(250, 300) << t;
        QTest::newRow("vertical, lower end left") << 2 << QPointF(250, 100) << QPointF(200, 300) << -t;
        // The ends practically coincide, as after a click without a drag. The measurement has to
        // answer 0 here.
        QTest::newRow("no direction") << 1 << QPointF(100, 100) << QPointF(100 + 1e-9, 100) << 0.0;
    }
    void lineTilt()
    {
        QFETCH(int, mode);
        QFETCH(QPointF, first);
        QFETCH(QPointF, second);
        QFETCH(double, expected);
        QVERIFY(std::abs(HorizonGeometry::lineTilt(mode, first, second) - expected) < 1e-9);
    }

    void stretchAndLimits_data()
    {
        QTest::addColumn<int>("hvRatio");
        QTest::addColumn<int>("scale");
        QTest::addColumn<QPointF>("expected");
        // With y = 150 the expected values are 150 / 1.5 = 100 for a ratio of +50 and 150 * 1.5 =
        // 225 for -50. In these rows x stays at 200.
        const QPointF p(200, 150);
        QTest::newRow("no stretch") << 0 << 100 << p;
        QTest::newRow("ratio +50 divides y by 1.5") << 50 << 100 << QPointF(200, 100);
        QTest::newRow("ratio -50 multiplies y by 1.5") << -50 << 100 << QPointF(200, 225);
        // A damaged state's scale of 0 or below reads as 100: no division by it.
        QTest::newRow("scale 0") << 50 << 0 << QPointF(200, 100);
        QTest::newRow("scale -20") << 50 << -20 << QPointF(200, 100);
    }
    void stretchAndLimits()
    {
        QFETCH(int, hvRatio);
        QFETCH(int, scale);
        QFETCH(QPointF, expected);
        // The dictionary is put together by hand in the form of the engine's result, so damaged
        // values such as a scale of -20 can be fed in without a running engine.
        const Orvane::Dictionary result{{kCEKeystoningHVRatio.toStdString(), Orvane::Value(hvRatio)},
                                        {kCEKeystoningScale.toStdString(), Orvane::Value(scale)}};
        const QPointF got = HorizonGeometry::compensateKeystoningStretch(result, QPointF(200, 150));
        QVERIFY2(std::isfinite(got.x()) && std::isfinite(got.y()), "finite");
        QVERIFY(QLineF(got, expected).length() < 1e-9);
        // The applied angle and the newly measured one are added and held within 90 degrees either
        // way: 80 + 20 gives 90 and not 100. A measurement that is not a number counts as nothing,
        // so the applied 3 stays.
        QCOMPARE(HorizonGeometry::limitedAngle(80, 20), 90.0);
        QCOMPARE(HorizonGeometry::limitedAngle(-80, -20), -90.0);
        QCOMPARE(HorizonGeometry::limitedAngle(3, std::nan("")), 3.0);
    }

    // Stored lines that left the scene after a correction changed it.
    void fitLine_data()
    {
        // All rows are fitted into the rectangle from (0, 0) to (100, 50), whose centre is (50,
        // 25).
        QTest::addColumn<QPointF>("a");
        QTest::addColumn<QPointF>("b");
        QTest::addColumn<QPointF>("expectedA");
        QTest::addColumn<QPointF>("expectedB");
        QTest::newRow("inside") << QPointF(10, 10) << QPointF(90, 40) << QPointF(10, 10) << QPointF(90, 40);
        // The slope is 20 / 100 = 0.2, so at the border x = 100 the line has reached y = 20 + 80 *
        // 0.2 = 36. The end inside stays where it was, and the direction of the line is kept.
        QTest::newRow("right end outside: cut at the border")
            << QPointF(20, 20) << QPointF(120, 40) << QPointF(20, 20) << QPointF(100, 36);
        // When both ends are replaced, their order is not kept: the first point comes back on the
        // right border although it started on the left. lineTilt() gives the same angle for
        // swapped ends, so this does no harm to the measurement.
        QTest::newRow("both ends outside, crossing")
            << QPointF(-50, 20) << QPointF(150, 20) << QPointF(100, 20) << QPointF(0, 20);
        QTest::newRow("entirely outside, horizontal: through the centre")
            << QPointF(150, 10) << QPointF(250, 10) << QPointF(100, 25) << QPointF(0, 25);
        QTest::newRow("entirely outside, vertical") << QPointF(150, 10) << QPointF(150, 40) << QPointF(50, 0)
                                                    << QPointF(50, 50);
        // The slope of 10 / 100 = 0.1 survives the move to the centre: 25 + 50 * 0.1 = 30 on the
        // right border and 25 - 50 * 0.1 = 20 on the left.
        QTest::newRow("entirely outside, sloped")
            << QPointF(200, 100) << QPointF(300, 110) << QPointF(100, 30) << QPointF(0, 20);
    }
    void fitLine()
    {
        QFETCH(QPointF, a);
        QFETCH(QPointF, b);
        QFETCH(QPointF, expectedA);
        QFETCH(QPointF, expectedB);
        // The points are passed by reference and changed in place; a and b are this row's own
        // copies, so the table is not touched.
        QVERIFY(HorizonGeometry::fitLineIntoRect(a, b, QRectF(0, 0, 100, 50)));
        QVERIFY2(QLineF(a, expectedA).length() < 1e-6, qPrintable(QStringLiteral("%1,%2").arg(a.x()).arg(a.y())));
        QVERIFY2(QLineF(b, expectedB).length() < 1e-6, qPrintable(QStringLiteral("%1,%2").arg(b.x()).arg(b.y())));
    }

    // On the After scene of the real engine: the intermediate angle, what
    // is announced, and what reaches the engine with and without Control.
    void measureOnScene_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QPointF>("first");
        QTest::addColumn<QPointF>("second");
        QTest::addColumn<double>("applied");
        QTest::addColumn<int>("hvRatio");
        QTest::addColumn<double>("expected");
        const double t = std::atan(50.0 / 200.0) * 180.0 / M_PI;
        QTest::newRow("horizontal") << 1 << QPointF(100, 200) << QPointF(300, 150) << 0.0 << 0 << t;
        QTest::newRow("swapped ends") << 1 << QPointF(300, 150) << QPointF(100, 200) << 0.0 << 0 << t;
        QTest::newRow("vertical") << 2 << QPointF(200, 100) << QPointF(250, 300) << 0.0 << 0 << t;
        QTest::newRow("vertical mirrored") << 2 << QPointF(250, 100) << QPointF(200, 300) << 0.0 << 0 << -t;
        // The second end lies 200 higher and 200 / tan(20°), about 549.5, further right, which
        // makes a tilt of exactly 20 degrees. Added to the applied 80 it would be 100, so the
        // limit has to act on the way through the module too.
        QTest::newRow("80 + 20 limited to 90") << 1 << QPointF(100, 200) << QPointF(100 + 200 / std::tan(20 * M_PI / 180), 0)
                                               << 80.0 << 0 << 90.0;
        // The stretch is taken out before measuring: the rise of 50 becomes 50 / 1.5 = 33.3 over
        // 200, about 9.5 degrees instead of 14.0. With -50 in the next row it becomes 75 over 200,
        // about 20.6 degrees.
        QTest::newRow("ratio +50") << 1 << QPointF(100, 200) << QPointF(300, 150) << 0.0 << 50
                                   << std::atan(50.0 / 1.5 / 200.0) * 180.0 / M_PI;
        QTest::newRow("ratio -50") << 1 << QPointF(100, 200) << QPointF(300, 150) << 0.0 << -50
                                   << std::atan(50.0 * 1.5 / 200.0) * 180.0 / M_PI;
    }
    void measureOnScene()
    {
        QFETCH(int, mode);
        QFETCH(QPointF, first);
        QFETCH(QPointF, second);
        QFETCH(double, applied);
        QFETCH(int, hvRatio);
        QFETCH(double, expected);
        Rig &rig = *m_rig;
        QVERIFY(rig.open(seascape(QSize(800, 600), 0), QStringLiteral("flat.jpg")));
        rig.act(QStringLiteral("SpecificCorrectionActivated"),
                mode == 1 ? QStringLiteral("HorizontalCorrection") : QStringLiteral("VerticalCorrection"));
        QCOMPARE(rig.horizon->correctionMode(), mode);
        QCOMPARE(rig.host->currentCorrectionId(), QStringLiteral("Horizon"));
        if (applied != 0.0)
            rig.horizon->setRotationAngle(applied);
        if (hvRatio != 0)
            rig.engine->changeCEPropertyInt(kCEKeystoningHVRatio, hvRatio);
        // The module measures with the engine's current output, so the angle and ratio just set
        // have to arrive there before the nodes are placed.
        rig.settle();
        CRectangleNode *a = node(rig.scene.get(), QStringLiteral("LeftTop"));
        CRectangleNode *b = node(rig.scene.get(), QStringLiteral("RightTop"));
        QVERIFY(a && b);
        // A node's position is in its parent's coordinates, while the table gives scene points.
        // Without the mapping the line would be off wherever the parent item is moved or scaled.
        a->setPos(a->parentItem()->mapFromScene(first));
        b->setPos(b->parentItem()->mapFromScene(second));

        // Both spies start after the preparation, so the count of one announcement below belongs
        // to the move alone and not to setRotationAngle().
        QSignalSpy announced(rig.horizon, &CHorizonCorrection::onRotationAngleWasChanged);
        QSignalSpy preview(rig.horizon, &CHorizonCorrection::setPreviewButtonEnabled);
        // The last argument stands for Control. With false the move changes just the intermediate
        // angle; the applied angle and the engine's value must stay as they were, which the checks
        // below confirm.
        rig.horizon->toolItemMoved(b, nullptr, false);
        QVERIFY2(std::abs(rig.horizon->intermediateRotationAngle() - expected) < 1e-6,
                 qPrintable(QString::number(rig.horizon->intermediateRotationAngle())));
        QCOMPARE(rig.horizon->rotationAngle(), applied);
        QCOMPARE(announced.count(), 1);
        // The announced angle is rounded to one decimal for display: 14.036 gives floor(140.86) /
        // 10 = 14.0. The intermediate angle keeps its full precision.
        QCOMPARE(announced.last().at(0).toDouble(), std::floor(expected * 10 + 0.5) / 10);
        QCOMPARE(preview.last().at(0).toBool(), true);
        QCOMPARE(engineAngle(rig.engine.get()), applied);

        // Measured again with Control: against the applied angle, and written.
        rig.horizon->toolItemMoved(b, nullptr, true);
        // The second measurement starts from the applied angle again and not from the intermediate
        // one. Otherwise the same line would count twice, about 28 degrees instead of 14 in the
        // first row.
        QVERIFY(std::abs(rig.horizon->rotationAngle() - expected) < 1e-6);
        QVERIFY(std::abs(engineAngle(rig.engine.get()) - expected) < 1e-6);
        QVERIFY(engineFlag(rig.engine.get(), kCEKeystoningHorizonActive));
        // The engine is shared with the tests that follow, and a ratio left behind could change
        // the angles they measure.
        if (hvRatio != 0)
            rig.engine->changeCEPropertyInt(kCEKeystoningHVRatio, 0);
    }

    // Moves that are not applied are each measured against the applied
    // angle; each records its point-moved step through the history.
    void unappliedMovesDoNotAddUp()
    {
        Rig &rig = *m_rig;
        QVERIFY(rig.open(seascape(QSize(800, 600), 0), QStringLiteral("flat.jpg")));
        rig.act(QStringLiteral("SpecificCorrectionActivated"), QStringLiteral("HorizontalCorrection"));
        rig.settle();
        CRectangleNode *a = node(rig.scene.get(), QStringLiteral("LeftTop"));
        CRectangleNode *b = node(rig.scene.get(), QStringLiteral("RightTop"));
        const int before = CUndoController::instance().undoStack()->count();
        // The right end is raised by 200 * tan(degrees), so each pass draws a line of exactly that
        // tilt. If the moves added up, the result would be 12 instead of 7.
        for (double degrees : {5.0, 7.0}) {
            a->setPos(100, 300);
            b->setPos(300, 300 - 200 * std::tan(degrees * M_PI / 180));
            rig.horizon->toolItemMoved(b, nullptr, false);
        }
        QVERIFY(std::abs(rig.horizon->intermediateRotationAngle() - 7.0) < 1e-6);
        QCOMPARE(rig.horizon->rotationAngle(), 0.0);
        // Just the entries added since `before` are searched. The check asks whether the text is
        // among them and leaves open how many entries the two moves make.
        const QStringList texts = undoTexts().mid(before);
        QVERIFY2(texts.contains(QStringLiteral("Horizon correction scene point moved")), qPrintable(texts.join('|')));
    }

    // Once the picture goes, the scene's rectangle is its items' own: moving
    // the open line tool's nodes changes it, and reading it then emits
    // sceneRectChanged, which must not place the line again from inside.
    void lineToolOnAnEmptyScene()
    {
        Rig &rig = *m_rig;
        QVERIFY(rig.open(seascape(QSize(800, 600), 0), QStringLiteral("flat.jpg")));
        rig.act(QStringLiteral("SpecificCorrectionActivated"), QStringLiteral("HorizontalCorrection"));
        rig.settle();
        CRectangleNode *a = node(rig.scene.get(), QStringLiteral("LeftTop"));
        // Without the picture the scene's rectangle follows the items. A handler that answered a
        // change of it by moving the line would change the rectangle again, and so run into itself
        // without end.
        rig.scene->clearImage();
        QRectF rect;
        // Each pass first moves a node and then reads the rectangle, because it is the reading
        // that makes Qt work out the new size and send the signal. Getting out of this loop at all
        // is the main part of the test.
        for (int i = 0; i < 5; ++i) {
            a->moveBy(1, 0);
            rect = rig.scene->sceneRect();
        }
        QVERIFY(rect.isValid() && std::isfinite(rect.width()) && std::isfinite(rect.height()));
    }

    // A drag across an empty place of the After view draws a new line,
    // applies its angle and records one step for the whole gesture.
    void drawingANewLine()
    {
        Rig &rig = *m_rig;
        QVERIFY(rig.open(seascape(QSize(800, 600), 0), QStringLiteral("flat.jpg")));
        // A fixed zoom keeps the scene points chosen below inside the viewport and makes the pixel
        // tolerances mean the same on each run.
        rig.view->setZoom(100.0);
        rig.act(QStringLiteral("SpecificCorrectionActivated"), QStringLiteral("HorizontalCorrection"));
        rig.settle();
        CRectangleNode *a = node(rig.scene.get(), QStringLiteral("LeftTop"));
        CRectangleNode *b = node(rig.scene.get(), QStringLiteral("RightTop"));
        QGraphicsView *after = rig.view.get();
        const QPointF from(200, 420);
        // Over 300 to the right the line rises 300 * tan(6°), about 31.5, so the gesture describes
        // an angle of 6 degrees.
        const QPointF to(500, 420 - 300 * std::tan(6 * M_PI / 180));
        const QPoint fromView = after->mapFromScene(from);
        const QPoint toView = after->mapFromScene(to);
        // Mouse events go to viewport positions, and a point outside would miss the picture.
        // Checking it here makes such a failure easy to tell from a wrong angle.
        QVERIFY(after->viewport()->rect().contains(fromView) && after->viewport()->rect().contains(toView));
        QWidget *viewport = after->viewport();
        const int steps = undoTexts().size();

        // Too short: nothing changes.
        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, fromView);
        // The move is built by hand so that it carries the left button as held. A move without a
        // held button would be a hover and not part of a drag.
        QMouseEvent nudge(QEvent::MouseMove, fromView + QPoint(1, 1), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &nudge);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, fromView + QPoint(1, 1));
        QCOMPARE(undoTexts().size(), steps);
        QCOMPARE(rig.horizon->rotationAngle(), 0.0);

        QTest::mousePress(viewport, Qt::LeftButton, Qt::NoModifier, fromView);
        // The gesture goes in two moves: the first, a quarter of the way, is long enough to begin
        // a line, the second takes it to its end.
        for (const QPoint &at : {fromView + (toView - fromView) / 4, toView}) {
            QMouseEvent move(QEvent::MouseMove, at, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(viewport, &move);
        }
        // The first node has jumped to where the button went down. The tolerance covers the
        // rounding of scene points to whole view pixels.
        QVERIFY(QLineF(a->scenePos(), from).length() < 1.5);
        QTest::mouseRelease(viewport, Qt::LeftButton, Qt::NoModifier, toView);
        // The ends are rounded to pixels, and one pixel over a length of 300 is about 0.2 degrees,
        // so half a degree leaves room for both ends.
        QVERIFY2(std::abs(rig.horizon->rotationAngle() - 6.0) < 0.5, qPrintable(QString::number(rig.horizon->rotationAngle())));
        QCOMPARE(rig.horizon->rotationAngle(), rig.horizon->intermediateRotationAngle());
        QVERIFY(std::abs(engineAngle(rig.engine.get()) - rig.horizon->rotationAngle()) < 1e-9);
        // Comparing the joined text proves two things at once: there is exactly one new entry, and
        // it is the gesture's own. An additional "point moved" entry from the moves in between
        // would show up here.
        QCOMPARE(undoTexts().mid(steps).join('|'), QStringLiteral("Horizon correction partially applied"));
        Q_UNUSED(b);
    }

    // Keystoning and horizon share "KeystoningActive": horizon switched off
    // clears it only while keystoning is off.
    void sharedPerspectiveSwitch_data()
    {
        // The expected value is the logical or of the two columns: the switch has to stay on as
        // long as one of the two corrections needs it.
        QTest::addColumn<bool>("keystoningOn");
        QTest::addColumn<bool>("horizonOn");
        QTest::addColumn<bool>("expected");
        QTest::newRow("both off") << false << false << false;
        QTest::newRow("keystoning only") << true << false << true;
        QTest::newRow("horizon only") << false << true << true;
        QTest::newRow("both on") << true << true << true;
    }
    void sharedPerspectiveSwitch()
    {
        QFETCH(bool, keystoningOn);
        QFETCH(bool, horizonOn);
        QFETCH(bool, expected);
        Rig &rig = *m_rig;
        QVERIFY(rig.open(seascape(QSize(400, 300), 0), QStringLiteral("flat.jpg")));
        rig.keystoning->setEnabled(keystoningOn, {});
        rig.engine->changePropertyBool(kCEKeystoningActive, keystoningOn);
        rig.horizon->setEnabled(true, {});
        rig.horizon->setRotationAngle(3);
        QVERIFY(engineFlag(rig.engine.get(), kCEKeystoningActive));
        // Horizon has been on with 3 degrees up to here, so the rows with horizonOn false test a
        // real switch-off and the others a repeated switch-on that must change nothing.
        rig.horizon->setEnabled(horizonOn, {});
        QCOMPARE(engineFlag(rig.engine.get(), kCEKeystoningActive), expected);
        // Switching off takes the angle out of the engine as well. This matters in the row where
        // keystoning keeps the shared switch on, since a leftover 3 would still turn the picture.
        QCOMPARE(engineAngle(rig.engine.get()), horizonOn ? 3.0 : 0.0);
    }

    // The first switch-on by its own activation takes the automatic angle,
    // which does not count as a slider change.
    void firstActivationIsAutomatic()
    {
        Rig &rig = *m_rig;
        QVERIFY(rig.open(seascape(QSize(800, 600), 5), QStringLiteral("sea.jpg")));
        rig.act(QStringLiteral("ModuleActivate"));
        // Mode 3 is the automatic one; 0 means no tool, 1 the horizontal line and 2 the vertical
        // line.
        QCOMPARE(rig.horizon->correctionMode(), 3);
        QVERIFY2(std::abs(rig.horizon->rotationAngle() - 5.0) <= 0.3, qPrintable(QString::number(rig.horizon->rotationAngle())));
        QVERIFY(engineFlag(rig.engine.get(), kCEKeystoningHorizonAuto));
        // Applying right after the activation must leave the slider mark unset, because so far the
        // angle came from the detection alone.
        rig.horizon->applyCorrection();
        QVERIFY(!engineFlag(rig.engine.get(), kCEHorizonChangedBySlider));
        // A typed angle ends the automatic mode and is reported as the slider's.
        QSignalSpy announced(rig.horizon, &CHorizonCorrection::onRotationAngleWasChanged);
        rig.horizon->setRotationAngle(12.34);
        QCOMPARE(rig.horizon->correctionMode(), 0);
        QCOMPARE(engineAngle(rig.engine.get()), 12.34);
        // Two announcements come in this order: 0 when the automatic mode ends, then the new angle
        // rounded to 12.3. The engine receives the unrounded 12.34.
        QCOMPARE(announced.count(), 2);
        QCOMPARE(announced.at(0).at(0).toDouble(), 0.0);
        QCOMPARE(announced.at(1).at(0).toDouble(), 12.3);
        rig.horizon->additionalControlTouched(QString());
        QVERIFY(engineFlag(rig.engine.get(), kCEHorizonChangedBySlider));
    }

    // A restore left for the engine's next output belongs to its image: a
    // new image or a reset drops it; a failed run applies it at once.
    void deferredState_data()
    {
        // In the two "drops it" rows an output signal still follows the event, so they show that
        // the state is gone and not just waiting longer.
        QTest::addColumn<QString>("event");
        QTest::addColumn<double>("expected");
        QTest::newRow("next output applies it") << "output" << 7.5;
        QTest::newRow("new image drops it") << "new image" << 0.0;
        QTest::newRow("module reset drops it") << "reset" << 0.0;
        QTest::newRow("processing error applies it") << "error" << 7.5;
    }
    void deferredState()
    {
        QFETCH(QString, event);
        QFETCH(double, expected);
        Rig &rig = *m_rig;
        QVERIFY(rig.open(seascape(QSize(400, 300), 0), QStringLiteral("flat.jpg")));
        rig.horizon->setEnabled(true, {});
        rig.horizon->setRotationAngle(7.5);
        const QByteArray state = rig.horizon->serialize();
        // The angle goes back to 0 so that a restored 7.5 can be told from a value that never
        // changed. Settling next uses up the transform signal of this change, which would
        // otherwise trigger the deferred restore too early.
        rig.horizon->setRotationAngle(0);
        rig.settle();
        const QPoint pointer(300, 200);
        QCursor::setPos(pointer);
        QTest::qWait(20);
        // The position is read back instead of trusting the one requested, as a platform may
        // refuse or adjust it. The final comparison then holds in either case.
        const QPoint before = QCursor::pos();
        // With true the state is just kept for later. The check that follows makes sure that
        // nothing has been applied before the event.
        rig.horizon->deserialize(state, true);
        QCOMPARE(rig.horizon->intermediateRotationAngle(), 0.0);
        if (event == QLatin1String("output")) {
            // The signals are sent by the test itself, so the moment of the event does not depend
            // on the engine's real timing.
            emit rig.engine->transformOutParamsChanged();
        } else if (event == QLatin1String("error")) {
            emit rig.engine->processingError(1);
        } else {
            if (event == QLatin1String("new image"))
                QVERIFY(rig.open(seascape(QSize(400, 300), 2), QStringLiteral("other.jpg")));
            else
                rig.horizon->resetModule(true);
            emit rig.engine->transformOutParamsChanged();
        }
        QCOMPARE(rig.horizon->intermediateRotationAngle(), expected);
        // A restore refreshes hover states without moving the user's pointer.
        QCOMPARE(QCursor::pos(), before);
    }

    // A picture without any line: the automatic tool warns once and stays off.
    void automaticToolOnAFlatPicture()
    {
        Rig &rig = *m_rig;
        QImage flat(QSize(600, 400), QImage::Format_RGB32);
        flat.fill(kSky);
        QVERIFY(rig.open(flat, QStringLiteral("empty.jpg")));
        std::unique_ptr<QWidget> pane(rig.horizon->createSettingsWidget(nullptr));
        auto *autoTool = pane->findChild<QToolButton *>(QStringLiteral("horizonAutoTool"));
        // The warning is modal and runs its own event loop inside click(), so the test can't go on
        // until it is closed. The timer fires within that loop, counts the dialog and closes it.
        int warnings = 0;
        QTimer closer;
        connect(&closer, &QTimer::timeout, [&] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++warnings;
                modal->close();
            }
        });
        closer.start(50);
        autoTool->click();
        // The timer keeps running a little longer, so a second warning that came late would be
        // counted too.
        QTest::qWait(200);
        QCOMPARE(warnings, 1);
        QVERIFY(!autoTool->isChecked());
        QCOMPARE(rig.horizon->correctionMode(), 0);
    }

    void damagedStateChangesNothing_data()
    {
        // The damaged variants are cut from a real state of a fresh module and so follow the
        // format when it changes. Most of them begin like a good state, which means that reading
        // must check to the end before it changes anything.
        QTest::addColumn<QByteArray>("bytes");
        CHorizonCorrection probe;
        const QByteArray good = probe.serialize();
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("one byte short") << good.left(good.size() - 1);
        QTest::newRow("garbage") << QByteArray("\x7f\xff\xff\xff garbage", 12);
        QTest::newRow("trailing bytes") << good + QByteArray("xx");
    }
    void damagedStateChangesNothing()
    {
        QFETCH(QByteArray, bytes);
        Rig &rig = *m_rig;
        QVERIFY(rig.open(seascape(QSize(400, 300), 0), QStringLiteral("flat.jpg")));
        rig.horizon->setEnabled(true, {});
        // The angle of 4 differs from the default, so a partly applied state or a silent reset
        // would be noticed.
        rig.horizon->setRotationAngle(4);
        CRecordingLogger log;
        // Both ways of restoring are tried, at once and deferred. The output signal sent
        // afterwards gives a wrongly kept state its chance to be applied, and the log has to show
        // one entry for each attempt.
        for (bool deferred : {false, true})
            rig.horizon->deserialize(bytes, deferred);
        emit rig.engine->transformOutParamsChanged();
        QCOMPARE(rig.horizon->rotationAngle(), 4.0);
        QCOMPARE(rig.horizon->intermediateRotationAngle(), 4.0);
        QVERIFY(rig.horizon->isEnabled());
        QCOMPARE(rig.horizon->correctionMode(), 0);
        QCOMPARE(log.count(QStringLiteral("damaged state")), 2);
    }

    void unknownModeIsLogged()
    {
        Rig &rig = *m_rig;
        QVERIFY(rig.open(seascape(QSize(400, 300), 0), QStringLiteral("flat.jpg")));
        rig.act(QStringLiteral("SpecificCorrectionActivated"), QStringLiteral("VerticalCorrection"));
        CRecordingLogger log;
        QSignalSpy preview(rig.horizon, &CHorizonCorrection::setPreviewButtonEnabled);
        // The name differs from the valid one just in its first letter, so this also fixes that
        // names are compared with regard to case. The mode set before stays at 2, and the preview
        // button's state is still announced once.
        rig.horizon->activateSpecificCorrection(QStringLiteral("verticalCorrection"));
        QCOMPARE(rig.horizon->correctionMode(), 2);
        QCOMPARE(preview.count(), 1);
        QCOMPARE(log.count(QStringLiteral("Unknown horizon mode")), 1);
    }

    // Drawing along a 5 degree horizon levels the picture; the automatic
    // tool finds the same angle.
    void levelsADrawnSeascape()
    {
        Rig &rig = *m_rig;
        const QSize size(1200, 800);
        QVERIFY(rig.open(seascape(size, 5), QStringLiteral("sea.jpg")));
        rig.act(QStringLiteral("SpecificCorrectionActivated"), QStringLiteral("HorizontalCorrection"));
        rig.settle();
        CRectangleNode *a = node(rig.scene.get(), QStringLiteral("LeftTop"));
        CRectangleNode *b = node(rig.scene.get(), QStringLiteral("RightTop"));
        // The nodes are put exactly on the painted horizon: with the centre at (600, 400) and a
        // slope of 0.0875 the ends are about (200, 435) and (1000, 365).
        const double slope = std::tan(5 * M_PI / 180);
        const QPointF c(size.width() / 2.0, size.height() / 2.0);
        a->setPos(a->parentItem()->mapFromScene(c + QPointF(-400, 400 * slope)));
        b->setPos(b->parentItem()->mapFromScene(c + QPointF(400, -400 * slope)));
        // Connected before the angle is written, since the new picture may already arrive while
        // the next calls are running.
        QSignalSpy shown(rig.scene.get(), &CBaseGraphicsScene::loResUpdated);
        rig.horizon->toolItemMoved(b, nullptr, true);
        QVERIFY(std::abs(rig.horizon->rotationAngle() - 5.0) < 0.01);
        rig.act(QStringLiteral("CorrectionApplyed"));
        // The levelled picture, however late a loaded machine makes it.
        QVERIFY(shown.count() > 0 || shown.wait(20000));
        rig.settle();

        const QImage result = rig.resultImage();
        QVERIFY(!result.isNull());
        double low = 1e9;
        double high = -1e9;
        // The columns run from a tenth to nine tenths of the width in steps of a twentieth. This
        // keeps away from the borders, where turning the picture can leave pixels that are neither
        // sky nor sea.
        for (int x = result.width() / 10; x < result.width() * 9 / 10; x += result.width() / 20) {
            const double row = horizonRow(result, x);
            QVERIFY2(row >= 0, qPrintable(QStringLiteral("no horizon at %1").arg(x)));
            low = std::min(low, row);
            high = std::max(high, row);
        }
        // The difference between the highest and lowest row is the remaining tilt. At a width of
        // 1200 the columns span 900 pixels, where an uncorrected 5 degrees would make about 79
        // rows.
        QVERIFY2(high - low <= 1.0, qPrintable(QStringLiteral("rows %1..%2").arg(low).arg(high)));

        // The automatic angle of the same picture.
        bool available = false;
        // The detection reports separately whether it found anything, so `available` is checked
        // before the number is used. The tolerance of 0.3 degrees allows for an angle estimated
        // from pixels.
        const double automatic = rig.engine->getAutoValue(4, &available).toDouble();
        QVERIFY(available);
        QVERIFY2(std::abs(automatic - 5.0) <= 0.3, qPrintable(QString::number(automatic)));

        // The line's step is in the history; its replay is undoAndRedoOfEachStep.
        CUndoController &undo = CUndoController::instance();
        QVERIFY(undo.undoStack()->canUndo());
    }

    // The shipped sample turned by 4 degrees, the line along the far shore,
    // before and after applying: screenshots for a person to look at.
    void realPhotograph()
    {
        const QString sample = RealEngine::samplePhoto(QStringLiteral("BytheWater.jpg"));
        QImage original(sample);
        // A missing sample skips the test instead of failing it, as the photograph depends on the
        // build and not on the code tested here.
        if (original.isNull())
            QSKIP("the shipped sample is not built");
        QTransform turn;
        // In Qt's coordinates a negative angle turns counterclockwise on the screen, so a level
        // shore now rises to the right by 4 degrees, which the module has to measure as +4.
        turn.rotate(-4);
        QImage turned = original.transformed(turn, Qt::SmoothTransformation);
        // Keep the inner part, without the corners the turn left empty.
        const QRect inner(turned.rect().center() - QPoint(original.width() * 4 / 10, original.height() * 4 / 10),
                          QSize(original.width() * 8 / 10, original.height() * 8 / 10));
        turned = turned.copy(inner);
        Rig &rig = *m_rig;
        QVERIFY(rig.open(turned, QStringLiteral("turned.jpg")));
        rig.view->setZoom(rig.view->fitToViewZoom());
        rig.act(QStringLiteral("SpecificCorrectionActivated"), QStringLiteral("HorizontalCorrection"));
        rig.settle();
        CRectangleNode *a = node(rig.scene.get(), QStringLiteral("LeftTop"));
        CRectangleNode *b = node(rig.scene.get(), QStringLiteral("RightTop"));
        // The far shore lies at kShoreRow of the original's height; turned with the picture.
        const QPointF centre = QRectF(QPointF(0, 0), QSizeF(turned.size())).center();
        const double slope = std::tan(4 * M_PI / 180);
        // This is the shore's distance from the centre in pixels, negative because it lies in the
        // upper part: -240 for a picture 1000 high. It still holds after the crop, which keeps the
        // centre and the scale. Turning changes it by about a quarter of a percent, too little to
        // matter here.
        const double shore = (kShoreRow - 0.5) * original.height();
        const double half = turned.width() * 0.4;
        a->setPos(a->parentItem()->mapFromScene(centre + QPointF(-half, shore + half * slope)));
        b->setPos(b->parentItem()->mapFromScene(centre + QPointF(half, shore - half * slope)));
        // Without Control the line is measured but not applied, so the first screenshot still
        // shows the tilted picture with the line on it.
        rig.horizon->toolItemMoved(b, nullptr, false);
        QTest::qWait(200);
        QVERIFY(ViewTest::grabWidget(rig.view.get()).save(ViewTest::screenshotPath(QStringLiteral("horizon-before.png"))));
        QVERIFY(std::abs(rig.horizon->intermediateRotationAngle() - 4.0) < 0.5);
        rig.act(QStringLiteral("CorrectionApplyed"));
        rig.settle();
        QTest::qWait(200);
        QVERIFY(ViewTest::grabWidget(rig.view.get()).save(ViewTest::screenshotPath(QStringLiteral("horizon-after.png"))));
    }

    // A line colour chosen in the tool pane repaints the line on the picture.
    void chosenColourRepaintsTheLine()
    {
        Rig &rig = *m_rig;
        QVERIFY(rig.open(seascape(QSize(800, 600), 0), QStringLiteral("flat.jpg")));
        rig.view->setZoom(100.0);
        rig.act(QStringLiteral("SpecificCorrectionActivated"), QStringLiteral("HorizontalCorrection"));
        rig.settle();
        std::unique_ptr<QWidget> pane(rig.horizon->createToolPane(nullptr));
        auto *tool = qobject_cast<CBaseCorrectionToolPane *>(pane.get());
        QVERIFY(tool);
        CRectangleNode *a = node(rig.scene.get(), QStringLiteral("LeftTop"));
        CRectangleNode *b = node(rig.scene.get(), QStringLiteral("RightTop"));
        const QPoint middle = rig.view->mapFromScene((a->scenePos() + b->scenePos()) / 2);
        // Grabs the viewport and searches three pixels above and below the line's middle, because
        // a thin line may fall beside the computed pixel. The channel differences may add up to
        // less than 60, which allows for antialiasing but not for the sky, at a distance of 340
        // from the first colour.
        const auto lineIs = [&](const QColor &colour) {
            const QImage shown = rig.view->viewport()->grab().toImage();
            for (int dy = -3; dy <= 3; ++dy) {
                const QColor pixel = shown.pixelColor(middle + QPoint(0, dy));
                if (std::abs(pixel.red() - colour.red()) + std::abs(pixel.green() - colour.green()) +
                        std::abs(pixel.blue() - colour.blue()) < 60)
                    return true;
            }
            return false;
        };
        const QColor chosen(10, 200, 30);
        // Makes sure the colour is not there beforehand; otherwise the check after the change
        // would prove nothing.
        QVERIFY(!lineIs(chosen));
        emit tool->onColorChanged(chosen);
        // A repaint may come later through the event loop, so the check is repeated until it holds
        // or times out. The second colour shows that the line follows later changes too, not just
        // the first.
        QTRY_VERIFY(lineIs(chosen));
        emit tool->onColorChanged(QColor(230, 40, 200));
        QTRY_VERIFY(lineIs(QColor(230, 40, 200)));
    }

    // Each step of the panes is one history entry: the line tool switched
    // on, a line drawn along the horizon, the tool pane's Apply, a typed
    // angle, the automatic angle and its switch-off. Undo brings back the
    // engine's angle, the module, the tools, the slider, the line and the
    // picture as they were before it, redo as they were after.
    void undoAndRedoOfEachStep()
    {
        Rig &rig = *m_rig;
        const QSize size(1200, 800);
        QVERIFY(rig.open(seascape(size, 5), QStringLiteral("sea-undo.jpg")));
        // Switched on before the walk starts, so this is part of the starting state and not one of
        // the steps to be undone.
        rig.horizon->setEnabled(true, {});
        auto *column = new QVBoxLayout(rig.form);
        QWidget *pane = rig.horizon->createSettingsWidget(rig.form);
        column->addWidget(pane);
        // The window shows the tool pane once the line tool is on.
        QWidget *toolPane = nullptr;
        // The buttons are looked up by object name and clicked like a user would, so the pane's
        // own connections are part of what is tested.
        auto tool = [pane](const char *name) { return pane->findChild<QToolButton *>(QLatin1String(name)); };
        auto *slider = pane->findChild<CFloatBubbleCESlider *>(QStringLiteral("angleSlider"));
        QVERIFY(slider);
        // Puts everything a step may change into one line of text, so two moments can be compared
        // as strings and a difference can be read directly. Numbers are rounded, to three decimals
        // for angles and one for positions, so tiny differences in calculation do not count.
        const auto state = [&] {
            bool present = false;
            const double angle = engineAngle(rig.engine.get(), &present);
            QStringList checked;
            for (const char *name : {"horizonHTool", "horizonVTool", "horizonAutoTool"})
                if (tool(name)->isChecked())
                    checked << QLatin1String(name);
            CRectangleNode *a = node(rig.scene.get(), QStringLiteral("LeftTop"));
            CRectangleNode *b = node(rig.scene.get(), QStringLiteral("RightTop"));
            // Without a line the node is nullptr and a dash is written, so a line's disappearing
            // and coming back is part of the comparison.
            const auto at = [](const CRectangleNode *n) {
                return n ? QStringLiteral("%1,%2").arg(n->scenePos().x(), 0, 'f', 1).arg(n->scenePos().y(), 0, 'f', 1)
                         : QStringLiteral("-");
            };
            const QImage result = rig.resultImage();
            // The picture is judged by its content: the horizon's rows at one quarter and three
            // quarters of the width. At a width of 1200 a tilt of 5 degrees makes about 52 rows
            // between them, far above the 1.5 accepted as level.
            const double tilt = horizonRow(result, result.width() / 4) - horizonRow(result, result.width() * 3 / 4);
            return QStringLiteral("engine %1, module %2/%3 mode %4, checked [%5], slider %6, line %7 %8, level %9")
                .arg(present ? QString::number(angle, 'f', 3) : QStringLiteral("-"))
                .arg(rig.horizon->rotationAngle(), 0, 'f', 3)
                .arg(rig.horizon->intermediateRotationAngle(), 0, 'f', 3)
                .arg(rig.horizon->correctionMode())
                .arg(checked.join(' '))
                .arg(slider->innerSlider()->value())
                .arg(at(a))
                .arg(at(b))
                .arg(std::abs(tilt) <= 1.5);
        };
        const double slope = std::tan(5 * M_PI / 180);
        const QPointF c(size.width() / 2.0, size.height() / 2.0);
        // Each entry pairs the expected text of the undo step with the action that makes it. The
        // order matters, since later steps build on earlier ones: the Apply button exists just
        // because the first step created the tool pane.
        const QVector<UndoWalk::Step> steps = {
            {"Activate horizontal correction",
             [&] {
                 tool("horizonHTool")->click();
                 toolPane = rig.horizon->createToolPane(rig.form);
                 column->addWidget(toolPane);
             }},
            {"Horizon correction scene point moved",
             [&] {
                 CRectangleNode *a = node(rig.scene.get(), QStringLiteral("LeftTop"));
                 CRectangleNode *b = node(rig.scene.get(), QStringLiteral("RightTop"));
                 a->setPos(a->parentItem()->mapFromScene(c + QPointF(-400, 400 * slope)));
                 b->setPos(b->parentItem()->mapFromScene(c + QPointF(400, -400 * slope)));
                 // Passed with Control, so this step changes the applied angle and the engine's
                 // value together with the line's position.
                 rig.horizon->toolItemMoved(b, nullptr, true);
             }},
            {"Apply and close tool", [&] { toolPane->findChild<QPushButton *>(QStringLiteral("applyButton"))->click(); }},
            {"Slider value changed",
             [&] {
                 // Setting the value moves the slider, and the second call reports it as changed
                 // by hand. The angle is first converted to a slider position, since the two do
                 // not share a scale here.
                 slider->setVisualValue(CHorizonSettings::anglePosition(2.5));
                 slider->notifyValueChangedManually();
             }},
            {"Activate auto correction", [&] { tool("horizonAutoTool")->click(); }},
            {"Deactivate auto correction", [&] { tool("horizonAutoTool")->click(); }},
        };
        // The scene's picture and the line placed on it, both settled.
        QSignalSpy shown(rig.scene.get(), &CBaseGraphicsScene::loResUpdated);
        // Gives the walk the number of pictures delivered so far and a way to wait for the engine,
        // so it can tell a finished picture from one still on its way.
        const UndoWalk::Engine engine{rig.engine.get(), [&shown] { return int(shown.count()); }, [&rig] { rig.settle(); }};
        const bool walked = UndoWalk::walk(steps, state, engine);
        // The form outlives this test, so its layout and panes are removed here. The list is
        // copied first, because deleting a child changes the form's own list, and the result is
        // checked afterwards so that a failed walk is cleaned up as well.
        const QObjectList children = rig.form->children();
        qDeleteAll(children);
        QVERIFY(walked);
    }

private:
    // A fraction of the original picture's height, counted from the top; realPhotograph() turns it
    // into a distance from the centre.
    static constexpr double kShoreRow = 0.26;
    // Declared before the rig and so destroyed after it, which keeps the platform alive for nodes
    // that still refer to it.
    FakeDragPlatform m_drag;
    std::unique_ptr<Rig> m_rig;
};

LNVO3_VIEW_TEST_MAIN(HorizonToolTest)
#include "tst_horizonTool.moc"
