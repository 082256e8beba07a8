/*
 * Gives a test program its main() and the builders for its files on disk. LNVO3_CAF_TEST_MAIN
 * brings up the application, then the correction engine, and runs the test object between
 * Initialize and Finalize. The writing helpers report failure by their return value instead of
 * asserting, so a test wraps them in QVERIFY. A photograph passes through writePicture(), tag()
 * and openImage(), while modules and lists go through CafWriter to the manager's own paths unless
 * another is given. tag() runs the exiv2 program, which must be installed.
 */
#pragma once
// Fixtures of the calibration-module tests: an application with a chosen host
// mode, a process engine that records the module it is given, tagged
// photographs and fixture lists and modules.

#include "CAFModulesManager.h"
#include "CafWriter.h"
#include "DrawnPhoto.h"
#include "IApplicationInterface.h"
#include "IProcessEngine.h"

#include <OrvaneCorrectionEngine/CorrectionEngine.h>
#include <OrvaneFramework/Image.h>
#include <OrvaneFramework/PixelData.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QFileInfo>
#include <QtCore/QProcess>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <QtTest/QtTest>

// There is no Q_OBJECT here, so qt_metacast() is written by hand; it is what lets qobject_cast
// find the interface on the application object. Tests set mode and engine directly. The engine is
// not owned and is null until set.
class CafTestApplication : public QApplication, public IApplicationInterface
{
public:
    CafTestApplication(int &argc, char **argv) : QApplication(argc, argv) {}
    void *qt_metacast(const char *name) override
    {
        // The interface is the second base and lies at another address than the QApplication part,
        // so the pointer must be cast before it becomes a void pointer.
        if (name && !qstrcmp(name, IApplicationInterface_iid))
            return static_cast<IApplicationInterface *>(this);
        return QApplication::qt_metacast(name);
    }

    int mode = 1;
    IProcessEngine *engine = nullptr;

    int applicationMode() const override { return mode; }
    IProcessEngine *processEngine() override { return engine; }
    QMainWindow *mainWindow() const override { return nullptr; }
    bool isMainWindowActive() const override { return true; }
    QByteArray saveApplicationState() override { return QByteArray(); }
    void restoreApplicationState(const QByteArray &) override {}
    QString hostDisplayName() const override { return QString(); }
    ORVANE_NAMESPACE::PhotoshopClientDataStructure *photoshopData() override { return nullptr; }
    QDateTime startTime() const override { return QDateTime(); }
    bool startedWithFiles() const override { return false; }
    QString previousRunState() const override { return QString(); }

    // The cast is unchecked: it holds only in a program whose application object is a
    // CafTestApplication, as the main() below creates.
    static CafTestApplication *instance() { return static_cast<CafTestApplication *>(QCoreApplication::instance()); }
};

class RecordingProcessEngine : public IProcessEngine
{
public:
    QString openedImagePath() const override { return QString(); }
    bool hasOpenedImage() const override { return true; }
    bool isInInitialState() const override { return true; }
    bool hasUnsavedCorrections() const override { return false; }
    void setCalibrationModule(const Orvane::CalibrationModule *module) override
    {
        // Pointers are kept in call order, null included. The list owns nothing and does not keep
        // a module alive.
        modules.append(module);
    }
    QList<const Orvane::CalibrationModule *> modules;
};

#define LNVO3_CAF_TEST_MAIN(TestObject)                                                                       \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        CafTestApplication app(argc, argv);                                                                  \
        Orvane::Engine::Initialize(Orvane::Engine::Configuration());                                         \
        TestObject tc;                                                                                       \
        const int result = QTest::qExec(&tc, argc, argv);                                                    \
        Orvane::Engine::Finalize();                                                                          \
        return result;                                                                                       \
    }

