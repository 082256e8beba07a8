#pragma once
// Doubles for the undo history's tests: serialisable objects whose state is
// a small streamed map, an engine whose picture and reprocessing answer are
// set by the test, and a fixture that starts a fresh history on the one
// controller of the process.
#include "CUndoController.h"
#include "ViewTestSupport.h"

#include <QtCore/QDataStream>
#include <QtCore/QVariantMap>

#include <functional>

namespace UndoTest {

inline QByteArray streamed(const QVariantMap &map)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_5_7);
    out << map;
    return bytes;
}

inline QVariantMap unstreamed(const QByteArray &bytes)
{
    QVariantMap map;
    QDataStream in(bytes);
    in.setVersion(QDataStream::Qt_5_7);
    in >> map;
    return map;
}

struct Restore
{
    QVariant value;
    bool reprocess;
    QString text;
};

// An object whose whole state is one value.
class FakeObject : public ISerializableInterface
{
public:
    explicit FakeObject(const QString &key) : m_key(key) {}

    QByteArray serialize() override { return streamed({{QStringLiteral("value"), value}}); }
    void deserialize(const QByteArray &state, bool reprocess, const QString &text) override
    {
        value = unstreamed(state).value(QStringLiteral("value"));
        restores.append({value, reprocess, text});
        if (onRestore)
            onRestore();
    }
    QString key() const override { return m_key; }

    QVariant value = 0;
    QList<Restore> restores;
    // Runs after each restore, as an object that reacts to its new state would.
    std::function<void()> onRestore;

private:
    QString m_key;
};

// The process engine as the history sees it: its own state, whether a
// picture is loaded and whether a step needs the image processed again.
class UndoEngine : public FakeEngine
{
public:
    QByteArray serialize() override { return streamed({{QStringLiteral("parameters"), parameters}}); }
    void deserialize(const QByteArray &state, bool reprocess, const QString &) override
    {
        parameters = unstreamed(state).value(QStringLiteral("parameters"));
        reprocessFlags.append(reprocess);
    }
    bool isPictureLoaded() const override { return pictureLoaded; }
    bool isImageProcessingNeeded(const QByteArray &oldState, const QByteArray &newState) override
    {
        asked.append({unstreamed(oldState).value(QStringLiteral("parameters")),
                      unstreamed(newState).value(QStringLiteral("parameters"))});
        return processingNeeded;
    }

    QVariant parameters = 0;
    bool pictureLoaded = true;
    bool processingNeeded = true;
    QList<bool> reprocessFlags;
    QList<QPair<QVariant, QVariant>> asked;
};

// The controller of the process wired to one engine and two objects. The
// controller keeps what it is given for the process's life, so the fixture
// is made once per test executable.
class History
{
public:
    History()
    {
        TestApplication::instance()->engine = &engine;
        controller().setApplicationInterface(TestApplication::instance());
        controller().registerObject(&engine);
        controller().registerObject(&first);
        controller().registerObject(&second);
    }
    static CUndoController &controller() { return CUndoController::instance(); }
    QUndoStack *stack() { return controller().undoStack(); }

    // A new history whose baseline is the objects' current state.
    void start()
    {
        engine.pictureLoaded = true;
        controller().resetUndoStack();
        controller().createUndoCommand();
        clearRecords();
    }
    void clearRecords()
    {
        first.restores.clear();
        first.onRestore = nullptr;
        second.restores.clear();
        second.onRestore = nullptr;
        engine.reprocessFlags.clear();
        engine.asked.clear();
    }
    const CUndoCommand *step(int index) const
    {
        return dynamic_cast<const CUndoCommand *>(controller().undoStack()->command(index));
    }
    static QVariant valueIn(const CUndoCommand::State &state, const QString &key)
    {
        return unstreamed(state.value(key)).value(QStringLiteral("value"));
    }

    UndoEngine engine;
    FakeObject first{QStringLiteral("First")};
    FakeObject second{QStringLiteral("Second")};
};

} // namespace UndoTest
