#pragma once
// Correction modules that implement the contract directly and write every
// call the host makes into one shared journal, and an engine with a picture.
#include "CCorrectionModuleHost.h"
#include "RecordingLogger.h"
#include "ViewTestSupport.h"

#include <QtCore/QDataStream>

// An engine whose picture is ready unless told otherwise.
class LoadedEngine : public FakeEngine
{
public:
    bool isPictureLoaded() const override { return loaded; }
    bool loaded = true;
};

class FakeModule : public QObject, public ICorrectionModuleInterface
{
    Q_OBJECT
    Q_INTERFACES(ICorrectionModuleInterface ISerializableInterface)
public:
    // A null journal is allowed: the module then records nothing but still keeps its state.
    FakeModule(const QString &key, int order, QStringList *journal, bool cancelable = true)
        : m_key(key), m_order(order), m_journal(journal), m_cancelable(cancelable)
    {
    }
    ~FakeModule() override
    {
        // Counts into an int of the test, which must outlive the module because the host deletes
        // it late.
        if (deletions)
            ++*deletions;
    }

    // The module's whole state is `state` and its enabled flag.
    QByteArray serialize() override
    {
        // State first, then the flag: deserialize, applyPending and restoreState read in this same
        // order. Bytes still waiting in `pending` are not included, so until applyPending runs
        // this returns the state from before the deferred restore.
        QByteArray bytes;
        QDataStream stream(&bytes, QIODevice::WriteOnly);
        stream << state << enabled;
        return bytes;
    }
    // With `defers`, a deferred restore keeps the bytes until the next output
    // (`applyPending`), as the keystoning, horizon and crop modules do.
    void deserialize(const QByteArray &bytes, bool deferred, const QString & = QString()) override
    {
        // Only the last deferred bytes are kept, and state and enabled stay as they were.
        if (defers && deferred) {
            pending = bytes;
            write(QStringLiteral("deserialize deferred"));
            return;
        }
        // An immediate restore replaces a waiting one; otherwise a later applyPending would put
        // the older bytes back over it.
        pending.clear();
        QDataStream stream(bytes);
        stream >> state >> enabled;
        // Written after reading, so the entry names the restored state, as in
        // "Crop.deserialize(initial)".
        write(QStringLiteral("deserialize(%1)").arg(state));
    }
    void applyPending()
    {
        if (pending.isEmpty())
            return;
        QDataStream stream(pending);
        stream >> state >> enabled;
        pending.clear();
    }
    QString key() const override { return m_key; }

    void setCorrectionModuleHost(ICorrectionModuleHost *h) override
    {
        host = h;
        write(QStringLiteral("attached"));
    }
    ISerializableInterface *serializableInterface() override { return this; }
    const ISerializableInterface *serializableInterface() const override { return this; }
    QObject *qobject() override { return this; }
    QWidget *createToolPane(QWidget *) override { return nullptr; }
    COutsidePanelWidget *createOutsidePanelWidget(QWidget *) override { return nullptr; }
    void updateToolPaneIcon() override {}
    int order() const override { return m_order; }
    void setEnabled(bool on, const QStringList &why) override
    {
        // Not journaled; the counter rises even when the flag keeps its value, which lets a test
        // see that an unchanged module was called too.
        enabled = on;
        reason = why;
        ++enableCalls;
    }
    void activateSpecificCorrection(const QString &argument) override
    {
        write(QStringLiteral("activate(%1)").arg(argument));
    }
    void additionalControlTouched(const QString &argument) override
    {
        write(QStringLiteral("touch(%1)").arg(argument));
    }
    void resetForNewImage() override { write(QStringLiteral("resetForNewImage")); }
    void resetModule(bool all) override { write(QStringLiteral("reset(%1)").arg(all ? "all" : "one")); }
    void resetCorrection() override { write(QStringLiteral("resetCorrection")); }
    // Notes which correction was current when the tool committed.
    void applyCorrection(bool *applied = nullptr) override
    {
        // The suffix shows whether the host had already let go of the tool:
        // "Keystoning.apply@Keystoning" means it was still current,
        // "Crop.apply@Empty_Correction_ID" that it no longer was.
        write(QStringLiteral("apply@%1").arg(host ? host->currentCorrectionId() : QString()));
        if (applied)
            *applied = true;
    }
    void restoreState(const QByteArray &saved) override
    {
        pending.clear();
        QDataStream stream(saved);
        stream >> state >> enabled;
        // A different word from deserialize, so the journal tells a cancelled module's restore
        // from that of the others.
        write(QStringLiteral("restore(%1)").arg(state));
    }
    QWidget *createSettingsWidget(QWidget *) override { return nullptr; }
    QString title() const override { return m_key; }
    bool isEnabled() const override { return enabled; }
    bool isCancelable() const override { return m_cancelable; }

