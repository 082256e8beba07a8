// The parts of the saving status strip: the remaining-time estimate, the
// striped progress bar and the widget animations.

#include "AnimatedProgressBar.h"
#include "RemainingTimer.h"
#include "WidgetAnimation.h"

#include <RecordingLogger.h>

#include <QtTest/QtTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QVBoxLayout>
#include <QtWidgets/QWidget>

namespace {

// A widget with a 30 px high size hint.
class CHintWidget : public QWidget
{
public:
    // The expand test passes no height, so the 30 here is the value the animation has to end on.
    QSize sizeHint() const override { return QSize(100, 30); }
};

// Matches the two stripe colours exactly, with no tolerance. The pixel must come from an opaque
// image, because qRgb sets the alpha to 0xFF; the callers convert their grabs to RGB32 for that.
bool isStripe(QRgb pixel)
{
    return pixel == qRgb(0xA5, 0xC1, 0xD3) || pixel == qRgb(0x8C, 0xAB, 0xBF);
}

} // namespace

// Qt Test runs each private slot as one test, and pairs remainingTimeTexts with the _data slot by
// its name. The tests share no fixture: each builds its own objects.
class TestStatusParts : public QObject
{
    Q_OBJECT
private slots:
    void remainingTimeTexts_data();
    void remainingTimeTexts();
    void estimateNeedsAPercentage();
    void smallerPercentageRestartsTheSmoothing();
    void progressBarFillsItsShare();
    void progressBarStepsThroughItsFrames();
    void expandGrowsAHiddenWidgetToItsHint();
    void expandDuringCollapseRestartsWithoutFinishing();
    void unknownKindOnlyLogs();
};

void TestStatusParts::remainingTimeTexts_data()
{
    QTest::addColumn<qint64>("ms");
    QTest::addColumn<QString>("text");
    // Most rows sit on either side of a rounding step. 89999 ms is just under 1.5 minutes and
    // gives 1, while 90000 ms gives 2. From 1.5 hours on the wording tells the rounding direction:
    // 5400000 ms is rounded up, so "Less than 2 hours", and 7200000 ms is exactly two, so "About 2
    // hours".
    const QList<QPair<qint64, const char *>> rows = {
        {-1, ""},
        {0, "About 1 second remaining"},
        {1499, "About 1 second remaining"},
        {1500, "About 2 seconds remaining"},
        {59499, "About 59 seconds remaining"},
        {59500, "About 1 minute remaining"},
        {89999, "About 1 minute remaining"},
        {90000, "About 2 minutes remaining"},
        {3569999, "About 59 minutes remaining"},
        {3570000, "About 1 hour remaining"},
        {5399999, "About 1 hour remaining"},
        {5400000, "Less than 2 hours remaining"},
        {7200000, "About 2 hours remaining"},
        {9000000, "Less than 3 hours remaining"},
    };
    // The millisecond count names the row, so a failure shows its input.
    for (const auto &row : rows)
        QTest::newRow(qPrintable(QString::number(row.first))) << row.first << QString::fromLatin1(row.second);
}

void TestStatusParts::remainingTimeTexts()
{
    QFETCH(qint64, ms);
    QFETCH(QString, text);
    QCOMPARE(CRemainingTimer::textForRemaining(ms), text);
}

void TestStatusParts::estimateNeedsAPercentage()
{
    CRemainingTimer timer;
    timer.start(0.0);
    // Lets some time pass, so that the empty text comes from the zero percentage and not from a
    // clock that has not moved.
    QTest::qWait(5);
    QCOMPARE(timer.remainingTimeText(), QString());
    QCOMPARE(timer.sampleCount(), 0);
    // Above 100 counts as 100: nothing left.
    timer.setPercent(150.0);
    QCOMPARE(timer.remainingTimeText(), QStringLiteral("About 1 second remaining"));
}

void TestStatusParts::smallerPercentageRestartsTheSmoothing()
{
    CRemainingTimer timer;
    timer.start(10.0);
    // An estimate needs elapsed time as well as a percentage; without the pause the text could
    // depend on the clock's resolution.
    QTest::qWait(5);
    QVERIFY(!timer.remainingTimeText().isEmpty());
    timer.setPercent(20.0);
    QTest::qWait(5);
    // The text itself is not checked; the call makes the timer work out its estimate at 20 %
    // before the samples are counted.
    timer.remainingTimeText();
    QCOMPARE(timer.sampleCount(), 2);
    // The same percentage again changes nothing.
    timer.setPercent(20.0);
    QCOMPARE(timer.sampleCount(), 2);
    // Files were added: one raw sample of the old percentage is left.
    timer.setPercent(5.0);
    QCOMPARE(timer.sampleCount(), 1);
}

void TestStatusParts::progressBarFillsItsShare()
{
    AnimatedProgressBar bar;
    // Text drawn over the bar would hide stripe pixels in the row that is counted.
    bar.setTextVisible(false);
    bar.setFixedSize(200, 9);
    bar.setMaximum(400);
    // 100 of 400 is a quarter, so 50 of the 200 pixels are filled: x = 0 to 49. This counts image
    // pixels as widget pixels, which holds at a device pixel ratio of 1.
    bar.setValue(100);
    bar.stopAnimation();
    const QImage image = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // QImage::save does not create folders, so the path has to exist first.
    QDir().mkpath(QStringLiteral(LNVO3_SCREENSHOTS));
    image.save(QStringLiteral(LNVO3_SCREENSHOTS "/progressBar_quarter.png"));
    // Row 4 is the middle of the 9 px height, away from the top and bottom edges.
    int filled = 0;
    for (int x = 0; x < image.width(); ++x)
        filled += isStripe(image.pixel(x, 4)) ? 1 : 0;
    QCOMPARE(filled, 50);
    QVERIFY(isStripe(image.pixel(49, 4)));
    QVERIFY(!isStripe(image.pixel(50, 4)));

    // Without a range the whole bar is filled.
    bar.setRange(0, 0);
    // Pixel 199 is the last column, far outside the quarter filled before.
    const QImage whole = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);
    QVERIFY(isStripe(whole.pixel(199, 4)));
}

