#pragma once

#include "utilsDll_global.h"

#include <QtCore/QMutex>
#include <QtCore/QObject>
#include <QtCore/QVariant>

#include <memory>

class QSettings;
class QTemporaryDir;

namespace ORVANE_NAMESPACE {

// The settings overlay of a scripted run: an INI file "lnvo3.ini" in a
// private temporary folder, seeded from "DefaultTemporarySettins.ini" in the
// folder of the reference path (the executable's real, absolute path; a
// relative one seeds nothing). Every write is on disk at
// once. The folder and the file are removed with the object.
//
// While it is set, the CSettings objects of every thread share it, so each
// operation takes its lock; an array read or write in progress is still one
// thread's business.
class UTILSDLL_EXPORT CTemporarySettings : public QObject
{
    Q_OBJECT
public:
    explicit CTemporarySettings(const char *referencePath);
    ~CTemporarySettings() override;

    QString tempSettingsPath() const;
    // The private folder that holds the file; empty when none could be made.
    QString folderPath() const;
    // Only reported by tempSettingsPath(); the open file does not change.
    void setSharedSettingsPath(const QString &path);

    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);
    void remove(const QString &key);
    bool contains(const QString &key) const;
    void clear();
    void sync();

    int beginReadArray(const QString &prefix);
    void beginWriteArray(const QString &prefix, int size = -1);
    void endArray();
    void setArrayIndex(int index);

private:
    // Null when no private folder could be made: reads then give the
    // defaults and writes are lost.
    std::unique_ptr<QSettings> m_settings;
    std::unique_ptr<QTemporaryDir> m_tempDir;
    QString m_sharedSettingsPath;
    mutable QMutex m_mutex;
};

// Path of the file of the overlay constructed last; empty before the first.
UTILSDLL_EXPORT extern QString g_temporarySettingsFilePath;

} // namespace ORVANE_NAMESPACE