    QString state = QStringLiteral("initial");
    bool enabled = false;
    bool defers = false;
    QByteArray pending;
    QStringList reason;
    int enableCalls = 0;
    ICorrectionModuleHost *host = nullptr;
    int *deletions = nullptr;

private:
    void write(const QString &call)
    {
        if (m_journal)
            m_journal->append(m_key + QLatin1Char('.') + call);
    }

    QString m_key;
    int m_order;
    QStringList *m_journal;
    bool m_cancelable;
};

// Named as the real modules, whose tool mode the host reads.
class CKeystoningCorrection : public FakeModule
{
    Q_OBJECT
public:
    using FakeModule::FakeModule;
};

// Q_OBJECT gives the class its own meta-object, so className() reports CHorizonCorrection and not
// FakeModule.
class CHorizonCorrection : public FakeModule
{
    Q_OBJECT
public:
    using FakeModule::FakeModule;
};

// The six modules in the main window's registration order and orders.
struct SixModules
{
    explicit SixModules(CCorrectionModuleHost &host, QStringList *journal)
    {
        // Registration order differs from order() on purpose of the checks: Horizon (4) comes
        // before Keystoning (3) and TiltShift (6) before Crop (5), so an expected sequence shows
        // which of the two the host followed.
        distortion = new FakeModule(QStringLiteral("Distortion"), 0, journal, false);
        anamorphosis = new FakeModule(QStringLiteral("Anamorphosis"), 1, journal, false);
        horizon = new CHorizonCorrection(QStringLiteral("Horizon"), 4, journal);
        keystoning = new CKeystoningCorrection(QStringLiteral("Keystoning"), 3, journal);
        tiltShift = new FakeModule(QStringLiteral("TiltShift"), 6, journal);
        crop = new FakeModule(QStringLiteral("Crop"), 5, journal);
        for (FakeModule *m : all())
            host.registerModule(m);
    }
    QList<FakeModule *> all() const { return {distortion, anamorphosis, horizon, keystoning, tiltShift, crop}; }
    // Null for an unknown key; the dispatch tests use the result unchecked, so their rows must
    // name a current module that exists here.
    FakeModule *byKey(const QString &key) const
    {
        for (FakeModule *m : all())
            if (m->key() == key)
                return m;
        return nullptr;
    }
    // "C K": the modules that are on, by first letter (T for TiltShift).
    void setEnabled(const QString &on)
    {
        // Sets the flags directly, so enableCalls stays untouched. An empty text splits into one
        // empty string, which equals no first letter, and switches all six off.
        for (FakeModule *m : all())
            m->enabled = on.split(QLatin1Char(' ')).contains(m->key().left(1));
    }
    QString enabledLetters() const
    {
        // Letters come out in registration order whatever order was passed in: "C K" reads back as
        // "K C".
        QStringList on;
        for (FakeModule *m : all())
            if (m->enabled)
                on.append(m->key().left(1));
        return on.join(QLatin1Char(' '));
    }

    FakeModule *distortion;
    FakeModule *anamorphosis;
    FakeModule *horizon;
    FakeModule *keystoning;
    FakeModule *tiltShift;
    FakeModule *crop;
};
