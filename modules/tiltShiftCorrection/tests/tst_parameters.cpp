// The band's record, its engine gradients and its layout on the scene, with
// the scripting setters, the saved state and the slider's value rules.
#include "CEParameterKeys.h"
#include "HiDpiPaletteToolButton.h"
#include "StyledComboBox.h"

#include <QtWidgets/QCheckBox>
#include "CUndoController.h"
#include "Log.h"
#include "RecordingLogger.h"
#include "TiltShiftAngleToolTip.h"
#include "TiltShiftCorrection.h"
#include "TiltShiftItemGroup.h"
#include "TiltShiftLineItem.h"
#include "TiltShiftSettings.h"
#include "TiltShiftTestSupport.h"
#include "ZoomController.h"

#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

#include <memory>


namespace {
const std::string kTop = "TiltShiftGradient1";
const std::string kBottom = "TiltShiftGradient2";

// A fresh module per test, already enabled, so the engine holds the effect's parameters before the
// test body starts. The zoom signal gives the group its scale. Members are destroyed from the pane
// back to the engine, so the host and engine outlive the module that works with them.
struct Fixture
{
    Fixture()
    {
        host.engine = &engine;
        module.setCorrectionModuleHost(&host);
        pane.reset(module.createSettingsWidget(nullptr));
        emit CZoomController::instance().zoomChanged(100.0, true);
        module.setEnabled(true, {});
    }
    CTiltShiftItemGroup *group() const { return module.itemGroup(); }

    ParameterEngine engine;
    SceneHost host;
    CTiltShiftCorrection module;
    std::unique_ptr<QWidget> pane;
};

// Absolute difference per coordinate. The default tolerance suits table values cut to six
// decimals: 0.5 - 0.1 * cos 30° is 0.4133975, and 0.413397 is less than 1e-6 away.
bool near(const QPointF &a, const QPointF &b, double tolerance = 1e-6)
{
    return qAbs(a.x() - b.x()) <= tolerance && qAbs(a.y() - b.y()) <= tolerance;
}

// The saved state is a map within a map: "ItemsGroup" holds bytes that are themselves a streamed
// map, and that one holds the band's record. A missing key at either level gives an empty array.
// The stream version has to match the one the module writes with.
QByteArray recordOf(const QByteArray &state)
{
    QMap<QString, QVariant> outer;
    QDataStream o(state);
    o.setVersion(QDataStream::Qt_5_7);
    o >> outer;
    QMap<QString, QVariant> inner;
    QDataStream i(outer.value(QStringLiteral("ItemsGroup")).toByteArray());
    i.setVersion(QDataStream::Qt_5_7);
    i >> inner;
    return inner.value(QStringLiteral("SP_TILTSHIFT_ITEM_GROUP_PARAMS")).toByteArray();
}

// Streams the outer map in the format recordOf() reads, so that the rows below can leave out or
// damage one part of a state.
QByteArray stateWith(const QMap<QString, QVariant> &outer)
{
    QByteArray bytes;
    QDataStream s(&bytes, QIODevice::WriteOnly);
    s.setVersion(QDataStream::Qt_5_7);
    s << outer;
    return bytes;
}
} // namespace

class TiltShiftParametersTest : public QObject
{
    Q_OBJECT

private slots:
    // QSignalSpy needs the Params type registered to record it as an argument. The logger is a
    // plain global pointer to m_log, which is why cleanupTestCase() clears it before this object
    // goes.
    void initTestCase()
    {
        qRegisterMetaType<CTiltShiftCorrection::Params>();
        ORVANE_NAMESPACE::g_logger = &m_log;
    }
    void cleanupTestCase() { ORVANE_NAMESPACE::g_logger = nullptr; }