namespace CafTest {

inline CAFModulesManager &manager()
{
    return CAFModulesManager::instance();
}

// Gives each assignment its own -M, so two of them become "-q -M a -M b path". The arguments go to
// the program as a list, without a shell, so the spaces inside an assignment need no quoting. A
// program that cannot be started yields a negative code and therefore false.
inline bool tag(const QString &path, const QStringList &assignments)
{
    QStringList args{QStringLiteral("-q")};
    for (const QString &a : assignments)
        args << QStringLiteral("-M") << a;
    args << path;
    return QProcess::execute(QStringLiteral("exiv2"), args) == 0;
}

// A TIFF without EXIF (Qt here writes no TIFF), through the framework's saver.
inline bool writeTiff(const QString &path, int width = 96, int height = 64)
{
    Orvane::PixelData pixels(Orvane::kSampleTypeUInt8, Orvane::kSampleLayoutRGB, width, height);
    if (!pixels.IsOK())
        return false;
    auto *rows = static_cast<unsigned char *>(pixels.Buffer());
    // Each row gets one grey level, rising downwards: with height 64, row 0 is 0, row 32 is 127
    // and row 63 is 251. Rows start GetBytesPerRow() apart, which may exceed the three bytes per
    // pixel filled here.
    for (int y = 0; y < height; ++y)
        memset(rows + size_t(y) * pixels.GetBytesPerRow(), y * 255 / height, size_t(width) * 3);
    Orvane::Status status;
    return Orvane::SavePixelDataWithExif(pixels, nullptr, Orvane::kFileFormatTIFF, QFile::encodeName(path).constData(),
                                         Orvane::Dictionary(), status);
}

// A picture of the format its name ends with (".tif" and ".dng" are TIFFs).
inline bool writePicture(const QString &path)
{
    // Lower case makes "A.TIF" a TIFF as well. Every other suffix gets JPEG data, whatever it
    // says.
    const QString suffix = QFileInfo(path).suffix().toLower();
    if (suffix == QLatin1String("tif") || suffix == QLatin1String("tiff") || suffix == QLatin1String("dng"))
        return writeTiff(path);
    return drawnPhoto(320, 240).save(path, "JPEG");
}

// A camera's own file: make, model, time of origin and a maker note.
inline QString cameraPhoto(const QString &path, const QString &make, const QString &model,
                           const QString &timeOfOrigin = QStringLiteral("2024:05:01 10:20:30"))
{
    if (!writePicture(path))
        return QString();
    QStringList tags{QStringLiteral("set Exif.Image.Make Ascii ") + make,
                     QStringLiteral("set Exif.Image.Model Ascii ") + model,
                     QStringLiteral("set Exif.Photo.DateTimeOriginal Ascii ") + timeOfOrigin,
                     QStringLiteral("set Exif.Photo.MakerNote Undefined 4 1 2 3 4")};
    // A ".dng" is written as a plain TIFF; this tag is what marks it as a DNG.
    if (path.endsWith(QLatin1String(".dng"), Qt::CaseInsensitive))
        tags << QStringLiteral("set Exif.Image.DNGVersion Byte 1 4 0 0");
    return tag(path, tags) ? path : QString();
}

inline COrvaneImageWrapperPtr openImage(const QString &path)
{
    QString error;
    return COrvaneImageWrapperPtr(
            COrvaneImageWrapper::openFile(path, 0, COrvaneImageWrapper::kLevelFull, -1, nullptr, &error));
}

inline CafWriter::Module module(const std::string &cid, const std::string &make, const std::string &model,
                                const std::string &description = "Fixture module")
{
    CafWriter::Module m;
    m.cid = cid;
    m.make = make;
    m.model = model;
    m.sensorWidthMm = 7.4;
    m.focalMin = 6;
    m.focalMax = 30;
    m.description = description;
    // The samples start with 6 and 30, the same numbers as focalMin and focalMax; change them
    // together.
    m.samples = {{6, 0.01, 0, 0}, {30, 0.002, 0, 0}};
    return m;
}

inline bool writeModule(const CafWriter::Module &m, const QString &folder = CAFModulesManager::modulesFolder())
{
    std::string error;
    return CafWriter::writeModule(m, QFile::encodeName(folder).toStdString(), error);
}

inline bool writeList(const CafWriter::List &list, const QString &path = CAFModulesManager::cafListFilePath())
{
    std::string error;
    return CafWriter::writeList(list, QFile::encodeName(path).toStdString(), error);
}

// Removes every file of the module folder.
inline void clearModulesFolder()
{
    QDir folder(CAFModulesManager::modulesFolder());
    // The name list is complete before the first removal, so deleting inside the loop does not
    // disturb it. Subfolders are left alone.
    for (const QString &name : folder.entryList(QDir::Files | QDir::Hidden)) {
        QFile::setPermissions(folder.filePath(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        folder.remove(name);
    }
}

} // namespace CafTest
