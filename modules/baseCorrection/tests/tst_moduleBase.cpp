// The module base: its state bytes, its wiring to the host, its default
// frame and the casts the host and the settings column rely on.
#include "CBaseCorrectionModule.h"
#include "COutsidePanelWidget.h"
#include "SceneTestHost.h"
#include "StubModule.h"

#include <QtTest/QtTest>

namespace {

// The smallest module: records what the base calls of it.
class TestModule : public StubModule<CBaseCorrectionModule>
{
    Q_OBJECT
public:
    // The order goes straight to the stub base, and order() must hand it back: contractDefaults
    // passes 6 and reads 6 through the interface.
    explicit TestModule(const QString &key, int order = 2) : StubModule(order), m_key(key) {}

    // Writes the base's flag directly, so a test can start from either state without going through
    // the deserializing it is about to check.
    void setEnabledFlag(bool enabled) { m_isEnabled = enabled; }

    QByteArray serialize() override { return serializeBaseState(); }
    void deserialize(const QByteArray &state, bool deferred, const QString &text = QString()) override
    {
        // The call is recorded and not applied, so the enabled flag stays as it was; baseState
        // therefore calls deserializeBaseState itself.
        deserializeCalls.append({state, deferred, text});
    }
    QString key() const override { return m_key; }
    void attachToHost(ICorrectionModuleHost *host) override
    {
        attachedHost = host;
        // The comparison has to happen inside this call. Made afterwards, it would also pass if
        // the base stored the host after attaching.
        hostStoredBeforeAttach = m_host == host;
    }

    struct DeserializeCall
    {
        QByteArray state;
        bool deferred;
        QString text;
    };
    QList<DeserializeCall> deserializeCalls;
    ICorrectionModuleHost *attachedHost = nullptr;
    bool hostStoredBeforeAttach = false;

private:
    QString m_key;
};

} // namespace

class ModuleBaseTest : public QObject
{
    Q_OBJECT
private slots:
    void baseState_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("startEnabled");
        QTest::addColumn<bool>("enabledAfter");
        // Each row starts in the state opposite to the expected one, so a deserialize that ignored
        // its bytes would fail.
        QTest::newRow("one zero byte disables") << QByteArray(1, '\0') << true << false;
        QTest::newRow("one byte of value 1 enables") << QByteArray(1, '\1') << false << true;
        QTest::newRow("empty bytes disable") << QByteArray() << true << false;
    }
    void baseState()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, startEnabled);
        QFETCH(bool, enabledAfter);
        TestModule module(QStringLiteral("Crop"));
        module.setEnabledFlag(startEnabled);
        module.deserializeBaseState(bytes);
        QCOMPARE(module.isEnabled(), enabledAfter);
        // What it writes back is exactly one byte, 0 or 1.
        QCOMPARE(module.serializeBaseState(), QByteArray(1, enabledAfter ? '\1' : '\0'));
    }

    void hostIsStoredThenAttachedThenForwarded()
    {
        SceneTestHost host;
        TestModule first(QStringLiteral("Keystoning"), 3);
        TestModule second(QStringLiteral("Horizon"), 4);
        for (TestModule *module : {&first, &second}) {
            module->setCorrectionModuleHost(&host);
            QCOMPARE(module->attachedHost, static_cast<ICorrectionModuleHost *>(&host));
            QVERIFY(module->hostStoredBeforeAttach);
        }
        // The spies start after the wiring, so a signal sent while attaching is not counted. One
        // count per module also rules out a doubled connection.
        QSignalSpy firstSpy(&first, &CBaseCorrectionModule::correctionOrModuleStateIsChanged);
        QSignalSpy secondSpy(&second, &CBaseCorrectionModule::correctionOrModuleStateIsChanged);
        emit host.correctionOrModuleStateIsChanged();
        QCOMPARE(firstSpy.count(), 1);
        QCOMPARE(secondSpy.count(), 1);
    }

    void sceneItemGroupIsTheHostsGroupForTheKey()
    {
        TestModule module(QStringLiteral("Horizon"));
        QCOMPARE(module.sceneItemGroup(), nullptr);
        QGraphicsScene scene;
        SceneTestHost host;
        // The host has its scene before the module gets the host, so the group has a scene to go
        // into whenever it is made.
        host.afterScene = &scene;
        module.setCorrectionModuleHost(&host);
        QGraphicsItemGroup *group = module.sceneItemGroup();
        QVERIFY(group);
        QCOMPARE(group, host.groups.value(QStringLiteral("Horizon")));
        // A repeated request must return the same group, since items already placed in it would
        // otherwise be split over two.
        QCOMPARE(module.sceneItemGroup(), group);
    }

    void everyFrameIsNewAndOwnedByItsParent()
    {
        TestModule module(QStringLiteral("Crop"));
        // A QPointer turns null when its object is destroyed, so the deletion can be checked after
        // the block without touching freed memory.
        QPointer<COutsidePanelWidget> first;
        {
            QWidget column;
            first = module.createOutsidePanelWidget(&column);
            COutsidePanelWidget *second = module.createOutsidePanelWidget(&column);
            QVERIFY(first && second);
            // Both frames are alive here, so different addresses do prove two objects.
            QVERIFY(first != second);
            QCOMPARE(first->parentWidget(), &column);
            QCOMPARE(second->parentWidget(), &column);
        }
        QVERIFY(first.isNull());
    }

    // The host finds the contract through the cast; the cancel restore is a
    // plain deserialize.
    void contractDefaults()
    {
        TestModule module(QStringLiteral("TiltShift"), 6);
        // The casts start from a plain QObject pointer, so they have to be resolved at run time
        // through the meta-object.
        QObject *object = &module;
        auto *contract = qobject_cast<ICorrectionModuleInterface *>(object);
        QCOMPARE(contract, static_cast<ICorrectionModuleInterface *>(&module));
        QCOMPARE(qobject_cast<ISerializableInterface *>(object), static_cast<ISerializableInterface *>(&module));
        // qt_metacast returns an untyped pointer, so nothing adjusts it later: each name must
        // already yield the address of the matching base within the object.
        QCOMPARE(object->qt_metacast("CBaseCorrectionModule"), static_cast<void *>(&module));
        QCOMPARE(object->qt_metacast("ICorrectionModuleInterface"), static_cast<void *>(contract));
        QCOMPARE(contract->qobject(), object);
        QCOMPARE(contract->serializableInterface(), static_cast<ISerializableInterface *>(&module));
        QCOMPARE(contract->order(), 6);
        QVERIFY(contract->isCancelable());
        QVERIFY(!contract->isEnabled());

        QSignalSpy reset(&module, &CBaseCorrectionModule::resetForNewImageSignal);
        contract->resetForNewImage();
        QCOMPARE(reset.count(), 1);

        // The restore must arrive as one immediate call: the bytes unchanged, deferred false and
        // the text left empty.
        contract->restoreState(QByteArray("saved"));
        QCOMPARE(module.deserializeCalls.size(), 1);
        QCOMPARE(module.deserializeCalls.first().state, QByteArray("saved"));
        QVERIFY(!module.deserializeCalls.first().deferred);
        QVERIFY(module.deserializeCalls.first().text.isEmpty());
    }
};

LNVO3_VIEW_TEST_MAIN(ModuleBaseTest)
#include "tst_moduleBase.moc"
