// The band under the mouse: moving it, its line limits, the rotate handles,
// double-click resets, the undo steps of each gesture, the drag counter with
// lost grabs, and the fade.
#include "CEParameterKeys.h"
#include "CUndoController.h"
#include "TiltShiftAngleToolTip.h"
#include "TiltShiftCorrection.h"
#include "TiltShiftItemGroup.h"
#include "TiltShiftLineItem.h"
#include "TiltShiftTestSupport.h"
#include "ZoomController.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QMainWindow>
#include <QtWidgets/QMenuBar>

#include <cmath>
#include <memory>

namespace {
// The event goes to the scene itself, which finds the item under p and handles the mouse grab as
// it would for a view. lastScenePos equals p, so an item that moved by scenePos minus lastScenePos
// would stand still here; it has to work from positions kept since the press.
void send(QGraphicsScene &scene, QEvent::Type type, const QPointF &p, Qt::MouseButtons buttons,
          Qt::MouseButton button = Qt::LeftButton)
{
    QGraphicsSceneMouseEvent event(type);
    event.setScenePos(p);
    event.setScreenPos(p.toPoint());
    event.setLastScenePos(p);
    event.setButtonDownScenePos(button, p);
    event.setButton(button);
    event.setButtons(buttons);
    QCoreApplication::sendEvent(&scene, &event);
}

void press(QGraphicsScene &s, const QPointF &p) { send(s, QEvent::GraphicsSceneMousePress, p, Qt::LeftButton); }
void move(QGraphicsScene &s, const QPointF &p) { send(s, QEvent::GraphicsSceneMouseMove, p, Qt::LeftButton); }
void release(QGraphicsScene &s, const QPointF &p) { send(s, QEvent::GraphicsSceneMouseRelease, p, Qt::NoButton); }
// The second press of a double-click arrives as the double-click event itself, so the item sees
// one press event but two releases. The last release is needed to end the grab that the
// double-click starts.
void doubleClick(QGraphicsScene &s, const QPointF &p)
{
    press(s, p);
    release(s, p);
    send(s, QEvent::GraphicsSceneMouseDoubleClick, p, Qt::LeftButton);
    release(s, p);
}
} // namespace

class TiltShiftInteractionTest : public QObject
{
    Q_OBJECT

private slots:
    // One module serves the whole run, so its state carries over and init() has to reset it. The
    // module is registered with the undo controller so that undo() and redo() can restore its
    // state.
    void initTestCase()
    {
        m_host.engine = &m_engine;
        m_host.current = &m_module;
        m_module.setCorrectionModuleHost(&m_host);
        m_pane.reset(m_module.createSettingsWidget(nullptr));
        TestApplication::instance()->engine = &m_engine;
        CUndoController &undo = CUndoController::instance();
        undo.setApplicationInterface(TestApplication::instance());
        undo.registerObject(&m_module);
    }

    void init()
    {
        // At 100 % the 1000 x 800 result covers as many scene units, so the centre is (500, 400)
        // and a distance of 0.1 is 80 units. The coordinates in the tests below rest on this.
        emit CZoomController::instance().zoomChanged(100.0, true);
        m_module.setEnabled(true, {});
        m_module.resetModule(true);
        group()->updateParameters();
        group()->show();
        // Emptied after the reset, so that no step made by the set-up is left for topStep() to
        // find.
        CUndoController::instance().resetUndoStack();
        // The first step after a reset only records the baseline.
        CUndoController::instance().createUndoCommand(QStringLiteral("baseline"));
        m_counter = CUndoController::instance().dragCounter();
    }

    // Runs after each test and data row: a press that raised the drag counter without a matching
    // end fails here, whatever the test itself looked at.
    void cleanup() { QCOMPARE(CUndoController::instance().dragCounter(), m_counter); }