    // From the centre (0.5, 0.5) a top point lies d * sin(angle) / (width / height) to the right
    // and d * cos(angle) up, with d 0.1 for the no-correction end and 0.25 for the full-correction
    // end. At 90 degrees on 1000 x 500 the x values are 0.5 + 0.1 / 2 = 0.55 and 0.5 + 0.25 / 2 =
    // 0.625.
    void gradients_data()
    {
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QRectF>("crop");
        QTest::addColumn<double>("topAngle");
        QTest::addColumn<QPointF>("topNo");
        QTest::addColumn<QPointF>("topFull");
        QTest::addColumn<QPointF>("bottomNo");
        QTest::addColumn<QPointF>("bottomFull");

        const QSize any(1000, 800);
        // The rotation rows carry the same band into a turned picture. The top end at y 0.4
        // becomes x 0.4 for rotation 1, y 1 - 0.4 = 0.6 for rotation 2 and x 0.6 for rotation 3.
        QTest::newRow("r0") << 0 << any << QRectF() << 0.0 << QPointF(0.5, 0.4) << QPointF(0.5, 0.25)
                            << QPointF(0.5, 0.6) << QPointF(0.5, 0.75);
        QTest::newRow("r1") << 1 << any << QRectF() << 0.0 << QPointF(0.4, 0.5) << QPointF(0.25, 0.5)
                            << QPointF(0.6, 0.5) << QPointF(0.75, 0.5);
        QTest::newRow("r2") << 2 << any << QRectF() << 0.0 << QPointF(0.5, 0.6) << QPointF(0.5, 0.75)
                            << QPointF(0.5, 0.4) << QPointF(0.5, 0.25);
        QTest::newRow("r3") << 3 << any << QRectF() << 0.0 << QPointF(0.6, 0.5) << QPointF(0.75, 0.5)
                            << QPointF(0.4, 0.5) << QPointF(0.25, 0.5);
        const QSize wide(1000, 500);
        QTest::newRow("90 degrees, 2:1") << 0 << wide << QRectF() << 90.0 << QPointF(0.55, 0.5)
                                         << QPointF(0.625, 0.5) << QPointF(0.5, 0.6) << QPointF(0.5, 0.75);
        QTest::newRow("30 degrees, 2:1") << 0 << wide << QRectF() << 30.0 << QPointF(0.525, 0.413397)
                                         << QPointF(0.5625, 0.283494) << QPointF(0.5, 0.6) << QPointF(0.5, 0.75);
        // The cached result is cropped while the crop is not current.
        QTest::newRow("cropped to half the width")
            << 0 << QSize(500, 500) << QRectF(0.25, 0, 0.5, 1) << 30.0 << QPointF(0.525, 0.413397)
            << QPointF(0.5625, 0.283494) << QPointF(0.5, 0.6) << QPointF(0.5, 0.75);
        // A zero width or height must not end up in the ratio; the factor is then 1, and 90
        // degrees gives 0.5 + 0.1 = 0.6.
        QTest::newRow("no size: factor 1") << 0 << QSize(0, 0) << QRectF() << 90.0 << QPointF(0.6, 0.5)
                                           << QPointF(0.75, 0.5) << QPointF(0.5, 0.6) << QPointF(0.5, 0.75);
        QTest::newRow("no width: factor 1") << 0 << QSize(0, 500) << QRectF() << 90.0 << QPointF(0.6, 0.5)
                                            << QPointF(0.75, 0.5) << QPointF(0.5, 0.6) << QPointF(0.5, 0.75);
    }
    void gradients()
    {
        QFETCH(int, rotation);
        QFETCH(QSize, size);
        QFETCH(QRectF, crop);
        QFETCH(double, topAngle);
        QFETCH(QPointF, topNo);
        QFETCH(QPointF, topFull);
        QFETCH(QPointF, bottomNo);
        QFETCH(QPointF, bottomFull);
        Fixture f;
        f.engine.rotation = rotation;
        f.engine.resultSize = size;
        // A width of 500 under a crop 0.5 wide stands for 1000 in full, so the cropped row has the
        // same 2:1 factor and the same points as the 30-degree row.
        f.engine.crop = crop;
        // Written into the record without updateParameters(), which with position symmetry on
        // would make both angles equal. The bottom points therefore keep their 0-degree values in
        // the angle rows.
        f.group()->m_params.topAngle = topAngle;
        f.module.applyToEngine(f.group()->m_params);

        QVERIFY2(near(f.engine.point(kTop, "NoCorrectionPoint"), topNo), "top NoCorrectionPoint");
        QVERIFY2(near(f.engine.point(kTop, "FullCorrectionPoint"), topFull), "top FullCorrectionPoint");
        QVERIFY2(near(f.engine.point(kBottom, "NoCorrectionPoint"), bottomNo), "bottom NoCorrectionPoint");
        QVERIFY2(near(f.engine.point(kBottom, "FullCorrectionPoint"), bottomFull), "bottom FullCorrectionPoint");
        // The radius is the side's intensity, 40 by default, and must be stored as an integer
        // value, not a double.
        for (const std::string &side : {kTop, kBottom}) {
            const Orvane::Value radius = f.engine.parameters.GetValueForKey(side).AsDictionary().GetValueForKey(
                "BlurRadius");
            QCOMPARE(radius.GetKind(), Orvane::kValueKindInt);
            QCOMPARE(radius.AsInt(), 40);
        }
    }

