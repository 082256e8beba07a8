// The distortion module: the engine keys from (enabled, mode, type), the
// activities, the stored state and its damaged forms.
#include "CDistortionCorrection.h"
#include "CEParameterKeys.h"
#include "DistortionTestSupport.h"
#include "RecordingLogger.h"

#include <QtCore/QDataStream>
#include <QtCore/QTemporaryDir>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>

namespace {

// Streams a map with QDataStream's default version, giving the byte form that
// module->deserialize() accepts. The tests build stored states with it, including ones the module
// would not write itself.
QByteArray stateOf(const QVariantMap &map)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << map;
    return bytes;
}

// The inverse of stateOf(). It reads what module->serialize() returns, so the test can check
// single entries by key.
QVariantMap mapOf(const QByteArray &bytes)
{
    QVariantMap map;
    QDataStream in(bytes);
    in >> map;
    return map;
}

// The nested blob stored under "baseCorrection". It holds one streamed bool, which deserialize()
// takes as the module's enabled flag.
QByteArray enabledBase(bool enabled)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << enabled;
    return bytes;
}

} // namespace

// The engine, host and logger live as long as the test object and are reused, while the module is
// replaced before each test function and each data row. A test may therefore leave any mode, type
// or stored state behind.
class DistortionModuleTest : public QObject
{
    Q_OBJECT

    RecordingEngine engine;
    FakeHost host;
    // Declared after the engine and host, so it is destroyed before the two objects it was
    // connected to.
    std::unique_ptr<CDistortionCorrection> module;
    CRecordingLogger logger;

    // The order matters: the shared manager and the engine are emptied first, and the host gets
    // its engine before the module gets its host. The module can then reach a working engine from
    // its first call.
    void fresh()
    {
        DistortionTest::resetManager();
        engine.clear();
        module = std::make_unique<CDistortionCorrection>();
        host.engine = &engine;
        module->setCorrectionModuleHost(&host);
        // Cleared last, so lines logged during the set-up above do not enter the counts that tests
        // compare exactly.
        logger.clear();
    }

private slots:
    void init()
    {
        TestApplication::instance()->engine = &engine;
        fresh();
    }

    void freshModuleWritesNothing()
    {
        const QVariantMap state = mapOf(module->serialize());
        // Type 0 is Barrel and mode 2 is None. Mode 0 is Auto and mode 1 is Manual, while types 1
        // and 2 are Pincushion and FishEye.
        QCOMPARE(state.value("selectedDistortionType").toInt(), 0);
        QCOMPARE(state.value("selectedDistortionMode").toInt(), 2);
        QVERIFY(state.contains("baseCorrection"));
        module->applyToEngine();
        // With mode None, applying removes both keys and writes none. The list comparison is
        // ordered, so "DistortionActive" has to go first.
        QCOMPARE(engine.removed, QStringList({"DistortionActive", "DistortionType"}));
        QCOMPARE(engine.dictionaryCalls, 0);
        QCOMPARE(module->key(), QStringLiteral("Distortion"));
        QVERIFY(!module->isCancelable());
        QVERIFY(!module->createToolPane(nullptr));
    }

