// The volume-deformation module's engine keys through its kinds and resets,
// its saved state, and its pane's tools, sliders and form state; a
// screenshot of the pane with its sliders open; undo and redo of every step
// of the pane on a photograph with the real process engine.
#include "../../baseCorrection/tests/RealEngineRig.h"
#include "AppStyleSheets.h"
#include "CAnamorphosisCorrection.h"
#include "CAnamorphosisSettings.h"
#include "CCorrectionModuleHost.h"
#include "ColorBubbleCESlider.h"
#include "OrvaneImageWrapper.h"
#include "ProcessEngine.h"
#include "RecordingLogger.h"
#include "ViewTestSupport.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>

#include <QtCore/QDataStream>
#include <QtCore/QDir>
#include <QtCore/QTranslator>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>
#include <QtWidgets/QSlider>
#include <QtWidgets/QToolButton>
#include <QtWidgets/QVBoxLayout>

namespace {

// Keeps the written parameters as the engine's dictionary would.
class KeyEngine : public FakeEngine
{
public:
    bool isPictureLoaded() const override { return loaded; }
    bool changePropertyBool(const CCEDualString &key, bool value) override { return set(key, QVariant(value)); }
    bool changeCEPropertyString(const CCEDualString &key, const CCEDualString &value) override
    {
        return set(key, value.toQString());
    }
    bool changeCEPropertyInt(const CCEDualString &key, int value) override { return set(key, value); }
    bool removeCEProperty(const CCEDualString &key) override { return keys.remove(key.toQString()) > 0; }
    // Answers whether the value differs from the stored one, so writing the same value twice gives
    // false the second time.
    bool set(const CCEDualString &key, const QVariant &value)
    {
        const bool changed = keys.value(key.toQString()) != value;
        keys.insert(key.toQString(), value);
        return changed;
    }
    bool loaded = true;
    QMap<QString, QVariant> keys;
};

const QString kActive = QStringLiteral("AnamorphosisActive");
const QString kType = QStringLiteral("AnamorphosisType");

QMap<QString, QVariant> readMap(const QByteArray &bytes)
{
    QMap<QString, QVariant> map;
    QDataStream in(bytes);
    in >> map;
    return map;
}

// One module with its own fake engine and host. The application holds a single engine pointer, so
// the Module built last takes it over, and the first one destroyed clears it for both. Members go
// in reverse order: the correction module is destroyed before the host and the engine it was
// given.
struct Module
{
    Module()
    {
        host.engine = &engine;
        TestApplication::instance()->engine = &engine;
        module.setCorrectionModuleHost(&host);
    }
    ~Module() { TestApplication::instance()->engine = nullptr; }
    KeyEngine engine;
    FakeHost host;
    CAnamorphosisCorrection module;
};

} // namespace

