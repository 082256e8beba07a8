// Range mappers, editor validators and the engine-parameter control: pure
// logic, no window needed.

#include "CCEUIControl.h"
#include "RangeMapper.h"
#include "RecordingLogger.h"
#include "SliderValidators.h"

#include <QtTest/QtTest>

#include <cmath>

namespace {

// Counts the calls that reach the widget base, to see which ones the
// "Hidden" rule swallows.
class CountingWidget : public QWidget
{
public:
    using QWidget::QWidget;
    // Sits below the control template in the inheritance chain, so it counts just the calls that
    // the template passes on. QWidget routes show() and hide() through this virtual, which is why
    // the tests can use those as well.
    void setVisible(bool visible) override
    {
        ++baseCalls;
        QWidget::setVisible(visible);
    }
    int baseCalls = 0;
};

// Resetting does nothing here, as the tests look at nothing but the bound key and the visibility.
class TestControl : public CCEUIControl<CountingWidget>
{
public:
    void resetToDefault() override {}
};

// Positions stay int while the value bounds take T, so the template argument alone decides whether
// a test gets an integer or a floating mapper. The order of the braces must follow the fields of
// SliderSetup.
template <typename T>
SliderSetup<T> setupOf(int from, int to, int def, T valueFrom, T valueTo)
{
    return {QString(), from, to, def, 1, valueFrom, valueTo};
}

} // namespace

// QtTest runs each private slot as a test; a slot ending in _data fills the table for the slot of
// the same name, which then runs once per row.
class TestSliderMappers : public QObject
{
    Q_OBJECT

private slots:
    // An unbound control is valid (a pane's own setting): its empty key is no
    // fault; binding it again to an equal key held elsewhere is none either.
    void unboundControlAnswersEmptyKey()
    {
        // Created ahead of the control, so the zero count further down also covers its
        // construction and the read of the empty key.
        CRecordingLogger log;
        TestControl control;
        QVERIFY(control.getCEParameter().isEmpty());
        QVERIFY(control.isControlVisible());

        control.setCEParameter(CCEDualString("Rotation"));
        const CCEDualString sameKey("Rotation");
        control.setCEParameter(sameKey);
        QCOMPARE(log.lines().size(), 0);
        // Binding a different key is reported once but still takes effect: the control answers
        // "Crop" afterwards.
        control.setCEParameter(CCEDualString("Crop"));
        QCOMPARE(log.linesStartingWith(QStringLiteral("E ASSERT in")).size(), 1);
        QCOMPARE(control.getCEParameter().toQString(), QStringLiteral("Crop"));
    }

    void hiddenPropertyKeepsControlHidden()
    {
        TestControl control;
        control.setProperty("Hidden", true);
        control.show();
        // A widget that was never shown is hidden too, so this check alone proves little; the call
        // count below shows that the request did reach the base, turned into a hide.
        QVERIFY(control.isHidden());
        QVERIFY(!control.isControlVisible());
        QCOMPARE(control.baseCalls, 1); // the hide

        // Once hidden, neither a show nor a further hide gets through to the base, so the count
        // stays at 1.
        control.show();
        control.setVisible(false);
        QVERIFY(control.isHidden());
        QCOMPARE(control.baseCalls, 1);
    }

    void hiddenFalseBehavesLikeAnyWidget()
    {
        TestControl control;
        // The property exists but is false: its value has to decide, not its presence.
        control.setProperty("Hidden", false);
        control.show();
        QVERIFY(control.isVisible());
        QVERIFY(control.isControlVisible());
        control.hide();
        QVERIFY(!control.isControlVisible());
        // One call for the show and one for the hide, both passed on.
        QCOMPARE(control.baseCalls, 2);
    }

