// Gestures from synthesized touch events and phased scroll events, as a
// touchpad on macOS produces them (X11 touchpads deliver neither).
#include "GestureManager.h"

#include <DelayedCall.h>
#include <RecordingLogger.h>

#include <QtCore/QElapsedTimer>
#include <QtCore/QTimer>
#include <QtGui/QCursor>
#include <QtGui/QTouchEvent>
#include <QtGui/QWheelEvent>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

using Path = QList<QPointF>;

namespace {

// Normalised positions are positions divided by this touch-surface size.
constexpr double kSurface = 1000.0;

// Accepts touch events and keeps what reached it past the filter.
class CRecordingWidget : public QWidget
{
public:
    // The order of arrival is kept and tests compare the whole list, so a test that lets an event
    // through on purpose has to clear it before it can check for emptiness again.
    QList<QEvent::Type> received;

protected:
    // Other event types go to QWidget, since showing and exposing the window depend on them. A
    // wheel event accepted here looks the same to the caller of sendScroll as one the manager
    // consumed; only an empty `received` proves that the filter stopped it.
    bool event(QEvent *e) override
    {
        switch (e->type()) {
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::Wheel:
            received.append(e->type());
            e->accept();
            return true;
        default:
            return QWidget::event(e);
        }
    }
};

// Pixel and normalised values describe the same point: a start of (300, 100) becomes (0.3, 0.1),
// and a move of 40 px is 0.04 in normalised units.
QTouchEvent::TouchPoint touchPoint(int id, const QPointF &start, const QPointF &pos)
{
    QTouchEvent::TouchPoint p(id);
    p.setStartPos(start);
    p.setPos(pos);
    p.setStartNormalizedPos(start / kSurface);
    p.setNormalizedPos(pos / kSurface);
    return p;
}

} // namespace

// Drives a real CGestureManager with events sent through QApplication::sendEvent, which passes
// them through the application's event filters before the widget sees them. Two observations carry
// most checks: the manager's tick timer is active exactly while a gesture is expected to run, and
// the recording widget's list shows what was not consumed. Signals that depend on the tick need
// waitForTick, because sending events alone never runs the event loop.
class TestGestureRecognition : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void twoFingerGestures_data();
    void twoFingerGestures();
    void movementsOfOneTickComeAsOneSignal();
    void gestureInProgressEndsOneSecondAfterTheGesture();
    void touchOutsideRegisteredWidgetsIsConsumedAndIgnored();
    void disabledManagerLetsEverythingPass();
    void emulatedScrollGesture_data();
    void emulatedScrollGesture();
    void mouseWheelAndControlScrollReachTheWidget_data();
    void mouseWheelAndControlScrollReachTheWidget();
    void scrollWithoutEmulatedGestureIsSwallowed();
    void deactivatingARegisteredWindowEndsTheGesture();
    void registeringNullOrTwiceIsReported();
    void destroyedWidgetIsSkipped();

private:
    // Sends a touch event with one point per path, each at path element `step`.
    void sendTouch(QEvent::Type type, const QList<Path> &paths, int step, ulong timestamp);
    // Returns whether the event ended up accepted, by the manager or by the widget.
    bool sendScroll(Qt::ScrollPhase phase, const QPoint &pixelDelta,
                    Qt::MouseEventSource source = Qt::MouseEventSynthesizedBySystem,
                    Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Needs a running gesture; with the tick stopped it fails after two seconds.
    bool waitForTick();

    std::unique_ptr<CGestureManager> m_manager;
    std::unique_ptr<CRecordingWidget> m_widget;
    // Owned by the manager, so it dangles from cleanup() until the next init() looks it up again.
    QTimer *m_tick = nullptr;
};