    // Switching on writes the four keys, switching off removes them, and an
    // unchanged record is no error.
    void engineKeys()
    {
        Fixture f;
        const Orvane::Dictionary &p = f.engine.parameters;
        QVERIFY(p.GetValueForKey("TiltShiftActive").AsBool());
        QCOMPARE(QString::fromStdString(p.GetValueForKey("TiltShiftBlurShapeID").AsString()),
                 QStringLiteral("Circular_medium"));
        QVERIFY(p.HasValueForKey(kTop) && p.HasValueForKey(kBottom));

        m_log.clear();
        // False means here that the engine already held each value. The signal emitted next
        // carries the same unchanged record, and this must not be logged as a failure.
        QVERIFY(!f.module.applyToEngine(f.group()->m_params));
        emit f.group()->paramsChanged(f.group()->m_params);
        QCOMPARE(m_log.lines(), QStringList());

        f.module.setBlurShape(QStringLiteral("9_Blades"));
        f.module.setEnabled(true, {});
        QCOMPARE(QString::fromStdString(p.GetValueForKey("TiltShiftBlurShapeID").AsString()),
                 QStringLiteral("9_Blades"));
        // A name that is not in the list leaves the current shape in place.
        f.module.setBlurShape(QStringLiteral("no such shape"));
        QCOMPARE(f.module.getBlurShape(), QStringLiteral("9_Blades"));

        f.module.setEnabled(false, {});
        QCOMPARE(p.Count(), size_t(0));
        // False again, but for another reason: with the effect off the record must not reach the
        // engine, or the removed keys would come back.
        QVERIFY(!f.module.applyToEngine(f.group()->m_params));
        QCOMPARE(p.Count(), size_t(0));

        // Reset while disabled writes nothing but restores the defaults.
        f.group()->m_params.intensityTop = 70;
        QSignalSpy reset(&f.module, SIGNAL(resetModuleUI()));
        f.module.resetModule(false);
        QCOMPARE(reset.count(), 1);
        QCOMPARE(p.Count(), size_t(0));
        QCOMPARE(f.group()->m_params.intensityTop, 40);
        QCOMPARE(f.module.getBlurShape(), QStringLiteral("Circular_medium"));
    }

    void record()
    {
        Fixture f;
        // The expected bytes are the record of an untouched module, compared as a whole, so a
        // change in field order, width, number format or default value shows up here.
        const QByteArray golden = QByteArray::fromHex("0000000000000000"
                                                      "0000000000000000"
                                                      "01"
                                                      "3fd0000000000000"
                                                      "3fd0000000000000"
                                                      "3fb999999999999a"
                                                      "3fb999999999999a"
                                                      "00000028"
                                                      "00000028"
                                                      "3fe0000000000000"
                                                      "3fe0000000000000"
                                                      "01");
        QCOMPARE(golden.size(), 74);
        const QByteArray state = f.module.serialize();
        QCOMPARE(recordOf(state).toHex(), golden.toHex());

        CTiltShiftCorrection::Params changed;
        changed.topAngle = 12.5;
        changed.intensityBottom = 3;
        changed.position = QPointF(0.25, 0.75);
        changed.posSymmetric = false;
        f.group()->m_params = changed;
        const QByteArray changedState = f.module.serialize();
        // Back to the defaults between saving and loading, so that the four changed values can
        // come from the state alone.
        f.group()->m_params = CTiltShiftCorrection::Params();
        f.module.deserialize(changedState, false);
        QCOMPARE(f.group()->m_params.topAngle, 12.5);
        QCOMPARE(f.group()->m_params.intensityBottom, 3);
        QCOMPARE(f.group()->m_params.position, QPointF(0.25, 0.75));
        QVERIFY(!f.group()->m_params.posSymmetric);
        QVERIFY(f.module.itemsVisible());
    }

