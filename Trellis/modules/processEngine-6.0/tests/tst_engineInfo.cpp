// What the engine tells about the open image (paths, format, megapixels,
// camera, lens, field of view), the hand-over of the calibration module and
// the point of the corrected image kept on the original picture.
#include "EngineTestSupport.h"

#include <OrvaneFramework/Calibration.h>
#include <OrvaneFramework/Exif.h>

#include <QtScript/QScriptEngine>

using namespace EngineFixture;
using namespace EngineTestSupport;
using Access = CProcessEngineTestAccess;

// Lets QVariant hold an Orvane::Value. The lensInfo column of cameraAndLens() needs it, because
// addColumn() and QFETCH pass test data through the meta type system.
Q_DECLARE_METATYPE(Orvane::Value)

namespace {

// Releases the module reference the caller holds.
struct ModuleRef
{
    Orvane::CalibrationModule *module = nullptr;
    ~ModuleRef()
    {
        // QVERIFY and QCOMPARE return from the test function when they fail, so a Release() at the
        // end of the test body would be skipped. The destructor runs on each of those paths, and
        // the null check covers a holder that was never filled.
        if (module)
            module->Release();
    }
};

} // namespace

// QtTest runs initTestCase() first, then the other private slots; a slot ending in _data fills the
// table for the slot of the same name, which then runs once per row. Each test function builds its
// own CProcessEngine, so engine state does not carry over between rows. Only the session and the
// path of its photo are shared.
class TestEngineInfo : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        // A failure here makes QtTest skip the remaining test functions, so they can rely on a
        // started session and a filled m_photo.
        QVERIFY(m_session.start());
        m_photo = m_session.photo();
    }

    void withoutImage()
    {
        CProcessEngine engine;
        QVERIFY(engine.imageFilePath().isEmpty());
        QVERIFY(engine.storedImageFilePath().isEmpty());
        // With no image open there is nothing to attach the path to: the call is accepted, but the
        // getter stays empty.
        engine.setStoredImageFilePath(QStringLiteral("/nowhere.jpg"));
        QVERIFY(engine.storedImageFilePath().isEmpty());
        QVERIFY(!engine.isFieldOfViewWellEstimated());
        QCOMPARE(int(engine.inputFormat()), -1);
        QVERIFY(engine.inputMegapixels().isEmpty());
        QVERIFY(engine.bodyMaker().isEmpty());
        QVERIFY(engine.bodyModel().isEmpty());
        QVERIFY(engine.lens().isEmpty());
        // A null module without an image must simply be accepted; there is no result to compare,
        // the test only has to get past the call.
        engine.setCalibrationModule(nullptr);
        // Without a picture there is no border to keep to, so even a negative coordinate comes
        // back unchanged.
        QCOMPARE(engine.constrainResultPoint(QPointF(-5, 7)), QPointF(-5, 7));
    }

    // Scripts reach these by name through the script engine.
    void methodsScriptsCallByName_data()
    {
        // The call column is script source and the answer column is the text form of its result,
        // so booleans and type names can share one table.
        QTest::addColumn<QString>("call");
        QTest::addColumn<QString>("answer");
        QTest::newRow("isPictureChanged") << "processEngine.isPictureChanged()" << "false";
        QTest::newRow("isPictureLoaded") << "processEngine.isPictureLoaded()" << "false";
        QTest::newRow("isProcessingActive") << "processEngine.isProcessingActive()" << "false";
        QTest::newRow("getBeforeDictionary") << "typeof processEngine.getBeforeDictionary()" << "string";
        QTest::newRow("getAfterDictionary") << "typeof processEngine.getAfterDictionary()" << "string";
        for (const char *crop : {"getCropLeft", "getCropTop", "getCropWidth", "getCropHeight"})
            QTest::newRow(crop) << QStringLiteral("typeof processEngine.%1()").arg(QLatin1String(crop)) << "number";
        // Evaluating two statements yields the value of the last one, so the answer is the changed
        // flag as it stands after the dictionary was marked as saved.
        QTest::newRow("setCurrentDictionaryAsSaveDictionary")
            << "processEngine.setCurrentDictionaryAsSaveDictionary(); processEngine.isPictureChanged()" << "false";
        // Every public slot is there for a script to call.
        for (const char *slot :
             {"changeCEPropertyInt", "changeCEPropertyFloat", "changeCEPropertyString", "changePropertyBool",
              "changePropertyValueArray", "removeCEProperty", "forceProcessImage", "addCEDictionaryParameters",
              "setNormalizedKeystoningPointsOnOriginalImage", "getAutoValue",
              "getNormalizedKeystoningPointsOnOriginalImage", "resetBeforeOpen", "saveOpenedFile",
              "saveOpenedFileSync", "openImage", "image", "processOpenedImageForPS",
              "setCurrentDictionaryAsSaveDictionary", "isImageProcessingNeeded", "hasTasksForProcessing",
              "processLoResInitialImage", "processLoResResultImage", "processHiResImage", "processLoupeRect",
              "calculateImageSize", "rotateImageFromInitialState", "rotateImageFromCurrentState",
              "getSizeOfProcessedInitialImage", "getSizeOfProcessedResultImage",
              "cachedSizeOfProcessedResultImage", "inputFormat", "inputMegapixels", "bodyMaker", "bodyModel", "lens"})
            QTest::newRow(qPrintable(QStringLiteral("slot %1").arg(QLatin1String(slot))))
                << QStringLiteral("typeof processEngine.%1").arg(QLatin1String(slot)) << "function";
    }
    void methodsScriptsCallByName()
    {
        QFETCH(QString, call);
        QFETCH(QString, answer);
        CProcessEngine engine;
        QScriptEngine script;
        // newQObject() leaves ownership with C++ by default, so the script engine does not delete
        // the engine on the stack. The script engine is declared later and therefore destroyed
        // first.
        script.globalObject().setProperty(QStringLiteral("processEngine"), script.newQObject(&engine));
        // For the slot rows, typeof gives "function" for a reachable method and "undefined" for a
        // missing one. The slot itself is not called, so no arguments are needed, and a renamed
        // slot shows up as a failing row.
        const QScriptValue result = script.evaluate(call);
        // After an uncaught exception the result is the error, so its text serves as the failure
        // message.
        QVERIFY2(!script.hasUncaughtException(), qPrintable(result.toString()));
        QCOMPARE(result.toString(), answer);
        // The private one is queued by name from inside the engine; scripts do not see it.
        QVERIFY(engine.metaObject()->indexOfMethod("reprocessImageAfterChangeCEParameter()") >= 0);
    }

    void paths()
    {
        CProcessEngine engine;
        const COrvaneImageWrapperPtr image = openPhoto(m_photo);
        QVERIFY(openAndWait(engine, image));
        QCOMPARE(engine.imageFilePath(), m_photo);
        QCOMPARE(engine.storedImageFilePath(), m_photo);
        QCOMPARE(int(engine.inputFormat()), int(Orvane::kFileFormatJPEG));
        // Only the path matters here; the test does not create this file.
        const QString other = m_session.dir().filePath(QStringLiteral("original.tif"));
        engine.setStoredImageFilePath(other);
        QCOMPARE(engine.storedImageFilePath(), other);
        // The wrapper reports the stored path unless another file's EXIF is in use.
        QCOMPARE(engine.imageFilePath(), other);
        engine.resetBeforeOpen();
        QVERIFY(engine.storedImageFilePath().isEmpty());
    }

    void megapixels_data()
    {
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QString>("text");
        // 600 x 400 is 240,000 pixels, or 0.24 megapixels, which gives "0.2" with one decimal.
        QTest::newRow("600x400") << QSize(600, 400) << QStringLiteral("0.2");
        QTest::newRow("1000x1000") << QSize(1000, 1000) << QStringLiteral("1.0");
        // 1234 x 567 is 699,678 pixels, or about 0.6997 megapixels. Cutting off digits would give
        // "0.6"; rounding gives "0.7".
        QTest::newRow("1234x567 rounds") << QSize(1234, 567) << QStringLiteral("0.7");
        QTest::newRow("3000x2000") << QSize(3000, 2000) << QStringLiteral("6.0");
    }
    void megapixels()
    {
        QFETCH(QSize, size);
        QFETCH(QString, text);
        const QString path = writePhoto(m_session.dir(), size.width(), size.height());
        QVERIFY(!path.isEmpty());
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(path)));
        QCOMPARE(engine.inputMegapixels(), text);
        engine.resetBeforeOpen();
    }

    void cameraAndLens_data()
    {
        QTest::addColumn<Orvane::Value>("lensInfo");
        QTest::addColumn<QString>("lens");
        // The four numbers are the two focal lengths followed by the two apertures, each printed
        // with one decimal.
        QTest::newRow("zoom") << Orvane::Value(numbers({24, 70, 2.8, 4})) << QStringLiteral("24.0-70.0 mm f/2.8-4.0");
        // Equal ends are still written as a range, not shortened to one number.
        QTest::newRow("constant aperture") << Orvane::Value(numbers({24, 70, 2.8, 2.8}))
                                           << QStringLiteral("24.0-70.0 mm f/2.8-2.8");
        QTest::newRow("no focal lengths") << Orvane::Value(numbers({0, 0, 2.8, 4})) << QStringLiteral("2.8-4.0");
        QTest::newRow("no apertures") << Orvane::Value(numbers({50, 50, 0, 0})) << QStringLiteral("50.0-50.0 mm f");
        QTest::newRow("all zero") << Orvane::Value(numbers({0, 0, 0, 0})) << QString();
        // Exactly four numbers are expected; three or five give an empty text, not a partial one.
        QTest::newRow("three numbers") << Orvane::Value(numbers({24, 70, 2.8})) << QString();
        QTest::newRow("five numbers") << Orvane::Value(numbers({24, 70, 2.8, 4, 1})) << QString();
        // The count is right, but the entries are strings, and those are not converted to numbers.
        QTest::newRow("texts") << Orvane::Value(Orvane::ValueArray{Orvane::Value("24"), Orvane::Value("70"),
                                                                   Orvane::Value("2.8"), Orvane::Value("4")})
                               << QString();
        QTest::newRow("absent") << Orvane::Value() << QString();
    }
    void cameraAndLens()
    {
        QFETCH(Orvane::Value, lensInfo);
        QFETCH(QString, lens);
        const COrvaneImageWrapperPtr image = openPhoto(m_photo);
        QVERIFY(image && image->exif());
        const std::shared_ptr<Orvane::Exif> exif = image->exif();
        // The tags are set on the EXIF object in memory before the image is opened; the photo on
        // disk is left alone, so the next row starts from a fresh openPhoto().
        exif->SetValue(Orvane::Exif::kMetaDataMakerKey, Orvane::Value("Canon"));
        exif->SetValue(Orvane::Exif::kMetaDataModelKey, Orvane::Value("Canon PowerShot G12"));
        exif->SetValue(Orvane::Exif::kMetaDataOrvaneLensInfoKey, lensInfo);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, image));
        QCOMPARE(engine.bodyMaker(), QStringLiteral("Canon"));
        QCOMPARE(engine.bodyModel(), QStringLiteral("Canon PowerShot G12"));
        QCOMPARE(engine.lens(), lens);
        engine.resetBeforeOpen();
    }

    void fieldOfView()
    {
        const COrvaneImageWrapperPtr image = openPhoto(m_photo);
        QVERIFY(image && image->exif());
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, image));
        QVERIFY(!engine.isFieldOfViewWellEstimated());
        // The focal length is added after opening, and the answer changes without opening again.
        // The engine therefore looks at the image's current EXIF and does not keep an answer from
        // opening time.
        image->exif()->SetValue(Orvane::Exif::kMetaDataExifFocalLengthIn35mmFilmKey, Orvane::Value(35));
        QVERIFY(engine.isFieldOfViewWellEstimated());
        engine.resetBeforeOpen();
    }

    void calibrationModule()
    {
        // The path starts from the test program's directory, not the working directory, so the
        // share folder must sit beside the folder that holds the program.
        const QString file =
            QCoreApplication::applicationDirPath() + QStringLiteral("/../share/lnvo3/caf/C36841a_000.caf");
        // Declared before the engine so that it is destroyed after it: the caller's reference
        // outlives the engine, even when a check fails halfway.
        ModuleRef ref;
        ref.module = new Orvane::CalibrationModule(file.toUtf8().constData());
        QVERIFY2(ref.module->Load(), qPrintable(file));

        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        QSignalSpy previews(&engine, &CProcessEngine::loResResultImageProcessed);
        // Plants a found value in slot 4 with state 1, so that forgetting it shows as a drop to
        // state 0.
        Access::setSlot(engine, 4, CProcessEngine::AutoValueSlot{1, Orvane::Value(1.0)});

        // A new module: the values found without it are forgotten, the result rendered again.
        engine.setCalibrationModule(ref.module);
        QCOMPARE(Access::slot(engine, 4).state, 0);
        // wait() only notices signals emitted after it starts, so the count is checked first in
        // case a preview has already arrived.
        QVERIFY(previews.count() > 0 || previews.wait(10000));
        // The engine must be idle before the next step, or work left from this change would make
        // the isProcessingActive() check there fail.
        QTRY_VERIFY_WITH_TIMEOUT(!engine.isProcessingActive(), 10000);

        // The module both providers use already: nothing stops, nothing is queued.
        Access::setSlot(engine, 4, CProcessEngine::AutoValueSlot{1, Orvane::Value(1.0)});
        previews.clear();
        engine.setCalibrationModule(ref.module);
        QVERIFY(!engine.isProcessingActive());
        QCOMPARE(Access::slot(engine, 4).state, 1);

        // Releasing the module is a change again.
        engine.setCalibrationModule(nullptr);
        // The slot still held state 1 from the step before, so state 0 here comes from removing
        // the module.
        QCOMPARE(Access::slot(engine, 4).state, 0);
        QVERIFY(previews.wait(10000));
        engine.resetBeforeOpen();
    }

    // Identity corrections: the original and the after image are the same
    // 600 x 400 frame, so the border is where the test can see it.
    void constrainResultPoint_data()
    {
        QTest::addColumn<QPointF>("point");
        QTest::addColumn<QPointF>("expected");
        QTest::newRow("inside") << QPointF(100, 120) << QPointF(100, 120);
        // The border belongs to the picture: a point exactly at 600, 400 stays where it is.
        QTest::newRow("on the border") << QPointF(600, 400) << QPointF(600, 400);
        // Only the coordinate that lies outside is moved: x goes from -50 to 0 while y stays 100.
        QTest::newRow("left") << QPointF(-50, 100) << QPointF(0, 100);
        QTest::newRow("below") << QPointF(300, 470) << QPointF(300, 400);
        QTest::newRow("beyond the top left corner") << QPointF(-30, -40) << QPointF(0, 0);
        // Both coordinates are limited, 650 to 600 and 420 to 400, so the point lands on the
        // corner.
        QTest::newRow("beyond the bottom right corner") << QPointF(650, 420) << QPointF(600, 400);
    }
    void constrainResultPoint()
    {
        QFETCH(QPointF, point);
        QFETCH(QPointF, expected);
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        const QPointF constrained = engine.constrainResultPoint(point);
        // The coordinates are floating point, so a thousandth of a pixel is allowed; the message
        // prints the point actually returned.
        QVERIFY2(std::abs(constrained.x() - expected.x()) < 1e-3 && std::abs(constrained.y() - expected.y()) < 1e-3,
                 qPrintable(QStringLiteral("%1, %2").arg(constrained.x()).arg(constrained.y())));
        engine.resetBeforeOpen();
    }

    // With a quarter turn the after image is 400 x 600; a point left of the
    // displayed picture lies above the original one.
    void constrainResultPointTurned()
    {
        CProcessEngine engine;
        QVERIFY(openAndWait(engine, openPhoto(m_photo)));
        Access::setRotation(engine, 1);
        // x = -20 is left of the turned picture and moves to 0, while y = 300 lies within its
        // height of 600 and stays.
        const QPointF constrained = engine.constrainResultPoint(QPointF(-20, 300));
        QVERIFY2(std::abs(constrained.x()) < 1e-3 && std::abs(constrained.y() - 300) < 1e-3,
                 qPrintable(QStringLiteral("%1, %2").arg(constrained.x()).arg(constrained.y())));
        engine.resetBeforeOpen();
    }

private:
    CEngineSession m_session;
    QString m_photo;
};

// Supplies main(), which creates the application object and runs the test class. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestEngineInfo)
#include "tst_engineInfo.moc"