// QtTest runs this before each test function and each data row, so no gesture, pending delayed
// call or registration is carried from one row to the next.
void TestGestureRecognition::init()
{
    m_manager.reset(new CGestureManager);
    m_widget.reset(new CRecordingWidget);
    m_widget->setGeometry(100, 100, 400, 300);
    m_widget->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_widget.get()));
    m_manager->registerWidget(m_widget.get());
    m_manager->setEnabled(true);
    // The manager goes by the pointer, not by the widget an event is sent to, so the pointer must
    // really be inside. The comparison below makes a platform that refuses to move the pointer
    // fail here instead of in some later gesture check.
    QCursor::setPos(m_widget->mapToGlobal(QPoint(200, 150)));
    QCOMPARE(QCursor::pos(), m_widget->mapToGlobal(QPoint(200, 150)));
    // The tick is private to the manager and reachable only as its QTimer child. Another QTimer
    // child of the manager would make this lookup ambiguous.
    m_tick = m_manager->findChild<QTimer *>();
    QVERIFY(m_tick);
}

void TestGestureRecognition::cleanup()
{
    // The manager goes first, while the widget registered with it still exists.
    m_manager.reset();
    m_widget.reset();
}

// The index of a path is the id of its touch point, so a finger keeps its identity through the
// whole gesture, and the path's first element is its start position in every event. `step` must be
// valid in all paths. The timestamp is set by hand, which makes time limits exact and independent
// of how fast the test runs.
void TestGestureRecognition::sendTouch(QEvent::Type type, const QList<Path> &paths, int step, ulong timestamp)
{
    QList<QTouchEvent::TouchPoint> points;
    for (int i = 0; i < paths.size(); ++i)
        points.append(touchPoint(i, paths.at(i).first(), paths.at(i).at(step)));
    QTouchEvent event(type, nullptr, Qt::NoModifier, Qt::TouchPointStates(), points);
    event.setTimestamp(timestamp);
    QApplication::sendEvent(m_widget.get(), &event);
}

bool TestGestureRecognition::sendScroll(Qt::ScrollPhase phase, const QPoint &pixelDelta,
                                        Qt::MouseEventSource source, Qt::KeyboardModifiers modifiers)
{
    const QPointF local(200, 150);
    QWheelEvent event(local, m_widget->mapToGlobal(local.toPoint()), pixelDelta, pixelDelta, Qt::NoButton,
                      modifiers, phase, false, source);
    // A fresh QEvent counts as accepted; without this the return value would be true even if
    // nobody had handled the event.
    event.ignore();
    QApplication::sendEvent(m_widget.get(), &event);
    return event.isAccepted();
}

bool TestGestureRecognition::waitForTick()
{
    // The spy only sees ticks from now on. A tick's directly connected slots have finished when
    // wait() returns, so the signals they emit are already recorded in the caller's spies.
    QSignalSpy tick(m_tick, &QTimer::timeout);
    return tick.wait(2000);
}