    void damagedStateKeepsTheBand_data()
    {
        QTest::addColumn<QByteArray>("state");
        QMap<QString, QVariant> withoutGroup;
        // A readable map with the visibility flag but no group: loading gets past the outer level
        // and has to cope with the absence of the inner one.
        withoutGroup.insert(QStringLiteral("SERIALIZED_PARAM_TILTSHIFTCORRECTION_ITEM_VISIBLE"), true);
        QTest::newRow("no ItemsGroup") << stateWith(withoutGroup);

        QMap<QString, QVariant> inner;
        // One byte short of the 74 that record() checks. Taking over fields until the data ran out
        // would leave a partly overwritten band, so a short record must change nothing.
        inner.insert(QStringLiteral("SP_TILTSHIFT_ITEM_GROUP_PARAMS"), QByteArray(73, '\1'));
        QByteArray innerBytes;
        QDataStream s(&innerBytes, QIODevice::WriteOnly);
        s.setVersion(QDataStream::Qt_5_7);
        s << inner;
        QMap<QString, QVariant> shortRecord;
        shortRecord.insert(QStringLiteral("ItemsGroup"), innerBytes);
        QTest::newRow("73-byte record") << stateWith(shortRecord);
        QTest::newRow("not a map") << QByteArray("\xff\xff\xff\x7f garbage", 12);
        QTest::newRow("empty") << QByteArray();
    }
    void damagedStateKeepsTheBand()
    {
        QFETCH(QByteArray, state);
        Fixture f;
        // Values unlike the defaults, so that falling back to defaults would show as well.
        // Symmetry is off because it would merge the top angle 7 with the bottom angle 0, as the
        // 30 / 0 row of positionSymmetry does.
        f.group()->m_params.posSymmetric = false;
        f.group()->m_params.topAngle = 7;
        f.group()->m_params.centerToStartDeltaTop = 0.2;
        f.group()->m_params.intensityTop = 55;
        f.module.deserialize(state, false);
        QCOMPARE(f.group()->m_params.topAngle, 7.0);
        QCOMPARE(f.group()->m_params.centerToStartDeltaTop, 0.2);
        QCOMPARE(f.group()->m_params.intensityTop, 55);
        QVERIFY(f.module.isEnabled());
    }

    // With unit 800 the top lines are centred at 400 - 0.25 * 800 = 200 and 400 - 0.1 * 800 = 320,
    // in rectangles 10 and 30 high. At 50 % the distances halve, giving 100 and 160, but the
    // heights stay, as does the slider's offset of 17 right of the centre and 10 above the breadth
    // line.
    void layout_data()
    {
        QTest::addColumn<double>("zoom");
        QTest::addColumn<QRectF>("bounding");
        QTest::addColumn<QPointF>("centre");
        QTest::addColumn<double>("unit");
        QTest::addColumn<QRectF>("topTransition");
        QTest::addColumn<QRectF>("topBreadth");
        QTest::addColumn<QPointF>("topSlider");
        // The bounding square is ten times the picture's width on each side and centred on the
        // picture: -4500 to 5500 about 500, and -4600 to 5400 about 400.
        QTest::newRow("100 %") << 100.0 << QRectF(-4500, -4600, 10000, 10000) << QPointF(500, 400) << 800.0
                               << QRectF(-4500, 195, 10000, 10) << QRectF(-4500, 305, 10000, 30)
                               << QPointF(517, 310);
        QTest::newRow("50 %") << 50.0 << QRectF(-2250, -2300, 5000, 5000) << QPointF(250, 200) << 400.0
                              << QRectF(-2250, 95, 5000, 10) << QRectF(-2250, 145, 5000, 30) << QPointF(267, 150);
    }
    void layout()
    {
        QFETCH(double, zoom);
        QFETCH(QRectF, bounding);
        QFETCH(QPointF, centre);
        QFETCH(double, unit);
        QFETCH(QRectF, topTransition);
        QFETCH(QRectF, topBreadth);
        QFETCH(QPointF, topSlider);
        Fixture f;
        emit CZoomController::instance().zoomChanged(zoom, true);
        CTiltShiftItemGroup *g = f.group();
        QCOMPARE(g->boundingRect(), bounding);
        QCOMPARE(g->m_centerHandle->pos(), centre);
        QCOMPARE(g->unitLength(), unit);
        QCOMPARE(g->m_topTransitionLine->rect(), topTransition);
        QCOMPARE(g->m_topBreadthLine->rect(), topBreadth);
        QCOMPARE(g->m_intensitySliderTop->pos(), topSlider);
        // The tip's lower edge keeps 13 units above the breadth line's centre, so its position has
        // to be worked out from its own height.
        const QPointF tip = g->m_angleToolTipTop->pos();
        QCOMPARE(tip.x(), topSlider.x());
        QCOMPARE(tip.y(), topBreadth.center().y() - 13 - g->m_angleToolTipTop->boundingRect().height());
        QCOMPARE(g->m_bottomBreadthLine->rect().center().y(), centre.y() + 0.1 * unit);
        QCOMPARE(g->m_bottomTransitionLine->rect().center().y(), centre.y() + 0.25 * unit);
        QCOMPARE(g->topBreadthDistance(), 0.1);
        QCOMPARE(g->bottomTransitionDistance(), 0.25);
        QCOMPARE(g->relativeCenterPosition(), QPointF(0.5, 0.5));
        emit CZoomController::instance().zoomChanged(100.0, true);
    }

