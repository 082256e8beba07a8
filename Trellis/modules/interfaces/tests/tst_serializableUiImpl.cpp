// A form's state: every serialisable widget below it under its own key.

#include "SerializableTestWidgets.h"

#include "Log.h"

#include <QtCore/QMap>
#include <QtCore/QMutex>
#include <QtTest/QtTest>
#include <QtWidgets/QLabel>

// Goes on counting from test to test, so the order checks compare two restoreOrder values and do
// not expect a certain count.
int CTestStateWidget::s_restoreCounter = 0;

namespace {

// Acts as the global logger for as long as it lives and collects the lines in memory. The
// destructor sets the pointer to null and does not bring back a former logger, so two of these
// must not overlap.
class CLinesLogger : public ORVANE_NAMESPACE::ILoggerInterface
{
public:
    CLinesLogger() { ORVANE_NAMESPACE::g_logger = this; }
    ~CLinesLogger() override { ORVANE_NAMESPACE::g_logger = nullptr; }
    void flush() override {}
    void init(const std::string &, const std::string &, char) override {}
    void write(char, const char *text) override { lines.append(QString::fromUtf8(text)); }
    QSharedPointer<ORVANE_NAMESPACE::ILoggerTrace> trace(const char *, const char *, int) override { return {}; }
    QStringList lines;
};

// Reads with Qt's own map operator, so the tests also check that the layout written by hand in
// serialize() fits it.
QMap<QString, QVariant> readMap(const QByteArray &state)
{
    QMap<QString, QVariant> map;
    QDataStream stream(state);
    stream >> map;
    return map;
}

} // namespace

class TestSerializableUiImpl : public QObject
{
    Q_OBJECT

private slots:
    // A slider inside a pane inside a panel: each nested control is saved
    // under its own key and restored before the form itself.
    void nestedRoundTrip()
    {
        CTestStateWidget form(nullptr, QStringLiteral("form"));
        CTestStateWidget pane(&form, QStringLiteral("pane"));
        // Not serialisable itself; the slider below it must be found all the same.
        QWidget plain(&pane);
        CTestStateWidget slider(&plain, QStringLiteral("slider"));
        form.value = 1;
        pane.value = 2;
        slider.value = 3;
        const QByteArray state = form.serialize();
        const QMap<QString, QVariant> map = readMap(state);
        QCOMPARE(map.keys(), (QStringList{"form", "pane", "slider"}));

        form.value = pane.value = slider.value = 0;
        form.deserialize(state, false, QString());
        QCOMPARE(form.value, 1);
        QCOMPARE(pane.value, 2);
        QCOMPARE(slider.value, 3);
        // The walk meets a parent before its children, so the pane is restored, then the slider,
        // and the form at the end.
        QVERIFY(pane.restoreOrder < slider.restoreOrder);
        QVERIFY(slider.restoreOrder < form.restoreOrder);
    }

    void participation_data()
    {
        QTest::addColumn<QVariant>("serializable");
        QTest::addColumn<bool>("takesPart");
        // An invalid QVariant stands for not setting the property at all.
        QTest::newRow("no property") << QVariant() << true;
        QTest::newRow("true") << QVariant(true) << true;
        QTest::newRow("false") << QVariant(false) << false;
    }
    void participation()
    {
        QFETCH(QVariant, serializable);
        QFETCH(bool, takesPart);
        CTestStateWidget form(nullptr, QStringLiteral("form"));
        CTestStateWidget child(&form, QStringLiteral("child"));
        if (serializable.isValid())
            child.setProperty("Serializable", serializable);
        child.value = 7;
        const QByteArray state = form.serialize();
        QCOMPARE(readMap(state).contains(QStringLiteral("child")), takesPart);
        // Cleared so that a 7 afterwards can come only from the state; a widget kept out has no
        // entry and stays 0.
        child.value = 0;
        form.deserialize(state, false, QString());
        QCOMPARE(child.value, takesPart ? 7 : 0);
    }

    // Without "GUID" the key is the address: it restores into the same object only.
    void keyWithoutGuidIsTheAddress()
    {
        CTestStateWidget form(nullptr, QStringLiteral("form"));
        CTestStateWidget child(&form);
        const QString key = child.key();
        bool ok = false;
        // The key is the address in decimal. The cast matters: the interface part lies at another
        // address than the QWidget part of the same object.
        QCOMPARE(key.toULongLong(&ok), quint64(reinterpret_cast<quintptr>(static_cast<ISerializableInterface *>(&child))));
        QVERIFY(ok);
        child.value = 5;
        const QByteArray state = form.serialize();
        QVERIFY(readMap(state).contains(key));
        child.value = 0;
        form.deserialize(state, false, QString());
        QCOMPARE(child.value, 5);
    }