// The pan column is the sum over all updates. For each update and axis the movements of both
// fingers are added, squared and given their sign back: 5 px each is (5 + 5)^2 = 100. The first
// rows also show that an oversized positive x step takes the small y step with it, as they expect
// no pan at all although both fingers drift 1 px down per update.
void TestGestureRecognition::twoFingerGestures_data()
{
    QTest::addColumn<Path>("pathA");
    QTest::addColumn<Path>("pathB"); // empty: a single finger
    QTest::addColumn<int>("endDelay"); // from the last update to the lift, ms
    QTest::addColumn<QPoint>("pan");
    QTest::addColumn<double>("pinch");
    QTest::addColumn<QString>("swipe");

    // Steps of 20 px square to 1600, too large for a positive pan step.
    const Path right{{100, 100}, {120, 101}, {140, 102}};
    const Path rightB{{100, 200}, {120, 201}, {140, 202}};
    const Path left{{300, 100}, {280, 101}, {260, 102}};
    const Path leftB{{300, 200}, {280, 201}, {260, 202}};
    QTest::newRow("right, lifted at once: swipe to left") << right << rightB << 0 << QPoint() << 0.0 << "left";
    // With two updates the last one has timestamp 1020. A lift at 1119 still makes a swipe, the
    // next row's lift at 1120 does not.
    QTest::newRow("right, lifted after 99 ms") << right << rightB << 99 << QPoint() << 0.0 << "left";
    QTest::newRow("right, lifted after 100 ms: no swipe") << right << rightB << 100 << QPoint() << 0.0 << "";
    // Negative steps always pass the pan limit: (-40)^2 twice, and (1 + 1)^2 twice.
    QTest::newRow("left: swipe to right, negative pan passes")
        << left << leftB << 10 << QPoint(-3200, 8) << 0.0 << "right";
    // 15 px per finger against 16 px in the next row: the swipe threshold lies between sums of 30
    // and 32. Both x steps, 900 and 1024, are too large to pan.
    QTest::newRow("30 px together is not a swipe")
        << Path{{100, 100}, {115, 100}} << Path{{100, 200}, {115, 200}} << 0 << QPoint() << 0.0 << "";
    QTest::newRow("32 px together is a swipe")
        << Path{{100, 100}, {116, 100}} << Path{{100, 200}, {116, 200}} << 0 << QPoint() << 0.0 << "left";
    QTest::newRow("diagonal is no swipe")
        << Path{{100, 100}, {120, 115}} << Path{{100, 200}, {120, 215}} << 0 << QPoint() << 0.0 << "";

    // Vertical pair: each update adds (5 + 5)^2.
    QTest::newRow("down together pans")
        << Path{{100, 100}, {100, 105}, {100, 110}} << Path{{200, 100}, {200, 105}, {200, 110}} << 0
        << QPoint(0, 200) << 0.0 << "";
    // (8 + 8)^2 = 256, while the 100 per update of the row above passes.
    QTest::newRow("positive step of 256 is dropped")
        << Path{{100, 100}, {100, 108}} << Path{{200, 100}, {200, 108}} << 0 << QPoint() << 0.0 << "";
    QTest::newRow("negative step of 256 passes")
        << Path{{100, 100}, {100, 92}} << Path{{200, 100}, {200, 92}} << 0 << QPoint(0, -256) << 0.0 << "";
    // The axes are squared separately: (3 + 3)^2 = 36 and (4 + 4)^2 = 64.
    QTest::newRow("diagonal together pans")
        << Path{{100, 100}, {103, 104}} << Path{{200, 100}, {203, 104}} << 0 << QPoint(36, 64) << 0.0 << "";

    // The distance grows from 200 to 230 and then 260, which gives 60. The fingers' movements
    // cancel out in the sum, so there is no pan.
    QTest::newRow("apart horizontally pinches")
        << Path{{100, 100}, {85, 100}, {70, 100}} << Path{{300, 100}, {315, 100}, {330, 100}} << 0 << QPoint()
        << 60.0 << "";
    QTest::newRow("together horizontally pinches inwards")
        << Path{{100, 100}, {115, 100}, {130, 100}} << Path{{300, 100}, {285, 100}, {270, 100}} << 0 << QPoint()
        << -60.0 << "";
    // Finger A ends exactly 10 px from its start and that is still not enough, however far finger
    // B has gone.
    QTest::newRow("no pinch before both moved 10 px")
        << Path{{100, 100}, {95, 100}, {90, 100}} << Path{{300, 100}, {320, 100}, {340, 100}} << 0 << QPoint()
        << 0.0 << "";

    QTest::newRow("single finger does nothing")
        << Path{{100, 100}, {100, 110}, {100, 120}} << Path() << 0 << QPoint() << 0.0 << "";
}