    // With position symmetry on, both sides take one angle. The rows fit the rule that the smaller
    // magnitude wins, 10 against -30 and 0 against 30, and that a tie goes to the bottom, -20 for
    // 20 and -20. In the distance row the narrower side is kept, 0.1 and 0.25 against 0.2 and
    // 0.35.
    void positionSymmetry_data()
    {
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<double>("breadthBottom");
        QTest::addColumn<double>("transitionBottom");
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("emissions");
        QTest::newRow("10 / -30") << 10.0 << -30.0 << 0.1 << 0.25 << 10.0 << 1;
        QTest::newRow("20 / -20") << 20.0 << -20.0 << 0.1 << 0.25 << -20.0 << 1;
        QTest::newRow("30 / 0") << 30.0 << 0.0 << 0.1 << 0.25 << 0.0 << 1;
        QTest::newRow("wider bottom") << 0.0 << 0.0 << 0.2 << 0.35 << 0.0 << 1;
        QTest::newRow("already equal") << 0.0 << 0.0 << 0.1 << 0.25 << 0.0 << 0;
    }
    void positionSymmetry()
    {
        QFETCH(double, top);
        QFETCH(double, bottom);
        QFETCH(double, breadthBottom);
        QFETCH(double, transitionBottom);
        QFETCH(double, angle);
        QFETCH(int, emissions);
        Fixture f;
        CTiltShiftItemGroup *g = f.group();
        g->m_params.topAngle = top;
        g->m_params.bottomAngle = bottom;
        g->m_params.centerToStartDeltaBottom = breadthBottom;
        g->m_params.centerToEndDeltaBottom = transitionBottom;
        QSignalSpy spy(g, SIGNAL(paramsChanged(CTiltShiftCorrection::Params)));
        // Evening out the sides changes the record, which is announced once for the fields
        // together. With nothing to even out there is no signal.
        g->updateParameters();
        QCOMPARE(spy.count(), emissions);
        QCOMPARE(g->m_params.topAngle, angle);
        QCOMPARE(g->m_params.bottomAngle, angle);
        QVERIFY(qAbs(g->m_params.centerToStartDeltaBottom - 0.1) < 1e-9);
        QVERIFY(qAbs(g->m_params.centerToEndDeltaBottom - 0.25) < 1e-9);
        QVERIFY(qAbs(g->m_params.centerToEndDeltaTop - 0.25) < 1e-9);
    }

    // A line slid along itself on a turned band is no farther from the centre.
    void readBackIsPerpendicular()
    {
        Fixture f;
        CTiltShiftItemGroup *g = f.group();
        g->m_params.posSymmetric = false;
        g->m_params.topAngle = 30;
        g->updateParameters();
        QCOMPARE(g->m_topBreadthLine->rotation(), 30.0);
        QVERIFY(qAbs(g->topBreadthDistance() - 0.1) < 1e-9);
        QCOMPARE(g->m_angleToolTipTop->m_angle, 30.0);
        const double a = qDegreesToRadians(30.0);
        g->moveLineBy(g->m_topTransitionLine, QPointF(std::cos(a), std::sin(a)) * 300, true);
        QVERIFY(qAbs(g->topTransitionDistance() - 0.25) < 1e-9);
        // Across the line towards the centre: (200 - 40) / 800 = 0.2.
        g->moveLineBy(g->m_topTransitionLine, QPointF(-std::sin(a), std::cos(a)) * 40, true);
        QVERIFY(qAbs(g->topTransitionDistance() - 0.2) < 1e-9);
        // Beyond one image height reads as 1.
        g->moveLineBy(g->m_topTransitionLine, QPointF(std::sin(a), -std::cos(a)) * 2000, true);
        QCOMPARE(g->topTransitionDistance(), 1.0);
    }

