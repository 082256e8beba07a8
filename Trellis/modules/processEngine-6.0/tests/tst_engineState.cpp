// The engine's undo state: its exact bytes, restoring it (with and without
// rendering, the distortion clean-up, the camera orientation), damaged states
// that must leave the corrections alone, whether a step needs a rendering,
// and the dictionaries as text.
#include "EngineFixture.h"

#include "CAFModulesManager.h"
#include "CEParameterKeys.h"
#include "CEutils.h"
#include "Singleton.h"

#include <RecordingLogger.h>

#include <OrvaneFramework/LuaSerializer.h>

#include <QtCore/QtEndian>

using namespace EngineFixture;

namespace Orvane {
// Readable QCOMPARE failures.
inline char *toString(const Dictionary &d) { return qstrdup(d.StringRepr().c_str()); }
}

namespace {

// QMap keeps its keys sorted, so the same entries are streamed in the same order each time. The
// byte comparisons in these tests depend on that.
typedef QMap<QString, QVariant> StateMap;

// --- The wire format written out by hand -------------------------------------

void appendU32(QByteArray &out, quint32 v)
{
    // QDataStream writes integers big-endian by default, whatever the machine. The value is
    // swapped before its four bytes are copied as they lie in memory.
    const quint32 be = qToBigEndian(v);
    out.append(reinterpret_cast<const char *>(&be), 4);
}

// Writes a string as QDataStream does: its length in bytes, then UTF-16 code units, big-endian.
// "initial" has 7 characters, so its length field holds 14 and 14 bytes follow. An empty string
// gives a length of 0 and nothing more; the separate marker QDataStream has for a null string is
// not produced here.
void appendString(QByteArray &out, const QString &s)
{
    appendU32(out, quint32(s.size() * 2));
    for (const QChar c : s) {
        const quint16 be = qToBigEndian(c.unicode());
        out.append(reinterpret_cast<const char *>(&be), 2);
    }
}

// QVariant: type id, null flag 0, then the value.
void appendTextEntry(QByteArray &out, const QString &key, const QString &text)
{
    // Type id 10 is QString, and the null flag takes a single byte. The text that follows carries
    // a length of its own.
    appendString(out, key);
    appendU32(out, 10);
    out.append('\0');
    appendString(out, text);
}

// Same layout as a text entry, but with type id 2, a 32-bit int, whose four bytes follow the flag
// directly. The cast to unsigned keeps the bit pattern, so a negative value would come out as
// QDataStream writes it.
void appendIntEntry(QByteArray &out, const QString &key, qint32 value)
{
    appendString(out, key);
    appendU32(out, 2);
    out.append('\0');
    appendU32(out, quint32(value));
}

// Five entries, from the last key to the first in QString order.
QByteArray goldenState(const QString &initial, const QString &result, const QString &points, int rotation,
                       int orientation)
{
    QByteArray out;
    appendU32(out, 5);
    appendTextEntry(out, QStringLiteral("resultKeystoningPoints"), points);
    appendTextEntry(out, QStringLiteral("result"), result);
    appendTextEntry(out, QStringLiteral("initial"), initial);
    appendIntEntry(out, QStringLiteral("currentImageRotation"), rotation);
    appendIntEntry(out, QStringLiteral("InitialImageCameraOrientation"), orientation);
    return out;
}

// --- States built from values ------------------------------------------------

QString engineText(const char *name, const Orvane::Value &value)
{
    // Gives the value as an assignment in Lua text, such as "initial = {}" for an empty
    // dictionary. When the serializer refuses, the result is a null string and no test failure is
    // raised here.
    std::string text;
    if (!Orvane::LuaSerializer().Write(name, value, text))
        return QString();
    return QString::fromStdString(text);
}

// The inverse of engineText for dictionaries: the name given must be the one the text assigns to.
Orvane::Dictionary readDictionary(const char *name, const QString &text)
{
    return Orvane::LuaSerializer().Read(Orvane::LuaName(name), text.toStdString()).AsDictionary();
}

// Streams the map as a state, optionally followed by a vector of points outside the map. With a
// null pointer nothing follows the map; an empty vector would still add its count.
QByteArray mapBytes(const StateMap &map, const QVector<QPointF> *trailingPoints = nullptr)
{
    QByteArray out;
    QDataStream stream(&out, QIODevice::WriteOnly);
    stream << map;
    if (trailingPoints)
        stream << *trailingPoints;
    return out;
}

// Builds the five entries of a state as a map, so that a test can replace or remove one before
// turning it into bytes. Both numbers are stored as int variants, matching the type id in the
// hand-written format.
StateMap stateMap(const Orvane::Dictionary &initial, const Orvane::Dictionary &result,
                  const Orvane::ValueArray &points, int rotation, int orientation)
{
    StateMap map;
    map.insert(QStringLiteral("initial"), engineText("initial", initial));
    map.insert(QStringLiteral("result"), engineText("result", result));
    map.insert(QStringLiteral("resultKeystoningPoints"), engineText("resultKeystoningPoints", points));
    map.insert(QStringLiteral("currentImageRotation"), rotation);
    map.insert(QStringLiteral("InitialImageCameraOrientation"), orientation);
    return map;
}

// The defaults describe a state without points, rotation or camera orientation, so a caller names
// just what differs. Rotation comes before orientation, and both are plain ints that the compiler
// would let you swap.
QByteArray stateBytes(const Orvane::Dictionary &initial, const Orvane::Dictionary &result,
                      const Orvane::ValueArray &points = Orvane::ValueArray(), int rotation = 0, int orientation = 0)
{
    return mapBytes(stateMap(initial, result, points, rotation, orientation));
}

// Reads back the map alone; bytes after it are ignored. The stream status is not looked at, so
// this is meant for states known to be whole.
StateMap readMap(const QByteArray &state)
{
    StateMap map;
    QDataStream stream(state);
    stream >> map;
    return map;
}

// The known state of the golden test.
const Orvane::Dictionary kKnownInitial{{"OutputRotation", Orvane::Value(2)}};
// 0.25 is exact in binary, so the value survives the trip through text unchanged and can be
// compared for equality.
const Orvane::Dictionary kKnownResult{{"DistortionActive", Orvane::Value(true)},
                                      {"DistortionIntensity", Orvane::Value(0.25)}};

// The texts must match the engine's own output to the byte, including spaces, key order and the
// closing newline. The rotation entry, 2, agrees with OutputRotation in the initial dictionary. A
// change to either must be carried over to kKnownInitial, kKnownResult and the tests that expect
// 2.
QByteArray knownGoldenState()
{
    return goldenState(QStringLiteral("initial = {[\"OutputRotation\"] = 2}\n"),
                       QStringLiteral("result = {[\"DistortionActive\"] = true, [\"DistortionIntensity\"] = 0.25}\n"),
                       QStringLiteral("resultKeystoningPoints = {0.25, 0.5, 0.75, 0.5}\n"), 2, 0);
}

// What an untouched engine writes: the five entries are present even with nothing in them, and an
// empty array is spelled {} just like an empty dictionary.
QByteArray emptyGoldenState()
{
    return goldenState(QStringLiteral("initial = {}\n"), QStringLiteral("result = {}\n"),
                       QStringLiteral("resultKeystoningPoints = {}\n"), 0, 0);
}

// Loads a real module (the embedded Canon PowerShot G12 one) or none, and
// forgets it whatever the test did.
struct LoadedModuleGuard
{
    // The module manager is one object for the whole process, so modules left by an earlier test
    // are dropped first, also when none is to be loaded. Without that, the rows that need no
    // module would depend on the order of the tests.
    explicit LoadedModuleGuard(bool loaded)
    {
        CAFModulesManager &modules = Singleton<CAFModulesManager>::instance();
        modules.applyPendingCafListReplacement();
        if (!loaded)
            return;
        // The module is embedded as a Qt resource; it is copied to a folder on disk so that the
        // manager can be given an ordinary file path.
        const QString path = m_folder.filePath(QStringLiteral("C36841a_000.caf"));
        QFile::copy(QStringLiteral(":/caf/C36841a_000.caf"), path);
        modules.loadModuleFile(path);
    }
    // The body runs before the members are destroyed, so the manager is told to drop the module
    // while its file still exists; the temporary folder goes afterwards.
    ~LoadedModuleGuard() { Singleton<CAFModulesManager>::instance().applyPendingCafListReplacement(); }
    QTemporaryDir m_folder;
};

// A state hook that drops the rotation, to see that the texts are cleaned.
Orvane::Dictionary dropOutputRotation(const Orvane::Dictionary &d, int, int, int)
{
    // Works on a copy, since the engine's dictionary comes in as const. The three numbers are
    // required by the hook's signature and play no part here.
    Orvane::Dictionary out = d;
    out.RemoveValueForKey("OutputRotation");
    return out;
}

} // namespace