// Replays the paths of one row as begin, updates and end. Updates are 10 ms apart in event time
// but sent without a pause; signals are summed before comparing, so it does not matter over how
// many ticks the manager spreads them.
void TestGestureRecognition::twoFingerGestures()
{
    QFETCH(Path, pathA);
    QFETCH(Path, pathB);
    QFETCH(int, endDelay);
    QFETCH(QPoint, pan);
    QFETCH(double, pinch);
    QFETCH(QString, swipe);

    QList<Path> paths{pathA};
    if (!pathB.isEmpty())
        paths.append(pathB);

    QSignalSpy panSpy(m_manager.get(), &CGestureManager::panBy);
    QSignalSpy pinchSpy(m_manager.get(), &CGestureManager::pinchBy);
    QSignalSpy potentialSpy(m_manager.get(), &CGestureManager::potentialSwipe);
    QSignalSpy leftSpy(m_manager.get(), &CGestureManager::swipeToLeft);
    QSignalSpy rightSpy(m_manager.get(), &CGestureManager::swipeToRight);

    ulong time = 1000;
    sendTouch(QEvent::TouchBegin, paths, 0, time);
    // `step` runs over pathA and indexes both paths, so a second path must be as long as the
    // first.
    for (int step = 1; step < pathA.size(); ++step)
        sendTouch(QEvent::TouchUpdate, paths, step, time += 10);
    // Panning and pinching are emitted by the tick, so one has to pass while the gesture is still
    // running.
    QVERIFY(waitForTick());
    sendTouch(QEvent::TouchEnd, paths, pathA.size() - 1, time + endDelay);

    QPoint panned;
    for (const QList<QVariant> &args : panSpy)
        panned += QPoint(args.at(0).toInt(), args.at(1).toInt());
    QCOMPARE(panned, pan);
    double pinched = 0.0;
    for (const QList<QVariant> &args : pinchSpy)
        pinched += args.at(0).toDouble();
    // QCOMPARE is fuzzy for doubles, but against 0.0 it accepts nothing except zero, so rows
    // without a pinch need an exact result.
    QCOMPARE(pinched, pinch);

    QCOMPARE(leftSpy.count(), swipe == QLatin1String("left") ? 1 : 0);
    QCOMPARE(rightSpy.count(), swipe == QLatin1String("right") ? 1 : 0);
    // A gesture that is no swipe tells listeners the swipe is off.
    QVERIFY(!potentialSpy.isEmpty());
    // Checked in both directions: the last value must be zero without a swipe and must not be zero
    // after one.
    QCOMPARE(potentialSpy.last().at(0).toDouble() == 0.0, swipe.isEmpty());
    QVERIFY(!m_tick->isActive());
    // Touch events never reach the widget while the manager is on.
    QVERIFY(m_widget->received.isEmpty());
}

// Each update moves both fingers down by 4 px, which is a pan step of (4 + 4)^2 = 64. Two updates
// inside one tick must arrive as a single 128, the third in the next tick as 64, so the sums start
// at zero again after each emission.
void TestGestureRecognition::movementsOfOneTickComeAsOneSignal()
{
    QCOMPARE(m_tick->interval(), 50);
    QVERIFY(!m_tick->isSingleShot());

    const QList<Path> down{{{100, 100}, {100, 104}, {100, 108}, {100, 112}},
                           {{200, 100}, {200, 104}, {200, 108}, {200, 112}}};
    QSignalSpy panSpy(m_manager.get(), &CGestureManager::panBy);
    QSignalSpy swipeSpy(m_manager.get(), &CGestureManager::potentialSwipe);
    sendTouch(QEvent::TouchBegin, down, 0, 0);
    QVERIFY(m_tick->isActive());
    sendTouch(QEvent::TouchUpdate, down, 1, 10);
    sendTouch(QEvent::TouchUpdate, down, 2, 20);
    QVERIFY(waitForTick());
    QCOMPARE(panSpy.count(), 1);
    // takeFirst also empties the spy, so the following count covers the next tick alone.
    QCOMPARE(panSpy.takeFirst(), (QList<QVariant>{0, 128}));
    sendTouch(QEvent::TouchUpdate, down, 3, 70);
    QVERIFY(waitForTick());
    QCOMPARE(panSpy.count(), 1);
    QCOMPARE(panSpy.takeFirst(), (QList<QVariant>{0, 64}));
    // Nothing moved: the tick stays silent.
    QVERIFY(waitForTick());
    QVERIFY(panSpy.isEmpty());
    // A purely vertical movement reports no swipe progress while the gesture runs.
    QVERIFY(swipeSpy.isEmpty());
}