    // A breadth is kept between 0.05 and 0.95, and a transition at least 0.05 beyond it, up to 1.
    // Moving the breadth takes the transition along at its old gap of 0.15: 0.3 gives 0.45, while
    // 0.02 is raised to 0.05 and gives 0.2. For 0.9 the sum 1.05 is cut to 1. A transition of 0.12
    // is raised to 0.1 + 0.05 = 0.15.
    void setters_data()
    {
        QTest::addColumn<QString>("setter");
        QTest::addColumn<double>("value");
        QTest::addColumn<double>("breadth");
        QTest::addColumn<double>("transition");
        QTest::newRow("breadth 0.02") << "setTopBreadthLine" << 0.02 << 0.05 << 0.2;
        // A setter may go beyond 0.5, where a dragged breadth line stops.
        QTest::newRow("breadth 1.5") << "setTopBreadthLine" << 1.5 << 0.95 << 1.0;
        QTest::newRow("breadth 0.3") << "setTopBreadthLine" << 0.3 << 0.3 << 0.45;
        QTest::newRow("transition 0.12") << "setTopTransitionLine" << 0.12 << 0.1 << 0.15;
        QTest::newRow("transition 3") << "setTopTransitionLine" << 3.0 << 0.1 << 1.0;
        QTest::newRow("bottom breadth 0.9") << "setBottomBreadthLine" << 0.9 << 0.9 << 1.0;
    }
    void setters()
    {
        QFETCH(QString, setter);
        QFETCH(double, value);
        QFETCH(double, breadth);
        QFETCH(double, transition);
        Fixture f;
        f.group()->updateParameters();
        // Called by name, so the setters have to stay invokable; the call returns false when no
        // such method takes one double.
        QVERIFY(QMetaObject::invokeMethod(&f.module, setter.toLatin1().constData(), Q_ARG(double, value)));
        const CTiltShiftCorrection::Params &p = f.group()->m_params;
        // Symmetric sides follow each other.
        for (double b : {p.centerToStartDeltaTop, p.centerToStartDeltaBottom})
            QVERIFY2(qAbs(b - breadth) < 1e-9, qPrintable(QString::number(b)));
        for (double t : {p.centerToEndDeltaTop, p.centerToEndDeltaBottom})
            QVERIFY2(qAbs(t - transition) < 1e-9, qPrintable(QString::number(t)));
        // The line items agree with the record, so the read-back does too.
        QVERIFY(qAbs(f.module.getTopBreadthLine() - breadth) < 1e-9);
        QVERIFY(qAbs(f.module.getBottomTransitionLine() - transition) < 1e-9);
        // The top gradient ends one transition distance above the centre: 0.45 gives y 0.05, and
        // 1.0 gives -0.5, outside the picture and not clamped. The bottom setter can be checked on
        // the top gradient too, as symmetry copies its values there.
        const Orvane::Value no = f.engine.parameters.GetValueForKey(kTop).AsDictionary().GetValueForKey(
            "FullCorrectionPoint");
        QVERIFY(qAbs(no.AsValueArray().GetValueAtIndex(1).AsDouble() - (0.5 - transition)) < 1e-9);
    }

    void scriptedAnglesAndIntensities()
    {
        Fixture f;
        f.group()->updateParameters();
        QSignalSpy spy(f.group(), SIGNAL(paramsChanged(CTiltShiftCorrection::Params)));
        f.module.setTopAngleManually(0.0);
        QCOMPARE(spy.count(), 0);
        f.module.setTopAngleManually(15.0);
        QCOMPARE(f.module.getTopAngle(), 15.0);
        QCOMPARE(f.module.getBottomAngle(), 15.0);
        f.module.setPosSymmetric(false);
        f.module.setBottomAngleManually(-5.0);
        QCOMPARE(f.module.getTopAngle(), 15.0);
        QCOMPARE(f.module.getBottomAngle(), -5.0);

        f.module.setIntensityTopManually(150);
        QCOMPARE(f.module.getIntensityTop(), 100);
        // Linked sliders (symmetric blur) follow each other.
        QCOMPARE(f.module.getIntensityBottom(), 100);
        QCOMPARE(f.group()->m_params.intensityBottom, 100);
        f.module.setBlurSymmetric(false);
        f.module.setIntensityBottomManually(20);
        QCOMPARE(f.module.getIntensityTop(), 100);
        QCOMPARE(f.module.getIntensityBottom(), 20);
        // Linking the sliders again evens them out at once: the bottom goes from 20 to the top's
        // 100.
        f.module.setBlurSymmetric(true);
        QCOMPARE(f.module.getIntensityBottom(), 100);

        // The expected x offset is divided by 1.25, the 1000 / 800 ratio of the result: gradient
        // points are fractions of width and height, while distances are measured in heights.
        f.module.setPosition(0.25, 0.3);
        QVERIFY(near(QPointF(f.module.getPositionX(), f.module.getPositionY()), QPointF(0.25, 0.3)));
        QVERIFY(near(f.engine.point(kTop, "NoCorrectionPoint"),
                     QPointF(0.25 + 0.1 * std::sin(qDegreesToRadians(15.0)) / 1.25,
                             0.3 - 0.1 * std::cos(qDegreesToRadians(15.0)))));

        f.module.resetModule(true);
        QCOMPARE(f.module.getIntensityTop(), 40);
        QCOMPARE(f.module.getTopAngle(), 0.0);
        QVERIFY(near(QPointF(f.module.getPositionX(), f.module.getPositionY()), QPointF(0.5, 0.5)));
        QVERIFY(near(f.engine.point(kTop, "NoCorrectionPoint"), QPointF(0.5, 0.4)));
    }

