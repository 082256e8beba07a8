// The popup labels: the delayed showing and hiding of the progress label
// (alone and as the view drives it), its animation, its place over the
// watched widget, and the zoom-level label.
#include "CBaseGraphicsScene.h"
#include "CProgressLabel.h"
#include "CZoomLevelLabel.h"
#include "DelayedCall.h"
#include "ViewTestSupport.h"

#include <QtCore/QElapsedTimer>
#include <QtWidgets/QLabel>

namespace {

// Counts the show and hide events of a widget.
class VisibilityCounter : public QObject
{
public:
    // The counter does not own the widget. Qt drops the filter by itself when the counter is
    // destroyed.
    explicit VisibilityCounter(QWidget *w) { w->installEventFilter(this); }
    int shown = 0;
    int hidden = 0;

protected:
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            ++shown;
        else if (e->type() == QEvent::Hide)
            ++hidden;
        // False passes the event on, so the widget behaves as if nobody were counting.
        return false;
    }
};

// Coarse timers may fire up to 5 % early, and any timer late: only the lower
// bounds are checked (they catch a missing delay); the waits are long so that a
// loaded machine stays green.
constexpr int earliest(int ms) { return ms * 94 / 100; }
constexpr int kPatienceMs = 30000;

} // namespace

class TestPopupLabels : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // The application gets the address of a member, which stays valid for as long as the test
        // object lives.
        TestApplication::instance()->engine = &m_engine;
    }

    void progressLabelFollowsProcessingWithDelays()
    {
        CBaseGraphicsScene scene(false);
        FakeWindow window;
        CBaseGraphicsView view;
        view.setOwningWindow(&window);
        view.attachScene(&scene);
        view.resize(600, 400);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        CProgressLabel *label = view.progressLabel();
        QVERIFY(!label->isVisible());

        QElapsedTimer clock;
        // The clock starts before the call it times, so the measured time can only be longer than
        // the delay, never shorter.
        clock.start();
        view.onProcessingStarted();
        // Closing is blocked at once, while the label still waits for its show delay.
        QVERIFY(!window.closingEnabled);
        QTRY_VERIFY_WITH_TIMEOUT(label->isVisible(), kPatienceMs);
        QVERIFY2(clock.elapsed() >= earliest(CProgressLabel::kShowDelayMs), qPrintable(QString::number(clock.elapsed())));

        // A new start during the 500 ms after a finish cancels the end.
        view.onProcessingFinished();
        // No event loop runs between the finish and this start, so the pending end cannot fire in
        // between.
        view.onProcessingStarted();
        QVERIFY(view.isProcessing());

        clock.restart();
        view.onProcessingFinished();
        QTRY_VERIFY_WITH_TIMEOUT(!label->isVisible(), kPatienceMs);
        // The two delays follow one another: processing ends first, and only then does the label's
        // own hide delay begin.
        const int expected = CBaseGraphicsView::kStopProcessingMs + CProgressLabel::kHideDelayMs;
        QVERIFY2(clock.elapsed() >= earliest(expected), qPrintable(QString::number(clock.elapsed())));
        QVERIFY(!view.isProcessing());
        QVERIFY(window.closingEnabled);
    }

    void progressLabelNotShownWithinHiResDelayOfZoom()
    {
        CBaseGraphicsScene scene(false);
        CBaseGraphicsView view;
        view.attachScene(&scene);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // Counting show events catches a short flash that a look at isVisible() at the end would
        // miss.
        VisibilityCounter counter(view.progressLabel());
        view.setZoom(50);
        view.onProcessingStarted();
        view.onProcessingFinished();
        // Both waits let the end of processing and the delayed hide run out first, so that a show
        // coming late would still be counted.
        QTRY_VERIFY_WITH_TIMEOUT(!view.isProcessing(), 3000);
        QTRY_VERIFY(!CDelayedCall::isActive(view.progressLabel(), "hide"));
        QCOMPARE(counter.shown, 0);
    }

    void shortBurstsNeverFlash()
    {
        QWidget host;
        host.resize(400, 300);
        host.show();
        CProgressLabel label(&host, &host);
        VisibilityCounter counter(&label);

        // Finished before it showed: nothing.
        label.showProgress(true);
        // The hide comes while the show is still pending and has to cancel it. The test then waits
        // until the hide has run before it counts.
        label.hideProgress(true);
        QTRY_VERIFY(!CDelayedCall::isActive(&label, "hide"));
        QCOMPARE(counter.shown, 0);

        // Restarted before it hid: it stays up.
        label.showProgress(false);
        QVERIFY(label.isVisible());
        // Only hide events from here on matter for the second half.
        counter.hidden = 0;
        label.hideProgress(true);
        // This start has to cancel the pending hide. Once the delayed show has run out too, the
        // label must have stayed up without a single hide event.
        label.showProgress(true);
        QTRY_VERIFY(!CDelayedCall::isActive(&label, "show"));
        QVERIFY(label.isVisible());
        QCOMPARE(counter.hidden, 0);
    }

    void animationCyclesOnlyWhileVisible()
    {
        QWidget host;
        host.show();
        CProgressLabel label(&host, &host);
        QCOMPARE(label.frameCount(), 3);
        QCOMPARE(label.currentFrame(), 0);
        label.showProgress(false);
        // The frames are awaited in order, so the last wait proves the wrap from 2 back to 0.
        QTRY_COMPARE(label.currentFrame(), 1);
        QTRY_COMPARE(label.currentFrame(), 2);
        QTRY_COMPARE(label.currentFrame(), 0);
        label.hideProgress(false);
        // A hidden label must leave no frame call pending.
        QVERIFY(!CDelayedCall::isActive(&label, "showNextAnimationFrame"));
    }

    void progressLabelStaysAtThreeQuartersOfTarget()
    {
        QWidget host;
        host.resize(500, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        CProgressLabel label(&host, &host);
        label.showProgress(false);
        // QCOMPARE returns from the lambda only: a failure is recorded, but the test function goes
        // on after the call.
        auto check = [&] {
            QCOMPARE(label.x(), (host.width() - label.width()) / 2);
            // The division by 4 comes first and drops the remainder, so the order matters: a free
            // height of 359 gives 89 * 3 = 267, while 359 * 3 / 4 would give 269.
            QCOMPARE(label.y(), ((host.height() - label.height()) / 4) * 3);
        };
        check();
        QCOMPARE(label.width(), label.textLabel()->fontMetrics().horizontalAdvance(QStringLiteral("Processing")) + 100);
        host.resize(800, 700);
        // The label may follow the resize on a later event, hence the wait before the exact check.
        QTRY_COMPARE(label.y(), ((host.height() - label.height()) / 4) * 3);
        check();
    }

    void zoomLabel_data()
    {
        // A QVariant column holds a number or a text, so one test body reaches both overloads of
        // showZoom.
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("percent") << QVariant(150) << QStringLiteral("150 %");
        QTest::newRow("negative shows 0") << QVariant(-5) << QStringLiteral("0 %");
        QTest::newRow("text") << QVariant(QStringLiteral("25")) << QStringLiteral("25 %");
    }
    void zoomLabel()
    {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QWidget host;
        host.resize(600, 400);
        host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&host));
        CZoomLevelLabel label(&host, &host);
        QElapsedTimer clock;
        clock.start();
        if (value.type() == QVariant::Int)
            label.showZoom(value.toInt());
        else
            label.showZoom(value.toString());
        QVERIFY(label.isVisible());
        QCOMPARE(label.textLabel()->text(), text);
        QCOMPARE(label.size(), QSize(100, 41));
        // Centred across the host, (600 - 100) / 2 = 250, and 18 pixels from the top.
        QCOMPARE(label.pos(), QPoint((600 - 100) / 2, 18));
        label.showZoom(QString()); // an empty text changes nothing
        QCOMPARE(label.textLabel()->text(), text);
        QTRY_VERIFY_WITH_TIMEOUT(!label.isVisible(), kPatienceMs);
        QVERIFY2(clock.elapsed() >= earliest(CZoomLevelLabel::kVisibleMs), qPrintable(QString::number(clock.elapsed())));
    }

    void labelFallsBackToParentWhenWatchedWidgetGoes()
    {
        QWidget host;
        host.resize(300, 300);
        host.show();
        auto *watched = new QWidget(&host);
        // The watched widget is as wide as the label, which puts the label at x 0. The host is 300
        // wide and gives 100, so the two cases cannot be confused.
        watched->setGeometry(0, 0, 100, 100);
        CZoomLevelLabel label(watched, &host);
        label.showZoom(100);
        QCOMPARE(label.x(), (100 - 100) / 2);
        delete watched;
        // The watched widget is gone by now, so the position has to come from the parent without
        // touching the old pointer.
        label.updatePosition();
        QCOMPARE(label.x(), (300 - 100) / 2);
    }

private:
    FakeEngine m_engine;
};

LNVO3_VIEW_TEST_MAIN(TestPopupLabels)
#include "tst_popupLabels.moc"