// The pending delayed call is the visible sign of the second that follows a gesture: absent while
// one runs, present after an end or a cancel, and withdrawn by a new begin.
void TestGestureRecognition::gestureInProgressEndsOneSecondAfterTheGesture()
{
    const QList<Path> still{{{100, 100}}, {{200, 100}}};
    sendTouch(QEvent::TouchBegin, still, 0, 0);
    QVERIFY(!CDelayedCall::isActive(m_manager.get(), "resetGestureInProgressTimer"));
    QElapsedTimer clock;
    clock.start();
    sendTouch(QEvent::TouchEnd, still, 0, 10);
    QVERIFY(!m_tick->isActive());
    QVERIFY(CDelayedCall::isActive(m_manager.get(), "resetGestureInProgressTimer"));

    // A new gesture within the second cancels the reset.
    sendTouch(QEvent::TouchBegin, still, 0, 20);
    QVERIFY(!CDelayedCall::isActive(m_manager.get(), "resetGestureInProgressTimer"));
    // Restarted before the cancel is sent, so the measured time cannot be shorter than the real
    // delay.
    clock.restart();
    sendTouch(QEvent::TouchCancel, still, 0, 30);
    QVERIFY(CDelayedCall::isActive(m_manager.get(), "resetGestureInProgressTimer"));
    QTRY_VERIFY_WITH_TIMEOUT(!CDelayedCall::isActive(m_manager.get(), "resetGestureInProgressTimer"), 3000);
    // The delayed call uses a coarse timer (5 % slack).
    QVERIFY2(clock.elapsed() >= 940, qPrintable(QString::number(clock.elapsed())));
}

void TestGestureRecognition::touchOutsideRegisteredWidgetsIsConsumedAndIgnored()
{
    // The events still go to the registered widget itself; only the pointer is outside, 20 px left
    // of it.
    QCursor::setPos(m_widget->mapToGlobal(QPoint(-20, 150)));
    const QList<Path> down{{{100, 100}, {100, 105}}, {{200, 100}, {200, 105}}};
    QSignalSpy panSpy(m_manager.get(), &CGestureManager::panBy);
    sendTouch(QEvent::TouchBegin, down, 0, 0);
    sendTouch(QEvent::TouchUpdate, down, 1, 10);
    QVERIFY(!m_tick->isActive());
    QVERIFY(m_widget->received.isEmpty());

    // The widget's last pixel still counts as inside, the next one not.
    QCursor::setPos(m_widget->mapToGlobal(QPoint(400, 299)));
    sendTouch(QEvent::TouchBegin, down, 0, 20);
    QVERIFY(!m_tick->isActive());
    // The widget is 400 by 300, so its pixels run from 0 to 399 and from 0 to 299, and (399, 299)
    // is the corner still inside.
    QCursor::setPos(m_widget->mapToGlobal(QPoint(399, 299)));
    sendTouch(QEvent::TouchBegin, down, 0, 30);
    QVERIFY(m_tick->isActive());
}

void TestGestureRecognition::disabledManagerLetsEverythingPass()
{
    m_manager->setEnabled(false);
    const QList<Path> down{{{100, 100}, {100, 105}}, {{200, 100}, {200, 105}}};
    QSignalSpy panSpy(m_manager.get(), &CGestureManager::panBy);
    sendTouch(QEvent::TouchBegin, down, 0, 0);
    sendTouch(QEvent::TouchUpdate, down, 1, 10);
    sendTouch(QEvent::TouchEnd, down, 1, 20);
    sendScroll(Qt::ScrollBegin, QPoint());
    sendScroll(Qt::ScrollUpdate, QPoint(0, 40));
    // Touch and phased scroll events must all arrive, in the order sent; an enabled manager would
    // have consumed each of them.
    QCOMPARE(m_widget->received, (QList<QEvent::Type>{QEvent::TouchBegin, QEvent::TouchUpdate, QEvent::TouchEnd,
                                                      QEvent::Wheel, QEvent::Wheel}));
    QVERIFY(!m_tick->isActive());
    QVERIFY(panSpy.isEmpty());

    // Disabling in the middle of a gesture ends it.
    m_manager->setEnabled(true);
    sendTouch(QEvent::TouchBegin, down, 0, 30);
    QVERIFY(m_tick->isActive());
    m_manager->setEnabled(false);
    QVERIFY(!m_tick->isActive());
}

