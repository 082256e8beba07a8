// The keystoning module with the real process engine and the engine
// stand-in, on drawn façades: the parameters each tool writes, the points
// carried from one tool to another, real corrections by hand and
// automatically, switching on and off, the sliders' rotation, undo and
// damaged state.
#include "KeystoningTestSupport.h"

#include "AppStyleSheets.h"
#include "CEdge.h"
#include "CEutilsPoints.h"
#include "CKeystoningSettings.h"
#include "CKeystoningToolPane.h"
#include "CKeystoningToolsDelayShow.h"
#include "CRectangleNode.h"
#include "ColorBubbleCESlider.h"
#include "Ckeystoning8PointsItems.h"
#include "RecordingLogger.h"
#include "../../baseCorrection/tests/StubModule.h"

#include <QtCore/QTemporaryDir>
#include <QtWidgets/QGraphicsItemGroup>
#include <QtWidgets/QGraphicsSceneMouseEvent>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QToolButton>

#include <cmath>

using namespace KeystoningTest;

namespace {

// Flattens the stored array into doubles. Points are kept as x, y pairs, so four points come out
// as eight numbers.
QVector<double> numbers(const Orvane::Dictionary &dictionary, const CCEDualString &key)
{
    QVector<double> out;
    for (const Orvane::Value &value : dictionary.GetValueForKey(key.toStdString()).AsValueArray())
        out.append(value.AsDouble());
    return out;
}

QString text(const Orvane::Dictionary &dictionary, const CCEDualString &key)
{
    return QString::fromStdString(dictionary.GetValueForKey(key.toStdString()).AsString());
}

bool has(const Orvane::Dictionary &dictionary, const CCEDualString &key)
{
    return dictionary.HasValueForKey(key.toStdString());
}

QVector<QPointF> nodePositions(const QVector<CRectangleNode *> &nodes)
{
    QVector<QPointF> out;
    for (const CRectangleNode *node : nodes)
        out.append(node->pos());
    return out;
}

// Compares the points pairwise and gives the worst distance. Lists of different length give 1e9,
// so a caller's "less than tolerance" check fails instead of comparing part of the points; two
// empty lists give 0.
double largestDistance(const QVector<QPointF> &a, const QVector<QPointF> &b)
{
    if (a.size() != b.size())
        return 1e9;
    double worst = 0;
    for (int i = 0; i < a.size(); ++i)
        worst = std::max(worst, QLineF(a[i], b[i]).length());
    return worst;
}

// Two tree trunks of the sample "Path", normalised: A, B on the left one,
// C, D on the right one.
const QVector<QPointF> kTrunks = {{0.432, 0.12}, {0.445, 0.62}, {0.577, 0.55}, {0.580, 0.12}};

} // namespace

// Runs the tests against one shared Program, made in initTestCase() and kept until
// cleanupTestCase(). Separation between tests comes from init(), which opens the façade again. A
// test that changes something outside the opened picture, such as the horizon module, has to put
// it back itself. Most checks read either the engine's result dictionary or the node positions in
// the scene.
class KeystoningEngineTest : public QObject
{
    Q_OBJECT
private:
    // Held by pointer so that it can be made after the engine library is initialised and destroyed
    // before the library is finalised.
    std::unique_ptr<Program> m_program;
    QTemporaryDir m_dir;
    QString m_facade;
    QString m_flat;
    // The horizon correction as far as keystoning sees it: on or off.
    KeyOnlyModule *m_horizon = nullptr;

    CKeystoningCorrection *module() const { return m_program->module; }
    CCorrectionItems *items() const { return m_program->itemSet; }
    CProcessEngine *engine() const { return m_program->engine.get(); }
    // The order A, B, C, D of the four-point set; indices used in the tests, such as 2 for the
    // right bottom node, rely on it.
    QVector<CRectangleNode *> corners() const
    {
        return {items()->m_leftTop, items()->m_leftBottom, items()->m_rightBottom, items()->m_rightTop};
    }
    QVector<CRectangleNode *> eightNodes() const { return items()->m_eightPointsItems->orderedPoints(); }
    // Asked from the host at each call instead of being kept, so a test looks at the group the
    // host holds at that moment.
    QGraphicsItemGroup *group() const { return m_program->host->itemGroupFor(QStringLiteral("Keystoning")); }

    // Releases a node as the After view reports a drag's end.
    void release(const CRectangleNode *node, bool withControl)
    {
        // The event lives on the stack, which is enough because the direct connection below runs
        // the handler before invokeMethod() returns. The handler is called by its name, so
        // renaming it or changing its argument types breaks this call at run time and not at
        // compile time.
        QGraphicsSceneMouseEvent event(QEvent::GraphicsSceneMouseRelease);
        event.setWidget(m_program->view->viewport());
        event.setModifiers(withControl ? Qt::ControlModifier : Qt::NoModifier);
        event.setButton(Qt::LeftButton);
        QMetaObject::invokeMethod(module(), "onMouseReleaseEvent", Qt::DirectConnection,
                                  Q_ARG(const CRectangleNode *, node), Q_ARG(const CEdge *, nullptr),
                                  Q_ARG(QGraphicsSceneMouseEvent *, &event));
    }