// Qt Test runs the private slots in the order they are declared, initTestCase first, and
// engineKeys once for each row of engineKeys_data. A failing QVERIFY or QCOMPARE returns from its
// function at once, so cleanup placed after one can be skipped; the tests that change something
// global allow for that.
class AnamorphosisTest : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        ORVANE_NAMESPACE::loadFonts();
        ORVANE_NAMESPACE::setPredefinedAppStyleSheet(QString(), qApp);
    }

    void freshModule()
    {
        Module m;
        QCOMPARE(m.module.order(), 1);
        QVERIFY(!m.module.isEnabled());
        QVERIFY(!m.module.isCancelable());
        QVERIFY(!m.module.createToolPane(nullptr));
        const QMap<QString, QVariant> state = readMap(m.module.serialize());
        QCOMPARE(state.keys(), (QStringList{"baseCorrection", "selectedAnamorphosisTyp"}));
        // 2 stands for no kind chosen; 0 is "hvCorrection" and 1 is "fisheyeCorrection", as the
        // rows of engineKeys show.
        QCOMPARE(state.value("selectedAnamorphosisTyp").toInt(), 2);
    }

    // The engine keys after a sequence of calls: e enable, d disable,
    // h "hvCorrection", f "fisheyeCorrection", r reset, a apply.
    void engineKeys_data()
    {
        QTest::addColumn<QString>("calls");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("selected");
        // An empty type means that neither engine key may exist. The module was never enabled
        // here, so choosing a kind must write nothing and leave the selection at 2.
        QTest::newRow("kind on a disabled module") << "h" << "" << 2;
        QTest::newRow("horizontal/vertical") << "eh" << "Cylindrical" << 0;
        QTest::newRow("diagonal") << "ef" << "Spherical" << 1;
        QTest::newRow("diagonal, then horizontal/vertical") << "efh" << "Cylindrical" << 0;
        // The second e enables the module again, so the row proves that disabling loses the kind
        // and does not merely hide it while the module is off.
        QTest::newRow("disabling forgets the kind") << "ehde" << "" << 2;
        QTest::newRow("reset") << "efr" << "" << 2;
        QTest::newRow("apply takes it out") << "eha" << "" << 2;
        // The letters cannot express the call this row is about. engineKeys adds it after its loop
        // and finds the row by its name, so renaming the row in one place only would turn it into
        // a plain "ef" test.
        QTest::newRow("unknown tool re-applies") << "ef" << "Spherical" << 1;
    }
    void engineKeys()
    {
        QFETCH(QString, calls);
        QFETCH(QString, type);
        QFETCH(int, selected);
        Module m;
        QSignalSpy resets(&m.module, &CAnamorphosisCorrection::resetModuleUI);
        for (const QChar call : calls) {
            switch (call.toLatin1()) {
            case 'e': m.module.setEnabled(true, {}); break;
            case 'd': m.module.setEnabled(false, {}); break;
            case 'h': m.module.activateSpecificCorrection(QStringLiteral("hvCorrection")); break;
            case 'f': m.module.activateSpecificCorrection(QStringLiteral("fisheyeCorrection")); break;
            case 'r': m.module.resetModule(false); break;
            case 'a': {
                // Starts as true, so that the check below passes only if applyCorrection itself
                // writes false.
                bool applied = true;
                m.module.applyCorrection(&applied);
                QVERIFY(!applied);
                break;
            }
            }
        }
        // The capital F makes this an unknown name. After "ef" the module holds kind 1, and the
        // call must leave that kind and its "Spherical" key in place.
        if (QTest::currentDataTag() == QLatin1String("unknown tool re-applies"))
            m.module.activateSpecificCorrection(QStringLiteral("FisheyeCorrection"));
        QCOMPARE(m.module.selectedType(), selected);
        if (type.isEmpty()) {
            QVERIFY(!m.engine.keys.contains(kActive) && !m.engine.keys.contains(kType));
        } else {
            QCOMPARE(m.engine.keys.value(kActive), QVariant(true));
            QCOMPARE(m.engine.keys.value(kType).toString(), type);
        }
        // One signal for each r: disabling and applying also take the keys out, but must not send
        // this reset to the pane.
        QCOMPARE(resets.count(), calls.count('r'));
        // The module is on when the last e comes after the last d; lastIndexOf gives -1 for a
        // missing letter. "ehde" gives 3 > 2, on; "h" gives -1 > -1, off; "eha" gives 0 > -1, so
        // applying leaves the module enabled.
        QCOMPARE(m.module.isEnabled(), calls.lastIndexOf('e') > calls.lastIndexOf('d'));
    }

    void newImageResetsThenSignals()
    {
        Module m;
        QStringList order;
        connect(&m.module, &CAnamorphosisCorrection::resetModuleUI, [&] { order << "reset"; });
        connect(&m.module, &CBaseCorrectionModule::resetForNewImageSignal, [&] { order << "new image"; });
        m.module.resetForNewImage();
        QCOMPARE(order, (QStringList{"reset", "new image"}));
    }

    void stateRoundTrip()
    {
        Module m;
        m.module.setEnabled(true, {});
        m.module.activateSpecificCorrection(QStringLiteral("fisheyeCorrection"));
        const QByteArray state = m.module.serialize();
        Module other;
        other.module.deserialize(state, false);
        QVERIFY(other.module.isEnabled());
        QCOMPARE(other.module.selectedType(), 1);
        QVERIFY(other.engine.keys.isEmpty());
        // Created after the good state was read, so the count below covers just the damaged ones.
        CRecordingLogger log;
        // Three kinds of damage: a state cut in half, one with a byte too many, and a bare entry
        // count with no entries behind it. Each must be refused as a whole with one log line,
        // leaving the module enabled with kind 1 as before.
        for (const QByteArray &bad : {state.left(state.size() / 2), state + "x", QByteArray("\xff\xff\xff\x7f", 4)})
            other.module.deserialize(bad, false);
        QVERIFY(other.module.isEnabled());
        QCOMPARE(other.module.selectedType(), 1);
        QCOMPARE(log.count(QStringLiteral("damaged state")), 3);
    }

    // The pane: its tools send activities, a reset restores the sliders
    // silently, and its form state reads back without activity.
    void paneTools()
    {
        Module m;
        QWidget window;
        auto *pane = static_cast<CAnamorphosisSettings *>(m.module.createSettingsWidget(&window));
        QCOMPARE(pane->property("GUID").toString(), QStringLiteral("{C9BCB8C9-B008-4C88-ACCA-6E42C7F37E2D}]"));
        auto *hv = pane->findChild<QToolButton *>(QStringLiteral("hvTool"));
        auto *fisheye = pane->findChild<QToolButton *>(QStringLiteral("fisheyeTool"));
        // Listens from before the click without a picture, so the three texts compared below also
        // prove that this click made no undo step.
        QSignalSpy undo(pane, &CBaseCorrectionSettings::onCreateUndoCommand);

        m.engine.loaded = false;
        hv->click();
        QVERIFY(!hv->isChecked());
        QVERIFY(m.host.activities.isEmpty());

        m.engine.loaded = true;
        hv->click();
        // The first click switches over from the other tool, the second turns the checked tool
        // off. Turning off is sent as "CorrectionApplyed" with an empty argument, hence the
        // trailing colon in the expected text, and leaves both tools unchecked.
        fisheye->click();
        fisheye->click();
        QStringList sent;
        for (const FakeHost::Activity &a : m.host.activities)
            sent << a.activity + ':' + a.argument;
        QCOMPARE(sent, (QStringList{"SpecificCorrectionActivated:hvCorrection",
                                    "SpecificCorrectionActivated:fisheyeCorrection", "CorrectionApplyed:"}));
        QStringList texts;
        for (const QList<QVariant> &call : undo)
            texts << call.at(0).toString();
        QCOMPARE(texts, (QStringList{"Anamorphosis HV tool enabled", "Anamorphosis Fisheye tool enabled",
                                     "Anamorphosis Fisheye tool disabled"}));
        QVERIFY(!hv->isChecked() && !fisheye->isChecked());
    }

    void paneResetAndSliders()
    {
        Module m;
        QWidget window;
        auto *pane = static_cast<CAnamorphosisSettings *>(m.module.createSettingsWidget(&window));
        struct
        {
            const char *name;
            const char *key;
            int initial;
        } const sliders[] = {{"sliderHIntensity", "AnamorphosisHorizontal", 100},
                             {"sliderVIntensity", "AnamorphosisVertical", 0},
                             {"sliderIntensity", "AnamorphosisRadial", 150}};
        // 37 differs from all three initial values, so each slider really moves and the reset
        // below has something to restore.
        for (const auto &s : sliders)
            pane->findChild<CIntegerBubbleCESlider *>(QLatin1String(s.name))->setVisualValue(37, true);
        QCOMPARE(m.host.activities.size(), 3);
        for (const FakeHost::Activity &a : m.host.activities)
            QCOMPARE(a.activity + ':' + a.argument, QStringLiteral("AdditionalControlTouched:slider"));
        // Drops the three slider activities, so that the last check sees only what enabling and
        // resetting send.
        m.host.activities.clear();
        m.module.setEnabled(true, {});
        // Must bring the engine to the initial values 100, 0 and 150 without any activity: slider
        // moves reported from a reset would look like the user's own.
        m.module.resetModule(false);
        for (const auto &s : sliders)
            QCOMPARE(m.engine.keys.value(QLatin1String(s.key)).toInt(), s.initial);
        QVERIFY(m.host.activities.isEmpty());
    }

    void paneFormState()
    {
        Module m;
        m.module.setEnabled(true, {});
        QWidget window;
        auto *pane = static_cast<CAnamorphosisSettings *>(m.module.createSettingsWidget(&window));
        window.show();
        pane->onShowAdditionalOptions(true);
        pane->findChild<QToolButton *>(QStringLiteral("fisheyeTool"))->click();
        pane->modulesStateWasChanged();
        QVERIFY(pane->isAdditionalOptionsShown());
        const QByteArray state = pane->serializeOwnState();
        // QMap keeps its keys sorted, so the expected list has to be in alphabetical order.
        QCOMPARE(readMap(state).keys(), (QStringList{"ui.fisheyeTool", "ui.hvTool", "ui.widget(Anamorphosis)"}));

        Module fresh;
        QWidget otherWindow;
        auto *other = static_cast<CAnamorphosisSettings *>(fresh.module.createSettingsWidget(&otherWindow));
        // isVisible() is true only when the parents are shown too, so the check on the intensity
        // widget below needs a shown window.
        otherWindow.show();
        other->deserializeOwnState(state, false, QString());
        QVERIFY(other->findChild<QToolButton *>(QStringLiteral("fisheyeTool"))->isChecked());
        QVERIFY(!other->findChild<QToolButton *>(QStringLiteral("hvTool"))->isChecked());
        QVERIFY(other->findChild<QWidget *>(QStringLiteral("fisheyeIntensityWidget"))->isVisible());
        QVERIFY(other->isAdditionalOptionsShown());
        // Checking a tool while restoring must not count as a click, or reading a state back would
        // send activations to the host.
        QVERIFY(fresh.host.activities.isEmpty());

        window.resize(300, 200);
        QTest::qWait(100);
        QVERIFY(ViewTest::grabWidget(&window).save(ViewTest::screenshotPath(QStringLiteral("anamorphosis-pane.png"))));
        pane->findChild<QToolButton *>(QStringLiteral("hvTool"))->click();
        pane->modulesStateWasChanged();
        QTest::qWait(100);
        QVERIFY(ViewTest::grabWidget(&window).save(ViewTest::screenshotPath(QStringLiteral("anamorphosis-pane-hv.png"))));
    }

    void englishCatalogue()
    {
        Module m;
        QWidget window;
        auto *pane = static_cast<CAnamorphosisSettings *>(m.module.createSettingsWidget(&window));
        QTranslator english;
        QVERIFY(english.load(QStringLiteral(":/translations/orvane_en.qm")));
        QCoreApplication::installTranslator(&english);
        // QApplication passes the language change on to the windows as posted events, so the
        // labels get their new text only once these are processed.
        QCoreApplication::processEvents();
        // The texts are copied while the catalogue is installed and compared after its removal,
        // since a failing QCOMPARE returns at once and would skip that call.
        const QStringList shown{m.module.title(),
                                pane->findChild<CIntegerBubbleCESlider *>("sliderHIntensity")->label()->text(),
                                pane->findChild<CIntegerBubbleCESlider *>("sliderVIntensity")->label()->text()};
        QCoreApplication::removeTranslator(&english);
        QCOMPARE(shown, (QStringList{"Volume deformation", "Horizontal", "Vertical"}));
    }

    // Each step of the pane is one history entry: undo brings back the
    // engine's keys, the module, the tools, the sliders and the picture as
    // they were before it, redo as they were after.
    void undoAndRedoOfEachStep()
    {
        const QString sample = RealEngine::samplePhoto(QStringLiteral("ColorfulCups.jpg"));
        if (!QFileInfo::exists(sample))
            QSKIP("the shipped sample is not built");
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        qRegisterMetaType<CProcessedImagePixmap>("CProcessedImagePixmap");
        // Made once and kept: the history holds on to what it is given.
        static CProcessEngine *engine = new CProcessEngine;
        static CCorrectionModuleHost *host = new CCorrectionModuleHost;
        static auto *module = new CAnamorphosisCorrection;
        static FormWindow *form = new FormWindow;
        TestApplication::instance()->engine = engine;
        host->registerModule(module);
        RealEngine::registerWithHistory(engine, host, form);
        RealEngine::refreshLastStepOnLateOutput(engine);

        const COrvaneImageWrapperPtr photo = RealEngine::readPhoto(sample);
        QVERIFY(photo);
        QImage lastPreview;
        int previewCount = 0;
        // Context object of the connection below. The engine is static and outlives this function,
        // whereas the lambda refers to locals; this object is declared after them, so it is
        // destroyed first and takes the connection with it.
        QObject previews;
        connect(engine, &CProcessEngine::loResResultImageProcessed, &previews,
                [&](const CProcessedImagePixmap &pixmap) {
                    lastPreview = pixmap.toImage();
                    ++previewCount;
                });
        engine->resetBeforeOpen();
        QVERIFY(engine->openImage(photo, 1));
        host->resetForNewImage();
        QVERIFY(UndoWalk::settle(engine));
        // Runs the event loop until the first preview is in, for at most 60 seconds. That preview
        // becomes the reference for "as opened", so it must be taken before any tool is used.
        QTRY_VERIFY_WITH_TIMEOUT(!lastPreview.isNull(), 60000);
        const QImage original = lastPreview;

        auto *column = new QVBoxLayout(form);
        QWidget *pane = module->createSettingsWidget(form);
        column->addWidget(pane);
        auto tool = [pane](const char *name) { return pane->findChild<QToolButton *>(QLatin1String(name)); };
        auto slider = [pane](const char *name) { return pane->findChild<CIntegerBubbleCESlider *>(QLatin1String(name)); };
        auto move = [slider](const char *name, int position) {
            slider(name)->setVisualValue(position);
            slider(name)->notifyValueChangedManually();
        };
        // Puts everything a step may change into one line of text, so that two states can be
        // compared as strings and a mismatch shows which part differs. A key missing from the
        // engine's result appears as "-", which keeps it apart from a stored 0.
        const auto state = [&] {
            const Orvane::Dictionary result = engine->resultDictionary();
            QStringList keys;
            for (const char *key : {"AnamorphosisActive", "AnamorphosisType", "AnamorphosisHorizontal",
                                    "AnamorphosisVertical", "AnamorphosisRadial"}) {
                const Orvane::Value v = result.GetValueForKey(key);
                keys << (!v.IsValid() ? QStringLiteral("-")
                         : v.GetKind() == Orvane::kValueKindText ? QString::fromStdString(v.AsString())
                                                                 : QString::number(v.AsDouble()));
            }
            QStringList checked;
            for (const char *name : {"hvTool", "fisheyeTool"})
                if (tool(name)->isChecked())
                    checked << QLatin1String(name);
            // The picture: whether it still is the photograph as opened.
            double difference = 0;
            // Mean grey difference per pixel on copies of 64 by 48, that is 3072 pixels: a sum of
            // 1536 gives 0.5 and passes as opened, a sum of 6144 gives 2 and does not. The limit
            // of 1.0 leaves room for small rendering differences.
            if (lastPreview.size() == original.size()) {
                const QImage a = lastPreview.scaled(64, 48).convertToFormat(QImage::Format_Grayscale8);
                const QImage b = original.scaled(64, 48).convertToFormat(QImage::Format_Grayscale8);
                for (int y = 0; y < a.height(); ++y)
                    for (int x = 0; x < a.width(); ++x)
                        difference += std::abs(a.constScanLine(y)[x] - b.constScanLine(y)[x]);
                difference /= a.width() * a.height();
            } else {
                // Pictures of different sizes count as changed; 255 is the largest mean that grey
                // values can give.
                difference = 255;
            }
            return QStringLiteral("engine %1, enabled %2, kind %3, checked [%4], sliders %5/%6/%7, as opened %8")
                .arg(keys.join(' '))
                .arg(module->isEnabled())
                .arg(module->selectedType())
                .arg(checked.join(' '))
                .arg(slider("sliderHIntensity")->value().toInt())
                .arg(slider("sliderVIntensity")->value().toInt())
                .arg(slider("sliderIntensity")->value().toInt())
                .arg(difference < 1.0);
        };
        // Each text is the history entry its action is expected to make. The first two sliders are
        // moved while hvTool is on, the third while fisheyeTool is, and all go away from their
        // initial positions (100 to 160, 0 to 60, 150 to 40), so that no step is empty.
        const QVector<UndoWalk::Step> steps = {
            {"Anamorphosis HV tool enabled", [&] { tool("hvTool")->click(); }},
            {"Slider value changed", [&] { move("sliderHIntensity", 160); }},
            {"Slider value changed", [&] { move("sliderVIntensity", 60); }},
            {"Anamorphosis Fisheye tool enabled", [&] { tool("fisheyeTool")->click(); }},
            {"Slider value changed", [&] { move("sliderIntensity", 40); }},
            {"Anamorphosis Fisheye tool disabled", [&] { tool("fisheyeTool")->click(); }},
        };
        // Kept in a variable and checked last, because a failing QVERIFY leaves the function and
        // the cleanup below must run either way.
        const bool walked = UndoWalk::walk(steps, state, {engine, [&previewCount] { return previewCount; }, {}});
        // A copy, as deleting a child removes it from the form's own list during the loop. The
        // pane and the layout go here; the form is static and stays.
        const QObjectList children = form->children();
        qDeleteAll(children);
        TestApplication::instance()->engine = nullptr;
        QVERIFY(walked);
    }
};

LNVO3_VIEW_TEST_MAIN(AnamorphosisTest)
#include "tst_anamorphosis.moc"