    void centreMovesTheBandWithinTheImage()
    {
        QSignalSpy spy(group(), SIGNAL(paramsChanged(CTiltShiftCorrection::Params)));
        press(scene(), {500, 400});
        // The first move after the press leaves the centre where it was; the second puts it under
        // the pointer.
        move(scene(), {510, 400});
        QCOMPARE(group()->m_centerHandle->pos(), QPointF(500, 400));
        move(scene(), {600, 450});
        QCOMPARE(group()->m_centerHandle->pos(), QPointF(600, 450));
        // The lines go along during the drag: 450 - 0.1 * 800 = 370. The signal waits for the
        // release.
        QCOMPARE(group()->m_topBreadthLine->mapToParent(group()->m_topBreadthLine->rect().center()).y(), 370.0);
        QCOMPARE(spy.count(), 0);
        // Past the lower right corner the centre is held at (1000, 800), relative (1, 1). The top
        // point sent to the engine then has y 1 - 0.1 = 0.9.
        move(scene(), {1600, 1450});
        QCOMPARE(group()->m_centerHandle->pos(), QPointF(1000, 800));
        release(scene(), {1600, 1450});
        QCOMPARE(spy.count(), 1);
        QCOMPARE(group()->m_params.position, QPointF(1, 1));
        QCOMPARE(topStep(), QStringLiteral("TiltShift correction point moved"));
        QVERIFY(qAbs(m_engine.point("TiltShiftGradient1", "NoCorrectionPoint").y() - 0.9) < 1e-9);

        CUndoController::instance().undo();
        QCOMPARE(group()->m_params.position, QPointF(0.5, 0.5));
        QCOMPARE(group()->m_centerHandle->pos(), QPointF(500, 400));
        CUndoController::instance().redo();
        QCOMPARE(group()->m_params.position, QPointF(1, 1));
    }

    void clickWithoutMoveLeavesNoStep()
    {
        const int steps = CUndoController::instance().undoStack()->count();
        QSignalSpy spy(group(), SIGNAL(paramsChanged(CTiltShiftCorrection::Params)));
        press(scene(), {200, 320});
        release(scene(), {200, 320});
        QCOMPARE(spy.count(), 0);
        QCOMPARE(CUndoController::instance().undoStack()->count(), steps);
    }

    void breadthLineStopsAtHalfTheHeight()
    {
        press(scene(), {200, 320});
        move(scene(), {200, 310});
        // The pointer asks for (400 + 300) / 800 = 0.875, but a dragged breadth line is held at
        // 0.5, which is scene y 0. The 0.15 between the two lines is kept, hence 0.65.
        move(scene(), {200, -300});
        QVERIFY(qAbs(group()->topBreadthDistance() - 0.5) < 1e-9);
        // The transition line keeps its width; the other side mirrors.
        QVERIFY(qAbs(group()->topTransitionDistance() - 0.65) < 1e-9);
        QVERIFY(qAbs(group()->bottomBreadthDistance() - 0.5) < 1e-9);
        // Back towards the grab point, but not past it: nothing moves.
        move(scene(), {200, -200});
        QVERIFY(qAbs(group()->topBreadthDistance() - 0.5) < 1e-9);
        move(scene(), {200, 50});
        QVERIFY(group()->topBreadthDistance() < 0.5);
        release(scene(), {200, 50});
        QCOMPARE(group()->m_params.centerToStartDeltaTop, group()->topBreadthDistance());
    }

    void breadthLineCloseToTheCentre()
    {
        press(scene(), {200, 320});
        move(scene(), {200, 330});
        // The pointer has crossed the centre at y 400, but the line stays on its own side, at
        // least 0.05 or 40 units away.
        move(scene(), {200, 500});
        QVERIFY(qAbs(group()->topBreadthDistance() - 0.05) < 1e-9);
        release(scene(), {200, 500});
    }

    // No distance passes 1: a transition line stops at one unit length from
    // the centre, and a breadth line where its transition line would pass it.
    void oneLimitForTheDistances()
    {
        press(scene(), {200, 200});
        move(scene(), {200, 190});
        move(scene(), {200, -2000});
        QCOMPARE(group()->topTransitionDistance(), 1.0);
        release(scene(), {200, -2000});
        QCOMPARE(group()->m_params.centerToEndDeltaTop, 1.0);
        QVERIFY(qAbs(group()->m_topTransitionLine->rect().center().y() - (400 - 800)) < 1e-9);

        // The transition line now stands at 1.0, so an outward step of the breadth line would push
        // it past the limit. The breadth line stays at 0.1 although the pointer asks for 0.5.
        press(scene(), {200, 320});
        move(scene(), {200, 310});
        move(scene(), {200, 0});
        release(scene(), {200, 0});
        QVERIFY(qAbs(group()->m_params.centerToStartDeltaTop - 0.1) < 1e-9);
        QCOMPARE(group()->m_params.centerToEndDeltaTop, 1.0);
    }

