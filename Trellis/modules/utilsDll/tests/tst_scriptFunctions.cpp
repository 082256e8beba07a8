/*
 * Checks the functions that CScripting offers to scripts by calling them directly from C++. Before
 * each test, init() creates an empty temporary folder and a new runner, so neither files nor a
 * recorded failure carry over to the next test. The runner writes its messages to a report file
 * next to the script, and report() reads that file back. Many functions answer a negative result
 * with false and a line in the report, and hasFailed() shows whether the run was marked as failed
 * as well.
 */
#include "Scripting.h"

#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtTest/QSignalSpy>
#include <QtTest/QtTest>
#include <QtWidgets/QAction>
#include <QtWidgets/QApplication>
#include <QtWidgets/QCheckBox>
#include <QtWidgets/QLineEdit>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QSlider>

using namespace ORVANE_NAMESPACE;

namespace {

// A failed check leaves only this helper; the test that called it is marked as failed but goes on.
// The file is closed on return, so the content is on disk when the caller uses it.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QString saveImage(const QString &path, const QSize &size, QImage::Format format, QRgb fill)
{
    // fill() with a number stores it as a raw pixel, which is a colour only in a format such as
    // ARGB32. Converting afterwards gives the right pixels in the others: qRgb(90, 90, 90) becomes
    // the grey value 90.
    QImage image(size, QImage::Format_ARGB32);
    image.fill(fill);
    image.convertToFormat(format).save(path);
    return path;
}

} // namespace

