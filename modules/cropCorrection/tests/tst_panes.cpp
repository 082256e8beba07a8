// The crop's panes against a recording host, and screenshots of the on-image
// tool and the panes with the program's looks.
#include "CropTestSupport.h"

#include "ARModel.h"
#include "ARWidget.h"
#include "CInternalSlider.h"
#include "AppStyleSheets.h"
#include "ColorBubbleCESlider.h"
#include "CropCorrection.h"
#include "CropGraphicsItems.h"
#include "CropGraphicsRect.h"
#include "CropSettings.h"
#include "HiDpiPaletteToolButton.h"
#include "StyledComboBox.h"

#include <RecordingLogger.h>
#include <Settings.h>

#include <QtWidgets/QAbstractItemView>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QGraphicsPixmapItem>
#include <QtWidgets/QGraphicsView>
#include <QtWidgets/QToolButton>

using ORVANE_NAMESPACE::CSettings;

namespace {

// The members are destroyed in reverse order of declaration: the frame and the module go before
// the host, engine and scene that the module was given. Keep that order when adding members. A
// test holds its Rig as a local, so the next data row starts from a fresh scene, engine and host.
struct Rig
{
    // The scene rectangle, the photo and both engine sizes are 1200 by 800, so one scene unit is
    // one photo pixel until a test sets a transform. The host gets its engine and its enabled list
    // before the module sees the host, and the pane comes last because the module makes it.
    Rig()
        : host(&scene)
    {
        scene.setSceneRect(0, 0, 1200, 800);
        photo = scene.addPixmap(QPixmap::fromImage(drawnPhoto(1200, 800)));
        // Puts the photo below items that keep the default Z value of 0.
        photo->setZValue(-10);
        engine.opened = QSize(1200, 800);
        engine.result = QSize(1200, 800);
        TestApplication::instance()->engine = &engine;
        host.engine = &engine;
        host.enabled = QStringList{QStringLiteral("Crop")};
        module.setCorrectionModuleHost(&host);
        pane = qobject_cast<CCropSettings *>(module.createSettingsWidget(&frame));
    }
    // The body runs before the members are destroyed, so the application's pointer is cleared
    // while the engine still exists and doesn't dangle between tests.
    ~Rig() { TestApplication::instance()->engine = nullptr; }

    QGraphicsScene scene;
    QGraphicsPixmapItem *photo = nullptr;
    AffineEngine engine;
    SceneHost host;
    CCropCorrection module;
    QWidget frame;
    CCropSettings *pane = nullptr;
};

} // namespace