    void transitionLineAlongATurnedBand()
    {
        m_module.setTopAngleManually(30);
        // Scene y grows downwards, so (sin a, -cos a) points outwards across the top line and (cos
        // a, sin a) runs along it.
        const double a = qDegreesToRadians(30.0);
        // A point on the top transition line, off the rotate handle's column.
        const QPointF onLine = QPointF(500, 400) + QPointF(std::sin(a), -std::cos(a)) * 200
            + QPointF(std::cos(a), std::sin(a)) * 150;
        press(scene(), onLine);
        move(scene(), onLine);
        // Up and along the line: only the part across it counts.
        move(scene(), onLine + QPointF(std::sin(a), -std::cos(a)) * 40 + QPointF(std::cos(a), std::sin(a)) * 90);
        // Released back at the grab point, so 0.3 can come just from the last move: (200 + 40) /
        // 800. The release position itself does not count.
        release(scene(), onLine);
        QVERIFY2(qAbs(group()->m_params.centerToEndDeltaTop - 0.3) < 1e-6,
                 qPrintable(QString::number(group()->m_params.centerToEndDeltaTop)));
        group()->updateParameters();
        QVERIFY(qAbs(group()->topTransitionDistance() - 0.3) < 1e-6);
    }

    void rotateHandle()
    {
        QSignalSpy spy(group(), SIGNAL(paramsChanged(CTiltShiftCorrection::Params)));
        press(scene(), {500, 320});
        QCOMPARE(CUndoController::instance().dragCounter(), m_counter + 1);
        move(scene(), {500, 318});
        // Angles run clockwise from straight up: right of the centre is 90, left of it -90. Both
        // sides follow, as position symmetry is on, and paramsChanged is emitted during the drag,
        // not just at its end as for the centre.
        move(scene(), {700, 400});
        QCOMPARE(group()->m_params.topAngle, 90.0);
        QCOMPARE(group()->m_params.bottomAngle, 90.0);
        QVERIFY(spy.count() >= 1);
        // On the centre itself the direction is undefined: nothing changes.
        move(scene(), group()->m_centerHandle->pos());
        QVERIFY(std::isfinite(group()->m_params.topAngle));
        QCOMPARE(group()->m_params.topAngle, 90.0);
        move(scene(), {300, 400});
        QCOMPARE(group()->m_params.topAngle, -90.0);
        release(scene(), {300, 400});
        QCOMPARE(CUndoController::instance().dragCounter(), m_counter);
        QCOMPARE(topStep(), QStringLiteral("TiltShift angle changed"));
        QCOMPARE(m_module.getTopAngle(), -90.0);
    }

    void doubleClickResets()
    {
        m_module.setPosSymmetric(false);
        m_module.setTopAngleManually(20);
        m_module.setBottomAngleManually(-20);
        m_module.setTopBreadthLine(0.2);
        m_module.setBottomBreadthLine(0.2);
        group()->updateParameters();

        // The top line's band, away from its handle, resets nothing.
        const double a = qDegreesToRadians(20.0);
        const QPointF topBand = QPointF(500, 400) + QPointF(std::sin(a), -std::cos(a)) * 160
            + QPointF(std::cos(a), std::sin(a)) * 200;
        doubleClick(scene(), topBand);
        QCOMPARE(group()->m_params.topAngle, 20.0);

        // The bottom side is turned by -20, so its outward direction is (sin a, cos a). Its band
        // resets even 200 units along the line, where the top one did not.
        const QPointF bottomBand = QPointF(500, 400) + QPointF(std::sin(a), std::cos(a)) * 160
            + QPointF(std::cos(a), -std::sin(a)) * 200;
        doubleClick(scene(), bottomBand);
        QCOMPARE(group()->m_params.bottomAngle, 0.0);
        QCOMPARE(group()->m_params.centerToStartDeltaBottom, 0.1);
        QCOMPARE(group()->m_params.topAngle, 20.0);
        QCOMPARE(topStep(), QStringLiteral("TiltShift double click reset"));

        const QPointF topHandle = QPointF(500, 400) + QPointF(std::sin(a), -std::cos(a)) * 160;
        doubleClick(scene(), topHandle);
        QCOMPARE(group()->m_params.topAngle, 0.0);
        QCOMPARE(group()->m_params.centerToStartDeltaTop, 0.1);
        QCOMPARE(group()->m_params.position, QPointF(0.5, 0.5));
    }