    // Runs `change` and waits until the nodes were placed on its result.
    template <typename Change>
    bool untilNewTransform(Change change)
    {
        // wait() counts signals that arrive after it has started. The change must therefore lead
        // to a transform that comes later through the event loop; one emitted within change()
        // itself would not end the wait, and the function would return false after 30 seconds.
        QSignalSpy transform(engine(), &CProcessEngine::transformOutParamsChanged);
        change();
        return transform.wait(30000) && m_program->settle();
    }

    // The vertical tool's corners on the outer edges, from 150 to 750 px down.
    void layVerticalToolOnTheOuterEdges()
    {
        // Gives a point of a drawn edge as fractions of the picture. For the left edge (300 at the
        // bottom, 390 at the top) at y = 150, edgeX() is 300 + 90 * 650 / 700 = 383.6, so the
        // point is about (0.320, 0.167); at y = 750 it is about (0.255, 0.833).
        const auto onEdge = [](int bottomX, double y) { return QPointF(edgeX(bottomX, y) / kWidth, y / kHeight); };
        const int left = kEdgesAtBottom[0];
        const int right = kEdgesAtBottom[4];
        // The points are given in the order A, B, C, D: down the left edge, then up the right one.
        // They refer to the initial picture and are placed in the After view's coordinates.
        module()->placeNodesFromNormalizedPoints(
            engine(), {onEdge(left, 150), onEdge(left, 750), onEdge(right, 750), onEdge(right, 150)}, items(),
            InitialToAfter);
    }

    // Every thin edge of the result: its lean in degrees from vertical,
    // measured between two rows; empty when the rows do not see the same edges.
    QVector<double> edgeLeansInDegrees(const QImage &result, int *pixelShift)
    {
        // On a picture 900 px high these are rows 270 and 630. Both lie between the drawn window
        // rows (250, 400, 550, 700), so a scan meets the verticals and not a long horizontal run.
        const int y1 = result.height() * 3 / 10;
        const int y2 = result.height() * 7 / 10;
        const QVector<double> upper = darkRunMiddles(result, y1);
        const QVector<double> lower = darkRunMiddles(result, y2);
        // The middles are paired by index from left to right, which has a meaning only when both
        // rows show the same number of edges. On this early return *pixelShift is left as it was.
        if (upper.size() != lower.size() || upper.isEmpty())
            return {};
        QVector<double> leans;
        double shift = 0;
        for (int i = 0; i < upper.size(); ++i) {
            shift = std::max(shift, std::abs(upper[i] - lower[i]));
            // The angle follows from the sideways shift over the distance of the rows. The outer
            // edge of the uncorrected façade moves 90 * 360 / 700 = 46.3 px over 360 rows, which
            // is about 7.3 degrees.
            leans.append(std::atan2(std::abs(upper[i] - lower[i]), y2 - y1) * 180 / M_PI);
        }
        // Rounded up, so a result of 1 means that no edge moved by more than one pixel, and a
        // shift of 0.2 px already counts as 1.
        if (pixelShift)
            *pixelShift = int(std::ceil(shift));
        return leans;
    }

private slots:
    void initTestCase()
    {
        // The library has to be initialised before Program creates its process engine further
        // down.
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
        m_facade = m_dir.filePath(QStringLiteral("facade.jpg"));
        m_flat = m_dir.filePath(QStringLiteral("flat.jpg"));
        // The pictures go through real files because the engine opens them by path; the EXIF block
        // gives it the camera and the focal length.
        QVERIFY(writeFile(m_facade, jpegWithExif(drawnFacade())));
        QVERIFY(writeFile(m_flat, jpegWithExif(flatGrey())));
        m_program = std::make_unique<Program>();
        // Registered once and left switched off; it stays with the host for the whole run, so a
        // test that enables it must disable it again.
        m_horizon = new KeyOnlyModule(QStringLiteral("Horizon"), 2);
        m_program->host->registerModule(m_horizon);
        QVERIFY(QTest::qWaitForWindowExposed(m_program->view.get()));
    }

    // Runs before each test function and again before each data row. Opening the picture brings
    // the correction mode back to NoTool and starts a new undo history, so rows do not depend on
    // one another.
    void init() { QVERIFY(m_program->open(m_facade)); }

    void cleanupTestCase()
    {
        // The program's objects use the engine library, so they must be gone before Finalize().
        m_program.reset();
        Orvane::Engine::Finalize();
    }