void TestStatusParts::progressBarStepsThroughItsFrames()
{
    AnimatedProgressBar bar;
    bar.setFixedSize(64, 9);
    QList<int> shown;
    // The index is read before each step, so the list starts at the initial frame 0. The ninth
    // reading is 0 again, which shows the wrap after frame 7.
    for (int step = 0; step < 9; ++step) {
        shown.append(bar.frameIndex());
        bar.startAnimation();
    }
    QCOMPARE(shown, (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 0}));

    bar.show();
    QVERIFY(QTest::qWaitForWindowExposed(&bar));
    // The ninth startAnimation call left the bar on frame 1, so another index proves that the bar
    // advances by itself once shown.
    QTRY_VERIFY(bar.frameIndex() != 1);
    bar.stopAnimation();
    const int stoppedAt = bar.frameIndex();
    const QImage still = bar.grab().toImage();
    // Showing the bar again must not restart an animation that was stopped; the wait below gives
    // it time to move if it did.
    bar.hide();
    bar.show();
    QTest::qWait(120);
    QCOMPARE(bar.frameIndex(), stoppedAt);
    QCOMPARE(bar.grab().toImage(), still);
}

void TestStatusParts::expandGrowsAHiddenWidgetToItsHint()
{
    CAnimationManager manager;
    QWidget host;
    auto *widget = new CHintWidget;
    auto *layout = new QVBoxLayout(&host);
    layout->addWidget(widget);
    widget->hide();
    // Sets both the minimum and the maximum height to 0, the state from which the widget grows.
    widget->setFixedHeight(0);
    QSignalSpy finished(&manager, &CAnimationManager::animationFinished);
    QList<int> heights;
    manager.animate(widget, CAnimationManager::ExpandHeight);
    // The host is never shown, so isVisible would be false here; isVisibleTo only asks whether the
    // widget would appear along with its host.
    QVERIFY(widget->isVisibleTo(&host));
    QVERIFY(manager.isAnimationRunning(widget));
    // The cap ends the loop after 1000 waits of 10 ms, so a signal that never comes fails the
    // count below instead of hanging the test.
    while (finished.isEmpty() && heights.size() < 1000) {
        heights.append(widget->maximumHeight());
        QTest::qWait(10);
    }
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().value<QWidget *>(), static_cast<QWidget *>(widget));
    // The first height is read before the event loop runs again, so it is the starting height.
    QCOMPARE(heights.first(), 0);
    QCOMPARE(widget->maximumHeight(), 30);
    QCOMPARE(widget->minimumHeight(), 30);
    QVERIFY(std::is_sorted(heights.begin(), heights.end()));
    QVERIFY(!manager.isAnimationRunning(widget));
}

void TestStatusParts::expandDuringCollapseRestartsWithoutFinishing()
{
    CAnimationManager manager;
    QWidget host;
    auto *widget = new CHintWidget;
    (new QVBoxLayout(&host))->addWidget(widget);
    host.show();
    widget->setFixedHeight(30);
    QSignalSpy finished(&manager, &CAnimationManager::animationFinished);
    manager.animate(widget, CAnimationManager::CollapseHeight);
    // Waits until the collapse has visibly begun, so that the expansion interrupts a running
    // animation.
    QTRY_VERIFY(widget->maximumHeight() < 30);
    manager.animate(widget, CAnimationManager::ExpandHeight, 30);
    // The replaced collapse must not report an end, or a listener would take the widget for
    // collapsed.
    QVERIFY(finished.isEmpty());
    QVERIFY(widget->isVisible());
    // The expansion starts over from 0 and does not continue from the height the collapse had
    // reached.
    QCOMPARE(widget->maximumHeight(), 0);
    QTRY_COMPARE(finished.count(), 1);
    QCOMPARE(widget->maximumHeight(), 30);

    // A widget destroyed while it animates takes its animation along, silently.
    manager.animate(widget, CAnimationManager::CollapseHeight);
    delete widget;
    QVERIFY(!manager.isAnimationRunning(widget));
    // Gives a leftover animation time to report an end; the count must stay at the one from the
    // expansion.
    QTest::qWait(300);
    QCOMPARE(finished.count(), 1);
}

void TestStatusParts::unknownKindOnlyLogs()
{
    // Created before the animate calls so that it catches the messages of both.
    CRecordingLogger logger;
    CAnimationManager manager;
    QWidget widget;
    // 16 stands for a kind that animate does not implement. The FadeIn below is a known kind, but
    // a plain QWidget has no "opacity" property, so it logs a different message.
    manager.animate(&widget, CAnimationManager::AnimationType(16));
    manager.animate(&widget, CAnimationManager::FadeIn);
    QCOMPARE(logger.count(QStringLiteral("Animation type not implemented")), 1);
    QCOMPARE(logger.count(QStringLiteral("opacity property isn't defined in target widget")), 1);
    QVERIFY(!manager.isAnimationRunning(&widget));
}

// Supplies main() with a QApplication, which the widgets need. The .moc include is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestStatusParts)
#include "tst_statusParts.moc"