class TestScriptFunctions : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        // Replacing the object also removes the folder of the previous test from disk.
        m_folder.reset(new QTemporaryDir);
        m_runner.reset(new CScripting);
        writeFile(m_folder->filePath("t.js"), "var a;");
        // The report takes its name from the script: t.js leads to tReport.txt in the same folder,
        // the file that report() opens.
        m_runner->setPathToScript(m_folder->filePath("t.js"));
    }

    void comparingImages()
    {
        const QString a = saveImage(m_folder->filePath("a.png"), {20, 10}, QImage::Format_ARGB32, qRgb(10, 20, 30));
        const QString gray = saveImage(m_folder->filePath("g.png"), {20, 10}, QImage::Format_Grayscale8, qRgb(90, 90, 90));
        const QString wide = saveImage(m_folder->filePath("w.png"), {21, 10}, QImage::Format_ARGB32, qRgb(0, 0, 0));
        writeFile(m_folder->filePath("broken.png"), "not an image");

        QVERIFY(m_runner->isEqualImages(a, a));
        QVERIFY(report().contains(QLatin1String("The difference of the two pictures is 0 !")));
        QVERIFY(!m_runner->isEqualImages(a, a, 0.0)); // 0 is not below 0
        QVERIFY(!m_runner->isEqualImages(a, gray));
        QVERIFY(!m_runner->isEqualImages(a, wide));
        // report() returns everything written so far, so a check says something about the last
        // call only if its text did not occur earlier in the test.
        QVERIFY(report().contains(QLatin1String("Error, pictures must have identical dimensions!")));
        QVERIFY(!m_runner->isEqualImages(a, m_folder->filePath("none.png")));
        QVERIFY(report().contains(QStringLiteral("Image [%1] doesn't exist!").arg(m_folder->filePath("none.png"))));
        QVERIFY(!m_runner->isEqualImages(m_folder->filePath("broken.png"), a));
        QVERIFY(report().contains(QStringLiteral("Loading image [%1] failed!").arg(m_folder->filePath("broken.png"))));
        // All the mismatches and unreadable files above are plain negative answers and do not fail
        // the run.
        QVERIFY(!m_runner->hasFailed());
    }

    void comparingImageSizes()
    {
        const QString base = saveImage(m_folder->filePath("b.png"), {100, 100}, QImage::Format_RGB32, 0);
        // Differs from the base by 2 in width and 1 in height and still counts as equal. The next
        // picture differs by 3 in width and does not, so the default tolerance ends between 2 and
        // 3.
        const QString near = saveImage(m_folder->filePath("n.png"), {102, 99}, QImage::Format_RGB32, 0);
        const QString far = saveImage(m_folder->filePath("f.png"), {103, 100}, QImage::Format_RGB32, 0);
        QVERIFY(m_runner->isEqualImagesBySize(base, near));
        QVERIFY(!m_runner->isEqualImagesBySize(base, far));
        QVERIFY(report().contains(QLatin1String("The difference of the two pictures is 3 in width and 0 in height!")));
    }

    void comparingValues()
    {
        // The number 1 and the text "1" are equal here, so values of different types are compared
        // after a conversion.
        QVERIFY(m_runner->compare(1, QStringLiteral("1")));
        // With false as the third argument a mismatch is reported but the run is not marked as
        // failed. The call further down leaves the argument out and does mark it.
        QVERIFY(!m_runner->compare(1, 2, false));
        QVERIFY(report().contains(QLatin1String("fail reason: compare actual (1) != expected (2)")));
        QVERIFY(!m_runner->hasFailed());
        QVERIFY(!m_runner->compare(QStringLiteral("x"), QStringLiteral("y")));
        QVERIFY(m_runner->hasFailed());
    }

    void folders()
    {
        QDir dir(m_folder->path());
        // The folder gets two plain files, a hidden one, an empty subfolder and a subfolder with a
        // file in it, so each rule of counting and clearing has its own entry.
        QVERIFY(dir.mkpath("box/empty") && dir.mkpath("box/full"));
        writeFile(dir.filePath("box/1.txt"), "1");
        writeFile(dir.filePath("box/2.txt"), "2");
        writeFile(dir.filePath("box/.hidden"), "h");
        writeFile(dir.filePath("box/full/keep.txt"), "k");
        const QString box = dir.filePath("box");
        QCOMPARE(m_runner->dirContentCount(box), 2u);
        // By default only the two visible files count. With false the two subfolders are added,
        // which makes 4; the hidden file is in neither number.
        QCOMPARE(m_runner->dirContentCount(box, false), 4u);
        // A path to a file is not a folder and gives 0.
        QCOMPARE(m_runner->dirContentCount(dir.filePath("box/1.txt")), 0u);
        // Clearing does not go down into subfolders: plain files and the empty folder disappear,
        // while the hidden file and the folder with content stay.
        m_runner->clearDir(box);
        QVERIFY(QFile::exists(dir.filePath("box/.hidden")));
        QVERIFY(QFile::exists(dir.filePath("box/full/keep.txt")));
        QVERIFY(!QFile::exists(dir.filePath("box/empty")));
        QVERIFY(!QFile::exists(dir.filePath("box/1.txt")));
    }

    void files()
    {
        writeFile(m_folder->filePath("e1"), "");
        writeFile(m_folder->filePath("e2"), "");
        writeFile(m_folder->filePath("x"), QByteArray(1500, 'x'));
        // Has the same size as x and differs only in its last byte, so comparing sizes or just the
        // start of the files would not be enough.
        writeFile(m_folder->filePath("y"), QByteArray(1499, 'x') + "y");
        QVERIFY(m_runner->isEqualFiles(m_folder->filePath("e1"), m_folder->filePath("e2")));
        // An empty path is never equal to a file, not even to an empty one.
        QVERIFY(!m_runner->isEqualFiles(QString(), m_folder->filePath("e2")));
        QVERIFY(!m_runner->isEqualFiles(m_folder->filePath("x"), m_folder->filePath("y")));
        QVERIFY(m_runner->copyFile(m_folder->filePath("x"), m_folder->filePath("x2")));
        QVERIFY(m_runner->isEqualFiles(m_folder->filePath("x"), m_folder->filePath("x2")));
        // The target exists already and is not overwritten, so the copy fails.
        QVERIFY(!m_runner->copyFile(m_folder->filePath("y"), m_folder->filePath("x2")));
        QVERIFY(m_runner->removeFile(m_folder->filePath("x2")));
        QVERIFY(!m_runner->isFileExist(m_folder->filePath("x2")));
        QVERIFY(m_runner->stringEndsWith(QStringLiteral("photo.JPG"), QStringLiteral(".JPG")));
        QVERIFY(!m_runner->stringEndsWith(QStringLiteral("photo.JPG"), QStringLiteral(".jpg")));
    }

    void widgetsByName()
    {
        QWidget window;
        auto *edit = new QLineEdit(&window);
        edit->setObjectName(QStringLiteral("name"));
        auto *slider = new QSlider(&window);
        slider->setObjectName(QStringLiteral("angle"));
        slider->setRange(0, 100);
        auto *check = new QCheckBox(&window);
        check->setObjectName(QStringLiteral("grid"));
        auto *button = new QPushButton(&window);
        button->setObjectName(QStringLiteral("go"));
        // An action is not a widget but is a child object of the window too, so the lookup by name
        // has to cover both kinds.
        auto *action = new QAction(&window);
        action->setObjectName(QStringLiteral("crop"));
        action->setCheckable(true);
        action->setEnabled(false);
        // Needed for the visibility check below, because a child widget is not visible until its
        // window is shown.
        window.show();

        m_runner->setLineEditText(&window, QStringLiteral("name"), QStringLiteral("IMG"));
        QCOMPARE(m_runner->getLineEditText(&window, QStringLiteral("name")), QStringLiteral("IMG"));
        QCOMPARE(m_runner->getLineEditText(&window, QStringLiteral("missing")), QString());
        // The key press goes in after the text that was set before, so "IMG" becomes "IMGa".
        m_runner->shortcut(edit, QLatin1Char('a'), Qt::NoModifier);
        QCOMPARE(edit->text(), QStringLiteral("IMGa"));

        QSignalSpy undo(m_runner.data(), &CScripting::createUndoCommandForSlider);
        m_runner->setSlider(&window, QStringLiteral("angle"), 42);
        QCOMPARE(m_runner->getSliderValue(&window, QStringLiteral("angle")), 42);
        // Setting a slider through the runner announces exactly one undo command, which carries
        // the slider's name. Reading the value adds none.
        QCOMPARE(undo.count(), 1);
        QCOMPARE(undo.at(0).at(0).toString(), QStringLiteral("angle"));
        // An unknown name gives a neutral value in place of an error: 0 here, an empty text for an
        // edit field and false for the state questions.
        QCOMPARE(m_runner->getSliderValue(&window, QStringLiteral("missing")), 0);

        QSignalSpy clicked(button, &QPushButton::clicked);
        m_runner->clickButton(&window, QStringLiteral("go"));
        QCOMPARE(clicked.count(), 1);
        m_runner->setItemChecked(&window, QStringLiteral("grid"), true);
        QVERIFY(m_runner->isItemChecked(&window, QStringLiteral("grid")));
        // The same call handles the check box and the action, and it checks the action although
        // that is disabled.
        m_runner->setItemChecked(&window, QStringLiteral("crop"), true);
        QVERIFY(m_runner->isItemChecked(&window, QStringLiteral("crop")));
        QVERIFY(!m_runner->isItemEnabled(&window, QStringLiteral("crop")));
        QVERIFY(m_runner->isItemEnabled(&window, QStringLiteral("go")));
        QVERIFY(m_runner->isItemVisible(&window, QStringLiteral("go")));
        QVERIFY(!m_runner->isItemVisible(&window, QStringLiteral("missing")));
        QVERIFY(!m_runner->isItemChecked(nullptr, QStringLiteral("grid")));
        QCOMPARE(m_runner->getSubObject(&window, QStringLiteral("crop")), action);
        QCOMPARE(m_runner->getSubObject(nullptr, QStringLiteral("crop")), nullptr);
    }

    void messageBoxRecords()
    {
        QVERIFY(!m_runner->isMessageBoxShown(QStringLiteral("a")));
        m_runner->addShownMessageBox(QStringLiteral("first"));
        m_runner->addShownMessageBox(QStringLiteral("second"));
        QVERIFY(m_runner->isMessageBoxShown(QStringLiteral("second")));
        // Records keep their order and are counted from 0: "first" is found at 0 but not at 1, and
        // an index past the end, such as 5, is just no match.
        QVERIFY(m_runner->isMessageBoxShown(QStringLiteral("first"), 0));
        QVERIFY(!m_runner->isMessageBoxShown(QStringLiteral("first"), 1));
        QVERIFY(!m_runner->isMessageBoxShown(QStringLiteral("first"), 5));
        QVERIFY(!m_runner->isMessageBoxShown(QStringLiteral("First")));
        QVERIFY(!m_runner->hasFailed());
        // An empty text is treated as an error: it fails the run and leaves a line in the report,
        // unlike the unsuccessful lookups above.
        m_runner->addShownMessageBox(QString());
        QVERIFY(m_runner->hasFailed());
        QVERIFY(report().contains(QLatin1String("Empty message for message box")));
    }

    void settings()
    {
        const QString key = QStringLiteral("scriptFunctionsTestKey");
        // The test needs the key to be absent at the start, and so it removes the key again at the
        // end.
        QVERIFY(!m_runner->hasSettingKey(key));
        // A missing key gives an invalid QVariant, which can be told apart from a stored 0 or an
        // empty text.
        QVERIFY(!m_runner->getSettingValue(key).isValid());
        m_runner->setSettingValue(key, 7);
        QVERIFY(m_runner->hasSettingKey(key));
        QCOMPARE(m_runner->getSettingValue(key).toInt(), 7);
        m_runner->removeSettingKey(key);
        QVERIFY(!m_runner->hasSettingKey(key));
    }

    void waitZeroReturns()
    {
        m_runner->wait(0);
        QCOMPARE(m_runner->platformName(), QStringLiteral("mac_os_x"));
    }

private:
    QString report() const
    {
        // The file is opened anew on each call, so the text includes what the runner has just
        // written. Without a report the result is empty, and a check for a message then fails.
        QFile file(m_folder->filePath("tReport.txt"));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    // Members are destroyed in reverse order, so with the folder declared first the runner goes
    // before the folder it writes to.
    QScopedPointer<QTemporaryDir> m_folder;
    QScopedPointer<CScripting> m_runner;
};

QTEST_MAIN(TestScriptFunctions)
#include "tst_scriptFunctions.moc"
