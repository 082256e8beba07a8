// The bubble sliders under a real window system: mouse, wheel, keys, state
// bytes, painting and the value bubble with its editor.

#include "CInternalSlider.h"
#include "ColorBubbleCESlider.h"
#include "RecordingLogger.h"

#include "AppStyleSheets.h"
#include "DelayedCall.h"
#include "ViewTestSupport.h"

#include <QtTest/QtTest>
#include <QtWidgets/QFrame>
#include <QtWidgets/QLabel>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QScrollArea>
#include <QtWidgets/QScrollBar>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

// The step is the last argument here but comes before the value range in the setup. With the value
// range left at 0, 0 the position is itself the value; with 0..100 and values 0..50, position 40
// stands for value 20.
SliderSetup<int> intSetup(int from, int to, int def, int valueFrom = 0, int valueTo = 0, int step = 1)
{
    return {QString(), from, to, def, step, valueFrom, valueTo};
}

// The cast gives null if the slider inside is of another class, and the callers use the result
// unchecked.
CInternalSlider *inner(CESlider *slider)
{
    return qobject_cast<CInternalSlider *>(slider->innerSlider());
}

// A window holding sliders; the window is also their bubble host.
struct SliderWindow
{
    QWidget window;
    // Members are built in declaration order, so window must stay above the layout and the button
    // that take it as parent. The window deletes both.
    QVBoxLayout *layout = new QVBoxLayout(&window);
    // Takes the first focus where the window system activates new windows,
    // so no slider starts focused (which would show its bubble).
    QPushButton *first = new QPushButton(QStringLiteral("first"), &window);

    SliderWindow() { layout->addWidget(first); }

    // The window owns the returned slider. The GUID is the key plus "Guid", which the drag test
    // expects back in the manual report. The set-up goes in before the parameter and the bubble
    // settings.
    CIntegerBubbleCESlider *add(const SliderSetup<int> &setup, const char *key = "Param", int mode = 0)
    {
        auto *slider = new CIntegerBubbleCESlider(&window);
        slider->setProperty("GUID", QString::fromLatin1(key) + QStringLiteral("Guid"));
        slider->sliderData()->setSliderData(setup);
        slider->setCEParameter(CCEDualString(key));
        inner(slider)->setBubbleHost(&window);
        inner(slider)->setBubbleMode(mode);
        layout->addWidget(slider);
        return slider;
    }
    void show(int width = 260)
    {
        // The pointer stays off the sliders unless a test moves it.
        QCursor::setPos(QPoint(1500, 950));
        window.move(20, 20);
        // The height comes from the layout's size hint, so add the sliders before calling show().
        window.resize(width, window.sizeHint().height());
        window.show();
        // A failing QVERIFY returns from this helper alone. The calling test is marked as failed
        // but runs on.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
    }
};

// Counts both reports of one slider from the moment it is built. Tests create it after their
// preparation steps, unless those steps are what must stay silent.
struct Spies
{
    // parameterChanged is overloaded, so the variant with the int has to be picked by type. Its
    // second argument, at(1), is the slider position.
    explicit Spies(CESlider *slider)
        : changed(slider, QOverload<CCEDualString, int>::of(&CESlider::parameterChanged)),
          manual(slider, &CESlider::valueChangedManually)
    {
    }
    QSignalSpy changed;
    QSignalSpy manual;
};

// Delivers the event straight to the target and returns after it was handled, so results can be
// checked at once. A delta of 120 is one notch of a common wheel; the pixel delta stays empty.
void sendWheel(QWidget *target, int delta, Qt::Orientation orientation = Qt::Vertical)
{
    const QPoint at = target->rect().center();
    const QPoint angle = orientation == Qt::Vertical ? QPoint(0, delta) : QPoint(delta, 0);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), angle, Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// The point is in the inner slider's coordinates and follows the current value, so it has to be
// asked for again after the value moved.
QPoint handleCenter(CESlider *slider)
{
    return inner(slider)->handleRect().center();
}

} // namespace

