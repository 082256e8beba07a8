#pragma once

#include "utilsDll_global.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QSettings>

namespace ORVANE_NAMESPACE {

class CTemporarySettings;

// The product's settings store, per user: "Orvane Labs/lnvo3/Data.plist" in
// the user's config folder, in the native settings format (INI on Linux).
// Meant to be built on the spot as a local object; use it on the thread that
// made it.
//
// While a temporary overlay is set (scripted runs), every object not built
// persistent-only reads and writes the overlay instead, so a scripted run
// neither sees nor changes the user's settings. This is decided anew on each
// call. Writes to the overlay reach its file at once; writes to the store
// reach the disk on sync() or when the object is destroyed.
class UTILSDLL_EXPORT CSettings : public QObject
{
    Q_OBJECT
public:
    explicit CSettings(QObject *parent = nullptr, bool persistentOnly = false);
    // The scope plays no part: the store is the same.
    explicit CSettings(QSettings::Scope scope, QObject *parent = nullptr);
    // Works on `fileName` in `format` instead of the store (the overlay, when
    // set, still takes precedence).
    CSettings(const QString &fileName, QSettings::Format format, QObject *parent = nullptr);
    ~CSettings() override;

    QVariant value(const QString &key, const QVariant &defaultValue = QVariant()) const;
    void setValue(const QString &key, const QVariant &value);
    bool contains(const QString &key) const;
    void remove(const QString &key);

    // On the overlay the group is emulated for this object only: one level,
    // a second beginGroup replaces the first.
    void beginGroup(const QString &prefix);
    void endGroup();
    QString group() const;

    int beginReadArray(const QString &prefix);
    void beginWriteArray(const QString &prefix, int size = -1);
    void endArray();
    void setArrayIndex(int index);

    void sync();

    bool usingTemporarySettings() const;
    QString localKey(const QString &key) const;

    // Connects to the overlay's destruction (done by the constructors) so
    // that this object logs the switch back to the store.
    void connectSlots();
    void logWhenTempSettingsDeleted();

    // Sets the process-wide overlay, or drops it when called with null. The
    // caller keeps ownership; destroying the overlay drops it too. Call on
    // the main thread before other threads use settings.
    static void setTemporarySettings(CTemporarySettings *settings = nullptr);
    // The overlay in use; null when the settings go to the store.
    static CTemporarySettings *temporarySettings();

    // One value of the store as it is on disk now, read past QSettings'
    // per-process copy: for values another process writes (the link's ports
    // and secrets). QSettings can keep a stale copy of a store that another
    // process rewrote. The overlay plays no part.
    static QVariant valueOnDisk(const QString &key);

    // One value of the per-user preferences file, as text; `defaultValue`
    // when it is missing or empty. The overlay plays no part.
    static QString getStringFromPreferencesFile(const QString &key, const QString &defaultValue = QString());

private:
    QSettings m_settings;
    QString m_group;
    bool m_persistentOnly = false;
    bool m_unsynced = false; // changes of m_settings not yet synced by sync()

    static QPointer<CTemporarySettings> m_tempSettings;
};

} // namespace ORVANE_NAMESPACE