// The tests share two photographs, but each builds its own engines. The Orvane engine, the module
// manager and the state hook belong to the process, so a test that changes one has to put it back.
class TestEngineState : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test runs this once before the others, and runs none of them if a check fails here. The
    // small photo serves the test that must not render, the medium one the test that tells
    // previews from full-resolution results.
    void initTestCase()
    {
        QVERIFY(Orvane::Engine::Initialize(Orvane::Engine::Configuration()));
        QVERIFY(m_dir.isValid());
        m_small = writePhoto(m_dir, 600, 400);
        m_medium = writePhoto(m_dir, 1600, 1200);
        QVERIFY(!m_small.isEmpty());
        QVERIFY(!m_medium.isEmpty());
    }
    void cleanupTestCase() { Orvane::Engine::Finalize(); }

    void keyNamesTheEngine() { QCOMPARE(CProcessEngine().key(), QStringLiteral("ProcessEngine")); }

    void serializeWithoutImage()
    {
        CProcessEngine engine;
        // No state was restored and no image opened, yet the result is a complete state, not an
        // empty byte array.
        QCOMPARE(engine.serialize(), emptyGoldenState());
    }

    void goldenBytesRoundTrip_data()
    {
        QTest::addColumn<QByteArray>("golden");
        QTest::addColumn<bool>("known");
        QTest::newRow("empty state") << emptyGoldenState() << false;
        QTest::newRow("known state, rotation 2") << knownGoldenState() << true;
    }
    void goldenBytesRoundTrip()
    {
        QFETCH(QByteArray, golden);
        QFETCH(bool, known);
        CProcessEngine engine;
        // No image is open and no rendering is asked for, so this covers the reading and writing
        // of the state alone.
        engine.deserialize(golden, false, QString());
        QCOMPARE(engine.initialDictionary(), known ? kKnownInitial : Orvane::Dictionary());
        QCOMPARE(engine.resultDictionary(), known ? kKnownResult : Orvane::Dictionary());
        QCOMPARE(engine.currentImageRotation(), known ? 2 : 0);
        // The keystoning points and the camera orientation have no check of their own above; this
        // byte comparison is what covers them.
        QCOMPARE(engine.serialize(), golden);
    }

    // With an open photograph: another engine restores an equal state and renders nothing.
    void roundTripRendersNothing()
    {
        const COrvaneImageWrapperPtr image = openPhoto(m_small);
        QVERIFY(image);
        CProcessEngine source;
        QVERIFY(openAndWait(source, image));
        QVERIFY(source.changeCEPropertyFloat(kCEKeystoningUpDown, 0.25));
        QVERIFY(source.changePropertyBool(kCEDistortionActive, true));
        QVERIFY(source.changeCEPropertyString(kCEDistortionType, kCEBarrel));
        const QByteArray state = source.serialize();

        CProcessEngine target;
        QVERIFY(openAndWait(target, image));
        // The opening's renderings end before the restore.
        QTRY_VERIFY_WITH_TIMEOUT(!target.isProcessingActive(), 20000);
        // Delivers signals still queued from the opening, so that the spies created next do not
        // count them as caused by the restore.
        QCoreApplication::processEvents();
        QSignalSpy started(&target, &CProcessEngine::processingStarted);
        QSignalSpy result(&target, &CProcessEngine::loResResultImageProcessed);
        QSignalSpy initial(&target, &CProcessEngine::loResInitialImageProcessed);
        target.deserialize(state, false, QStringLiteral("Undo"));
        QCOMPARE(target.resultDictionary(), source.resultDictionary());
        QCOMPARE(target.initialDictionary(), source.initialDictionary());
        QCOMPARE(target.currentImageRotation(), source.currentImageRotation());
        // Equal bytes also cover the points and the orientation, which the comparisons above leave
        // out.
        QCOMPARE(target.serialize(), state);
        QVERIFY(!target.isProcessingActive());
        // Passing means that none of the three signals came within the full half second; the first
        // one to arrive ends the wait early and fails the test.
        QVERIFY(!QTest::qWaitFor([&] { return started.count() + result.count() + initial.count() > 0; }, 500));
    }

    // The correction type is dropped in one combination: Auto, active, and no module loaded. Each
    // other row changes one of these three conditions and must keep the type.
    void distortionAutoCleanUp_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("active");
        QTest::addColumn<bool>("moduleLoaded");
        QTest::addColumn<bool>("kept");
        QTest::newRow("Auto without a module") << QStringLiteral("Auto") << true << false << false;
        QTest::newRow("Auto with a module") << QStringLiteral("Auto") << true << true << true;
        QTest::newRow("Barrel without a module") << QStringLiteral("Barrel") << true << false << true;
        QTest::newRow("Auto while inactive") << QStringLiteral("Auto") << false << false << true;
    }
    void distortionAutoCleanUp()
    {
        QFETCH(QString, type);
        QFETCH(bool, active);
        QFETCH(bool, moduleLoaded);
        QFETCH(bool, kept);
        // Must exist before the state is restored, because the clean-up depends on the modules
        // loaded at that moment. It stays in scope to the end of the test.
        const LoadedModuleGuard module(moduleLoaded);
        const Orvane::Dictionary stored{{"DistortionActive", Orvane::Value(active)},
                                        {"DistortionType", Orvane::Value(type.toStdString())},
                                        {"DistortionIntensity", Orvane::Value(0.5)},
                                        {"DistortionKeepRatio", Orvane::Value(true)}};
        CProcessEngine engine;
        engine.deserialize(stateBytes(Orvane::Dictionary(), stored), false, QString());
        const Orvane::Dictionary restored = engine.resultDictionary();
        // The clean-up takes the type and its intensity together; the keep-ratio choice and the
        // active flag must survive it.
        QCOMPARE(restored.HasValueForKey("DistortionType"), kept);
        QCOMPARE(restored.HasValueForKey("DistortionIntensity"), kept);
        QVERIFY(restored.HasValueForKey("DistortionKeepRatio"));
        QVERIFY(restored.HasValueForKey("DistortionActive"));
        if (kept)
            QCOMPARE(restored, stored);
    }

    // An engine without an image has orientation 0, so a stored 0 matches and the stored rotation
    // 3 is taken over. A stored 1, or none at all, leaves the rotation at 0 and logs one error.
    void cameraOrientation_data()
    {
        QTest::addColumn<QVariant>("storedOrientation");
        QTest::addColumn<int>("rotation");
        QTest::addColumn<QString>("logged");
        QTest::newRow("same orientation") << QVariant(0) << 3 << QString();
        QTest::newRow("another camera orientation") << QVariant(1) << 0 << QStringLiteral("E ASSERT in ");
        QTest::newRow("orientation missing") << QVariant() << 0 << QStringLiteral("problems in serialization");
    }
    void cameraOrientation()
    {
        QFETCH(QVariant, storedOrientation);
        QFETCH(int, rotation);
        QFETCH(QString, logged);
        const Orvane::Dictionary initial{{"OutputRotation", Orvane::Value(3)}};
        const Orvane::Dictionary result{{"KeystoningUpDown", Orvane::Value(0.5)}};
        StateMap map = stateMap(initial, result, Orvane::ValueArray(), 3, 0);
        // An invalid variant marks the row without an orientation. stateMap has already put in a
        // 0, so the entry must be removed for that row, while insert simply overwrites it for the
        // others.
        if (storedOrientation.isValid())
            map.insert(QStringLiteral("InitialImageCameraOrientation"), storedOrientation);
        else
            map.remove(QStringLiteral("InitialImageCameraOrientation"));

        CRecordingLogger logger;
        CProcessEngine engine;
        engine.deserialize(mapBytes(map), false, QString());
        QCOMPARE(engine.currentImageRotation(), rotation);
        // Only the rotation is refused on a mismatch: the dictionaries are restored in every row,
        // with OutputRotation still 3 in the initial one.
        QCOMPARE(engine.initialDictionary(), initial);
        QCOMPARE(engine.resultDictionary(), result);
        const QStringList errors = logger.linesStartingWith(QStringLiteral("E "));
        if (logged.isEmpty()) {
            QVERIFY2(errors.isEmpty(), qPrintable(errors.join(QLatin1Char('\n'))));
        } else {
            // Exactly one error is allowed, and it must name the source file of the state code, so
            // that an unrelated error cannot satisfy the check.
            QCOMPARE(errors.size(), 1);
            QVERIFY2(errors.first().contains(logged) && errors.first().contains(QLatin1String("ProcessEngineState.cpp")),
                     qPrintable(errors.first()));
        }
    }

    void imageProcessingNeeded_data()
    {
        QTest::addColumn<QByteArray>("oldState");
        QTest::addColumn<QByteArray>("newState");
        QTest::addColumn<bool>("needed");
        QTest::addColumn<bool>("logged");
        const Orvane::Dictionary result{{"KeystoningUpDown", Orvane::Value(0.25)}};
        const Orvane::Dictionary otherResult{{"KeystoningUpDown", Orvane::Value(0.5)}};
        const Orvane::Dictionary initial{{"OutputRotation", Orvane::Value(1)}};
        const Orvane::ValueArray points{0.25, 0.5, 0.75, 0.5};
        const QByteArray base = stateBytes(Orvane::Dictionary(), result);
        const QVector<QPointF> line{{0.25, 0.5}, {0.75, 0.5}};
        // Each changed coordinate is off by 1e-13, a tenth of the tolerance of 1e-12 named in the
        // row below, so the two lines count as equal although their bytes differ.
        const QVector<QPointF> nearLine{{0.25 + 1e-13, 0.5}, {0.75, 0.5 - 1e-13}};
        const QVector<QPointF> otherLine{{0.25, 0.5}, {0.75, 0.75}};
        const StateMap baseMap = stateMap(Orvane::Dictionary(), result, Orvane::ValueArray(), 0, 0);
        StateMap withoutResult = baseMap;
        withoutResult.remove(QStringLiteral("result"));
        StateMap unreadable = baseMap;
        // An opened brace without its end: the map itself reads well, and the failure comes later,
        // when the Lua text is parsed.
        unreadable.insert(QStringLiteral("result"), QStringLiteral("result = {"));

        QTest::newRow("same state") << base << base << false << false;
        QTest::newRow("only initial differs") << base << stateBytes(initial, result) << false << false;
        // Points inside the map do not call for a rendering, whereas a difference in the points
        // trailing the map does, as the last but one row shows.
        QTest::newRow("only keystoning points differ")
            << base << stateBytes(Orvane::Dictionary(), result, points) << false << false;
        QTest::newRow("only camera orientation differs")
            << base << stateBytes(Orvane::Dictionary(), result, Orvane::ValueArray(), 0, 1) << false << false;
        QTest::newRow("rotation 0 and 1")
            << base << stateBytes(Orvane::Dictionary(), result, Orvane::ValueArray(), 1) << true << false;
        QTest::newRow("result differs") << base << stateBytes(Orvane::Dictionary(), otherResult) << true << false;
        // When there is nothing to compare, the answer is to render. An empty state or an absent
        // result does this silently; a result text that does not parse also logs an assertion.
        QTest::newRow("empty old state") << QByteArray() << base << true << false;
        QTest::newRow("empty new state") << base << QByteArray() << true << false;
        QTest::newRow("old state without result") << mapBytes(withoutResult) << base << true << false;
        QTest::newRow("trailing points within 1e-12")
            << mapBytes(baseMap, &line) << mapBytes(baseMap, &nearLine) << false << false;
        QTest::newRow("trailing points differ")
            << mapBytes(baseMap, &line) << mapBytes(baseMap, &otherLine) << true << false;
        QTest::newRow("result text does not read") << base << mapBytes(unreadable) << true << true;
    }
    void imageProcessingNeeded()
    {
        QFETCH(QByteArray, oldState);
        QFETCH(QByteArray, newState);
        QFETCH(bool, needed);
        QFETCH(bool, logged);
        CRecordingLogger logger;
        CProcessEngine engine;
        QCOMPARE(engine.isImageProcessingNeeded(oldState, newState), needed);
        QCOMPARE(logger.linesStartingWith(QStringLiteral("E ASSERT in ")).size(), logged ? 1 : 0);
    }

    // A state that does not read back leaves the corrections as they were.
    void damagedStateKeepsCurrent_data()
    {
        QTest::addColumn<QByteArray>("state");
        const QByteArray golden = knownGoldenState();
        // The damaged states are made from the empty state, while the engine holds the known one.
        // If a part of a damaged state were taken over, it would replace known values with empty
        // ones and show up in the comparisons.
        const StateMap valid = readMap(emptyGoldenState());
        auto without = [&](const char *key) {
            StateMap map = valid;
            map.remove(QLatin1String(key));
            return mapBytes(map);
        };
        auto withText = [&](const char *key, const char *text) {
            StateMap map = valid;
            map.insert(QLatin1String(key), QString::fromLatin1(text));
            return mapBytes(map);
        };
        QTest::newRow("empty") << QByteArray();
        // The last entry ends in a four-byte orientation, so one byte of it remains and everything
        // before it is intact.
        QTest::newRow("truncated") << emptyGoldenState().left(emptyGoldenState().size() - 3);
        // The count and the key's length take 8 bytes, which leaves 32 of the first key's 44: the
        // data ends after "resultKeystoning".
        QTest::newRow("cut in the first entry") << golden.left(40);
        // The length is given because the leading zero bytes would otherwise end the string at
        // once. The first four bytes promise five entries; "garb" is then read as the length of a
        // key, far more than the three bytes left.
        QTest::newRow("not a state") << QByteArray("\x00\x00\x00\x05garbage", 11);
        QTest::newRow("without initial") << without("initial");
        QTest::newRow("without result") << without("result");
        QTest::newRow("without currentImageRotation") << without("currentImageRotation");
        QTest::newRow("result text does not read") << withText("result", "result = {[\"a\"] = ");
        // This text parses, but to a number, so it tests the check of the type and not that of the
        // syntax.
        QTest::newRow("initial is not a dictionary") << withText("initial", "initial = 5\n");
        QTest::newRow("points are not an array") << withText("resultKeystoningPoints", "resultKeystoningPoints = 1\n");
    }
    void damagedStateKeepsCurrent()
    {
        QFETCH(QByteArray, state);
        CRecordingLogger logger;
        CProcessEngine engine;
        engine.deserialize(knownGoldenState(), false, QString());
        const QByteArray before = engine.serialize();
        // Restoring the good state must log nothing, so the single message counted at the end
        // belongs to the damaged one.
        QVERIFY(logger.lines().isEmpty());

        // Rendering is requested here, unlike in the restore above; a rejected state must leave
        // everything alone even so.
        engine.deserialize(state, true, QString());
        QCOMPARE(engine.resultDictionary(), kKnownResult);
        QCOMPARE(engine.initialDictionary(), kKnownInitial);
        QCOMPARE(engine.currentImageRotation(), 2);
        QCOMPARE(engine.serialize(), before);
        QCOMPARE(logger.count(QStringLiteral("problems in serialization")), 1);
    }

    // Restoring with rendering: a changed blur band renders the whole result
    // again at full resolution; other changes only the previews.
    void reprocessAfterRestore_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("hiRes");
        QTest::newRow("TiltShiftGradient1 changed") << kCETiltShiftGradient1.toQString() << true;
        QTest::newRow("TiltShiftBlurShapeID changed") << kCETiltShiftBlurShapeID.toQString() << true;
        QTest::newRow("KeystoningUpDown changed") << kCEKeystoningUpDown.toQString() << false;
    }
    void reprocessAfterRestore()
    {
        QFETCH(QString, key);
        QFETCH(bool, hiRes);
        const COrvaneImageWrapperPtr image = openPhoto(m_medium);
        QVERIFY(image);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, image));

        // Starting from the engine's own state keeps its rotation, orientation and initial
        // dictionary, so the one changed key is the difference the restore sees.
        StateMap map = readMap(engine.serialize());
        Orvane::Dictionary result = readDictionary("result", map.value(QStringLiteral("result")).toString());
        // Each key needs a value of its own kind: four numbers for the gradient, a name for the
        // blur shape, a single number for the keystoning.
        if (key == kCETiltShiftGradient1.toQString())
            result.SetValueForKey(key.toStdString(), Orvane::ValueArray{0.25, 0.5, 0.75, 0.5});
        else if (key == kCETiltShiftBlurShapeID.toQString())
            result.SetValueForKey(key.toStdString(), Orvane::Value(std::string("9_Blades")));
        else
            result.SetValueForKey(key.toStdString(), Orvane::Value(0.25));
        map.insert(QStringLiteral("result"), engineText("result", result));

        QSignalSpy loResResult(&engine, &CProcessEngine::loResResultImageProcessed);
        QSignalSpy loResInitial(&engine, &CProcessEngine::loResInitialImageProcessed);
        QSignalSpy hiResResult(&engine, &CProcessEngine::hiResResultImageProcessed);
        engine.deserialize(mapBytes(map), true, QString());
        QCOMPARE(engine.resultDictionary(), result);
        // Both previews, before and after the corrections, are rendered again in every row.
        QTRY_VERIFY_WITH_TIMEOUT(loResResult.count() > 0 && loResInitial.count() > 0, 15000);
        if (hiRes) {
            QTRY_VERIFY_WITH_TIMEOUT(hiResResult.count() > 0, 30000);
            const QSize size = engine.getSizeOfProcessedResultImage();
            // The signal's second argument is the area that was rendered; it must start at the
            // origin and span the whole processed picture, not just a part.
            QCOMPARE(hiResResult.first().at(1).toRect(), QRect(QPoint(0, 0), size));
        } else {
            // The previews have already arrived by now, so a full-resolution result gets a further
            // second to appear, and must not.
            QVERIFY(!QTest::qWaitFor([&] { return hiResResult.count() > 0; }, 1000));
        }
    }

    void dictionariesAsText_data()
    {
        QTest::addColumn<bool>("before");
        QTest::addColumn<bool>("withStateHook");
        QTest::newRow("before") << true << false;
        QTest::newRow("after") << false << false;
        QTest::newRow("before, cleaned by the state hook") << true << true;
    }
    void dictionariesAsText()
    {
        QFETCH(bool, before);
        QFETCH(bool, withStateHook);
        CProcessEngine engine;
        // The state is restored before the hook is installed, so the restore itself runs without
        // it.
        engine.deserialize(knownGoldenState(), false, QString());
        if (withStateHook)
            CEutils::setStateHook(&dropOutputRotation);
        QString text;
        // Reached by name, as scripts reach it.
        const bool invoked = QMetaObject::invokeMethod(&engine, before ? "getBeforeDictionary" : "getAfterDictionary",
                                                       Q_RETURN_ARG(QString, text));
        // The hook is shared by the process, so it is cleared before the first check: a failing
        // QVERIFY returns from the function and would leave it set for later tests.
        CEutils::setStateHook(nullptr);
        QVERIFY(invoked);
        Orvane::Dictionary expected = before ? kKnownInitial : kKnownResult;
        // For the initial dictionary, whose one key is OutputRotation, this leaves an empty
        // dictionary as the expected value.
        if (withStateHook)
            expected = dropOutputRotation(expected, 0, 0, 0);
        Orvane::LuaSerializer serializer;
        const Orvane::Value value = serializer.Read(Orvane::LuaName("dictionary"), text.toStdString());
        // Tells a text that reads as an empty dictionary, expected in the hook row, from one that
        // does not read at all.
        QVERIFY2(value.IsValid(), serializer.LastError().c_str());
        QCOMPARE(value.AsDictionary(), expected);
    }

private:
    QTemporaryDir m_dir;
    QString m_small;
    QString m_medium;
};

// Supplies main with an application object, which the event loop behind the signal spies and timed
// waits needs.
QTEST_MAIN(TestEngineState)
#include "tst_engineState.moc"