// Qt Test runs the private slots as tests, apart from the set-up slots and those ending in _data,
// which supply the rows. With rows, the test of the same name runs once per row.
class TestCropPanes : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
    }
    void init()
    {
        // Settings outlive a Rig. toolPane() stores an opacity of 105 and a hidden grid, and
        // without this removal a later test or a second run would start from those instead of the
        // defaults.
        CSettings settings;
        for (const char *key : {"CropOverlayOpacity", "cropPanelShowGrid", "CropCorrection/cropIsConstrainToImage"})
            settings.remove(QLatin1String(key));
    }

    void ratioChoice_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<QString>("text");
        // The text is what the host records after the slash. A plain ratio is written with six
        // significant digits, so 16/9 becomes 1.77778; the first two rows give -1 and 0, which are
        // markers and not ratios.
        QTest::newRow("Unconstrained") << 0 << "-1";
        QTest::newRow("Preserve") << 1 << "0";
        QTest::newRow("16/9") << 2 << "1.77778";
        QTest::newRow("4/3") << 7 << "1.33333";
    }
    void ratioChoice()
    {
        QFETCH(int, row);
        QFETCH(QString, text);
        Rig rig;
        QSignalSpy undo(rig.pane, &CBaseCorrectionSettings::onCreateUndoCommand);
        // Building the Rig may already have recorded activities; clearing them ties the check
        // below to the choice itself.
        rig.host.activities.clear();
        rig.pane->aspectRatioChooser()->selectAspectRatioIndex(row, true);
        QVERIFY(rig.host.activityTexts().contains(QStringLiteral("AdditionalControlTouched/") + text));
        QCOMPARE(undo.count(), 1);
        QCOMPARE(undo.first().first().toString(), QStringLiteral("Aspect ratio changed"));

        // Chosen by the program: no notification and no undo step.
        rig.host.activities.clear();
        undo.clear();
        rig.pane->aspectRatioChooser()->selectAspectRatioIndex(row, false);
        // Activities may still be recorded here, as long as none is marked as notified. An empty
        // list passes too.
        for (const FakeHost::Activity &a : rig.host.activities)
            QVERIFY(!a.notified);
        QCOMPARE(undo.count(), 0);
    }

    // A perspective or horizon tool disables the automatic crop and the
    // constraint while it is open. The pane never switches the crop itself,
    // whatever the tool changed: the step that changes the outline does.
    void toolsFollowTheCurrentCorrection_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("key");
        // An empty key means the tool was opened and closed without changing a parameter.
        QTest::newRow("perspective, nothing changed") << "Keystoning" << QString();
        QTest::newRow("perspective, Up/Down changed") << "Keystoning" << "KeystoningUpDown";
        QTest::newRow("horizon, nothing changed") << "Horizon" << QString();
        QTest::newRow("horizon, angle changed") << "Horizon" << "KeystoningHorizon";
    }
    void toolsFollowTheCurrentCorrection()
    {
        QFETCH(QString, tool);
        QFETCH(QString, key);
        Rig rig;
        // Starts from manual crop, so a switch to automatic crop would be a real change. The
        // activities aren't cleared in this test, so the checks for autoCrop cover everything
        // recorded since the Rig was built.
        rig.module.additionalControlTouched(CropMode::manualCrop());
        emit rig.host.hostNotifier.correctionOrModuleStateIsChanged();
        const QString toAuto = QStringLiteral("AdditionalControlTouched/autoCrop");
        rig.host.correction = tool;
        emit rig.host.hostNotifier.correctionOrModuleStateIsChanged();
        QVERIFY(!rig.host.activityTexts().contains(toAuto));
        QVERIFY(!rig.pane->autoToolButton()->isEnabled());
        QVERIFY(!rig.pane->constrainBox()->isEnabled());
        QCOMPARE(rig.pane->autoToolButton()->toolTip(),
                 QStringLiteral("Automatic mode is only available for Perspective and Horizon tool"));
        // The value goes straight into the engine while the tool is still the current correction,
        // so the pane first hears of it through the signal sent after the tool is closed.
        if (!key.isEmpty())
            rig.engine.parameters.SetValueForKey(key.toStdString(), Orvane::Value(2.5));
        // An empty correction id stands for the closed tool. The automatic button must then be
        // enabled again and lose its explanatory tooltip, whether or not a parameter was changed.
        rig.host.correction = emptyCorrectionId();
        emit rig.host.hostNotifier.correctionOrModuleStateIsChanged();
        QVERIFY(!rig.host.activityTexts().contains(toAuto));
        QVERIFY(rig.pane->autoToolButton()->isEnabled());
        QVERIFY(rig.pane->autoToolButton()->toolTip().isEmpty());
    }

    void distortionRestrictsConstrain_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("restricts");
        QTest::newRow("Barrel") << "Barrel" << true;
        QTest::newRow("Fisheye") << "Fisheye" << true;
        QTest::newRow("Auto") << "Auto" << true;
        QTest::newRow("Pincushion") << "Pincushion" << false;
    }
    void distortionRestrictsConstrain()
    {
        QFETCH(QString, type);
        QFETCH(bool, restricts);
        Rig rig;
        // Turns the constraint on first, so that a restricting distortion has something to
        // release.
        rig.module.additionalControlTouched(CropMode::constrainToImage());
        rig.engine.parameters.SetValueForKey(kCEDistortionActive.toStdString(), Orvane::Value(true));
        rig.engine.parameters.SetValueForKey(kCEDistortionType.toStdString(), Orvane::Value(type.toStdString()));
        rig.host.activities.clear();
        emit rig.host.hostNotifier.correctionOrModuleStateIsChanged();
        // One flag drives both checks: for Barrel the box is disabled and freeToImage is recorded,
        // for Pincushion the box stays enabled and nothing of the kind is recorded.
        QCOMPARE(rig.pane->constrainBox()->isEnabled(), !restricts);
        QCOMPARE(rig.host.activityTexts().contains(QStringLiteral("AdditionalControlTouched/freeToImage")), restricts);
    }

    void paneStateRoundTrip()
    {
        Rig rig;
        rig.pane->aspectRatioChooser()->selectAspectRatioIndex(6, false);
        // With signals blocked the box changes without its handlers running, so the saved state
        // has to come from the widget itself. blockSignals() returns the former state, which is
        // put back afterwards.
        const bool blocked = rig.pane->constrainBox()->blockSignals(true);
        rig.pane->constrainBox()->setChecked(true);
        rig.pane->constrainBox()->blockSignals(blocked);
        const QByteArray state = rig.pane->serializeOwnState();
        // A second Rig has its own module and pane, so the values found there can only come from
        // the saved bytes. It also replaces the first engine as the application's engine.
        Rig other;
        other.host.activities.clear();
        other.pane->deserializeOwnState(state, false, QString());
        QCOMPARE(other.pane->aspectRatioChooser()->comboBox()->currentIndex(), 6);
        QVERIFY(other.pane->constrainBox()->isChecked());
        // Restoring must set the widgets without reporting to the host as a user's choice would.
        QVERIFY(other.host.activities.isEmpty());
    }

    // While "Add Custom..." is open the pane keeps the row the editor was
    // opened from, in its saved state and across a language change.
    void rowKeptWhileCustomEditorIsOpen()
    {
        Rig rig;
        ARWidget *chooser = rig.pane->aspectRatioChooser();
        CStyledComboBox *box = chooser->comboBox();
        // As a click on rows of the open list: "3/2", then "Add Custom...".
        box->setCurrentIndex(6);
        // setCurrentIndex() doesn't emit activated(), which Qt reserves for a choice by the user,
        // so it is emitted by hand.
        emit box->activated(6);
        const int addRow = chooser->model()->addEntryRow();
        box->setCurrentIndex(addRow);
        emit box->activated(addRow);
        QVERIFY(box->isEditable());
        // The box shows the "Add Custom..." row while the chooser remembers row 6. The saved state
        // must hold the 6, since a restore refuses a row that has no ratio.
        QCOMPARE(box->currentIndex(), addRow);
        QCOMPARE(chooser->rememberedRow(), 6);
        QCOMPARE(readMap(rig.pane->serializeOwnState()).value(QStringLiteral("ui.comboBoxAspectRatio")).toInt(), 6);

        rig.host.activities.clear();
        QEvent change(QEvent::LanguageChange);
        // sendEvent() delivers at once, so the result can be checked without running the event
        // loop. The language change closes the editor and returns the box to the remembered row.
        QCoreApplication::sendEvent(rig.pane, &change);
        QCOMPARE(box->currentIndex(), 6);
        QVERIFY(!box->isEditable());
        QCOMPARE(chooser->rememberedRow(), 6);
        QVERIFY(rig.host.activities.isEmpty());

        // A restored row becomes the one the editor returns to.
        Rig other;
        QVariantMap map;
        map.insert(QStringLiteral("ui.comboBoxAspectRatio"), 3);
        other.pane->deserializeOwnState(writeMap(map), false, QString());
        QCOMPARE(other.pane->aspectRatioChooser()->rememberedRow(), 3);
        QCOMPARE(other.pane->aspectRatioChooser()->comboBox()->currentIndex(), 3);
    }

    // A stored row that names no ratio leaves the chooser as it was.
    void restoreRefusesRowsWithoutARatio_data()
    {
        QTest::addColumn<int>("row");
        // Rows 9 and 10 are positions in the list without custom ratios; a change to the
        // predefined ratios moves them.
        QTest::newRow("separator") << 9;
        QTest::newRow("Add Custom...") << 10;
        QTest::newRow("beyond the list") << 99;
        QTest::newRow("negative") << -3;
    }
    void restoreRefusesRowsWithoutARatio()
    {
        QFETCH(int, row);
        Rig rig;
        ARWidget *chooser = rig.pane->aspectRatioChooser();
        CStyledComboBox *box = chooser->comboBox();
        box->setCurrentIndex(6);
        emit box->activated(6);
        QVariantMap map;
        map.insert(QStringLiteral("ui.comboBoxAspectRatio"), row);
        // A valid value stored beside the bad row. It must still be applied, so refusing the row
        // may not abort the rest of the restore.
        map.insert(QStringLiteral("ui.cbConstrainToImage"), true);
        CRecordingLogger logger;
        rig.host.activities.clear();
        rig.pane->deserializeOwnState(writeMap(map), false, QString());
        QCOMPARE(box->currentIndex(), 6);
        QVERIFY(!box->isEditable());
        QCOMPARE(chooser->rememberedRow(), 6);
        QVERIFY(rig.pane->constrainBox()->isChecked());
        QVERIFY(rig.host.activities.isEmpty());
        QCOMPARE(logger.count(QStringLiteral("No aspect ratio in row")), 1);
    }

    void toolPane()
    {
        Rig rig;
        // The module makes a tool pane in manual crop but returns null in automatic crop, as the
        // end of this test checks.
        rig.module.additionalControlTouched(CropMode::manualCrop());
        QWidget parent;
        auto *pane = qobject_cast<CCropToolPane *>(rig.module.createToolPane(&parent));
        QVERIFY(pane);
        QVERIFY(pane->showGridBox()->isChecked());
        // The value bubble is drawn over the pane, not over the slider.
        auto *inner = qobject_cast<CInternalSlider *>(pane->opacitySlider()->innerSlider());
        QVERIFY(inner);
        QCOMPARE(inner->bubbleHost(), static_cast<QWidget *>(pane));
        inner->showBubble();
        QVERIFY(inner->bubble());
        QCOMPARE(inner->bubble()->parentWidget(), static_cast<QWidget *>(pane));
        QSignalSpy opacity(pane, &CCropToolPane::backgroundOpacityChanged);
        pane->opacitySlider()->setOrvaneIntegerValue(105);
        QCOMPARE(opacity.count(), 1);
        QCOMPARE(opacity.first().first().toInt(), 105);
        QCOMPARE(CSettings().value(QStringLiteral("CropOverlayOpacity")).toInt(), 105);
        // The mask's alpha isn't the slider value itself: here 105 goes with 150, and the two add
        // up to 255.
        QCOMPARE(rig.module.overlayRect()->maskAlpha(), 150);

        pane->showGridBox()->setChecked(false);
        QVERIFY(!rig.module.cropGraphicsRect()->gridLines().first()->isVisible());
        QCOMPARE(CSettings().value(QStringLiteral("cropPanelShowGrid")).toBool(), false);
        // The next pane starts unchecked and hides the grid.
        rig.module.cropGraphicsRect()->gridLines().first()->show();
        auto *next = qobject_cast<CCropToolPane *>(rig.module.createToolPane(&parent));
        QVERIFY(!next->showGridBox()->isChecked());
        QVERIFY(!rig.module.cropGraphicsRect()->gridLines().first()->isVisible());
        // Not in manual crop there is no tool pane.
        rig.module.additionalControlTouched(CropMode::autoCrop());
        QVERIFY(!rig.module.createToolPane(&parent));
    }

    void screenshots()
    {
        Rig rig;
        rig.host.correction = QStringLiteral("Crop");
        rig.module.activateSpecificCorrection(CropMode::manualCrop());
        emit rig.engine.transformOutParamsChanged();
        rig.module.cropGraphicsRect()->setCropRect(QRectF(0.15, 0.12, 0.6, 0.62));
        QGraphicsView view(&rig.scene);
        view.resize(900, 620);
        view.fitInView(rig.scene.sceneRect(), Qt::KeepAspectRatio);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        // The height differs from the first call, 0.6 instead of 0.62, so the rectangle really
        // changes while the view is on screen. The size label is checked after that.
        rig.module.cropGraphicsRect()->setCropRect(QRectF(0.15, 0.12, 0.6, 0.6));
        QTest::qWait(100);
        QVERIFY(rig.module.cropSizeLabel()->isVisible());
        QVERIFY(view.grab().save(ViewTest::screenshotPath(QStringLiteral("crop-tool.png"))));

        // 4/3 after a 10 degree turn of the content, constrained to it.
        QTransform turn;
        // QTransform applies the last call first: a point is moved by (-600, -400), turned by 10
        // degrees and moved back. The photo's centre (600, 400) therefore maps to itself.
        turn.translate(600, 400);
        turn.rotate(10);
        turn.translate(-600, -400);
        rig.engine.toInitial = turn;
        rig.engine.opened = QSize(1200, 799); // corrected and opened sizes differ once turned
        // The engine's transform leads from the corrected picture back to the initial one, so the
        // photo on screen needs the inverse.
        rig.photo->setTransform(turn.inverted());
        // The constraint comes before the ratio, so the 4/3 rectangle is fitted with it already in
        // force. The ratio is sent as the same text that the chooser produces for 4/3.
        rig.module.additionalControlTouched(CropMode::constrainToImage());
        rig.module.additionalControlTouched(QStringLiteral("1.33333"));
        QVERIFY(rig.module.cropGraphicsRect()->isCropRectInsideImage());
        QTest::qWait(100);
        QVERIFY(view.grab().save(ViewTest::screenshotPath(QStringLiteral("crop-tool-4-3-turned.png"))));

        rig.frame.resize(330, 140);
        rig.frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&rig.frame));
        ARWidget *chooser = rig.pane->aspectRatioChooser();
        chooser->comboBox()->showPopup();
        QTest::qWait(200);
        const QImage paneShot = rig.frame.grab().toImage();
        // The open list is a window of its own and is missing from the frame's grab. It is grabbed
        // separately and drawn below the pane, with grey filling the space beside the narrower
        // picture.
        const QImage list = chooser->comboBox()->view()->window()->grab().toImage();
        QImage both(qMax(paneShot.width(), list.width()), paneShot.height() + list.height(), QImage::Format_RGB32);
        both.fill(Qt::darkGray);
        QPainter painter(&both);
        painter.drawImage(0, 0, paneShot);
        painter.drawImage(0, paneShot.height(), list);
        // The painter must let go of the image before it is saved.
        painter.end();
        QVERIFY(both.save(ViewTest::screenshotPath(QStringLiteral("crop-settings.png"))));
        chooser->comboBox()->hidePopup();

        // Leaves the constrained mode set for the turned picture, because the tool pane belongs to
        // manual crop.
        rig.module.additionalControlTouched(CropMode::manualCrop());
        QWidget strip;
        strip.resize(900, 42);
        QWidget *toolPane = rig.module.createToolPane(&strip);
        toolPane->resize(900, 42);
        strip.show();
        QVERIFY(QTest::qWaitForWindowExposed(&strip));
        QVERIFY(strip.grab().save(ViewTest::screenshotPath(QStringLiteral("crop-toolpane.png"))));
        auto *inner = qobject_cast<CInternalSlider *>(
            static_cast<CCropToolPane *>(toolPane)->opacitySlider()->innerSlider());
        inner->showBubble();
        QTest::qWait(100);
        QVERIFY(inner->bubble()->isVisible());
        // The bubble is a child of the tool pane and not a separate window, so grabbing the strip
        // includes it.
        QVERIFY(strip.grab().save(ViewTest::screenshotPath(QStringLiteral("crop-toolpane-bubble.png"))));
    }
};

LNVO3_VIEW_TEST_MAIN(TestCropPanes)
#include "tst_panes.moc"
