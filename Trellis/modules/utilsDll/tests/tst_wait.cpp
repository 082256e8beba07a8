/*
 * Exercises waits that block the thread or keep its events running until a predicate or an atomic
 * value is satisfied, and the filter that swallows user input meanwhile. Predicates for waits that
 * might hang carry their own time limit. The input test posts events to a recording widget with a
 * sentinel last, lets a wait deliver them and looks at what arrived. The last test does the
 * waiting in a worker thread and counts Qt warnings through a message handler.
 */
#include "DelayedCall.h"
#include "ExcludeUserInpuEventsFilter.h"
#include "Wait.h"

#include <QtCore/QElapsedTimer>
#include <QtCore/QThread>
#include <QtCore/QTimer>
#include <QtGui/QKeyEvent>
#include <QtGui/QMouseEvent>
#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QWidget>

#include <atomic>
#include <functional>

namespace {

// A failing wait must not hang the test run: the condition also gives up
// after a generous time, and the test then checks what it waited for.
class CFlagOrGiveUp : public ICustomWaitPredicate
{
public:
    // The clock starts on construction, so the 20 seconds run from just before the wait that the
    // object is passed to.
    explicit CFlagOrGiveUp(std::function<bool()> flag) : m_flag(std::move(flag)) { m_clock.start(); }
    bool done() const override { return m_flag() || m_clock.hasExpired(20000); }

private:
    std::function<bool()> m_flag;
    QElapsedTimer m_clock;
};

class CTrue : public ICustomWaitPredicate
{
public:
    bool done() const override { return true; }
};

// Lies in the range that Qt leaves to applications, so no event of Qt's own is mistaken for it.
const QEvent::Type kSentinel = QEvent::Type(QEvent::User + 1);

// Records what gets as far as the widget's own event(). Event filters run earlier, so a swallowed
// event leaves no trace in the list.
class CEventCounter : public QWidget
{
public:
    QList<QEvent::Type> seen;
    bool sentinelSeen = false;

protected:
    bool event(QEvent *event) override
    {
        if (event->type() == kSentinel)
            sentinelSeen = true;
        else
            seen << event->type();
        return QWidget::event(event);
    }
};

// A message handler is a plain function pointer without user data, so its state has to be global.
int s_warnings = 0;
QtMessageHandler s_previousHandler = nullptr;

void countWarnings(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type == QtWarningMsg)
        ++s_warnings;
    // Called without a null check, so the test stores the result of qInstallMessageHandler before
    // starting the thread that might log. Passing messages on keeps them in the test output.
    s_previousHandler(type, context, text);
}

} // namespace

class TestWait : public QObject
{
    Q_OBJECT
private slots:
    void trueConditionReturnsWithoutProcessingEvents()
    {
        bool ran = false;
        // A zero timer fires as soon as events are processed. While ran stays false, none of the
        // four waits has run the event loop; QTRY_VERIFY then runs it and shows that the timer was
        // live.
        QTimer::singleShot(0, this, [&ran] { ran = true; });
        waitBlocking(CTrue());
        waitNonBlocking(CTrue(), true);
        QAtomicInt value(3);
        waitBlockingAtomicIntValue(value, 3);
        waitNonBlockingAtomicIntValue(value, 3, false);
        QVERIFY(!ran);
        QTRY_VERIFY(ran);
    }

    void nonBlockingWaitProcessesEventsWithoutActiveWindow()
    {
        QVERIFY(!QApplication::activeWindow());
        bool timerRan = false;
        QObject target;
        QTimer::singleShot(10, &target, [&timerRan] { timerRan = true; });
        waitNonBlocking(CFlagOrGiveUp([&timerRan] { return timerRan; }), false);
        QVERIFY(timerRan);

        // A delayed call of this thread runs inside the wait too.
        QTimer sender;
        // The timer is never started, so the one timeout signal can come only from the delayed
        // call.
        QSignalSpy spy(&sender, &QTimer::timeout);
        CDelayedCall::invoke(10, &sender, "timeout", true);
        waitNonBlocking(CFlagOrGiveUp([&spy] { return spy.count() > 0; }), true);
        QCOMPARE(spy.count(), 1);
    }

    void blockingWaitSeesOtherThreads()
    {
        QAtomicInt value(0);
        std::unique_ptr<QThread> thread(QThread::create([&value] { value.storeRelease(1); }));
        thread->start();
        waitBlockingAtomicIntValue(value, 1);
        QCOMPARE(value.loadAcquire(), 1);
        QVERIFY(thread->wait(10000));
    }