    void formWithoutSerializableChildren()
    {
        CTestStateWidget form(nullptr, QStringLiteral("only"));
        QLabel label(&form);
        QCOMPARE(readMap(form.serialize()).keys(), QStringList{"only"});
    }

    // One assertion per duplicate; the later widget's state wins.
    void duplicateGuids()
    {
        CLinesLogger logger;
        CTestStateWidget form(nullptr, QStringLiteral("form"));
        CTestStateWidget first(&form, QStringLiteral("same"));
        CTestStateWidget second(&form, QStringLiteral("same"));
        first.value = 1;
        second.value = 2;
        const QByteArray state = form.serialize();
        // The first widget passes the check and the second finds the key taken; the form's own key
        // is different, so a single line results.
        QCOMPARE(logger.lines.size(), 1);
        QVERIFY(logger.lines.first().startsWith(QStringLiteral("ASSERT_X in ")));
        QVERIFY(logger.lines.first().endsWith(
            QStringLiteral("GUID already exists. Property in form need to be changed. GUID: same")));
        first.value = second.value = 0;
        form.deserialize(state, false, QString());
        // Only the second widget's 2 is left under the shared key, and both widgets look up that
        // key.
        QCOMPARE(first.value, 2);
        QCOMPARE(second.value, 2);
    }

    // The bytes hold the entries from the greatest key to the smallest.
    void entriesInDescendingKeyOrder()
    {
        // The form's key lies between the children's. Insertion goes a, c, b, so neither that
        // order nor the ascending one can pass for c, b, a.
        CTestStateWidget form(nullptr, QStringLiteral("b"));
        CTestStateWidget a(&form, QStringLiteral("a"));
        CTestStateWidget c(&form, QStringLiteral("c"));
        const QByteArray state = form.serialize();
        // Read entry by entry, since loading into a QMap would sort the keys and hide the order.
        QDataStream stream(state);
        qint32 count = 0;
        stream >> count;
        QCOMPARE(count, 3);
        QStringList order;
        for (int i = 0; i < count; ++i) {
            QString key;
            QVariant value;
            stream >> key >> value;
            QCOMPARE(value.userType(), int(QMetaType::QByteArray));
            order.append(key);
        }
        QCOMPARE(order, (QStringList{"c", "b", "a"}));
    }

    void unreadableStateRestoresNothing()
    {
        CTestStateWidget form(nullptr, QStringLiteral("form"));
        CTestStateWidget child(&form, QStringLiteral("child"));
        child.value = 9;
        // The first four bytes announce 5 entries; the next four, read as the length of a key, ask
        // for far more than the three bytes left, so the stream fails. The size is passed because
        // the text begins with zero bytes.
        form.deserialize(QByteArray("\x00\x00\x00\x05garbage", 11), false, QString());
        QCOMPARE(child.value, 9);
        QCOMPARE(form.restoreOrder, -1);
    }

    void castByEveryId()
    {
        CTestStateWidget form;
        QObject *object = &form;
        ISerializableInterface *base = qobject_cast<ISerializableInterface *>(object);
        QVERIFY(base);
        QCOMPARE(static_cast<ISerializableInterface *>(qobject_cast<ISerializableUiInterface *>(object)), base);
        QCOMPARE(static_cast<ISerializableInterface *>(qobject_cast<SerializableUiImpl *>(object)), base);
        // qt_metacast() returns a void pointer to the part named by the id, so it has to be cast
        // to exactly that type before going up to the base.
        QCOMPARE(static_cast<ISerializableInterface *>(
                     static_cast<ISerializableUiInterface *>(object->qt_metacast("CACFA073-CC06-41BD-A594-F56B26D0B697"))),
                 base);
    }

    void lockHasNoEffectOnForms()
    {
        CTestStateWidget form(nullptr, QStringLiteral("form"));
        form.setSerializationLocked(true);
        // SerializableUiImpl overrides serialize() itself, so the lock test in
        // SerializableLockImpl is not reached.
        QVERIFY(!form.serialize().isEmpty());
    }
};

QTEST_MAIN(TestSerializableUiImpl)
#include "tst_serializableUiImpl.moc"