// A scroll of 20 moves the emulated finger by 5 px, and as both fingers are that point the pan
// step is (5 + 5)^2 = 100.
void TestGestureRecognition::emulatedScrollGesture_data()
{
    QTest::addColumn<QList<QPoint>>("deltas"); // pixel deltas of the scroll updates
    QTest::addColumn<QPoint>("pan");
    QTest::addColumn<QString>("swipe");

    // The emulated finger moves a quarter of the delta; both fingers are that
    // point, so a step s pans by (2 s)^2.
    QTest::newRow("down pans") << QList<QPoint>{{0, 20}, {0, 20}} << QPoint(0, 200) << "";
    QTest::newRow("up pans") << QList<QPoint>{{0, -40}} << QPoint(0, -400) << "";
    // Two updates of 32 / 4 = 8 px make 16 px for each finger. Each step is 16^2 = 256 and
    // therefore dropped when positive; the next row has the same size with a negative sign and
    // passes twice as -512.
    QTest::newRow("16 px right swipes") << QList<QPoint>{{32, 0}, {32, 0}} << QPoint() << "left";
    QTest::newRow("16 px left swipes") << QList<QPoint>{{-32, 0}, {-32, 0}} << QPoint(-512, 0) << "right";
    // The first update moves 5 px and pans by 100. The second moves 10 px, and its 400 is dropped.
    // The total of 15 px stays below the swipe threshold.
    QTest::newRow("15 px right does not swipe") << QList<QPoint>{{20, 0}, {40, 0}} << QPoint(100, 0) << "";
}

void TestGestureRecognition::emulatedScrollGesture()
{
    QFETCH(QList<QPoint>, deltas);
    QFETCH(QPoint, pan);
    QFETCH(QString, swipe);

    QSignalSpy panSpy(m_manager.get(), &CGestureManager::panBy);
    QSignalSpy leftSpy(m_manager.get(), &CGestureManager::swipeToLeft);
    QSignalSpy rightSpy(m_manager.get(), &CGestureManager::swipeToRight);
    QVERIFY(sendScroll(Qt::ScrollBegin, QPoint()));
    QVERIFY(m_tick->isActive());
    // A second begin while the emulated gesture runs passes to the widget.
    sendScroll(Qt::ScrollBegin, QPoint());
    QCOMPARE(m_widget->received, QList<QEvent::Type>{QEvent::Wheel});
    // Emptied so that the final check covers the updates and the end, which the manager must
    // consume.
    m_widget->received.clear();
    for (const QPoint &delta : deltas)
        QVERIFY(sendScroll(Qt::ScrollUpdate, delta));
    QVERIFY(waitForTick());
    QVERIFY(sendScroll(Qt::ScrollEnd, QPoint()));
    QVERIFY(!m_tick->isActive());

    QPoint panned;
    for (const QList<QVariant> &args : panSpy)
        panned += QPoint(args.at(0).toInt(), args.at(1).toInt());
    QCOMPARE(panned, pan);
    QCOMPARE(leftSpy.count(), swipe == QLatin1String("left") ? 1 : 0);
    QCOMPARE(rightSpy.count(), swipe == QLatin1String("right") ? 1 : 0);
    QVERIFY(m_widget->received.isEmpty());
}

// The enum and the flags travel as int and are cast back in the test.
void TestGestureRecognition::mouseWheelAndControlScrollReachTheWidget_data()
{
    QTest::addColumn<int>("source");
    QTest::addColumn<int>("modifiers");
    QTest::newRow("real mouse wheel") << int(Qt::MouseEventNotSynthesized) << int(Qt::NoModifier);
    QTest::newRow("system scroll with Control") << int(Qt::MouseEventSynthesizedBySystem) << int(Qt::ControlModifier);
}

// All three phases are sent because each has its own handling for system scrolls; here none may
// start a gesture or be held back.
void TestGestureRecognition::mouseWheelAndControlScrollReachTheWidget()
{
    QFETCH(int, source);
    QFETCH(int, modifiers);
    const auto src = Qt::MouseEventSource(source);
    const auto mods = Qt::KeyboardModifiers(modifiers);
    sendScroll(Qt::ScrollBegin, QPoint(), src, mods);
    sendScroll(Qt::ScrollUpdate, QPoint(0, 40), src, mods);
    sendScroll(Qt::NoScrollPhase, QPoint(0, 40), src, mods);
    QCOMPARE(m_widget->received, (QList<QEvent::Type>{QEvent::Wheel, QEvent::Wheel, QEvent::Wheel}));
    QVERIFY(!m_tick->isActive());
}