    // What the settings pane reports to the host and the undo history.
    void settingsPane()
    {
        Fixture f;
        auto *pane = f.module.settingsPane();
        QSignalSpy steps(pane, SIGNAL(onCreateUndoCommand(QString)));
        // Both helpers hand back what was recorded since their last call and empty the list, so
        // each check sees just the effect of the lines before it.
        auto activities = [&f] {
            QStringList names;
            for (const FakeHost::Activity &a : f.host.activities)
                names << a.activity;
            f.host.activities.clear();
            return names;
        };
        auto texts = [&steps] {
            QStringList all;
            for (const QList<QVariant> &args : steps)
                all << args.at(0).toString();
            steps.clear();
            return all;
        };
        // The effect is enabled but its tool is not open. Touching a control opens the tool first,
        // so the first box change yields an activation and then its own report; later changes
        // yield one each.
        QVERIFY(!pane->toolButton()->isChecked());
        pane->blurSymmetricBox()->setChecked(false);
        QCOMPARE(activities(), QStringList({"SpecificCorrectionActivated", "AdditionalControlTouched"}));
        QCOMPARE(texts(), QStringList({"Tiltshift correction is activated", "Tiltshift blur symmetric unchecked"}));
        QVERIFY(!f.group()->m_params.blurSymmetric);

        pane->posSymmetricBox()->setChecked(false);
        QVERIFY(!f.group()->m_params.posSymmetric);
        QCOMPARE(texts(), QStringList({"Tiltshift pos symmetric unchecked"}));
        activities();

        pane->selectBlurShape(kCECircular_sharp, true);
        QCOMPARE(activities(), QStringList({"AdditionalControlTouched"}));
        QCOMPARE(texts(), QStringList({"Tiltshift blur shape Circular sharp"}));
        // Choosing the entry that is already current changes nothing and asks for no undo step,
        // even with notify set.
        pane->selectBlurShape(kCECircular_sharp, true);
        QCOMPARE(texts(), QStringList());

        // Switching the button off counts as applying in the undo history, while the host is told
        // "CorrectionCancel".
        pane->toolButton()->setChecked(false);
        QCOMPARE(activities(), QStringList({"CorrectionCancel"}));
        QCOMPARE(texts(), QStringList({"Tiltshift correction is applied"}));

        // Without a picture the button goes back off and reports nothing.
        f.engine.pictureLoaded = false;
        pane->toolButton()->setChecked(true);
        QVERIFY(!pane->toolButton()->isChecked());
        QCOMPARE(activities(), QStringList());
        f.engine.pictureLoaded = true;

        // The form state: restoring reports nothing; an index out of range leaves no shape.
        const QByteArray state = pane->serializeOwnState();
        pane->deserializeOwnState(state, false, QString());
        QCOMPARE(pane->blurShapeCombo()->currentIndex(), 2);
        QMap<QString, QVariant> bad;
        // The list has no entry 7. What is expected is an empty selection and one logged
        // assertion, not a fall-back to the first shape.
        bad.insert(QStringLiteral("ui.cbBlurShape"), 7);
        QByteArray badBytes;
        QDataStream out(&badBytes, QIODevice::WriteOnly);
        out.setVersion(QDataStream::Qt_5_7);
        out << bad;
        m_log.clear();
        pane->deserializeOwnState(badBytes, false, QString());
        QCOMPARE(pane->blurShapeCombo()->currentIndex(), -1);
        QCOMPARE(m_log.count(QStringLiteral("ASSERT in")), 1);
        QCOMPARE(texts(), QStringList());
        QCOMPARE(activities(), QStringList());

        // Both boxes were cleared above and the shape is unset, so the reset has to bring the form
        // back along with the band.
        f.module.resetModule(true);
        QCOMPARE(pane->blurShapeCombo()->currentIndex(), 0);
        QVERIFY(pane->posSymmetricBox()->isChecked() && pane->blurSymmetricBox()->isChecked());
    }