    void sliderSteps()
    {
        MiniatureEffectSlider *slider = group()->m_intensitySliderTop;
        // The hidden part is opened first so that the press meets the track. The press sets the
        // value without a move, local x 60 giving 47, and the bottom intensity follows through
        // blur symmetry.
        slider->showHiddenPart(true);
        const QPointF origin = slider->scenePos();
        press(scene(), origin + QPointF(60, 27));
        QCOMPARE(slider->value(), 47);
        release(scene(), origin + QPointF(60, 27));
        QCOMPARE(topStep(), QStringLiteral("TiltShift intensity slider moved"));
        QCOMPARE(group()->m_params.intensityTop, 47);
        QCOMPARE(group()->m_params.intensityBottom, 47);

        // A double-click on the knob restores the default; the counter stays balanced.
        const QPointF knob = origin + QPointF(slider->knobRect().center());
        doubleClick(scene(), knob);
        QCOMPARE(slider->value(), 40);
        QCOMPARE(CUndoController::instance().dragCounter(), m_counter);
    }

    void lostGrabEndsTheGesture_data()
    {
        QTest::addColumn<bool>("onSlider");
        QTest::newRow("rotate handle") << false;
        QTest::newRow("slider") << true;
    }
    void lostGrabEndsTheGesture()
    {
        QFETCH(bool, onSlider);
        // A slider drag disables the window's menu action, so a lost grab has to enable it again
        // as well as end the drag.
        QMainWindow window;
        QAction *action = window.menuBar()->addAction(QStringLiteral("Edit"));
        MiniatureEffectSlider *slider = group()->m_intensitySliderTop;
        slider->showHiddenPart(true);
        const QPointF at = onSlider ? slider->scenePos() + QPointF(slider->knobRect().center()) : QPointF(500, 320);
        press(scene(), at);
        move(scene(), at + QPointF(5, 0));
        move(scene(), at + QPointF(30, 0));
        QCOMPARE(CUndoController::instance().dragCounter(), m_counter + 1);
        QVERIFY(scene().mouseGrabberItem());
        if (onSlider)
            QVERIFY(!action->isEnabled());
        // What a deactivated window does to the grab.
        scene().mouseGrabberItem()->ungrabMouse();
        QCOMPARE(CUndoController::instance().dragCounter(), m_counter);
        QVERIFY(action->isEnabled());
        QVERIFY(!group()->isItemGrabbed());
        // A grab still on record would keep the group visible, as fade() shows for a pressed item.
        group()->setVisible(false);
        QTRY_VERIFY_WITH_TIMEOUT(!m_module.itemsVisible(), 500);
    }

    void fade()
    {
        // While an item is held, hiding is ignored. A wait of 300 ms is ample to tell, as 50 ms
        // further down already lowers the opacity.
        press(scene(), {500, 400});
        group()->setVisible(false);
        QTest::qWait(300);
        QVERIFY(m_module.itemsVisible());
        QCOMPARE(group()->opacity(), 1.0);
        release(scene(), {500, 400});

        group()->setVisible(false);
        QVERIFY(group()->isFadingOut());
        QTest::qWait(50);
        QVERIFY(group()->opacity() < 1.0);
        group()->setVisible(true);
        QCOMPARE(group()->opacity(), 1.0);
        group()->setVisible(false);
        QTRY_VERIFY_WITH_TIMEOUT(!m_module.itemsVisible(), 500);
        group()->show();
        QVERIFY(m_module.itemsVisible());
    }

private:
    CTiltShiftItemGroup *group() const { return m_module.itemGroup(); }
    QGraphicsScene &scene() { return m_host.scene; }
    QString topStep() const
    {
        // index() - 1 is the step done last; after undoing everything it is -1, for which text()
        // gives an empty string.
        QUndoStack *stack = CUndoController::instance().undoStack();
        return stack->count() ? stack->text(stack->index() - 1) : QString();
    }

    // Destroyed in reverse order: pane, module, host, engine. The host keeps a plain pointer to
    // the engine, and the module is handed the host, so the order of these members matters.
    ParameterEngine m_engine;
    SceneHost m_host;
    CTiltShiftCorrection m_module;
    std::unique_ptr<QWidget> m_pane;
    int m_counter = 0;
};

LNVO3_VIEW_TEST_MAIN(TiltShiftInteractionTest)
#include "tst_interaction.moc"
