/*
 * Tests a frameless dialog base class by driving real widgets through the event loop. A small
 * subclass sets the inherited drag height, and a helper builds mouse events by hand, so press,
 * move and release reach the dialog without the system pointer. The slots check the window flags,
 * the single announcement through the shared CScripting instance, and dragging by a band at the
 * top. The dragging cases come from a data table, one row per run.
 */
#include "BaseDialog.h"
#include "Scripting.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

using namespace ORVANE_NAMESPACE;

namespace {

class CTestDialog : public CBaseDialog
{
public:
    // The size of 200 by 120 keeps each row's press point inside the dialog; the lowest is y =
    // 100.
    explicit CTestDialog(int dragAreaHeight)
    {
        m_dragAreaHeight = dragAreaHeight;
        resize(200, 120);
    }
};

void sendMouse(QWidget *widget, QEvent::Type type, const QPoint &local, Qt::MouseButton button,
               Qt::MouseButtons buttons)
{
    // The global position is the widget's current position plus the local point, so it must be
    // computed afresh for each event once the dialog has moved.
    QMouseEvent event(type, QPointF(local), QPointF(widget->pos() + local), button, buttons, Qt::NoModifier);
    QApplication::sendEvent(widget, &event);
}

} // namespace

class TestBaseDialog : public QObject
{
    Q_OBJECT
private slots:
    void frameless()
    {
        const CBaseDialog dialog;
        QVERIFY(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
        QVERIFY(dialog.testAttribute(Qt::WA_TranslucentBackground));
        QVERIFY(dialog.canUseInAATSignalService());
    }

    void announcedOnceAndNotRecentredWhenShownAgain()
    {
        CTestDialog dialog(0);
        dialog.setObjectName(QStringLiteral("testDialog"));
        // The spy has to exist before show(), or an early announcement would be missed.
        QSignalSpy announced(&Singleton<CScripting>::instance(), &CScripting::resendSignal);
        dialog.show();
        QVERIFY(announced.wait(2000));
        QCOMPARE(announced.count(), 1);
        QCOMPARE(announced.at(0).at(0).value<QObject *>(), &dialog);
        QCOMPARE(dialog.getObjectName(), QStringLiteral("testDialog"));

        // A position unlike a centred one, so that centring again on the second show would fail
        // the comparison below.
        dialog.move(17, 23);
        dialog.hide();
        dialog.show();
        // Passing means that the wait ran out, so this line costs the full 300 ms.
        QVERIFY(!announced.wait(300));
        QCOMPARE(dialog.pos(), QPoint(17, 23));
    }

    void dragging_data()
    {
        QTest::addColumn<int>("dragAreaHeight");
        QTest::addColumn<int>("pressY");
        QTest::addColumn<int>("button");
        QTest::addColumn<bool>("moves");
        // The band includes its lower edge: with a height of 30, a press at y = 30 drags and one
        // at y = 31 does not.
        QTest::newRow("inside the band") << 30 << 30 << int(Qt::LeftButton) << true;
        QTest::newRow("below the band") << 30 << 31 << int(Qt::LeftButton) << false;
        QTest::newRow("no band: anywhere") << 0 << 100 << int(Qt::LeftButton) << true;
        QTest::newRow("right button") << 0 << 10 << int(Qt::RightButton) << false;
    }

    void dragging()
    {
        QFETCH(int, dragAreaHeight);
        QFETCH(int, pressY);
        QFETCH(int, button);
        QFETCH(bool, moves);
        CTestDialog dialog(dragAreaHeight);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.move(100, 100);
        const QPoint start = dialog.pos();
        const QPoint press(20, pressY);
        const auto pressed = Qt::MouseButton(button);
        sendMouse(&dialog, QEvent::MouseButtonPress, press, pressed, pressed);
        // A move event names no button of its own; the held one is passed in the set of buttons.
        sendMouse(&dialog, QEvent::MouseMove, press + QPoint(15, 9), Qt::NoButton, pressed);
        sendMouse(&dialog, QEvent::MouseButtonRelease, press + QPoint(15, 9), pressed, Qt::NoButton);
        // With the dialog at (100, 100), an accepted drag ends at (115, 109).
        QCOMPARE(dialog.pos(), moves ? start + QPoint(15, 9) : start);
    }

    void moveWithoutPressDoesNothing()
    {
        CTestDialog dialog(0);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.move(50, 50);
        // The left button is reported as held, yet no press came first, so there is no starting
        // point to drag from.
        sendMouse(&dialog, QEvent::MouseMove, QPoint(10, 10), Qt::NoButton, Qt::LeftButton);
        QCOMPARE(dialog.pos(), QPoint(50, 50));
    }
};

QTEST_MAIN(TestBaseDialog)
#include "tst_baseDialog.moc"