void TestGestureRecognition::scrollWithoutEmulatedGestureIsSwallowed()
{
    // Created after init(), so that only what this test provokes is counted.
    CRecordingLogger logger;
    // An update or end without a begin is swallowed silently: it is accepted, nothing is logged
    // and the widget sees nothing.
    QVERIFY(sendScroll(Qt::ScrollUpdate, QPoint(0, 40)));
    QVERIFY(sendScroll(Qt::ScrollEnd, QPoint()));
    QCOMPARE(logger.count(QStringLiteral("ASSERT")), 0);
    // A phase-less scroll from a synthesizing source is reported and swallowed.
    QVERIFY(sendScroll(Qt::NoScrollPhase, QPoint(0, 40)));
    QCOMPARE(logger.count(QStringLiteral("ASSERT")), 1);
    QVERIFY(m_widget->received.isEmpty());
    QVERIFY(!m_tick->isActive());
}

void TestGestureRecognition::deactivatingARegisteredWindowEndsTheGesture()
{
    const QList<Path> right{{{100, 100}, {110, 100}}, {{100, 200}, {110, 200}}};
    QSignalSpy swipeSpy(m_manager.get(), &CGestureManager::potentialSwipe);
    sendTouch(QEvent::TouchBegin, right, 0, 0);
    sendTouch(QEvent::TouchUpdate, right, 1, 10);
    QVERIFY(m_tick->isActive());

    // Another object's deactivation passes by.
    QObject other;
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::sendEvent(&other, &deactivate);
    QVERIFY(m_tick->isActive());
    // The movement of the update above is still waiting for a tick, as no event loop has run
    // since; the single signal counted below is therefore the closing 0.0.
    QVERIFY(swipeSpy.isEmpty());

    QApplication::sendEvent(m_widget.get(), &deactivate);
    QVERIFY(!m_tick->isActive());
    QCOMPARE(swipeSpy.count(), 1);
    QCOMPARE(swipeSpy.first().at(0).toDouble(), 0.0);
    // Deactivation starts the same one-second delay as lifting the fingers.
    QVERIFY(CDelayedCall::isActive(m_manager.get(), "resetGestureInProgressTimer"));
}

void TestGestureRecognition::registeringNullOrTwiceIsReported()
{
    CRecordingLogger logger;
    m_manager->registerWidget(nullptr);
    QCOMPARE(logger.count(QStringLiteral("ASSERT")), 1);
    // init() has already registered this widget, so this is its second registration.
    m_manager->registerWidget(m_widget.get());
    QCOMPARE(logger.count(QStringLiteral("ASSERT")), 2);
    QWidget other;
    m_manager->registerWidget(&other);
    // Registration itself switches touch events on for the widget.
    QVERIFY(other.testAttribute(Qt::WA_AcceptTouchEvents));
    QCOMPARE(logger.count(QStringLiteral("ASSERT")), 2);
}

void TestGestureRecognition::destroyedWidgetIsSkipped()
{
    {
        QWidget gone;
        gone.setGeometry(600, 100, 100, 100);
        gone.show();
        // The widget is destroyed at the end of this block while the manager still has it
        // registered.
        m_manager->registerWidget(&gone);
    }
    // The pointer is where the destroyed widget was: the check walks past it.
    QCursor::setPos(650, 150);
    const QList<Path> still{{{100, 100}}, {{200, 100}}};
    sendTouch(QEvent::TouchBegin, still, 0, 0);
    QVERIFY(!m_tick->isActive());
    QCursor::setPos(m_widget->mapToGlobal(QPoint(200, 150)));
    // The stale registration must not keep the living widget from being found.
    sendTouch(QEvent::TouchBegin, still, 0, 10);
    QVERIFY(m_tick->isActive());
}

QTEST_MAIN(TestGestureRecognition)
#include "tst_gestureRecognition.moc"