    void formingMappers_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("def");
        QTest::addColumn<int>("valueFrom");
        QTest::addColumn<int>("valueTo");
        QTest::addColumn<bool>("linear");
        QTest::addColumn<int>("min");
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("expectedDefault");
        QTest::addColumn<bool>("inverted");
        // Value bounds of 0 and 0 select the linear mapper, where the value is the position
        // itself.
        QTest::newRow("plain 0..200") << 0 << 200 << 100 << 0 << 0 << true << 0 << 200 << 100 << false;
        // Descending positions are swapped into 0..200 and flagged as inverted; the default of 300
        // is then clamped to 200.
        QTest::newRow("inverted, default clamped") << 200 << 0 << 300 << 0 << 0 << true << 0 << 200 << 200 << true;
        QTest::newRow("values equal positions") << -125 << 125 << 0 << -125 << 125 << true << -125 << 125 << 0
                                                << false;
        // Value bounds that differ from the positions select the other mapper. The default is a
        // position, not a value, so -5 is clamped to 0 although it lies within -100..0.
        QTest::newRow("custom values") << 0 << 200 << -5 << -100 << 0 << false << 0 << 200 << 0 << false;
        // The inverted flag follows the order of the positions alone; descending values leave it
        // false.
        QTest::newRow("custom, descending values keep direction")
            << 0 << 200 << 0 << 0 << -100 << false << 0 << 200 << 0 << false;
    }

    void formingMappers()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, def);
        QFETCH(int, valueFrom);
        QFETCH(int, valueTo);
        const auto mapper = createRangeMapper(setupOf<int>(from, to, def, valueFrom, valueTo));
        QFETCH(bool, linear);
        // The factory returns a base pointer, so the cast reveals which concrete mapper it chose;
        // null means it is not the linear one.
        QCOMPARE(dynamic_cast<TLinearRangeMapper<int> *>(mapper.get()) != nullptr, linear);
        QFETCH(int, min);
        QFETCH(int, max);
        QFETCH(int, expectedDefault);
        QFETCH(bool, inverted);
        QCOMPARE(mapper->positionMin(), min);
        QCOMPARE(mapper->positionMax(), max);
        QCOMPARE(mapper->defaultPosition(), expectedDefault);
        QCOMPARE(mapper->isInverted(), inverted);
        QVERIFY(!mapper->isFloatingPoint());
    }

    // direction: true position -> value, false value -> position.
    void integerMapping_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<int>("valueFrom");
        QTest::addColumn<int>("valueTo");
        QTest::addColumn<bool>("toValue");
        QTest::addColumn<int>("input");
        QTest::addColumn<int>("expected");
        // 200 positions cover 100 values, half a value each: -100 + 1 * 0.5 = -99.5, and the tie
        // goes up to -99, not away from zero to -100.
        QTest::newRow("-99.5 rounds up") << 0 << 200 << -100 << 0 << true << 1 << -99;
        QTest::newRow("-98.5 rounds up") << 0 << 200 << -100 << 0 << true << 3 << -98;
        // 250 is first limited to position 200, which stands for the top value 0.
        QTest::newRow("position clamped") << 0 << 200 << -100 << 0 << true << 250 << 0;
        QTest::newRow("value -50") << 0 << 200 << -100 << 0 << false << -50 << 100;
        // (20 + 100) * 2 = 240, past the last position 200. Custom mappers limit positions but not
        // values, so a caller has to expect a result outside the range.
        QTest::newRow("value beyond range not clamped") << 0 << 200 << -100 << 0 << false << 20 << 240;
        // The value bounds are put in ascending order, so position 0 gives -100 even though
        // valueFrom is 0.
        QTest::newRow("descending values map ascending") << 0 << 200 << 0 << -100 << true << 0 << -100;
        // Unlike the custom mapper, the linear one clamps in this direction too.
        QTest::newRow("linear value clamped") << -125 << 125 << 0 << 0 << false << 130 << 125;
        QTest::newRow("linear position clamped") << -125 << 125 << 0 << 0 << true << -130 << -125;
    }

    void integerMapping()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(int, valueFrom);
        QFETCH(int, valueTo);
        QFETCH(bool, toValue);
        QFETCH(int, input);
        QFETCH(int, expected);
        const auto mapper = createRangeMapper(setupOf<int>(from, to, 0, valueFrom, valueTo));
        if (toValue) {
            const QVariant v = mapper->positionToValue(input);
            // toInt() would also convert a double without complaint, so the stored type is checked
            // on its own.
            QCOMPARE(v.userType(), int(QMetaType::Int));
            QCOMPARE(v.toInt(), expected);
        } else {
            QCOMPARE(mapper->valueToPosition(input), expected);
        }
    }

    void floatingMapping()
    {
        // 1800 positions cover 180 units, so one position is worth 0.1.
        const auto mapper = createRangeMapper(setupOf<double>(-900, 900, 0, -90.0, 90.0));
        QVERIFY(mapper->isFloatingPoint());
        const QVariant half = mapper->positionToValue(-450);
        QCOMPARE(half.userType(), int(QMetaType::Double));
        // -45 has an exact binary form and is compared with ==, since QCOMPARE is fuzzy for
        // doubles; 0.1 has none, hence the tolerance on the next check.
        QVERIFY(half.toDouble() == -45.0);
        QVERIFY(std::abs(mapper->positionToValue(1).toDouble() - 0.1) < 1e-13);
        // 12.34 / 0.1 = 123.4, rounded to the nearest position.
        QCOMPARE(mapper->valueToPosition(12.34), 123);
    }

    void unconvertibleValueLogsAndMapsZero()
    {
        CRecordingLogger log;
        const auto mapper = createRangeMapper(setupOf<double>(-900, 900, 0, -90.0, 90.0));
        // The fallback is position 0, here the middle of the range and not its minimum of -900.
        QCOMPARE(mapper->valueToPosition(QStringLiteral("abc")), 0);
        QCOMPARE(log.linesStartingWith(QStringLiteral("E ASSERT_X in")).size(), 1);
    }

    // Equal bounds would divide by zero; they map to the minimum and log.
    void degenerateRangeMapsToMinimum_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<double>("valueFrom");
        QTest::addColumn<double>("valueTo");
        QTest::addColumn<bool>("toValue");
        QTest::addColumn<double>("expected");
        QTest::newRow("int, equal positions") << false << 5 << 5 << 0.0 << 10.0 << true << 0.0;
        // Value 3 on 3..3 has no unique position, so the lowest one, 0, is expected.
        QTest::newRow("int, equal values") << false << 0 << 10 << 3.0 << 3.0 << false << 0.0;
        QTest::newRow("double, equal positions") << true << 7 << 7 << -1.0 << 1.0 << true << -1.0;
        QTest::newRow("double, equal values") << true << -4 << 4 << 2.0 << 2.0 << false << -4.0;
    }

    void degenerateRangeMapsToMinimum()
    {
        QFETCH(bool, floating);
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(double, valueFrom);
        QFETCH(double, valueTo);
        QFETCH(bool, toValue);
        QFETCH(double, expected);
        CRecordingLogger log;
        // The integer rows hold whole numbers, so the casts lose nothing.
        const auto mapper = floating ? createRangeMapper(setupOf<double>(from, to, from, valueFrom, valueTo))
                                     : createRangeMapper(setupOf<int>(from, to, from, int(valueFrom), int(valueTo)));
        // The input is the row's own lower bound and thus within range, so clamping cannot be what
        // produces the expected result.
        const double result = toValue ? mapper->positionToValue(from).toDouble()
                                      : double(mapper->valueToPosition(valueFrom));
        // A floating 0/0 yields NaN instead of stopping the program, so it is ruled out
        // explicitly.
        QVERIFY(!std::isnan(result));
        QCOMPARE(result, expected);
        QCOMPARE(log.linesStartingWith(QStringLiteral("E ASSERT_X_RETURN_VALUE in")).size(), 1);
    }

    void mapperEquality()
    {
        const auto linear = createRangeMapper(setupOf<int>(0, 200, 0, 0, 0));
        QVERIFY(!linear->isEqual(nullptr));
        // Neither direction nor default counts: 200..0 with default 50 equals 0..200 with default
        // 0.
        QVERIFY(linear->isEqual(createRangeMapper(setupOf<int>(200, 0, 50, 0, 0)).get()));
        const auto custom = createRangeMapper(setupOf<int>(0, 200, 0, -100, 0));
        // Swapped value bounds compare equal as well, because both mappers hold them in ascending
        // order.
        QVERIFY(custom->isEqual(createRangeMapper(setupOf<int>(0, 200, 9, 0, -100)).get()));
        QVERIFY(!custom->isEqual(createRangeMapper(setupOf<int>(0, 200, 0, -50, 0)).get()));
        QVERIFY(!linear->isEqual(createRangeMapper(setupOf<double>(0, 200, 0, -1.0, 1.0)).get()));
    }

    void validators_data()
    {
        QTest::addColumn<bool>("floating");
        QTest::addColumn<QString>("text");
        // -1: whatever the Qt base validator says.
        QTest::addColumn<int>("expected");
        QTest::newRow("int 0") << false << "0" << int(QValidator::Acceptable);
        QTest::newRow("int 00") << false << "00" << int(QValidator::Invalid);
        QTest::newRow("int +0") << false << "+0" << int(QValidator::Invalid);
        QTest::newRow("int 12") << false << "12" << int(QValidator::Acceptable);
        QTest::newRow("double 0.0") << true << "0.0" << int(QValidator::Invalid);
        QTest::newRow("double 00") << true << "00" << int(QValidator::Invalid);
        // Above the top of 90 with two digits already typed; another digit or a decimal only takes
        // it further away.
        QTest::newRow("double 95") << true << "95" << int(QValidator::Invalid);
        QTest::newRow("double -95") << true << "-95" << int(QValidator::Invalid);
        // A needed stop on the way to "0.5", so the stricter rules for zeros must not reject it.
        QTest::newRow("double 0.") << true << "0." << -1;
        QTest::newRow("double -0") << true << "-0" << -1;
        QTest::newRow("double 45.5") << true << "45.5" << int(QValidator::Acceptable);
    }

    // On a range away from zero, a text on its way into the range is
    // Intermediate; one that no typing brings back stays Invalid.
    void doubleValidatorOnTheWayIntoTheRange_data()
    {
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("top");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("expected");
        // One more digit can make 50, which lies in 10..100.
        QTest::newRow("5 of 50") << 10.0 << 100.0 << "5" << int(QValidator::Intermediate);
        QTest::newRow("50") << 10.0 << 100.0 << "50" << int(QValidator::Acceptable);
        // Another digit gives 50 to 59, all above 20, and decimals stay below 6, under the bottom
        // of 10.
        QTest::newRow("5 of nothing on 10..20") << 10.0 << 20.0 << "5" << int(QValidator::Invalid);
        QTest::newRow("1.5 has its decimal") << 10.0 << 100.0 << "1.5" << int(QValidator::Invalid);
        // After the point the text can reach 5.9 at most, still below 10.
        QTest::newRow("5. has no more digits to grow") << 10.0 << 100.0 << "5." << int(QValidator::Invalid);
        QTest::newRow("2 of 2.5 on 2.5..3") << 2.5 << 3.0 << "2" << int(QValidator::Intermediate);
        QTest::newRow("2. of 2.5 on 2.5..3") << 2.5 << 3.0 << "2." << int(QValidator::Intermediate);
        QTest::newRow("-2 of -25 on -50..-10") << -50.0 << -10.0 << "-2" << int(QValidator::Intermediate);
        QTest::newRow("- on -50..-10") << -50.0 << -10.0 << "-" << int(QValidator::Intermediate);
        // -6 is above the top of -10, and a further digit jumps to -60 or lower, past the bottom
        // of -50.
        QTest::newRow("-6 on -50..-10") << -50.0 << -10.0 << "-6" << int(QValidator::Invalid);
        QTest::newRow("150 above") << 10.0 << 100.0 << "150" << int(QValidator::Invalid);
    }
    void doubleValidatorOnTheWayIntoTheRange()
    {
        QFETCH(double, bottom);
        QFETCH(double, top);
        QFETCH(QString, text);
        QFETCH(int, expected);
        CDoubleValidator validator(bottom, top, 1, nullptr);
        // Fixes the decimal separator to a point; under a system locale with a comma, "1.5" would
        // be judged differently.
        validator.setLocale(QLocale::c());
        int pos = text.size();
        QCOMPARE(int(validator.validate(text, pos)), expected);
    }

    void validators()
    {
        QFETCH(bool, floating);
        QFETCH(QString, text);
        QFETCH(int, expected);
        QObject owner;
        std::unique_ptr<QValidator> base;
        QValidator *validator = nullptr;
        if (floating) {
            validator = new CDoubleValidator(-90, 90, 1, &owner);
            base = std::make_unique<QDoubleValidator>(-90, 90, 1);
        } else {
            validator = new CIntValidator(0, 255, &owner);
            base = std::make_unique<QIntValidator>(0, 255);
        }
        int pos = 0;
        QString input = text;
        // validate() takes text and cursor by non-const reference and may change them, so the Qt
        // validator gets its own copy of the text.
        if (expected < 0) {
            QString baseInput = text;
            expected = base->validate(baseInput, pos);
        }
        QCOMPARE(int(validator->validate(input, pos)), expected);
    }

    void validatorsOfMappers()
    {
        QObject owner;
        const auto custom = createRangeMapper(setupOf<int>(0, 200, 0, -100, 0));
        // The first argument chooses between the value range (true) and the position range
        // (false); the owner deletes the validators when the test ends.
        auto *values = qobject_cast<QIntValidator *>(custom->createValidator(true, &owner));
        QVERIFY(values);
        QCOMPARE(values->bottom(), -100);
        QCOMPARE(values->top(), 0);
        const auto floating = createRangeMapper(setupOf<double>(-900, 900, 0, -90.0, 90.0));
        auto *doubles = qobject_cast<CDoubleValidator *>(floating->createValidator(true, &owner));
        QVERIFY(doubles);
        // One decimal is enough to write the 0.1 step of this mapper.
        QCOMPARE(doubles->decimals(), 1);
        // Positions are whole numbers even when the values are floating, hence the integer
        // validator.
        auto *positions = qobject_cast<CIntValidator *>(floating->createValidator(false, &owner));
        QVERIFY(positions);
        QCOMPARE(positions->top(), 900);
    }
};

// Supplies main() with the application object that must exist before the control tests construct a
// widget.
QTEST_MAIN(TestSliderMappers)
#include "tst_sliderMappers.moc"