    void toolParameters_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QVector<double>>("points");
        // The untouched nodes stand at a quarter and three quarters of the picture: A (0.25,
        // 0.25), B (0.25, 0.75), C (0.75, 0.75), D (0.75, 0.25). The horizontal tool sends B and D
        // exchanged, so its second pair is D.
        QTest::newRow("horizontal lines: A, D, C, B")
            << "HorizontalCorrection" << QVector<double>{0.25, 0.25, 0.75, 0.25, 0.75, 0.75, 0.25, 0.75};
        QTest::newRow("vertical lines: A, B, C, D")
            << "VerticalCorrection" << QVector<double>{0.25, 0.25, 0.25, 0.75, 0.75, 0.75, 0.75, 0.25};
    }
    void toolParameters()
    {
        QFETCH(QString, tool);
        QFETCH(QVector<double>, points);
        m_program->dispatch(UserActivity::specificCorrectionActivated(), tool);
        const Orvane::Dictionary result = engine()->resultDictionary();
        QCOMPARE(text(result, kCEKeystoningMode), QStringLiteral("Parallel"));
        QVERIFY(result.GetValueForKey(kCEKeystoningActive.toStdString()).AsBool());
        const QVector<double> sent = numbers(result, kCEKeystoningPoints);
        // Compared before the loop, which indexes both lists by the size of the first.
        QCOMPARE(sent.size(), points.size());
        for (int i = 0; i < sent.size(); ++i)
            QVERIFY2(std::abs(sent[i] - points[i]) < 1e-9, qPrintable(QString::number(i)));
    }

    void automaticHorizontalsFollowTheRotation_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("autoMode");
        QTest::newRow("upright") << 0 << "Horizontal";
        // On a quarter turn autoValueKind() gives 3 in place of 2 for this tool, so the text sent
        // is "Vertical"; a half turn keeps the axes and therefore the name.
        QTest::newRow("quarter turn") << 1 << "Vertical";
        QTest::newRow("half turn") << 2 << "Horizontal";
        QTest::newRow("three quarter turns") << 3 << "Vertical";
    }
    void automaticHorizontalsFollowTheRotation()
    {
        QFETCH(int, rotation);
        QFETCH(QString, autoMode);
        if (rotation != 0) {
            // The spy must exist before the rotation is requested, and the settling afterwards
            // lets the engine finish, so that the tool is activated on the rotated picture.
            QSignalSpy completed(engine(), &CProcessEngine::rotationCompleted);
            engine()->rotateImageFromInitialState(rotation, false);
            QVERIFY(completed.wait(30000));
            QVERIFY(m_program->settle());
        }
        QCOMPARE(engine()->currentImageRotation(), rotation);
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("AutoHorizontalCorrection"));
        // The module keeps the tool the user chose, 6; the exchange of the axes shows up in the
        // value sent to the engine alone.
        QCOMPARE(module()->correctionMode(), 6);
        const Orvane::Dictionary result = engine()->resultDictionary();
        QCOMPARE(text(result, kCEKeystoningMode), QStringLiteral("Auto"));
        QCOMPARE(text(result, kCEKeystoningAutoMode), autoMode);
    }

    // Without a tool the tool's keys go; nothing else is written.
    void noToolRemovesTheToolKeys()
    {
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("RectangleCorrection"));
        QVERIFY(m_program->settle());
        module()->activateSpecificCorrection(QStringLiteral("NoCorrection"));
        QCOMPARE(module()->correctionMode(), 0);
        // Taken after the tool was dropped: the mode key is still there, so changing the tool does
        // not remove it by itself. The removal is left to sendKeystoningParameters().
        Orvane::Dictionary before = engine()->resultDictionary();
        QVERIFY(has(before, kCEKeystoningMode));
        QVERIFY(module()->sendKeystoningParameters());
        Orvane::Dictionary after = engine()->resultDictionary();
        for (const CCEDualString *key : {&kCEKeystoningMode, &kCEKeystoningAutoMode, &kCEKeystoningPoints}) {
            QVERIFY(!has(after, *key));
            // Taking the same keys out of the earlier copy leaves what must have stayed untouched,
            // so the comparison below shows that nothing else was added, changed or removed.
            before.RemoveValueForKey(key->toStdString());
        }
        QCOMPARE(after, before);
        // Nothing left to remove.
        QVERIFY(!module()->sendKeystoningParameters());
        // The second call returned false, its sign that it had nothing to change, and the
        // dictionary must agree with that.
        QCOMPARE(engine()->resultDictionary(), after);
    }

    // Going to eight points keeps the user's lines and adds the engine's;
    // every derived node stands on the side its name says.
    void toEightPointsKeepsTheDrawnLines_data()
    {
        QTest::addColumn<QString>("from");
        QTest::addColumn<QVector<int>>("kept");
        QTest::newRow("vertical lines") << "VerticalCorrection" << QVector<int>{0, 1, 2, 3};
        // kept[i] is the place in the eight-point set where corner i must reappear. For the
        // horizontal tool A becomes TopLeft (7), B BottomLeft (5), C BottomRight (4) and D
        // TopRight (6), as keepUserLines() assigns them.
        QTest::newRow("horizontal lines") << "HorizontalCorrection" << QVector<int>{7, 5, 4, 6};
        // The rectangle tool takes all eight points from the engine, so nothing is listed and this
        // row checks just the sides of the nodes.
        QTest::newRow("rectangle") << "RectangleCorrection" << QVector<int>{};
    }
    void toEightPointsKeepsTheDrawnLines()
    {
        QFETCH(QString, from);
        QFETCH(QVector<int>, kept);
        m_program->dispatch(UserActivity::specificCorrectionActivated(), from);
        QVERIFY(m_program->settle());
        // Read before the change of tool, since these positions are what the eight-point nodes are
        // compared with.
        const QVector<QPointF> drawn = nodePositions(corners());
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("8PointsCorrection"));
        QCOMPARE(module()->correctionMode(), 4);
        const QVector<QPointF> eight = nodePositions(eightNodes());
        for (int i = 0; i < kept.size(); ++i)
            QVERIFY2(QLineF(eight[kept[i]], drawn[i]).length() < 1e-9, qPrintable(QString::number(i)));

        // The mean of the eight points serves as the middle, so the side checks need no fixed
        // coordinates and hold wherever the nodes stand in the view.
        QPointF centre;
        for (const QPointF &p : eight)
            centre += p / 8;
        // LeftTop, LeftBottom, RightBottom, RightTop, BottomRight, BottomLeft, TopRight, TopLeft.
        const bool left[] = {true, true, false, false, false, true, false, true};
        const bool upper[] = {true, false, false, true, false, false, true, true};
        for (int i = 0; i < 8; ++i) {
            const QString name = eightNodes()[i]->name();
            QVERIFY2((eight[i].x() < centre.x()) == left[i], qPrintable(name));
            QVERIFY2((eight[i].y() < centre.y()) == upper[i], qPrintable(name));
        }
        // The tool was in use: the picture waits for Preview.
        QVERIFY(group()->isVisible());
    }

    void backFromEightPointsTheEngineReducesThePoints()
    {
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("VerticalCorrection"));
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("8PointsCorrection"));
        QVERIFY(m_program->settle());
        // The expected corners are worked out from the eight points before the tool changes. The 3
        // is the engine's mode for vertical lines, as engineMode() gives it, and not the tool
        // number, which is 2.
        const QVector<QPointF> reduced =
            CEutils::convert8To4KeystoningPoints(items()->m_eightPointsItems->points(), 3, engine());
        QCOMPARE(reduced.size(), 4);
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("VerticalCorrection"));
        QCOMPARE(module()->correctionMode(), 2);
        QVERIFY(largestDistance(nodePositions(corners()), reduced) < 1e-6);
        // Eight numbers are four points with x and y: the eight-point set must no longer be in the
        // engine's parameters.
        QCOMPARE(numbers(engine()->resultDictionary(), kCEKeystoningPoints).size(), 8);
    }

    void changingAmongTheFourPointToolsMovesNoNode()
    {
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("VerticalCorrection"));
        QVERIFY(m_program->settle());
        const QVector<QPointF> before = nodePositions(corners());
        // Starting from the vertical tool, the list goes to horizontal, rectangle, vertical,
        // rectangle and horizontal. Positions are compared with those before the first change, so
        // small shifts that add up over the steps would show as well.
        for (const char *tool : {"HorizontalCorrection", "RectangleCorrection", "VerticalCorrection",
                                 "RectangleCorrection", "HorizontalCorrection"}) {
            m_program->dispatch(UserActivity::specificCorrectionActivated(), QLatin1String(tool));
            QVERIFY2(largestDistance(nodePositions(corners()), before) < 1e-9, tool);
        }
    }

    // Laid on two converging edges and released with Control, the vertical
    // tool straightens every edge of the rendered result.
    void controlReleaseStraightensTheEdges()
    {
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("VerticalCorrection"));
        QVERIFY(m_program->settle());
        layVerticalToolOnTheOuterEdges();
        // Created before the release, which with Control held sends the parameters at once; the
        // new transform then arrives while the test waits.
        QSignalSpy transform(engine(), &CProcessEngine::transformOutParamsChanged);
        release(items()->m_leftTop, true);
        QVERIFY(transform.wait(30000));
        QVERIFY(m_program->settle());
        QVERIFY(group()->isVisible());
        // The lines followed the picture: the left one now stands upright.
        QVERIFY(std::abs(items()->m_leftTop->x() - items()->m_leftBottom->x()) < 1.5);

        int shift = -1;
        // Measured on the saved full-resolution picture and not on the view, so the check covers
        // the rendering and not just the placing of the lines.
        const QVector<double> leans = edgeLeansInDegrees(m_program->renderedResult(m_dir.path()), &shift);
        // Five edges are drawn. A different number means that an edge was lost or that the rows
        // could not be paired.
        QCOMPARE(leans.size(), 5);
        QVERIFY2(shift <= 1, qPrintable(QString::number(shift)));
        // The uncorrected façade leans by several pixels over the same rows.
        QCOMPARE(edgeLeansInDegrees(drawnFacade(), &shift).size(), 5);
        // A check on the measurement itself: the drawn façade gives 47 (46.3 rounded up), so a
        // small shift in the result above comes from the correction and not from a method that
        // sees no lean.
        QVERIFY(shift > 20);
    }

    // Without Control nothing is sent; Preview applies and records the step.
    void releaseWithoutControlOffersPreview()
    {
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("VerticalCorrection"));
        QVERIFY(m_program->settle());
        auto *pane = qobject_cast<CKeystoningToolPane *>(module()->createToolPane(nullptr));
        QVERIFY(pane);
        // The pane was made without a parent, so the test has to delete it.
        std::unique_ptr<CKeystoningToolPane> owner(pane);
        auto *preview = pane->findChild<QPushButton *>(QStringLiteral("previewButton"));
        QVERIFY(!preview->isEnabled());

        layVerticalToolOnTheOuterEdges();
        const Orvane::Dictionary before = engine()->resultDictionary();
        // Placed after the tool and its corners are set up, so that it counts signals caused by
        // the release alone. Comparing the whole dictionary as well catches a change made without
        // a signal.
        QSignalSpy changes(engine(), &CProcessEngine::ceParamsChanged);
        release(items()->m_rightTop, false);
        QCOMPARE(changes.count(), 0);
        QCOMPARE(engine()->resultDictionary(), before);
        // The release is what turns the button on; it was off right after the tool was chosen.
        QVERIFY(preview->isEnabled());

        QUndoStack *stack = CUndoController::instance().undoStack();
        preview->click();
        QVERIFY(engine()->resultDictionary() != before);
        QVERIFY(!preview->isEnabled());
        // The latest step lies at the end of the stack, so this also shows that the click recorded
        // its step before returning.
        QCOMPARE(stack->text(stack->count() - 1), QStringLiteral("Keystoning correction partially applied"));
        // The click hides the group and leaves a show pending. This line must run before the event
        // loop does, or the delayed show could already have brought the lines back.
        QVERIFY(!group()->isVisible());
        // The lines come back on the corrected picture.
        QTRY_VERIFY_WITH_TIMEOUT(group()->isVisible(), 30000);
    }

    void automaticVerticalsStraightenTheEdges()
    {
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("AutoVerticalCorrection"));
        QCOMPARE(module()->correctionMode(), 7);
        QVERIFY(m_program->settle());
        const QVector<double> leans = edgeLeansInDegrees(m_program->renderedResult(m_dir.path()), nullptr);
        QCOMPARE(leans.size(), 5);
        // Half a degree is about 3 px over the 360 rows measured on a picture 900 px high; without
        // a correction the outer edges lean by about 7.3 degrees.
        for (double lean : leans)
            QVERIFY2(lean <= 0.5, qPrintable(QString::number(lean)));
    }

    // Nothing to detect: the pane warns, the tool stays unchecked and the
    // engine's parameters stay exactly as they were.
    void flatPictureRefusesTheAutomaticMode()
    {
        // Replaces the façade that init() has opened; the pane is made afterwards and so belongs
        // to the flat picture.
        QVERIFY(m_program->open(m_flat));
        std::unique_ptr<QWidget> pane(module()->createSettingsWidget(nullptr));
        pane->show();
        auto *autoTool = pane->findChild<QToolButton *>(QStringLiteral("keystoningAutoTool"));
        const Orvane::Dictionary before = engine()->resultDictionary();
        // The text form is kept besides the dictionary so that the final check compares the
        // written-out parameters exactly.
        const std::string bytesBefore = before.StringRepr();
        QString warning;
        QTimer closer;
        // A modal box opened by click() keeps the test inside that call, so the next lines cannot
        // close it. The timer still fires in the box's own event loop: it collects the label texts
        // for the check and closes the box.
        connect(&closer, &QTimer::timeout, [&warning] {
            if (QWidget *box = QApplication::activeModalWidget()) {
                for (QLabel *label : box->findChildren<QLabel *>())
                    warning += label->text();
                box->close();
            }
        });
        closer.start(50);
        autoTool->click();
        // Stopped as soon as the click returns, so that no later box is closed or read by
        // accident.
        closer.stop();
        QVERIFY(!autoTool->isChecked());
        QVERIFY2(warning.contains(QStringLiteral("could not be automatically corrected")), qPrintable(warning));
        QCOMPARE(engine()->resultDictionary().StringRepr(), bytesBefore);
        QCOMPARE(module()->correctionMode(), 0);
    }

    void firstSwitchOnSelectsTheFullAutomaticCorrectionOncePerImage()
    {
        m_program->dispatch(UserActivity::moduleActivate());
        QVERIFY(module()->isEnabled());
        // 5 is the full automatic tool, chosen because this image has not had keystoning switched
        // on before.
        QCOMPARE(module()->correctionMode(), 5);
        QCOMPARE(text(engine()->resultDictionary(), kCEKeystoningAutoMode), QStringLiteral("Full"));
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("VerticalCorrection"));
        m_program->dispatch(UserActivity::correctionApplyed());
        m_program->dispatch(UserActivity::moduleDeactivate());
        QVERIFY(!module()->isEnabled());
        m_program->dispatch(UserActivity::moduleActivate());
        // The second switch-on finds a tool already chosen for this image and keeps the vertical
        // one, 2, instead of going back to automatic.
        QCOMPARE(module()->correctionMode(), 2);

        // Opening even the same file counts as a new image: the tool is cleared, and the next
        // switch-on selects the automatic correction again.
        QVERIFY(m_program->open(m_facade));
        QCOMPARE(module()->correctionMode(), 0);
        m_program->dispatch(UserActivity::moduleActivate());
        QCOMPARE(module()->correctionMode(), 5);
    }

    void switchingOffLeavesTheStageToAnActiveHorizon_data()
    {
        QTest::addColumn<bool>("horizonOn");
        QTest::newRow("horizon off") << false;
        QTest::newRow("horizon on") << true;
    }
    void switchingOffLeavesTheStageToAnActiveHorizon()
    {
        QFETCH(bool, horizonOn);
        m_program->dispatch(UserActivity::moduleActivate());
        // Set before keystoning is switched off, because the module looks at the horizon's state
        // at that moment to decide whether the active flag stays.
        m_horizon->setEnabled(horizonOn, {});
        m_program->dispatch(UserActivity::moduleDeactivate());
        // Put back before the first check. A failing check leaves the test function at once, and
        // the shared horizon module would then stay on for the tests that follow.
        m_horizon->setEnabled(false, {});
        const Orvane::Dictionary result = engine()->resultDictionary();
        QCOMPARE(result.GetValueForKey(kCEKeystoningActive.toStdString()).AsBool(), horizonOn);
        QCOMPARE(text(result, kCEKeystoningMode), QString());
        // Switching off must also leave the intensity at its full value.
        QCOMPARE(result.GetValueForKey(kCEKeystoningBlendingIntensity.toStdString()).AsInt(), 100);
    }

    void slidersFollowTheRotation_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("slider");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("value");
        const QString upDown = QStringLiteral("sliderUpDown");
        const QString leftRight = QStringLiteral("sliderLeftRight");
        const QString ratio = QStringLiteral("sliderHorizontalVerticalRatio");
        const QString intensity = QStringLiteral("keystoningSliderIntensity");
        QTest::newRow("0 up/down") << 0 << upDown << "KeystoningUpDown" << 30;
        QTest::newRow("1 up/down") << 1 << upDown << "KeystoningLeftRight" << 30;
        // Each row moves the slider to 30. Here, at rotation 1, left/right lands on the up/down
        // key with its sign turned, as engineSliderValue() maps it.
        QTest::newRow("1 left/right") << 1 << leftRight << "KeystoningUpDown" << -30;
        QTest::newRow("2 up/down") << 2 << upDown << "KeystoningUpDown" << -30;
        QTest::newRow("2 left/right") << 2 << leftRight << "KeystoningLeftRight" << -30;
        QTest::newRow("3 up/down") << 3 << upDown << "KeystoningLeftRight" << -30;
        QTest::newRow("3 left/right") << 3 << leftRight << "KeystoningUpDown" << 30;
        // The ratio and the intensity have no direction, so key and value must come through
        // unchanged even on a rotated picture.
        QTest::newRow("1 ratio") << 1 << ratio << "KeystoningHVRatio" << 30;
        QTest::newRow("3 intensity") << 3 << intensity << "KeystoningBlendingIntensity" << 30;
    }
    void slidersFollowTheRotation()
    {
        QFETCH(int, rotation);
        QFETCH(QString, slider);
        QFETCH(QString, key);
        QFETCH(int, value);
        if (rotation != 0) {
            QSignalSpy completed(engine(), &CProcessEngine::rotationCompleted);
            engine()->rotateImageFromInitialState(rotation, false);
            QVERIFY(completed.wait(30000));
            QVERIFY(m_program->settle());
        }
        // The pane is made after the rotation, so its sliders work on the rotated picture from the
        // start.
        std::unique_ptr<QWidget> pane(module()->createSettingsWidget(nullptr));
        auto *control = pane->findChild<CIntegerBubbleCESlider *>(slider);
        QVERIFY(control);
        control->setValue(30, true);
        const Orvane::Dictionary result = engine()->resultDictionary();
        // Checked before the value, so that a slider writing to the wrong key is told apart from
        // one writing a wrong number.
        QVERIFY(has(result, CCEDualString(key)));
        QCOMPARE(result.GetValueForKey(key.toStdString()).AsInt(), value);
    }

    // Two nodes moved one after the other are two steps; undo and redo bring
    // both nodes and the picture back.
    void twoNodeMovesAreTwoUndoSteps()
    {
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("VerticalCorrection"));
        QVERIFY(m_program->settle());
        CUndoController &undo = CUndoController::instance();
        // Records the chosen tool with its untouched nodes. The two undo steps below must lead
        // back to exactly this state.
        undo.createUndoCommand(QStringLiteral("Activate vertical correction"));
        QUndoStack *stack = undo.undoStack();
        const QVector<QPointF> start = nodePositions(corners());
        const QVector<double> startParameters = numbers(engine()->resultDictionary(), kCEKeystoningPoints);

        // Moving the item alone sends nothing; the release with Control on the next line makes the
        // engine take the new position.
        items()->m_leftTop->setPos(start[0] + QPointF(25, 5));
        QVERIFY(untilNewTransform([&] { release(items()->m_leftTop, true); }));
        const QVector<QPointF> afterFirst = nodePositions(corners());
        const QVector<double> firstParameters = numbers(engine()->resultDictionary(), kCEKeystoningPoints);
        QVERIFY(firstParameters != startParameters);
        // Starts from afterFirst and not from start: the nodes follow the corrected picture, so
        // the first move has shifted the others too. Index 2 is the right bottom corner.
        items()->m_rightBottom->setPos(afterFirst[2] + QPointF(-20, -10));
        QVERIFY(untilNewTransform([&] { release(items()->m_rightBottom, true); }));
        const QVector<QPointF> afterSecond = nodePositions(corners());
        const int steps = stack->count();
        QCOMPARE(stack->text(steps - 1), QStringLiteral("Keystoning correction scene point moved"));
        QCOMPARE(stack->text(steps - 2), QStringLiteral("Keystoning correction scene point moved"));

        QVERIFY(untilNewTransform([&] { undo.undo(); }));
        // The parameters are compared exactly, as undo restores stored numbers. The nodes below
        // get a tolerance of half a unit and some time, because they are placed anew on the
        // engine's next transform.
        QCOMPARE(numbers(engine()->resultDictionary(), kCEKeystoningPoints), firstParameters);
        QTRY_VERIFY_WITH_TIMEOUT(largestDistance(nodePositions(corners()), afterFirst) < 0.5, 5000);
        QVERIFY(untilNewTransform([&] { undo.undo(); }));
        QCOMPARE(numbers(engine()->resultDictionary(), kCEKeystoningPoints), startParameters);
        QTRY_VERIFY_WITH_TIMEOUT(largestDistance(nodePositions(corners()), start) < 0.5, 5000);
        // The first redo is not waited for, so the second may come while the engine is still busy
        // with it. Both nodes must nevertheless end where the second move left them.
        undo.redo();
        QVERIFY(untilNewTransform([&] { undo.redo(); }));
        QTRY_VERIFY_WITH_TIMEOUT(largestDistance(nodePositions(corners()), afterSecond) < 0.5, 5000);
        // Undo and redo walk along the stack; a restore that recorded a step of its own would
        // change the count.
        QCOMPARE(stack->count(), steps);
    }

    // An undo whose restore waits for the engine, then another picture: the
    // first picture's state is never applied to the second.
    void deferredRestoreDoesNotReachTheNextImage()
    {
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("VerticalCorrection"));
        QVERIFY(m_program->settle());
        CUndoController::instance().createUndoCommand(QStringLiteral("Activate vertical correction"));
        items()->m_leftTop->setPos(items()->m_leftTop->pos() + QPointF(30, 0));
        QVERIFY(untilNewTransform([&] { release(items()->m_leftTop, true); }));
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("RectangleCorrection"));
        CUndoController::instance().undo();
        // The undo brings the tool back at once, while the points that depend on the picture wait
        // for the engine. The next image is opened in exactly this interval.
        QCOMPARE(module()->correctionMode(), 2);

        QVERIFY(m_program->open(m_facade));
        QSignalSpy transform(engine(), &CProcessEngine::transformOutParamsChanged);
        QVERIFY(m_program->settle());
        // Emitted by hand once the engine is quiet: a restore still waiting for this signal would
        // run now and change the mode or the points checked below.
        emit engine()->transformOutParamsChanged();
        QCOMPARE(module()->correctionMode(), 0);
        const QByteArray state = module()->serialize();
        QDataStream in(state);
        QMap<QString, QVariant> map;
        in >> map;
        // The saved state must hold the default corners, and the flag below must be set as for an
        // image whose keystoning was not yet switched on.
        QCOMPARE(map.value(QStringLiteral("itemsOnBeforeScene")).value<QVector<QPointF>>(),
                 CEutils::valueArrayToPoints(CEutils::defaultQuadPointsCounterClockwise()));
        QVERIFY(map.value(QStringLiteral("isFirstActivation")).toBool());
    }

    // Lines closed while their delayed show is pending stay closed.
    void closedLinesDoNotComeBack()
    {
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("VerticalCorrection"));
        QVERIFY(m_program->settle());
        CKeystoningToolsDelayShow::setItemVisible(module(), false, nullptr, true);
        // Leaves the group hidden and creates the pending object, which is the situation the next
        // step has to cancel.
        CKeystoningToolsDelayShow::setItemVisible(module(), true, engine(), false);
        QVERIFY(CKeystoningToolsDelayShow::current());
        QVERIFY(!group()->isVisible());
        m_program->dispatch(UserActivity::correctionApplyed());
        QVERIFY(!CKeystoningToolsDelayShow::current());
        // Outlasts both delays, 200 ms and 2000 ms, so a show left over from either would have
        // happened by the check.
        QTest::qWait(CKeystoningToolsDelayShow::kSecondDelayMs + 300);
        QVERIFY(!group()->isVisible());

        // A pending show followed by a show at once: shown now, once.
        CKeystoningToolsDelayShow::setItemVisible(module(), true, engine(), false);
        // A show at once returns before the engine is needed, so null is allowed here. It must
        // also discard the show left pending by the line above.
        CKeystoningToolsDelayShow::setItemVisible(module(), true, nullptr, true);
        QVERIFY(group()->isVisible());
        QVERIFY(!CKeystoningToolsDelayShow::current());
    }

    // A key the engine does not hold reads as its default: the intensity as
    // 100, so that the next switch-on still corrects.
    void absentSliderKeysReadAsDefaults()
    {
        for (const CCEDualString *key : {&kCEKeystoningUpDown, &kCEKeystoningLeftRight, &kCEKeystoningHVRatio,
                                         &kCEKeystoningBlendingIntensity})
            engine()->removeCEProperty(*key);
        // The state goes once through saving and restoring before it is read, so the defaults have
        // to survive that round trip too.
        module()->restoreState(module()->serialize());
        // The stream keeps its own share of the bytes, so the temporary array returned by
        // serialize() may go at the end of the statement.
        QDataStream in(module()->serialize());
        QMap<QString, QVariant> map;
        in >> map;
        QCOMPARE(map.value(QStringLiteral("keystoningIntensity")).toInt(), 100);
        QCOMPARE(map.value(QStringLiteral("keystoningHVRatio")).toInt(), 0);
        QCOMPARE(map.value(QStringLiteral("KeystoningUpDown")).toInt(), 0);
    }

    // Damaged bytes change nothing and are logged.
    void damagedStateChangesNothing_data()
    {
        QTest::addColumn<int>("cut");
        QTest::newRow("empty") << 0;
        QTest::newRow("truncated") << 40;
        // A negative cut stands for foreign bytes in place of a shortened good state.
        QTest::newRow("garbage") << -1;
    }
    void damagedStateChangesNothing()
    {
        QFETCH(int, cut);
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("RectangleCorrection"));
        QVERIFY(m_program->settle());
        // Lets work that waits for this signal run first, so that the reference state taken next
        // does not change on its own later.
        emit engine()->transformOutParamsChanged();
        const QByteArray good = module()->serialize();
        // The length is passed because the text begins with zero bytes and would otherwise be
        // taken as empty. The first four bytes read as a count of nine map entries, for which the
        // remaining eight bytes are too few.
        const QByteArray bad = cut < 0 ? QByteArray("\x00\x00\x00\x09garbage!", 12) : good.left(cut);
        CRecordingLogger log;
        // Two rounds with two calls each give the four log entries expected below, so a call that
        // ignores the bytes silently is noticed as well.
        for (bool deferred : {false, true}) {
            module()->deserialize(bad, deferred);
            module()->restoreState(bad);
        }
        // A deferred restore would act on this signal, so the state is compared after it and not
        // straight after the calls.
        emit engine()->transformOutParamsChanged();
        QCOMPARE(module()->serialize(), good);
        QCOMPARE(log.count(QStringLiteral("Damaged keystoning state ignored")), 4);
    }

    // For a person to look at: the vertical tool on two tree trunks of the
    // sample "Path" before and after Preview, and the eight-point tool in
    // its two colours.
    void screenshotsOverARealPhotograph()
    {
        const QString path = RealEngine::samplePhoto(QStringLiteral("Path.jpg"));
        // Skipped and not failed when the photograph is absent, as the test yields pictures to
        // look at and no measured result.
        if (!QFileInfo::exists(path))
            QSKIP("The sample photographs are not in the build tree");
        QVERIFY(m_program->open(path));
        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("VerticalCorrection"));
        std::unique_ptr<QWidget> pane(module()->createToolPane(nullptr));
        QVERIFY(m_program->settle());
        // Lays the two vertical lines along the tree trunks, whose positions are given as
        // fractions of the initial picture.
        module()->placeNodesFromNormalizedPoints(engine(), kTrunks, items(), InitialToAfter);
        release(items()->m_leftTop, false);
        QTest::qWait(200);
        QVERIFY(ViewTest::grabWidget(m_program->view.get())
                    .save(ViewTest::screenshotPath(QStringLiteral("keystoning-path-vertical-before.png"))));

        auto *preview = pane->findChild<QPushButton *>(QStringLiteral("previewButton"));
        QVERIFY(preview->isEnabled());
        // Waits for the new transform and then for the delayed show, so the second picture
        // contains both the corrected photograph and the lines on it.
        QVERIFY(untilNewTransform([&] { preview->click(); }));
        QTRY_VERIFY_WITH_TIMEOUT(group()->isVisible(), 5000);
        QTest::qWait(200);
        QVERIFY(ViewTest::grabWidget(m_program->view.get())
                    .save(ViewTest::screenshotPath(QStringLiteral("keystoning-path-vertical-after.png"))));

        m_program->dispatch(UserActivity::specificCorrectionActivated(), QStringLiteral("8PointsCorrection"));
        // The two settings get clearly different colours, so that the vertical lines can be told
        // from the horizontal ones in the picture.
        module()->setToolColor(QColor(QStringLiteral("#ffd200")));
        module()->setVertical8ptLinesColor(QColor(QStringLiteral("#0096ff")));
        QTRY_VERIFY_WITH_TIMEOUT(group()->isVisible(), 5000);
        QTest::qWait(200);
        QVERIFY(ViewTest::grabWidget(m_program->view.get())
                    .save(ViewTest::screenshotPath(QStringLiteral("keystoning-8-points-colours.png"))));
    }
};

LNVO3_VIEW_TEST_MAIN(KeystoningEngineTest)
#include "tst_keystoningEngine.moc"