// Most tests put sliders into a SliderWindow, show it, attach Spies and then send input to the
// inner slider. Two reports are told apart throughout: parameterChanged for a changed position,
// and valueChangedManually for a finished action by the user. Some tests need no window and use
// the slider or a static function directly.
class TestSlider : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy stores signal arguments as QVariant, so the type has to be registered before the
    // first spy is made.
    void initTestCase() { qRegisterMetaType<CCEDualString>(); }

    void setupPlacesDefaultSilently()
    {
        SliderWindow w;
        auto *slider = new CIntegerBubbleCESlider(&w.window);
        // The spies are made before the set-up here, so a report caused by placing the default
        // would be counted.
        Spies spies(slider);
        slider->sliderData()->setSliderData(intSetup(0, 200, 100));
        QCOMPARE(slider->innerSlider()->value(), 100);
        QVERIFY(slider->label()->isHidden());
        QCOMPARE(slider->height(), 30);
        QCOMPARE(spies.changed.count(), 0);

        // A range given from high to low is stored as 0..200 with inverted appearance, because a
        // QSlider needs its minimum below its maximum.
        slider->sliderData()->setSliderData(intSetup(200, 0, 50));
        QVERIFY(slider->innerSlider()->invertedAppearance());
        QCOMPARE(slider->innerSlider()->minimum(), 0);
        QCOMPARE(slider->innerSlider()->maximum(), 200);
        // The second set-up must not double the reports.
        slider->setCEParameter(CCEDualString("Param"));
        // 60 differs from the default 50, so the slider really moves. Signals connected once per
        // set-up would give a count of 2.
        slider->setVisualValue(60);
        QCOMPARE(spies.changed.count(), 1);
    }

    void focusOrderReachesInnerSlider_data()
    {
        QTest::addColumn<QString>("focusOrder");
        QTest::addColumn<int>("number");
        QTest::addColumn<int>("assertions");
        QTest::newRow("two parts") << "7,2" << 7 << 0;
        QTest::newRow("one part") << "5" << 5 << 1;
        // The logged assertion depends on the number of parts, not on their content: "x,1" has two
        // parts and logs nothing, yet its first part gives the number 0.
        QTest::newRow("not a number") << "x,1" << 0 << 0;
    }

    void focusOrderReachesInnerSlider()
    {
        QFETCH(QString, focusOrder);
        QFETCH(int, number);
        QFETCH(int, assertions);
        // The logger has to exist before the slider is set up, or the assertion line would be
        // missed.
        CRecordingLogger log;
        CIntegerBubbleCESlider slider;
        slider.setObjectName(QStringLiteral("angle"));
        // Name and focus order are set before the set-up, and the inner slider is checked for both
        // right after it.
        slider.setProperty("FocusOrder", focusOrder);
        slider.sliderData()->setSliderData(intSetup(0, 10, 0));
        QCOMPARE(slider.innerSlider()->property("settingsFocusNumber").toInt(), number);
        QCOMPARE(slider.innerSlider()->objectName(), QStringLiteral("angle_Slider"));
        QCOMPARE(log.linesStartingWith(QStringLiteral("E ASSERT")).size(), assertions);
    }

    // The bubble reads and writes values in the user's locale.
    void bubbleTextInLocale()
    {
        CFloatBubbleCESlider slider;
        // Positions -900..900 stand for -90.0..90.0, ten positions for each unit, so position -125
        // reads as -12.5.
        slider.sliderData()->setSliderData({QString(), -900, 900, 0, 1, -90.0, 90.0});
        const QLocale german(QLocale::German);
        QCOMPARE(slider.valueText(-125, german), QStringLiteral("-12,5"));
        QCOMPARE(slider.valueText(-125, QLocale::c()), QStringLiteral("-12.5"));
        QCOMPARE(slider.textToPosition(QStringLiteral("12,5"), german), 125);
        // Text that is no number gives position 0, which is also the default of this set-up.
        QCOMPARE(slider.textToPosition(QStringLiteral("junk"), german), 0);
        // Going in as -12.5 and coming out the same shows that the trip through the whole position
        // -125 loses nothing.
        slider.setValue(-12.5, false);
        QCOMPARE(slider.engineValue().GetKind(), Orvane::kValueKindDouble);
        QCOMPARE(slider.engineValue().AsDouble(), -12.5);

        // With this off, text and position are the same number: "300" gives 300, where the value
        // 300 would lie far outside -90..90.
        slider.setBubbleShowsValue(false);
        QCOMPARE(slider.valueText(-125, german), QStringLiteral("-125"));
        QCOMPARE(slider.textToPosition(QStringLiteral("300"), german), 300);
    }

    void pageAndWheelSteps_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("pageStep");
        QTest::addColumn<int>("wheelStep");
        // Both steps are a twentieth of the range, but the page step is cut off and the wheel step
        // is rounded: 255 / 20 = 12.75 gives 12 and 13.
        QTest::newRow("0..255") << 0 << 255 << 12 << 13;
        QTest::newRow("-900..900") << -900 << 900 << 90 << 90;
        // 19 / 20 = 0.95 is cut off to a page step of 0, while the rounded wheel step still moves
        // the slider by 1.
        QTest::newRow("0..19") << 0 << 19 << 0 << 1;
        QTest::newRow("0..200") << 0 << 200 << 10 << 10;
        QTest::newRow("-125..125, 12.5 rounds up") << -125 << 125 << 12 << 13;
    }

    void pageAndWheelSteps()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, pageStep);
        QFETCH(int, wheelStep);
        SliderWindow w;
        // Starting in the middle leaves room for a step, so the ends of the range cannot shorten
        // it.
        const int middle = (minimum + maximum) / 2;
        auto *slider = w.add(intSetup(minimum, maximum, middle));
        w.show();
        QCOMPARE(slider->innerSlider()->pageStep(), pageStep);

        // The slider has to be clicked before it takes the wheel. The middle is then set again
        // without a report, whatever the click did to the value.
        QTest::mouseClick(slider->innerSlider(), Qt::LeftButton, Qt::NoModifier, handleCenter(slider));
        slider->setVisualValue(middle, false);
        Spies spies(slider);
        sendWheel(slider->innerSlider(), 120);
        QCOMPARE(slider->innerSlider()->value(), middle + wheelStep);
        sendWheel(slider->innerSlider(), -120);
        QCOMPARE(slider->innerSlider()->value(), middle);
        // Each notch counts as a finished action by the user, so two notches give two manual
        // reports.
        QCOMPARE(spies.manual.count(), 2);
    }

    void settingValues()
    {
        SliderWindow w;
        auto *linear = w.add(intSetup(-125, 125, 0), "Linear");
        // Positions 0..100 stand for values 0..50 here, two positions for each unit, and the
        // default 10 is a position.
        auto *custom = w.add(intSetup(0, 100, 10, 0, 50), "Custom");
        Spies spies(linear);
        // Without a value range of its own, the slider clips 130 to its maximum of 125 and reports
        // the clipped number.
        linear->setValue(130, true);
        QCOMPARE(linear->innerSlider()->value(), 125);
        QCOMPARE(spies.changed.count(), 1);
        QCOMPARE(spies.changed.last().at(1).toInt(), 125);

        // With a value range, a value outside it is ignored rather than clipped: 60 is above 50,
        // so the position stays at the default 10.
        custom->setValue(60, true);
        QCOMPARE(custom->innerSlider()->value(), 10);
        // 20 / 50 of the way along 0..100 is position 40, and value() turns it back into 20.
        custom->setValue(20, false);
        QCOMPARE(custom->innerSlider()->value(), 40);
        QCOMPARE(custom->value().toInt(), 20);

        spies.changed.clear();
        // 200 is clipped to 125, where the slider already stands, and the next call asks for 125
        // again. Neither moves it, so neither is reported; the last call moves it but asks for no
        // report.
        linear->setVisualValue(200);
        linear->setVisualValue(125);
        linear->setValue(-10, false);
        QCOMPARE(linear->innerSlider()->value(), -10);
        QCOMPARE(spies.changed.count(), 0);
        linear->resetToDefault();
        QCOMPARE(linear->innerSlider()->value(), 0);
        QCOMPARE(spies.changed.count(), 1);
        // Changes made by calls, the reset included, do not count as manual ones.
        QCOMPARE(spies.manual.count(), 0);
    }

    void dragReportsStepsAndOneManualChange()
    {
        SliderWindow w;
        auto *slider = w.add(intSetup(0, 200, 100));
        w.show();
        Spies spies(slider);
        QSlider *s = slider->innerSlider();
        const QPoint start = handleCenter(slider);
        // Pressing and releasing the handle without moving must report nothing, not even a manual
        // change.
        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, start);
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, start);
        QCOMPARE(spies.changed.count(), 0);
        QCOMPARE(spies.manual.count(), 0);

        QTest::mousePress(s, Qt::LeftButton, Qt::NoModifier, start);
        for (int dx = 10; dx <= 40; dx += 10) {
            // The move is built by hand so that it carries the left button as held down; without a
            // held button it would not count as a drag.
            QMouseEvent move(QEvent::MouseMove, start + QPoint(dx, 0), s->mapToGlobal(start + QPoint(dx, 0)),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(s, &move);
        }
        QVERIFY(s->value() > 100);
        // Reports arrive while the drag is still going on, but the manual one is held back until
        // the release.
        QVERIFY(spies.changed.count() >= 2);
        QCOMPARE(spies.changed.last().at(1).toInt(), s->value());
        QCOMPARE(spies.manual.count(), 0);
        QTest::mouseRelease(s, Qt::LeftButton, Qt::NoModifier, start + QPoint(40, 0));
        QCOMPARE(spies.manual.count(), 1);
        QCOMPARE(spies.manual.first().at(0).value<CCEDualString>().toQString(), QStringLiteral("Param"));
        QCOMPARE(spies.manual.first().at(1).toString(), QStringLiteral("ParamGuid"));
    }

    void arrowKeysStepByOne()
    {
        SliderWindow w;
        // The step of 5 must not affect the arrow keys. The start at 199 is one below the maximum,
        // so Right reaches the end and Up then has nowhere to go.
        auto *slider = w.add(intSetup(0, 200, 199, 0, 0, 5));
        w.show();
        Spies spies(slider);
        QSlider *s = slider->innerSlider();
        QTest::keyClick(s, Qt::Key_Right);
        QCOMPARE(s->value(), 200);
        QCOMPARE(spies.manual.count(), 1);
        // At the maximum the key changes nothing, so neither kind of report is sent.
        QTest::keyClick(s, Qt::Key_Up);
        QCOMPARE(s->value(), 200);
        QCOMPARE(spies.manual.count(), 1);
        QCOMPARE(spies.changed.count(), 1);
        QTest::keyClick(s, Qt::Key_Down);
        // This is the check that tells a step of 1 from a step of 5, since Right would have been
        // clipped to 200 either way.
        QCOMPARE(s->value(), 199);
        QTest::keyClick(s, Qt::Key_Home);
        QCOMPARE(s->value(), 0);
        // Right, Down and Home all moved the slider, yet the manual count stands at 2.
        QCOMPARE(spies.manual.count(), 2);
    }

    void wheelScrollsAreaUntilSliderClicked()
    {
        QScrollArea area;
        auto *content = new QWidget;
        auto *layout = new QVBoxLayout(content);
        auto *slider = new CIntegerBubbleCESlider(content);
        slider->sliderData()->setSliderData(intSetup(0, 200, 100));
        slider->setCEParameter(CCEDualString("Param"));
        inner(slider)->setBubbleHost(content);
        slider->setScrollArea(&area);
        // The gap above and the long one below give the scroll bar a range wide enough to go to
        // 100 and back.
        layout->addSpacing(150);
        layout->addWidget(slider);
        layout->addSpacing(2000);
        area.setWidget(content);
        area.resize(300, 200);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QScrollBar *bar = area.verticalScrollBar();
        bar->setValue(100);
        const int scrolled = bar->value();
        // Confirms that the bar could really reach 100, as the later checks count from there.
        QCOMPARE(scrolled, 100);
        Spies spies(slider);

        sendWheel(slider->innerSlider(), 120);
        // Before any click the wheel goes to the area: the bar moves by 120 / 8 = 15 and the
        // slider keeps its value.
        QCOMPARE(bar->value(), scrolled - 15);
        QCOMPARE(slider->innerSlider()->value(), 100);
        sendWheel(slider->innerSlider(), 0);
        QCOMPARE(bar->value(), scrolled - 15);

        // From this click on the wheel belongs to the slider. One notch moves it by 200 / 20 = 10,
        // and the area stays where it is.
        QTest::mouseClick(slider->innerSlider(), Qt::LeftButton, Qt::NoModifier, handleCenter(slider));
        sendWheel(slider->innerSlider(), 120);
        QCOMPARE(slider->innerSlider()->value(), 110);
        QCOMPARE(bar->value(), scrolled - 15);
        // A touchpad phase event carries no delta: no step.
        sendWheel(slider->innerSlider(), 0);
        QCOMPARE(slider->innerSlider()->value(), 110);
        // The one manual report is from the notch; the click and the event without a delta add
        // none.
        QCOMPARE(spies.manual.count(), 1);

        // A horizontal wheel runs the other way.
        sendWheel(slider->innerSlider(), 120, Qt::Horizontal);
        QCOMPARE(slider->innerSlider()->value(), 100);
        // Brings the slider back to 110, so the step down over the label has a visible effect.
        sendWheel(slider->innerSlider(), 120);

        // Over the label of the slider clicked last, the wheel moves it too.
        sendWheel(slider->label(), -120);
        QCOMPARE(slider->innerSlider()->value(), 100);
        QCOMPARE(bar->value(), scrolled - 15);
    }

    void doubleClickResetsOnHandleOnly()
    {
        SliderWindow w;
        auto *slider = w.add(intSetup(0, 200, 100));
        w.show();
        QSlider *s = slider->innerSlider();
        // Away from the default 100, so a reset can be seen, and far left, so the right end of the
        // groove is clear of the handle.
        slider->setVisualValue(20, false);
        const QPoint groove(s->width() - 10, s->height() / 2);
        QVERIFY(!inner(slider)->handleRect().contains(groove));
        QTest::mouseDClick(s, Qt::LeftButton, Qt::NoModifier, groove);
        // A double click beside the handle may still move the slider, so the test asks just that
        // it is not reset.
        QVERIFY(s->value() != 100);

        slider->setVisualValue(20, false);
        Spies spies(slider);
        QTest::mouseDClick(s, Qt::LeftButton, Qt::NoModifier, handleCenter(slider));
        QCOMPARE(s->value(), 100);
        // The whole double click, with its presses and releases, gives a single report for the
        // reset.
        QCOMPARE(spies.changed.count(), 1);
    }

    void stateBytes()
    {
        SliderWindow w;
        auto *slider = w.add(intSetup(0, 200, 100));
        w.show();
        // The state is five bytes: the position as four bytes, highest first, then one for
        // visibility. 0x64 is 100 and 01 means shown.
        QCOMPARE(slider->serializeOwnState(), QByteArray::fromHex("0000006401"));

        Spies spies(slider);
        // 0x2a is 42. Restoring a state moves the slider without reporting a change.
        slider->deserializeOwnState(QByteArray::fromHex("0000002a01"), false, QString());
        QCOMPARE(slider->innerSlider()->value(), 42);
        QVERIFY(slider->isVisible());
        QCOMPARE(spies.changed.count(), 0);

        CRecordingLogger log;
        // Two bytes are too few for a state. The slider then keeps both its position and its
        // visibility and logs one line.
        slider->deserializeOwnState(QByteArray::fromHex("0000"), false, QString());
        QCOMPARE(slider->innerSlider()->value(), 42);
        QVERIFY(slider->isVisible());
        QCOMPARE(log.count(QStringLiteral("Damaged slider state")), 1);

        // The last byte 00 hides the slider, and writing the state again returns the same five
        // bytes.
        slider->deserializeOwnState(QByteArray::fromHex("0000002a00"), false, QString());
        QVERIFY(slider->isHidden());
        QCOMPARE(slider->serializeOwnState(), QByteArray::fromHex("0000002a00"));
    }

    void paintGeometry_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<int>("maximum");
        QTest::addColumn<int>("value");
        QTest::addColumn<int>("zeroX"); // -1: no zero mark
        QTest::addColumn<int>("barLeft");
        QTest::addColumn<int>("barRight");
        // The bar runs from the zero mark towards the value. For 50 and -50 it is 47 pixels wide
        // on either side: 100..146 and 53..99.
        QTest::newRow("-100..100 at 50") << -100 << 100 << 50 << 100 << 100 << 146;
        QTest::newRow("-100..100 at -50") << -100 << 100 << -50 << 100 << 53 << 99;
        // Zero at the end of the range gets no mark. The bar is empty, which shows as a right edge
        // one less than the left: 4 - 5 + 1 = 0 pixels.
        QTest::newRow("0..255 at 0") << 0 << 255 << 0 << -1 << 5 << 4;
    }

    void paintGeometry()
    {
        QFETCH(int, minimum);
        QFETCH(int, maximum);
        QFETCH(int, value);
        QFETCH(int, zeroX);
        QFETCH(int, barLeft);
        QFETCH(int, barRight);
        // The function is static and works from plain numbers, so the layout can be checked
        // without a widget. The painting test relies on the same 200x30 size.
        const CInternalSlider::Geometry g = CInternalSlider::paintGeometry(200, 30, minimum, maximum, value);
        QCOMPARE(g.grooveLeft, 5);
        QCOMPARE(g.grooveRight, 194);
        QCOMPARE(g.grooveTop, 14);
        QCOMPARE(g.hasZeroMark, zeroX >= 0);
        if (zeroX >= 0)
            QCOMPARE(g.zeroX, zeroX);
        QCOMPARE(g.barLeft, barLeft);
        QCOMPARE(g.barRight, barRight);
    }

    void paintedGrooveMarkAndBar()
    {
        SliderWindow w;
        auto *slider = w.add(intSetup(-100, 100, 50));
        w.show();
        QSlider *s = slider->innerSlider();
        // At this size the first paintGeometry row applies: zero mark at x = 100, bar from 100 to
        // 146, groove from row 14.
        s->setFixedSize(200, 30);
        // Lets pending layout and resize events run before the slider is grabbed.
        QTest::qWait(0);
        const QImage image = s->grab().toImage();
        QCOMPARE(image.pixelColor(120, 14), QColor("#8cbcda"));
        QCOMPARE(image.pixelColor(120, 15), QColor("#8cbcda"));
        // x = 60 lies left of zero, where a positive value leaves the bare groove.
        QCOMPARE(image.pixelColor(60, 14), QColor("#444444"));
        // Row 11 is above the groove, so this pixel shows that the zero mark sticks out of it.
        QCOMPARE(image.pixelColor(100, 11), QColor("#666666"));
        QCOMPARE(image.pixelColor(99, 15), QColor("#444444"));
        // The bar fills rows 14 and 15; the row above must not have its colour.
        QVERIFY(image.pixelColor(120, 13) != QColor("#8cbcda"));
    }

    void bubbleFollowsHover()
    {
        SliderWindow w;
        auto *slider = w.add(intSetup(-100, 100, 50));
        w.show();
        CInternalSlider *s = inner(slider);
        // The bubble is made on first need, so bubble() is null until the slider is hovered,
        // clicked or told to show it.
        QVERIFY(!s->bubble());
        // The real pointer is parked elsewhere, so the hover is sent as an event of its own.
        QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(-1, -1));
        QApplication::sendEvent(s, &enter);
        QWidget *bubble = s->bubble();
        QVERIFY(bubble && bubble->isVisible());
        QCOMPARE(bubble->parentWidget(), &w.window);
        QCOMPARE(bubble->objectName(), QStringLiteral("bubbleWidget"));
        QCOMPARE(bubble->height(), 18);
        QCOMPARE(bubble->findChild<QLabel *>()->text(), QStringLiteral("50"));
        const QRect r = s->handleRect();
        // The bubble belongs to the host, not to the slider, so its place is converted through
        // screen coordinates. It is centred on the handle, with its top 10 pixels above the
        // handle's.
        const QPoint expected = w.window.mapFromGlobal(
            s->mapToGlobal(QPoint(r.left() + r.width() / 2 - bubble->width() / 2, r.top() - 10)));
        QCOMPARE(bubble->pos(), expected);

        slider->setVisualValue(-20, false);
        QCOMPARE(bubble->findChild<QLabel *>()->text(), QStringLiteral("-20"));
        // One repaint for a burst of changes, after they stop.
        slider->setVisualValue(-30, false);
        // The text changes at once, but the repaint waits in a delayed call keyed by the slider
        // and "update".
        QVERIFY(CDelayedCall::isActive(s, "update"));
        QTRY_VERIFY(!CDelayedCall::isActive(s, "update"));

        // The real pointer leaves the window as well, so it agrees with the leave event that
        // follows.
        QCursor::setPos(w.window.mapToGlobal(QPoint(w.window.width() + 50, w.window.height() + 50)));
        QHoverEvent leave(QEvent::HoverLeave, QPointF(-1, -1), QPointF(5, 5));
        QApplication::sendEvent(s, &leave);
        QVERIFY(bubble->isHidden());

        // A pinned bubble appears without a hover and stays through a leave event and a click
        // elsewhere.
        inner(slider)->setBubblePinned(true);
        QVERIFY(bubble->isVisible());
        QApplication::sendEvent(s, &leave);
        QTest::mouseClick(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        QVERIFY(bubble->isVisible());
    }

    void disabledBubbleNeverShows()
    {
        SliderWindow w;
        auto *slider = w.add(intSetup(0, 255, 10));
        slider->disableBubble();
        w.show();
        QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(-1, -1));
        QApplication::sendEvent(slider->innerSlider(), &enter);
        QTest::mouseClick(slider->innerSlider(), Qt::LeftButton);
        // Once the bubble is disabled, enabling it again has no effect. Hover, click and this call
        // all leave bubble() null.
        slider->setBubbleEnabled(true);
        QVERIFY(!inner(slider)->bubble());
    }

    void typingInTheBubble()
    {
        SliderWindow w;
        auto *slider = w.add(intSetup(0, 255, 10));
        w.show();
        CInternalSlider *s = inner(slider);
        QHoverEvent enter(QEvent::HoverEnter, QPointF(5, 5), QPointF(-1, -1));
        QApplication::sendEvent(s, &enter);
        auto *label = s->bubble()->findChild<QLabel *>();
        // The editor already exists, hidden, once the bubble has been shown; a click on the label
        // opens it.
        auto *editor = w.window.findChild<QLineEdit *>();
        QVERIFY(label && editor && editor->isHidden());
        Spies spies(slider);

        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
        QVERIFY(editor->isVisible());
        QCOMPARE(editor->text(), QStringLiteral("10"));
        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("50"));
        // The label follows the typing before anything is confirmed. The slider's value is checked
        // after Return.
        QCOMPARE(label->text(), QStringLiteral("50"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCOMPARE(s->value(), 50);
        QCOMPARE(spies.changed.count(), 1);
        QCOMPARE(spies.changed.first().at(1).toInt(), 50);
        QCOMPARE(spies.manual.count(), 1);
        QVERIFY(editor->isHidden());

        // The current value again: only the manual report.
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
        QVERIFY(editor->isVisible());
        // Enter on the keypad has to confirm in the same way as Return.
        QTest::keyClick(editor, Qt::Key_Enter);
        QCOMPARE(spies.changed.count(), 1);
        QCOMPARE(spies.manual.count(), 2);

        // A click elsewhere drops what was typed.
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("7"));
        QTest::mouseClick(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
        QVERIFY(editor->isHidden());
        // The label had followed the typing to 7, so closing the editor has to put the slider's
        // own value back.
        QCOMPARE(label->text(), QStringLiteral("50"));
        QCOMPARE(s->value(), 50);
        QCOMPARE(spies.manual.count(), 2);
    }

    void colorSwatchBubble()
    {
        SliderWindow w;
        auto *slider = w.add(intSetup(0, 255, 27), "Grey", CInternalSlider::ColorSwatch);
        w.show();
        // Shows the bubble directly, without a hover event.
        slider->setBubbleEnabled(true);
        QWidget *bubble = inner(slider)->bubble();
        QVERIFY(bubble && bubble->isVisible());
        QCOMPARE(bubble->size(), QSize(23, 18));
        // A swatch has no text to edit, so no editor is made in this mode.
        QVERIFY(!w.window.findChild<QLineEdit *>());
        const QImage image = bubble->grab().toImage();
        // The position is used for all three channels, so 27 gives the grey (27, 27, 27). The
        // sampled pixel is in the middle of the 23x18 swatch.
        QCOMPARE(image.pixelColor(11, 9), QColor(27, 27, 27));
    }

    // The host outlives the slider: the bubble goes with the slider, and
    // later events reach no dead slider.
    void sliderDeletedBeforeHost()
    {
        SliderWindow w;
        auto *slider = w.add(intSetup(0, 255, 27));
        w.show();
        w.window.activateWindow();
        // Waits for the window to be active, so that the editor can really take the focus when it
        // opens.
        QVERIFY(QTest::qWaitForWindowActive(&w.window));
        slider->setBubbleEnabled(true);
        // QPointer turns null by itself when the widget is deleted, which makes the check after
        // the delete possible.
        QPointer<QWidget> bubble = inner(slider)->bubble();
        QVERIFY(bubble);
        auto *label = bubble->findChild<QLabel *>();
        // The editor is left open on purpose: the slider is to go in the middle of an edit.
        QTest::mouseClick(label, Qt::LeftButton, Qt::NoModifier, label->rect().center());
        QVERIFY(w.window.findChild<QLineEdit *>()->isVisible());
        delete slider;
        QVERIFY(!bubble);
        QVERIFY(!w.window.findChild<QLineEdit *>());
        QTest::mouseClick(&w.window, Qt::LeftButton, Qt::NoModifier, QPoint(1, 1));
    }

    // Last: the program's style sheets stay on for the rest of the run.
    void screenshotWithBubbles()
    {
        // The fonts are loaded before the style sheet is applied; the label's font family is
        // checked further down.
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
        QFrame panel;
        panel.setObjectName(QStringLiteral("panelWidget"));
        auto *layout = new QVBoxLayout(&panel);
        layout->setContentsMargins(12, 16, 12, 12);
        layout->setSpacing(6);
        struct Row
        {
            const char *label;
            SliderSetup<int> setup;
            int mode;
            bool pinned;
        };
        // The rows cover the three bubble modes, one slider without a pinned bubble, and one with
        // its own value range: in "Aspect" position 100 of 0..200 stands for value 0.
        const Row rows[] = {
            {"Vertical", intSetup(-100, 100, 35), CInternalSlider::DimText, true},
            {"Horizontal", intSetup(-100, 100, -60), CInternalSlider::DimText, false},
            {"Aspect", intSetup(0, 200, 100, -100, 100), CInternalSlider::BrightText, true},
            {"Background", intSetup(0, 255, 96), CInternalSlider::ColorSwatch, true},
        };
        QList<CIntegerBubbleCESlider *> sliders;
        for (const Row &row : rows) {
            auto *slider = new CIntegerBubbleCESlider(&panel, true, -1);
            // The rows are const, so the label goes into a copy.
            SliderSetup<int> setup = row.setup;
            setup.label = QString::fromLatin1(row.label);
            slider->sliderData()->setSliderData(setup);
            inner(slider)->setBubbleHost(&panel);
            inner(slider)->setBubbleMode(row.mode);
            layout->addWidget(slider);
            sliders.append(slider);
        }
        auto *rotate = new CFloatBubbleCESlider(&panel, true);
        rotate->sliderData()->setSliderData({QStringLiteral("Rotate"), -900, 900, 0, 1, -90.0, 90.0});
        rotate->setValue(12.5, false);
        inner(rotate)->setBubbleHost(&panel);
        layout->addWidget(rotate);

        panel.resize(340, panel.sizeHint().height());
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(&panel));
        for (int i = 0; i < sliders.size(); ++i) {
            // Pinned after the panel is exposed, so the bubbles are placed over sliders that
            // already have their final layout.
            if (rows[i].pinned)
                sliders[i]->setBubbleEnabled(true);
        }
        rotate->setBubbleEnabled(true);
        // Gives the delayed repaints time to run before anything is compared or saved.
        QTest::qWait(150);
        QCOMPARE(rotate->label()->font().family(), QStringLiteral("RobotoRegular"));
        QCOMPARE(inner(rotate)->bubble()->findChild<QLabel *>()->text(), QStringLiteral("12.5"));
        // The program's sheets must not paint over the slider's own bar.
        const QImage vertical = sliders[0]->innerSlider()->grab().toImage();
        // The layout decides the slider's size here, so the expected bar is computed from the
        // grabbed image instead of fixed numbers.
        const CInternalSlider::Geometry g = CInternalSlider::paintGeometry(
            vertical.width(), vertical.height(), -100, 100, 35);
        // For 35 the bar starts at zero, so two pixels further right is inside the bar and clear
        // of its edge.
        QCOMPARE(vertical.pixelColor(g.barLeft + 2, g.grooveTop), QColor("#8cbcda"));
        // save() returns false when the file cannot be written, which then fails the test.
        QVERIFY(ViewTest::grabWidget(&panel).save(ViewTest::screenshotPath(QStringLiteral("sliders-bubbles.png"))));
    }
};

// The slots run in the order of their declaration, which is what keeps the style sheets of the
// last test away from the others.
QTEST_MAIN(TestSlider)
#include "tst_slider.moc"