    void swallowedInputIsLostOtherEventsArrive()
    {
        CEventCounter widget;
        widget.setMouseTracking(true); // else moves without buttons are not delivered
        const QPointF at(5, 5);
        // postEvent takes ownership and deletes the event later, so the events must be made with
        // new.
        auto post = [&widget](QEvent *event) { QCoreApplication::postEvent(&widget, event); };
        post(new QMouseEvent(QEvent::MouseButtonPress, at, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier));
        post(new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier));
        post(new QMouseEvent(QEvent::MouseButtonRelease, at, Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
        post(new QMouseEvent(QEvent::MouseMove, at, Qt::NoButton, Qt::NoButton, Qt::NoModifier));
        // Posted events of equal priority arrive in order, so once the sentinel is seen the four
        // before it have been delivered or swallowed.
        post(new QEvent(kSentinel));
        waitNonBlocking(CFlagOrGiveUp([&widget] { return widget.sentinelSeen; }), true);
        QVERIFY(widget.sentinelSeen);

        // Delivers whatever might still be queued. A press that was only held back would arrive
        // now, so its absence afterwards means it is lost.
        QCoreApplication::sendPostedEvents();
        QVERIFY(!widget.seen.contains(QEvent::MouseButtonPress));
        QVERIFY(!widget.seen.contains(QEvent::KeyPress));
        QVERIFY(widget.seen.contains(QEvent::MouseButtonRelease));
        QVERIFY(widget.seen.contains(QEvent::MouseMove));

        // The filter is gone with the wait.
        QCoreApplication::postEvent(&widget, new QKeyEvent(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier));
        QCoreApplication::sendPostedEvents(&widget);
        QVERIFY(widget.seen.contains(QEvent::KeyPress));
    }

    void filterSwallowsInputKinds_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<bool>("swallowed");
        // Plain numbers, cast to QEvent::Type in the test. The number also goes into the row name,
        // which keeps the names distinct.
        for (int type : {2, 4, 6, 7, 8, 9, 19, 51, 60, 61, 62, 63, 117, 155, 156, 157, 158, 159, 164, 165,
                         166, 167, 174, 175, 176})
            QTest::addRow("%d swallowed", type) << type << true;
        // Releases, moves, wheel, context menu, hover and scene hover/help/wheel.
        for (int type : {3, 5, 31, 82, 127, 128, 129, 160, 161, 162, 163, 168, 12, 1000})
            QTest::addRow("%d passes", type) << type << false;
    }

    void filterSwallowsInputKinds()
    {
        QFETCH(int, type);
        QFETCH(bool, swallowed);
        QObject watched;
        // Not deleted here: the filter becomes a child of the watched object, which destroys it.
        CExcludeUserInpuEventsFilter *filter = new CExcludeUserInpuEventsFilter(&watched);
        QCOMPARE(filter->parent(), &watched);
        QEvent event{QEvent::Type(type)};
        // Accepted beforehand, so that the check below can tell a swallowed event, which must end
        // up ignored, from one that passes untouched.
        event.accept();
        QCOMPARE(filter->eventFilter(&watched, &event), swallowed);
        QCOMPARE(event.isAccepted(), !swallowed);
        // A null object or event is let through in every row, also for types that are otherwise
        // swallowed.
        QVERIFY(!filter->eventFilter(nullptr, &event));
        QVERIFY(!filter->eventFilter(&watched, nullptr));
    }

    void filterForAnotherThreadInstallsNothing()
    {
        QThread worker;
        QObject elsewhere;
        elsewhere.moveToThread(&worker);
        // Has to come before the constructor that logs the message; Qt Test also fails the test if
        // the message never appears. The worker thread need not run, since moving the object there
        // is enough to make the threads differ.
        QTest::ignoreMessage(QtWarningMsg, "Logic error: can't install event filter in different thread");
        CExcludeUserInpuEventsFilter filter(&elsewhere);
        QVERIFY(!filter.parent());
    }

    void workerWaitWithInputSwallowingIsSilent()
    {
        s_warnings = 0;
        s_previousHandler = qInstallMessageHandler(countWarnings);
        std::atomic<bool> flag{false};
        std::atomic<bool> done{false};
        std::unique_ptr<QThread> thread(QThread::create([&] {
            // Created in the worker, so only the worker's event loop can fire it, and nothing but
            // the wait below runs that loop.
            QTimer::singleShot(0, [&flag] { flag = true; });
            waitNonBlocking(CFlagOrGiveUp([&flag] { return flag.load(); }), true);
            done = true;
        }));
        thread->start();
        // The worker has to finish first: s_warnings is a plain int that the handler may change
        // from that thread.
        QVERIFY(thread->wait(30000));
        qInstallMessageHandler(s_previousHandler);
        QVERIFY(done);
        // The worker's own zero timer ran inside its wait.
        QVERIFY(flag);
        QCOMPARE(s_warnings, 0);
    }
};

QTEST_MAIN(TestWait)
#include "tst_wait.moc"
