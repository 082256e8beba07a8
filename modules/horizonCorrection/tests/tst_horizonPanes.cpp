// The horizon panes over a module on a test host: the three exclusive tools
// and what they send, the angle slider's positions, and the tool pane's line
// colour and data map; screenshots of both panes.
#include "AppStyleSheets.h"
#include "CBaseCorrectionLineResourceHolder.h"
#include "CHorizonCorrection.h"
#include "ColorBubbleCESlider.h"
#include "HorizonSettings.h"
#include "IconViewer.h"
#include "RecordingLogger.h"
#include "Settings.h"
#include "ViewTestSupport.h"

#include <QtCore/QTimer>
#include <QtCore/QTranslator>
#include <QtTest/QtTest>
#include <QtWidgets/QColorDialog>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

#include <memory>

namespace {

// Answers whether a picture is loaded and whether an automatic angle exists.
class PaneEngine : public FakeEngine
{
public:
    bool isPictureLoaded() const override { return loaded; }
    // An invalid QVariant, which is what a default-constructed one is, stands for an image without
    // an automatic angle.
    QVariant getAutoValue(int type, bool *available) override
    {
        autoRequests.append(type);
        if (available)
            *available = autoAngle.isValid();
        return autoAngle;
    }
    bool changeCEPropertyFloat(const CCEDualString &key, double value) override
    {
        // Kept in call order, so the last entry is the latest write.
        floats.append({key.toQString(), value});
        return true;
    }
    bool loaded = true;
    QVariant autoAngle;
    QList<int> autoRequests;
    QList<QPair<QString, double>> floats;
};

// The colon is there even without an argument, so a cancel reads "CorrectionCancel:".
QString activityText(const FakeHost::Activity &a)
{
    return a.activity + QLatin1Char(':') + a.argument;
}

// One module with its settings pane on a fake host and engine, built anew for each test row so
// that no button state or recorded activity carries over.
struct Panes
{
    Panes()
    {
        // The host and the application both get the engine before the module is attached, so it is
        // already there for whatever the module asks while its pane is built.
        host.engine = &engine;
        TestApplication::instance()->engine = &engine;
        // Lives until the end of this constructor, so it covers the creation of the settings pane
        // too.
        CRecordingLogger quiet; // the test host has no item group to attach to
        module.setCorrectionModuleHost(&host);
        settings = static_cast<CHorizonSettings *>(module.createSettingsWidget(&window));
        auto *layout = new QVBoxLayout(&window);
        layout->addWidget(settings);
        // Makes sure the slider area is not hidden, whatever state the pane starts in.
        settings->onShowAdditionalOptions(true);
        // The controls are private, so the tests reach them by object name; renaming one in the
        // pane leaves a null pointer here.
        hTool = settings->findChild<QToolButton *>(QStringLiteral("horizonHTool"));
        vTool = settings->findChild<QToolButton *>(QStringLiteral("horizonVTool"));
        autoTool = settings->findChild<QToolButton *>(QStringLiteral("horizonAutoTool"));
        slider = settings->findChild<CFloatBubbleCESlider *>(QStringLiteral("angleSlider"));
    }
    // The application outlives this struct and must not keep a pointer to its engine.
    ~Panes() { TestApplication::instance()->engine = nullptr; }

    QStringList sent() const
    {
        QStringList texts;
        for (const FakeHost::Activity &a : host.activities)
            texts.append(activityText(a));
        return texts;
    }

    // The order of these members matters. They are destroyed in reverse: first the window with the
    // settings pane in it, then the module the pane points to, then the host and the engine.
    PaneEngine engine;
    FakeHost host;
    CHorizonCorrection module;
    QWidget window;
    CHorizonSettings *settings = nullptr;
    QToolButton *hTool = nullptr;
    QToolButton *vTool = nullptr;
    QToolButton *autoTool = nullptr;
    CFloatBubbleCESlider *slider = nullptr;
};

// Closes every modal box that opens and counts them.
struct ModalCloser
{
    ModalCloser()
    {
        // A modal box blocks its caller in a nested event loop, and the timer keeps firing inside
        // that loop. Closing the box lets the click that opened it return. The lambda holds
        // `this`, so the object must stay where it was built.
        QObject::connect(&timer, &QTimer::timeout, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                ++closed;
                modal->close();
            }
        });
        timer.start(50);
    }
    QTimer timer;
    int closed = 0;
};

} // namespace

class HorizonPanesTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // With Qt's own dialogs the colour dialog is a widget that the test can find, read and
        // close.
        QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
    }

    // Which button ends checked, what the host is sent and which undo text
    // is asked for, for each press.
    void tools_data()
    {
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<bool>("autoAvailable");
        QTest::addColumn<QString>("presses");
        QTest::addColumn<QString>("checked");
        QTest::addColumn<QStringList>("sent");
        QTest::addColumn<QStringList>("undo");
        const QString sca = QStringLiteral("SpecificCorrectionActivated:");
        // Each press is taken back by the slot, so the row ends with no button checked and nothing
        // sent.
        QTest::newRow("no picture: nothing") << false << true << "HVA" << "" << QStringList() << QStringList();
        QTest::newRow("horizontal") << true << true << "H" << "H" << QStringList{sca + "HorizontalCorrection"}
                                    << QStringList{"Activate horizontal correction"};
        // No cancel appears between the two activations, because the first button is unchecked
        // with its signals blocked.
        QTest::newRow("vertical over horizontal")
            << true << true << "HV" << "V" << QStringList{sca + "HorizontalCorrection", sca + "VerticalCorrection"}
            << QStringList{"Activate horizontal correction", "Activate vertical correction"};
        QTest::newRow("horizontal off cancels")
            << true << true << "HH" << "" << QStringList{sca + "HorizontalCorrection", "CorrectionCancel:"}
            << QStringList{"Activate horizontal correction", "Apply horizontal correction"};
        QTest::newRow("auto over vertical")
            << true << true << "VA" << "A"
            << QStringList{sca + "VerticalCorrection", sca + "AutoCorrection", "CorrectionApplyed:"}
            << QStringList{"Activate vertical correction", "Activate auto correction"};
        // The second press finds the button checked, so it sends the empty mode and applies that:
        // four activities for two presses.
        QTest::newRow("auto off") << true << true << "AA" << ""
                                  << QStringList{sca + "AutoCorrection", "CorrectionApplyed:", sca + "EmptyCorrection",
                                                 "CorrectionApplyed:"}
                                  << QStringList{"Activate auto correction", "Deactivate auto correction"};
        // The button springs back and nothing is sent; the only trace is the warning box counted
        // by the test.
        QTest::newRow("auto without an angle") << true << false << "A" << "" << QStringList() << QStringList();
    }
    void tools()
    {
        QFETCH(bool, loaded);
        QFETCH(bool, autoAvailable);
        QFETCH(QString, presses);
        QFETCH(QString, checked);
        QFETCH(QStringList, sent);
        QFETCH(QStringList, undo);
        Panes p;
        p.engine.loaded = loaded;
        // Only the validity of the value matters to the tools; the number is arbitrary.
        if (autoAvailable)
            p.engine.autoAngle = 2.5;
        QSignalSpy undoTexts(p.settings, &CBaseCorrectionSettings::onCreateUndoCommand);
        // Has to exist before the presses, or the warning would hold the test inside click().
        ModalCloser boxes;
        for (const QChar press : presses) {
            QToolButton *button = press == 'H' ? p.hTool : press == 'V' ? p.vTool : p.autoTool;
            // A real click, so the button toggles first and the slot then sees the new state, as
            // in use.
            button->click();
        }
        QString isChecked;
        if (p.hTool->isChecked())
            isChecked += 'H';
        if (p.vTool->isChecked())
            isChecked += 'V';
        if (p.autoTool->isChecked())
            isChecked += 'A';
        // Collects every checked button, so two tools left on together would show up as "HV", for
        // example.
        QCOMPARE(isChecked, checked);
        QCOMPARE(p.sent(), sent);
        QStringList asked;
        for (const QList<QVariant> &call : undoTexts)
            asked.append(call.at(0).toString());
        QCOMPARE(asked, undo);
        // The warning of an image without automatic horizon, once.
        QCOMPARE(boxes.closed, loaded && !autoAvailable ? 1 : 0);
    }

    void sliderFollowsTheModule_data()
    {
        // The angles cover rounding down, a half on each side of zero, and a value past the end of
        // the range.
        QTest::addColumn<double>("angle");
        QTest::addColumn<int>("position");
        QTest::newRow("12.34") << 12.34 << 123;
        QTest::newRow("0.15 rounds up") << 0.15 << 2;
        QTest::newRow("-0.15") << -0.15 << -1;
        // 95 degrees would be position 950, beyond 900, so the starting position 77 must remain.
        QTest::newRow("95 is out of range: left alone") << 95.0 << 77;
    }
    void sliderFollowsTheModule()
    {
        QFETCH(double, angle);
        QFETCH(int, position);
        Panes p;
        // 77 differs from the position expected in the other rows, so a slider that never moved
        // would fail them.
        p.slider->setVisualValue(77, false);
        // Created after the starting position is set, so it counts only what the module's signal
        // causes.
        QSignalSpy moved(p.slider, qOverload<CCEDualString, double>(&CESlider::parameterChanged));
        emit p.module.onRotationAngleWasChanged(angle);
        QCOMPARE(p.slider->innerSlider()->value(), position);
        // A signal here would mean that the module's own angle was being sent back to it as if the
        // user had moved the slider.
        QCOMPARE(moved.count(), 0);
        QVERIFY(p.host.activities.isEmpty());
    }

    // A slider move sets the module's angle, reports the engine key and
    // writes it.
    void sliderMoveReachesModuleAndEngine()
    {
        Panes p;
        // With true the slider announces the change, unlike the silent moves in the test above.
        p.slider->setVisualValue(123, true);
        // Position 123 is 12.3 degrees; the tolerance allows for floating-point error in the range
        // mapping.
        QVERIFY(std::abs(p.module.rotationAngle() - 12.3) < 1e-9);
        QCOMPARE(p.sent(), QStringList{QStringLiteral("AdditionalControlTouched:KeystoningHorizon")});
        // Only the last write is looked at, so the number of writes is left open.
        QVERIFY(!p.engine.floats.isEmpty());
        QCOMPARE(p.engine.floats.last().first, QStringLiteral("KeystoningHorizon"));
    }

    // The colour chosen in the tool pane is kept for every line tool.
    void lineColourIsChosenAndKept()
    {
        Panes p;
        // Makes this correction the host's current one before the line mode is activated.
        p.host.correction = QStringLiteral("Horizon");
        p.module.activateSpecificCorrection(QStringLiteral("HorizontalCorrection"));
        QWidget bar;
        auto *pane = qobject_cast<CHorizonToolPane *>(p.module.createToolPane(&bar));
        QVERIFY(pane);
        auto *preview = pane->findChild<QPushButton *>(QStringLiteral("previewButton"));
        // isVisible is false inside a hidden parent, so the bar has to be shown before the next
        // check.
        bar.show();
        QVERIFY(preview->isVisible() && !preview->isEnabled());

        QSignalSpy colours(pane, &CBaseCorrectionToolPane::onColorChanged);
        auto *swatch = pane->findChild<QLabel *>(QStringLiteral("colorPicker"));
        const QColor chosen(10, 200, 30);
        // Read before anything is chosen, to compare with the colour the dialog opens with.
        const QColor before = loadCorrectionLineColor();
        QColor offered;
        // Rejecting comes first, which shows that a cancelled dialog emits nothing even though
        // another colour was set in it. The count of signals is then 0, and 1 after accepting.
        for (bool accept : {false, true}) {
            // Armed before the click, because mouseClick does not return until the dialog has
            // closed.
            QTimer::singleShot(100, [&] {
                auto *dialog = qobject_cast<QColorDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                // Remembers only the first dialog's starting colour, before setCurrentColor
                // changes it.
                if (!offered.isValid())
                    offered = dialog->currentColor();
                dialog->setCurrentColor(chosen);
                accept ? dialog->accept() : dialog->reject();
            });
            QTest::mouseClick(swatch, Qt::LeftButton);
            QCOMPARE(colours.count(), accept ? 1 : 0);
        }
        QCOMPARE(offered, before);
        QCOMPARE(pane->lineColor(), chosen);
        // The setting holds the colour as text, here "#0ac81e" for 10, 200, 30. The next check
        // reads it back through the function that loads it.
        QCOMPARE(ORVANE_NAMESPACE::CSettings().value(QStringLiteral("OrvaneEdgePenColor")).toString(), chosen.name());
        QCOMPARE(loadCorrectionLineColor(), chosen);
    }

    void toolPaneDataMap()
    {
        FakeHost host;
        CHorizonToolPane pane(nullptr, &host, QStringLiteral("Horizon"));
        auto *icon = pane.findChild<ORVANE_NAMESPACE::CIconViewer *>(QStringLiteral("correctionIcon"));
        auto *preview = pane.findChild<QPushButton *>(QStringLiteral("previewButton"));
        QMap<QString, QVariant> map;
        // This first map records the state of a fresh pane, a null icon and Preview disabled, and
        // is used again at the end to go back to it.
        pane.onSerializeToolPaneData(map);
        QVERIFY(map.value(QStringLiteral("correctionIcon")).value<QIcon>().isNull());
        QCOMPARE(map.value(QStringLiteral("PreviewButtonEnabled")).toBool(), false);

        pane.setCorrectionIcon(CHorizonCorrection::modeIcon(1));
        pane.onSetPreviewButtonEnabled(true);
        // An empty map must change nothing, so the icon and the enabled button just set have to
        // survive.
        pane.onDeserializeToolPaneData({});
        QVERIFY(!icon->icon().isNull());
        QVERIFY(preview->isEnabled());
        // The stored null icon and the false are values like any others and must replace what is
        // there.
        pane.onDeserializeToolPaneData(map);
        QVERIFY(icon->icon().isNull());
        QVERIFY(!preview->isEnabled());
    }

    // The program's English wording of both panes and the module's title.
    void englishCatalogue()
    {
        Panes p;
        FakeHost host;
        CHorizonToolPane tool(nullptr, &host, QStringLiteral("Horizon"));
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/translations/orvane_en.qm")));
        QCoreApplication::installTranslator(&english);
        // Lets the language change reach the widgets, whose changeEvent then sets the texts again.
        QCoreApplication::processEvents();
        // Copied while the catalogue is installed; the comparison comes after it has been removed.
        const QStringList shown{p.module.title(), p.settings->windowTitle(), p.slider->label()->text(),
                                p.hTool->toolTip(), p.vTool->toolTip(), p.autoTool->text(), tool.windowTitle(),
                                tool.findChild<QLabel *>(QStringLiteral("label_2"))->text(),
                                tool.findChild<QLabel *>(QStringLiteral("colorPicker"))->toolTip()};
        QCoreApplication::removeTranslator(&english);
        QCoreApplication::processEvents();
        QCOMPARE(shown, (QStringList{"Horizon", "Correction", "Angle", "Horizontal Level", "Vertical Level", "Auto",
                                     "Correction", "Line color", "Line color"}));
        // Without the catalogue the source text returns, "Rotation" in place of "Angle", which
        // shows that the pane follows a removal as well.
        QCOMPARE(p.slider->label()->text(), QStringLiteral("Rotation"));
    }

    void screenshot()
    {
        Panes p;
        p.host.correction = QStringLiteral("Horizon");
        p.module.activateSpecificCorrection(QStringLiteral("HorizontalCorrection"));
        p.module.setRotationAngle(4.2);
        p.module.activateSpecificCorrection(QStringLiteral("HorizontalCorrection"));
        // Brings the module's mode and angle into the buttons and the slider before the picture is
        // taken.
        p.settings->modulesStateWasChanged();
        auto *pane = qobject_cast<CHorizonToolPane *>(p.module.createToolPane(&p.window));
        p.window.layout()->addWidget(pane);
        p.window.resize(720, 200);
        p.window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&p.window));
        QTest::qWait(100);
        // The mode icon is drawn, not only set.
        auto *icon = pane->findChild<ORVANE_NAMESPACE::CIconViewer *>(QStringLiteral("correctionIcon"));
        // The drawing fills the viewer's full 24 by 24, the size the pane asks for with
        // setMandatoryImageSize.
        QCOMPARE(icon->outputRect(), QRect(0, 0, 24, 24));
        // Fails only if the image cannot be saved; its content is not compared with anything.
        QVERIFY(ViewTest::grabWidget(&p.window).save(ViewTest::screenshotPath(QStringLiteral("horizon-panes.png"))));
    }
};

LNVO3_VIEW_TEST_MAIN(HorizonPanesTest)
#include "tst_horizonPanes.moc"