    // Each step on one module, with the engine's "DistortionType" after it
    // (empty: both keys absent).
    void engineKeysFollowTheState_data()
    {
        // The steps run from left to right on one module. "type" is the engine's text after the
        // last step, and "assertions" is the number of "ASSERT in" lines logged over the whole
        // row.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("type");
        QTest::addColumn<int>("assertions");
        // Enabling leaves both keys absent as long as the mode is None.
        QTest::newRow("enabled alone") << QStringList{"enable"} << QString() << 0;
        // Activating Auto directly works with no calibration module loaded. Restoring a stored
        // Auto in that situation does not, see deserializeModes().
        QTest::newRow("auto") << QStringList{"enable", "AutoDistortion"} << "Auto" << 0;
        QTest::newRow("manual barrel") << QStringList{"enable", "ManualDistortion"} << "Barrel" << 0;
        QTest::newRow("manual pincushion") << QStringList{"enable", "ManualDistortion", "Pincushion"} << "Pincushion" << 0;
        QTest::newRow("fisheye writes the engine spelling")
            << QStringList{"enable", "ManualDistortion", "FishEye"} << "Fisheye" << 0;
        // The engine stays on "Auto" although the type is now 1. The next row switches to manual
        // and gets "Pincushion" instead of the default "Barrel", which shows that the type was
        // kept.
        QTest::newRow("a type in auto is only remembered")
            << QStringList{"enable", "AutoDistortion", "Pincushion"} << "Auto" << 0;
        QTest::newRow("remembered type used in manual")
            << QStringList{"enable", "AutoDistortion", "Pincushion", "ManualDistortion"} << "Pincushion" << 0;
        QTest::newRow("slider keeps the type")
            << QStringList{"enable", "ManualDistortion", "FishEye", "slider"} << "Fisheye" << 0;
        // Shape names are matched by exact case. "fisheye" is neither the control's "FishEye" nor
        // a slider name, so it costs one assertion line and type 2 stays.
        QTest::newRow("wrong case logged, type kept")
            << QStringList{"enable", "ManualDistortion", "FishEye", "fisheye"} << "Fisheye" << 1;
        // The refused mode leaves Manual active, and since no shape was chosen the engine still
        // reads "Barrel".
        QTest::newRow("unknown mode logged") << QStringList{"enable", "ManualDistortion", "Sideways"} << "Barrel" << 1;
        QTest::newRow("disable forgets the mode")
            << QStringList{"enable", "ManualDistortion", "disable"} << QString() << 0;
        // Disabling put the mode back to None, so enabling again has no mode to write and both
        // keys stay absent.
        QTest::newRow("re-enable writes nothing")
            << QStringList{"enable", "ManualDistortion", "disable", "enable"} << QString() << 0;
        QTest::newRow("apply closes the mode") << QStringList{"enable", "ManualDistortion", "apply"} << QString() << 0;
        QTest::newRow("reset") << QStringList{"enable", "ManualDistortion", "FishEye", "reset"} << QString() << 0;
    }
    void engineKeysFollowTheState()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, type);
        QFETCH(int, assertions);
        // Each step is sent to the call that the host would use for it. Names ending in
        // "Distortion" and the bad name "Sideways" select a mode; what is left over, such as
        // "Pincushion", "slider" or "fisheye", counts as a touched control.
        for (const QString &step : steps) {
            if (step == "enable" || step == "disable")
                module->setEnabled(step == "enable", {});
            else if (step.endsWith("Distortion") || step == "Sideways")
                module->activateSpecificCorrection(step);
            else if (step == "apply") {
                // Starts as true, so the check below proves that applyCorrection() itself set it
                // to false.
                bool applied = true;
                module->applyCorrection(&applied);
                QVERIFY(!applied);
            } else if (step == "reset")
                module->resetModule(false);
            else
                module->additionalControlTouched(step);
        }
        QCOMPARE(engine.text("DistortionType"), type);
        // The two keys come and go together: an expected type means "DistortionActive" is present,
        // an empty one means it is gone.
        QCOMPARE(engine.has("DistortionActive"), !type.isEmpty());
        QCOMPARE(logger.count("ASSERT in"), assertions);
        // Disabling also hands the engine a null calibration module. contains() leaves its
        // position in the list open, because one of these rows goes on with another enable.
        if (steps.contains("disable")) {
            QCOMPARE(module->selectedDistortionType(), 0);
            QVERIFY(engine.modules.contains(nullptr));
        }
    }

    void resetKeepsEnabledAndSignalsOnce()
    {
        module->setEnabled(true, {});
        QSignalSpy ui(module.get(), &CDistortionCorrection::resetModuleUI);
        QSignalSpy newImage(module.get(), &CDistortionCorrection::resetForNewImageSignal);
        module->resetModule(false);
        QCOMPARE(ui.count(), 1);
        QCOMPARE(newImage.count(), 0);
        QVERIFY(module->isEnabled());
        // A new image includes the ordinary UI reset, so that count goes from 1 to 2, while the
        // new-image signal is emitted for the first time.
        module->resetForNewImage();
        QCOMPARE(ui.count(), 2);
        QCOMPARE(newImage.count(), 1);
    }

    // Stored modes: accepted ones are taken without touching the engine;
    // the others become None and clear the engine.
    void deserializeModes_data()
    {
        QTest::addColumn<int>("storedMode");
        QTest::addColumn<bool>("moduleLoaded");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("engineCleared");
        // A stored Auto is accepted if a calibration module is loaded. Without one it becomes None
        // (2) and the engine is cleared; the next row loads a module and keeps 0.
        QTest::newRow("auto without module") << 0 << false << 2 << true;
        QTest::newRow("auto with module") << 0 << true << 0 << false;
        QTest::newRow("manual") << 1 << false << 1 << false;
        QTest::newRow("none") << 2 << false << 2 << false;
        // 5 and -1 lie on either side of the valid range 0 to 2, and both end as None.
        QTest::newRow("5") << 5 << false << 2 << true;
        QTest::newRow("-1") << -1 << false << 2 << true;
    }
    void deserializeModes()
    {
        QFETCH(int, storedMode);
        QFETCH(bool, moduleLoaded);
        QFETCH(int, mode);
        QFETCH(bool, engineCleared);
        QTemporaryDir dir;
        if (moduleLoaded)
            QVERIFY(DistortionTest::manager().loadModuleFile(DistortionTest::writeModule(dir.path(), "C90001a_000", -0.1)));
        // Manual is switched on first so that the engine holds both keys. Whether deserialize()
        // removes them or leaves them can then be seen.
        module->setEnabled(true, {});
        module->activateSpecificCorrection("ManualDistortion");
        // Forgets the recorded removals but not the engine's keys, so the counts below belong to
        // deserialize() alone.
        engine.removed.clear();
        logger.clear();
        module->deserialize(stateOf({{"baseCorrection", enabledBase(true)}, {"selectedDistortionMode", storedMode}}),
                            false);
        QCOMPARE(module->selectedDistortionMode(), mode);
        // Two removals are the two keys. For the row "none" the mode becomes 2 with no removal, so
        // the type written by Manual is still in the engine until the state is applied.
        QCOMPARE(engine.removed.size(), engineCleared ? 2 : 0);
        QCOMPARE(logger.count("ASSERT in"), engineCleared ? 1 : 0);
        QCOMPARE(engine.has("DistortionType"), !engineCleared);
    }

    // A stored type outside the three shapes is kept, logged when applied,
    // and then removes both keys instead of leaving an older distortion on.
    void invalidStoredTypeClearsTheEngine()
    {
        module->setEnabled(true, {});
        QTemporaryDir dir;
        QVERIFY(DistortionTest::manager().loadModuleFile(DistortionTest::writeModule(dir.path(), "C90001a_000", -0.1)));
        // Puts "Auto" into the engine as the older distortion that must not survive the invalid
        // type.
        module->activateSpecificCorrection("AutoDistortion");
        QCOMPARE(engine.text("DistortionType"), QStringLiteral("Auto"));
        // The state has no "baseCorrection" entry, so the module stays enabled. Mode 1 is valid
        // and makes applyToEngine() look at the type, where 7 has no engine name.
        module->deserialize(stateOf({{"selectedDistortionType", 7}, {"selectedDistortionMode", 1}}), false);
        QCOMPARE(module->selectedDistortionType(), 7);
        QCOMPARE(module->selectedDistortionMode(), 1);
        module->applyToEngine();
        QCOMPARE(logger.count("Invalid distortion type value"), 1);
        QVERIFY(!engine.has("DistortionType"));
        QVERIFY(!engine.has("DistortionActive"));
    }

    void partialAndDamagedStates_data()
    {
        QTest::addColumn<QByteArray>("state");
        QTest::addColumn<bool>("logged");
        // Each value differs from what the test sets up (enabled, type 0, mode 1), so an entry
        // taken from a damaged copy of this state would show in the comparison.
        const QByteArray full = stateOf({{"baseCorrection", enabledBase(false)}, {"selectedDistortionType", 2},
                                         {"selectedDistortionMode", 2}});
        // An entry that is absent leaves the current value alone, so the mode stays Manual. An
        // empty state is treated the same way and is not logged as damage.
        QTest::newRow("no mode entry") << stateOf({{"selectedDistortionType", 1}}) << false;
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("truncated") << full.left(full.size() - 3) << true;
        // The map itself can be read in full here, yet bytes left over after it make the whole
        // state count as damaged.
        QTest::newRow("trailing bytes") << full + QByteArray("xyz") << true;
        QTest::newRow("not a map") << QByteArray("\xff\xff\xff\xff garbage") << true;
    }
    void partialAndDamagedStates()
    {
        QFETCH(QByteArray, state);
        QFETCH(bool, logged);
        module->setEnabled(true, {});
        module->activateSpecificCorrection("ManualDistortion");
        logger.clear();
        // Taken after Manual is on, so it is the exact state that a refused restore has to leave
        // in place.
        const QByteArray before = module->serialize();
        module->deserialize(state, false);
        QCOMPARE(module->selectedDistortionMode(), 1);
        QCOMPARE(module->isEnabled(), true);
        if (logged) {
            QCOMPARE(module->serialize(), before);
            QCOMPARE(logger.count("damaged state"), 1);
        } else {
            // Missing entries are normal input, so no line of any kind may be logged for them.
            QCOMPARE(logger.lines().size(), 0);
        }
    }

    // A damaged or misnamed module file is refused and the loaded one stays.
    void badModuleFilesAreRefused()
    {
        QTemporaryDir dir;
        CAFModulesManager &m = DistortionTest::manager();
        QVERIFY(m.loadModuleFile(DistortionTest::writeModule(dir.path(), "C90001a_000", -0.1)));
        const Orvane::CalibrationModule *loaded = m.loadedCalibrationModule();
        QFile damaged(dir.filePath("C90004a_000.caf"));
        QVERIFY(damaged.open(QIODevice::WriteOnly));
        // The JSON text stops before the value of "id", so it cannot be parsed.
        damaged.write("{\"format\": \"lnvo3-caf\", \"formatVersion\": 1, \"id\":");
        damaged.close();
        const QString misnamed = DistortionTest::writeModule(dir.path(), "C90005a_000", -0.1);
        // The content stays valid, but the id inside no longer agrees with the file name. The
        // third path in the list below was not written at all.
        QVERIFY(QFile::rename(misnamed, dir.filePath("other.caf")));
        for (const QString &file : {damaged.fileName(), dir.filePath("other.caf"), dir.filePath("C90006a_000.caf")})
            QVERIFY(!m.loadModuleFile(file));
        // Compares pointers, so the object loaded first must still be the current one after three
        // refusals.
        QCOMPARE(m.loadedCalibrationModule(), loaded);
        QCOMPARE(m.currentModuleId(), QStringLiteral("C90001a_000"));
    }

    void stateRoundTrip()
    {
        module->setEnabled(true, {});
        module->activateSpecificCorrection("ManualDistortion");
        module->additionalControlTouched("Pincushion");
        const QByteArray state = module->serialize();
        // This second module has no host. The values it takes over, mode 1 and type 1, both differ
        // from the 2 and 0 of a fresh module, so they can come from the stored state alone.
        CDistortionCorrection other;
        other.deserialize(state, false);
        QCOMPARE(other.isEnabled(), true);
        QCOMPARE(other.selectedDistortionMode(), 1);
        QCOMPARE(other.selectedDistortionType(), 1);
    }
};

// The class uses Q_OBJECT inside a .cpp file, so moc's output has to be included in this same
// file, below the class.
LNVO3_VIEW_TEST_MAIN(DistortionModuleTest)
#include "tst_distortionModule.moc"
