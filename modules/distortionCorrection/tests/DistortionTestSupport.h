/*
 * Lets a test drive the distortion code against an in-memory engine and then inspect what reached
 * it through public members. The engine overrides either store into those members or answer from
 * them, so a test can also preset the picture's size, format and path. The helpers in the
 * namespace write module files and bring the process-wide module manager back to a neutral state;
 * call the reset between tests, since the singleton carries its state from one to the next.
 */
#pragma once
// Test doubles of the distortion tests: an engine that keeps a result
// dictionary, and calibration modules written in the framework's format.
#include "CAFModulesManager.h"
#include "CEDualString.h"
#include "Singleton.h"
#include "ViewTestSupport.h"
#include "storageLocation.h"

#include <OrvaneFramework/Value.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QJsonArray>
#include <QtCore/QJsonDocument>
#include <QtCore/QJsonObject>

// Keeps parameters as the process engine does (a change of an equal value
// is no change) and records the calibration modules it is handed.
class RecordingEngine : public FakeEngine
{
public:
    bool addCEDictionaryParameters(const Orvane::Dictionary &dictionary) override
    {
        // Counted before the empty check, so a call with an empty dictionary raises the counter
        // although it returns false.
        ++dictionaryCalls;
        if (dictionary.Count() == 0)
            return false;
        result.AddEntriesFromDictionary(dictionary);
        return true;
    }
    bool removeCEProperty(const CCEDualString &key) override
    {
        // Recorded even when the key is absent: removing a stored key twice leaves two entries
        // here, and returns true, then false.
        removed.append(QString::fromStdString(key.toStdString()));
        if (!result.HasValueForKey(key.toStdString()))
            return false;
        result.RemoveValueForKey(key.toStdString());
        return true;
    }
    bool changeCEPropertyFloat(const CCEDualString &key, double value) override
    {
        result.SetValueForKey(key.toStdString(), Orvane::Value(value));
        return true;
    }
    void addToReferenceDictionary(const Orvane::Dictionary &dictionary) override
    {
        reference.AddEntriesFromDictionary(dictionary);
    }
    Orvane::Dictionary resultDictionary() const override { return result; }
    bool isPictureLoaded() const override { return pictureLoaded; }
    const QSize &originalImageSize() const override { return size; }
    // Keeps bare pointers in call order, null included. The list owns nothing, so an entry may be
    // dereferenced only while its module is still alive.
    void setCalibrationModule(const Orvane::CalibrationModule *module) override { modules.append(module); }
    Orvane::FileFormat inputFormat() const override { return format; }
    QString imageFilePath() const override { return filePath; }

    // Back to a fresh engine with a picture.
    void clear()
    {
        // Resets this class's own members only; anything FakeEngine holds stays. The values match
        // the member initialisers below, so change both together.
        result.RemoveAllValues();
        reference.RemoveAllValues();
        removed.clear();
        dictionaryCalls = 0;
        pictureLoaded = true;
        size = QSize(600, 400);
        modules.clear();
        format = Orvane::kFileFormatNone;
        filePath.clear();
    }

    QString text(const char *key) const
    {
        const Orvane::Value v = result.GetValueForKey(key);
        // A missing key gives a null string, which compares equal to an empty one; use has() to
        // tell the two apart.
        return v.IsValid() ? QString::fromStdString(v.AsString()) : QString();
    }
    bool has(const char *key) const { return result.HasValueForKey(key); }

    Orvane::Dictionary result;
    Orvane::Dictionary reference;
    QStringList removed;
    int dictionaryCalls = 0;
    bool pictureLoaded = true;
    QSize size = QSize(600, 400);
    QList<const Orvane::CalibrationModule *> modules;
    Orvane::FileFormat format = Orvane::kFileFormatNone;
    QString filePath;
};

namespace DistortionTest {

// Writes "<folder>/<id>.caf" with one distortion sample.
inline QString writeModule(const QString &folder, const QString &id, double k1, double k2 = 0.0)
{
    // The sample's focal length equals the lens's focalMin and focalMax below, so this single
    // sample covers the whole range of the lens.
    const QJsonObject sample{{"focal", 10.0}, {"k1", k1}, {"k2", k2}, {"k3", 0.0}};
    const QJsonObject module{{"format", "lnvo3-caf"},
                             {"formatVersion", 1},
                             {"id", id},
                             {"description", "test lens"},
                             {"body", QJsonObject{{"make", "Testmaker"}, {"model", "Testmaker T1"}, {"sensorWidthMm", 23.5}}},
                             {"lens", QJsonObject{{"model", "Test 10mm"}, {"focalMin", 10.0}, {"focalMax", 10.0}}},
                             {"distortion", QJsonArray{sample}}};
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(id + QStringLiteral(".caf"));
    QFile file(path);
    // An existing file with the same id is overwritten; an empty path tells the caller that the
    // file couldn't be opened.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return QString();
    file.write(QJsonDocument(module).toJson());
    // The QFile destructor flushes and closes the file on return, so the caller can read it
    // straight away.
    return path;
}

inline QString modulesFolder()
{
    return ORVANE_NAMESPACE::CStorageLocation::cafDataPath();
}

inline CAFModulesManager &manager()
{
    return Singleton<CAFModulesManager>::instance();
}

// Back to "no module, no facts" between tests.
inline void resetManager()
{
    CAFModulesManager &m = manager();
    m.applyPendingCafListReplacement();
    m.setOriginalImage(-1);
    m.setMatchingModuleIds({});
    m.setImageSupported(false);
    // Empty handlers replace those a test installed, as a lambda that captured the test's locals
    // must not be called after the test ends.
    m.setModulesDialogHandler({});
    m.setOriginalExifRequestHandler({});
    // This state is set through a static call on the dialog class, not through the manager, so it
    // needs its own reset.
    CCafDialog::setModulesState(-1);
}

} // namespace DistortionTest