    // The tool button follows the host: the tool may become current by taking
    // over from another, which closes that one first.
    void toolButtonFollowsTheCurrentCorrection_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("enabled");
        QTest::addColumn<bool>("checked");
        // The button belongs on when the host's current correction is "TiltShift" and the module
        // is enabled; each of the other rows misses one of the two.
        QTest::newRow("the miniature effect") << "TiltShift" << true << true;
        QTest::newRow("the miniature effect, switched off") << "TiltShift" << false << false;
        QTest::newRow("another tool") << "Crop" << true << false;
        QTest::newRow("none") << emptyCorrectionId() << true << false;
    }
    void toolButtonFollowsTheCurrentCorrection()
    {
        QFETCH(QString, current);
        QFETCH(bool, enabled);
        QFETCH(bool, checked);
        Fixture f;
        auto *pane = f.module.settingsPane();
        f.host.correction = current;
        f.host.enabled = enabled;
        // Starts from the opposite state, so a slot that does nothing fails. Signals are blocked
        // because the change would otherwise open or close the tool and leave activities behind.
        pane->toolButton()->blockSignals(true);
        pane->toolButton()->setChecked(!checked);
        pane->toolButton()->blockSignals(false);
        QVERIFY(QMetaObject::invokeMethod(pane, "modulesStateWasChanged"));
        QCOMPARE(pane->toolButton()->isChecked(), checked);
        QVERIFY(f.host.activities.isEmpty());
    }

    // Angles are rounded to whole degrees and brought into -180 to 180, with both ends kept as
    // they are: 181 - 360 = -179 and 400 - 360 = 40. An angle of -0.5 must not show as a negative
    // zero.
    void angleTexts_data()
    {
        QTest::addColumn<double>("angle");
        QTest::addColumn<QString>("text");
        QTest::newRow("0") << 0.0 << QStringLiteral("0°");
        QTest::newRow("12.6") << 12.6 << QStringLiteral("13°");
        QTest::newRow("180") << 180.0 << QStringLiteral("180°");
        QTest::newRow("-180") << -180.0 << QStringLiteral("-180°");
        QTest::newRow("181") << 181.0 << QStringLiteral("-179°");
        QTest::newRow("-0.5") << -0.5 << QStringLiteral("0°");
        QTest::newRow("-1.4") << -1.4 << QStringLiteral("-1°");
        QTest::newRow("190") << 190.0 << QStringLiteral("-170°");
        QTest::newRow("400, logged") << 400.0 << QStringLiteral("40°");
    }
    void angleTexts()
    {
        QFETCH(double, angle);
        QFETCH(QString, text);
        QCOMPARE(angleText(angle), text);
    }

    // The values fit a track from x 12 to x 115: at 60 the value is (60 - 12) / 103 * 100 = 46.6,
    // rounded to 47. At 120 the press misses the track and the value stays.
    void sliderPress_data()
    {
        QTest::addColumn<double>("x");
        QTest::addColumn<int>("value");
        QTest::newRow("60") << 60.0 << 47;
        QTest::newRow("12") << 12.0 << 0;
        QTest::newRow("115") << 115.0 << 100;
        QTest::newRow("120, off the track") << 120.0 << 33;
    }
    void sliderPress()
    {
        QFETCH(double, x);
        QFETCH(int, value);
        QGraphicsScene scene;
        auto *slider = new MiniatureEffectSlider(nullptr);
        scene.addItem(slider);
        slider->setValue(33);
        slider->showHiddenPart(true);
        QSignalSpy changed(slider, &MiniatureEffectSlider::valueChanged);
        const int counter = CUndoController::instance().dragCounter();
        QGraphicsSceneMouseEvent press(QEvent::GraphicsSceneMousePress);
        press.setPos(QPointF(x, 27));
        press.setButton(Qt::LeftButton);
        press.setButtons(Qt::LeftButton);
        // Delivered straight to the slider with a position in its own coordinates, without the
        // scene's search for the item under the mouse, so that x 120 reaches it too.
        scene.sendEvent(slider, &press);
        QCOMPARE(slider->value(), value);
        QCOMPARE(changed.count(), value == 33 ? 0 : 1);
        // Even a press beside the track raises the counter, and the release has to bring it down
        // again.
        QCOMPARE(CUndoController::instance().dragCounter(), counter + 1);
        QGraphicsSceneMouseEvent release(QEvent::GraphicsSceneMouseRelease);
        release.setButton(Qt::LeftButton);
        scene.sendEvent(slider, &release);
        QCOMPARE(CUndoController::instance().dragCounter(), counter);
    }

private:
    CRecordingLogger m_log;
};

LNVO3_VIEW_TEST_MAIN(TiltShiftParametersTest)
#include "tst_parameters.moc"
