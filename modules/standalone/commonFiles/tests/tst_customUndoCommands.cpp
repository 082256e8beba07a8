// The custom undo steps through the undo history: slider steps cut by their
// time window, keyboard moves gathered per item, and the deletion of a
// calibration module with its backup, its refused identifiers and its
// failed copy.
#include "CustomUndoCommands.h"
#include "UndoTestSupport.h"

#include "RecordingLogger.h"
#include "storageLocation.h"

#include <OrvaneFramework/Calibration.h>

#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtWidgets/QGraphicsRectItem>

#include <memory>

using namespace UndoTest;

namespace {

// Tells whether the history deleted it.
class CountedMove : public CGraphicsItemPosChangedByKeyEventCustomUndoCommand
{
public:
    // The counter is passed by pointer and not owned, so it must outlive each command made with
    // it, including those the history still holds after a test function has returned.
    CountedMove(const QGraphicsItem *item, int *deleted)
        : CGraphicsItemPosChangedByKeyEventCustomUndoCommand(QStringLiteral("Keystoning correction scene point moved"),
                                                             item),
          m_deleted(deleted)
    {
    }
    // Runs for a command the undo stack drops after merging it, for one that is refused, and for
    // one the history later clears, so the count tells how many moves are gone but not why.
    ~CountedMove() override { ++*m_deleted; }

private:
    int *m_deleted;
};

// True only when the file opened and every byte was accepted. Opening for writing empties an
// existing file, and the folder must already exist, since QFile does not create it.
bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// A missing or unreadable file gives the same empty array as an empty file. The tests therefore
// compare with non-empty contents, so that a missing module fails the comparison.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Joins the identifier as it stands, without checking it, so it is meant for plain identifiers.
// One with a slash would lead to another folder.
QString modulePath(const QString &id)
{
    return QDir(ORVANE_NAMESPACE::CStorageLocation::cafDataPath()).filePath(id + QStringLiteral(".caf"));
}

} // namespace

// All tests share one undo controller and one History object. Each test function and each data row
// begins with init(), which restarts the history, while the fake clock and the deletion counter
// carry over from test to test.
class TestCustomUndoCommands : public QObject
{
    Q_OBJECT

    CUndoController &controller() { return CUndoController::instance(); }
    QUndoStack *stack() { return controller().undoStack(); }

    // Each edit changes the first object, so no step merges away by equal state.
    void edit() { h->first.value = h->first.value.toInt() + 1; }

    std::unique_ptr<History> h;
    QDateTime m_start = QDateTime(QDate(2026, 3, 1), QTime(12, 0));
    // Milliseconds added to m_start for the next creation time. init() does not reset it, so a
    // test that needs an exact time sets it itself.
    qint64 m_clockMs = 0;
    // The moves stay in the history after their test returns and count here when it deletes them.
    int m_movesDeleted = 0;

private slots:
    void initTestCase()
    {
        h.reset(new History);
        // The clock reads m_clockMs at each call, so a test moves time just by assigning that
        // field. The lambda holds this object's pointer, which is why cleanupTestCase() has to
        // take it out again.
        CTimedCustomUndoCommnd::setClock([this] { return m_start.addMSecs(m_clockMs); });
    }
    void cleanupTestCase() { CTimedCustomUndoCommnd::setClock(nullptr); }
    void init() { h->start(); }

    // Each row gives creation times and parameter keys of equal length, one pair per slider move,
    // and the number of undo steps that should be left.
    void sliderStepsMergeWithinTheirWindow_data()
    {
        QTest::addColumn<QList<int>>("times");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<int>("steps");
        const QStringList sameKey{"KeystoningUpDown", "KeystoningUpDown", "KeystoningUpDown"};
        // The window counts from the first step of each undo step, not from the last move.
        QTest::newRow("0, 300 and 600 ms") << QList<int>{0, 300, 600} << sameKey << 2;
        // 499 ms is the last gap that still merges. The next row, at exactly 500 ms, already
        // starts a new step.
        QTest::newRow("0, 499 ms") << QList<int>{0, 499} << QStringList(sameKey.mid(0, 2)) << 1;
        QTest::newRow("0, 500 ms") << QList<int>{0, 500} << QStringList(sameKey.mid(0, 2)) << 2;
        // The second step is 800 ms older than the first. A negative gap counts as inside the
        // window, so setting the system clock back does not split a drag.
        QTest::newRow("the clock went back") << QList<int>{1000, 200} << QStringList(sameKey.mid(0, 2)) << 1;
        // The third move has the first one's key and comes only 10 ms later, yet it stays
        // separate: a step can merge only with the top of the stack, which by then has the other
        // key.
        QTest::newRow("different keys at once") << QList<int>{0, 0, 10}
                                                << QStringList{"KeystoningUpDown", "KeystoningLeftRight",
                                                               "KeystoningUpDown"}
                                                << 3;
    }
    void sliderStepsMergeWithinTheirWindow()
    {
        QFETCH(QList<int>, times);
        QFETCH(QStringList, keys);
        QFETCH(int, steps);
        for (int i = 0; i < times.size(); ++i) {
            // The clock has to be set before the step is constructed, because the step takes its
            // time stamp on creation and not when it is pushed.
            m_clockMs = times[i];
            edit();
            controller().pushUndoCommand(
                new CSliderCustomUndoCommnd(QStringLiteral("Slider value changed"), CCEDualString(keys[i])));
        }
        QCOMPARE(stack()->count(), steps);
        // The last step holds the state after the last move, and one undo per step goes back to the start.
        const auto *top = dynamic_cast<const CUndoCommand *>(stack()->command(steps - 1));
        // QVERIFY leaves the function on failure, so the next line does not dereference a null
        // pointer.
        QVERIFY(top);
        QCOMPARE(History::valueIn(top->currentState(), QStringLiteral("First")), h->first.value);
        // Copied before the undo loop, which changes h->first.value.
        const QVariant last = h->first.value;
        for (int i = 0; i < steps; ++i)
            controller().undo();
        // Each move added 1, so undoing all steps must take off as many as there were moves. For
        // 0, 300 and 600 ms the first undo takes off 1 (the move at 600) and the second takes off
        // 2 (the merged moves at 0 and 300).
        QCOMPARE(h->first.value, QVariant(last.toInt() - times.size()));
    }

    void sliderStepKeepsItsOwnTime()
    {
        m_clockMs = 0;
        edit();
        controller().pushUndoCommand(
            new CSliderCustomUndoCommnd(QStringLiteral("Slider value changed"), CCEDualString("KeystoningUpDown")));
        // Inside the 500 ms window, so this move is absorbed by the step made at 0.
        m_clockMs = 300;
        edit();
        controller().pushUndoCommand(
            new CSliderCustomUndoCommnd(QStringLiteral("Slider value changed"), CCEDualString("KeystoningUpDown")));
        const auto *step = dynamic_cast<const CSliderCustomUndoCommnd *>(stack()->command(0));
        QVERIFY(step);
        QCOMPARE(stack()->count(), 1);
        // The merged step keeps the stamp of its first move, 0 ms and not 300. If it took over the
        // newer stamp, the window would slide along and a long drag would become one step.
        QCOMPARE(step->timeStamp(), m_start);
        // QUndoStack offers a new command to the top one only when both return the same id, so the
        // kinds of step need distinct values.
        QCOMPARE(step->id(), 2);
    }

    // Node moves handed to pushUndoCommand, as the keystoning and horizon
    // tools do: one step per item, however far apart the moves.
    void keyboardMovesGatherPerItem()
    {
        // Both items are gone when the test returns, while the history may still hold steps with
        // their addresses. That works because the steps only compare the pointer.
        QGraphicsRectItem pointA, pointB;
        m_movesDeleted = 0;
        int &deleted = m_movesDeleted;
        edit();
        controller().pushUndoCommand(new CountedMove(&pointA, &deleted));
        // Ten seconds is far beyond the slider window. These steps carry no time stamp, so only
        // the item decides.
        m_clockMs += 10000;
        edit();
        controller().pushUndoCommand(new CountedMove(&pointA, &deleted));
        QCOMPARE(stack()->count(), 1);
        // The absorbed command was deleted by the stack; the first one lives on with the newer
        // state.
        QCOMPARE(deleted, 1);
        const QVariant afterA = h->first.value;
        QCOMPARE(History::valueIn(dynamic_cast<const CUndoCommand *>(stack()->command(0))->currentState(),
                                  QStringLiteral("First")),
                 afterA);

        edit();
        // Same id but another item, so mergeWith() declines and a second step appears.
        controller().pushUndoCommand(new CountedMove(&pointB, &deleted));
        QCOMPARE(stack()->count(), 2);

        // An object that reacts to its restored state during an undo records nothing.
        h->second.onRestore = [&] {
            // Runs while the undo below restores the second object. The controller must drop this
            // command and delete it, since it owns whatever it is given.
            controller().pushUndoCommand(new CountedMove(&pointB, &deleted));
        };
        controller().undo();
        QCOMPARE(stack()->count(), 2);
        // Index 1 means the pointA step is still applied and the pointB step is waiting for redo.
        // The rejected push has not disturbed that.
        QCOMPARE(stack()->index(), 1);
        // One deletion came from the merge and one from the push during the undo.
        QCOMPARE(deleted, 2);
        QCOMPARE(h->first.value, afterA);
        // The History object outlives this test and the lambda refers to its local variables, so
        // the callback must not stay behind.
        h->second.onRestore = nullptr;
    }

    // Tilt-shift steps keep the plain rule: only a step that changed nothing merges.
    void tiltShiftStepsMergeOnlyWithoutChange()
    {
        const QString text = QStringLiteral("TiltShift correction point moved");
        edit();
        controller().pushUndoCommand(new TiltShiftUndoCommand(text));
        edit();
        controller().pushUndoCommand(new TiltShiftUndoCommand(text));
        QCOMPARE(stack()->count(), 2);
        // No edit() comes before this push, so its state equals the one before it and the step
        // merges away. The two pushes above each followed an edit and stayed apart.
        controller().pushUndoCommand(new TiltShiftUndoCommand(text));
        QCOMPARE(stack()->count(), 2);
        QCOMPARE(stack()->command(1)->id(), 6);
    }

    void moduleDeletionUndoneAndRedone()
    {
        const QString id = QStringLiteral("C1234abc_001");
        const QString path = modulePath(id);
        const QByteArray bytes("calibration module bytes");
        // The module must be on disk before the command is constructed, because the constructor
        // takes the backup copy.
        QVERIFY(writeFile(path, bytes));

        auto *deletion = new CCafDeleteUndoCommand(QStringLiteral("Caf module was deleted"), id);
        QVERIFY(deletion->hasBackup());
        QCOMPARE(deletion->moduleFilePath(), path);
        QVERIFY(!deletion->backupFilePath().startsWith(ORVANE_NAMESPACE::CStorageLocation::cafDataPath()));
        // Only the group and other bits are compared, and all of them must be clear. The owner's
        // bits are masked out.
        QCOMPARE(QFile(QFileInfo(deletion->backupFilePath()).absolutePath()).permissions()
                     & (QFile::ReadGroup | QFile::ExeGroup | QFile::ReadOther | QFile::ExeOther | QFile::WriteGroup
                        | QFile::WriteOther),
                 QFile::Permissions());
        edit();
        controller().pushUndoCommand(deletion);
        QCOMPARE(stack()->count(), 1);
        // Pushing a command onto a QUndoStack runs its redo(), so the push itself deletes the
        // module.
        QVERIFY(!QFileInfo::exists(path));

        controller().undo();
        QCOMPARE(readFile(path), bytes);
        controller().redo();
        QVERIFY(!QFileInfo::exists(path));
        // The second undo shows that the first one copied the backup rather than using it up.
        controller().undo();
        QCOMPARE(readFile(path), bytes);
        QVERIFY(QFile::remove(path));
    }

    // When the copy cannot be made the step must not delete the only copy.
    void failedBackupLeavesTheModuleAlone()
    {
        // Must exist before the command is made, as the failed copy is logged in the constructor.
        CRecordingLogger logger;
        const QString id = QStringLiteral("C77xyz_002");
        const QString path = modulePath(id);
        QVERIFY(writeFile(path, "module"));
        // A folder where the backup file would go makes the copy fail.
        QString backupFolder;
        {
            const QString probeId = QStringLiteral("C1probe_001");
            QVERIFY(writeFile(modulePath(probeId), "probe"));
            // A throwaway command that only reveals the backup folder, which is shared by all
            // commands of one run. It is not pushed, so its redo() does not run and the test
            // removes the module file itself.
            CCafDeleteUndoCommand probe(QString(), probeId);
            QVERIFY(probe.hasBackup());
            backupFolder = QFileInfo(probe.backupFilePath()).absolutePath();
            QVERIFY(QFile::remove(modulePath(probeId)));
        }
        // The backup would be named like the module, so a folder of that name, with a subfolder in
        // it, takes its place.
        QVERIFY(QDir(backupFolder).mkpath(id + QStringLiteral(".caf/blocker")));

        auto *deletion = new CCafDeleteUndoCommand(QStringLiteral("Caf module was deleted"), id);
        QVERIFY(!deletion->hasBackup());
        QVERIFY(deletion->moduleFilePath().isEmpty());
        QVERIFY(deletion->backupFilePath().isEmpty());
        QCOMPARE(logger.count(QStringLiteral("E ASSERT in ")), 1);
        edit();
        // The push calls redo(), which must do nothing here: without a backup, undo could not
        // bring the module back.
        controller().pushUndoCommand(deletion);
        QVERIFY(QFileInfo::exists(path));
        controller().undo();
        QVERIFY(QFileInfo::exists(path));
        controller().redo();
        QCOMPARE(readFile(path), QByteArray("module"));
        QVERIFY(QFile::remove(path));
        // The backup folder lives on for the rest of the run, so the blocking folder has to go.
        QVERIFY(QDir(backupFolder + QLatin1Char('/') + id + QStringLiteral(".caf")).removeRecursively());
    }

    void moduleIdentifiers_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("module id") << "C1234abc_001" << true;
        // Covers every punctuation mark the pattern allows, in one identifier.
        QTest::newRow("letters, digits, dot, dash") << "Lens-5.a_b" << true;
        QTest::newRow("slash") << "sub/C1234abc_001" << false;
        QTest::newRow("parent folder") << "../C1234abc_001" << false;
        QTest::newRow("two dots") << ".." << false;
        // Made of allowed characters only and unable to leave the folder, but refused because any
        // ".." is.
        QTest::newRow("two dots inside") << "C1..abc_001" << false;
        QTest::newRow("backslash") << "C1\\abc_001" << false;
        QTest::newRow("space") << "C1 abc_001" << false;
        // The pattern asks for at least one character.
        QTest::newRow("empty") << "" << false;
    }
    void moduleIdentifiers()
    {
        QFETCH(QString, id);
        QFETCH(bool, accepted);
        // The rule is tested directly first. Refused identifiers then go through a whole push,
        // undo and redo.
        QCOMPARE(CCafDeleteUndoCommand::isValidModuleIdentifier(id), accepted);
        // Whatever the module lists accept passes here too.
        if (Orvane::CAFList::IsValidModuleId(id.toStdString()))
            QVERIFY(accepted);
        if (accepted)
            return;
        // A refused identifier touches no file, even one its path would reach.
        const QString outside = QDir(ORVANE_NAMESPACE::CStorageLocation::cafDataPath())
                                    .filePath(QStringLiteral("../C1234abc_001.caf"));
        // This file lies one level above the modules folder, just where the "parent folder" row's
        // path would lead. It is written anew for each refused row and removed at the end of it.
        QVERIFY(writeFile(outside, "outside"));
        CRecordingLogger logger;
        auto *deletion = new CCafDeleteUndoCommand(QStringLiteral("Caf module was deleted"), id);
        QVERIFY(!deletion->hasBackup());
        // The refusal is reported once, on construction.
        QCOMPARE(logger.count(QStringLiteral("E ASSERT in ")), 1);
        edit();
        controller().pushUndoCommand(deletion);
        controller().undo();
        controller().redo();
        QCOMPARE(readFile(outside), QByteArray("outside"));
        QVERIFY(QFile::remove(outside));
    }

    // A module file that links out of the modules folder is not deleted.
    void linkOutOfTheFolderRefused()
    {
        QTemporaryDir elsewhere;
        QVERIFY(elsewhere.isValid());
        const QString target = elsewhere.filePath(QStringLiteral("precious.caf"));
        QVERIFY(writeFile(target, "precious"));
        const QString id = QStringLiteral("C5link_001");
        QVERIFY(QFile::link(target, modulePath(id)));

        // Stays on the stack and is not pushed: the refusal already shows after construction.
        CCafDeleteUndoCommand deletion(QString(), id);
        QVERIFY(!deletion.hasBackup());
        // Removes the link itself and not the file it points to, which the next line confirms.
        QVERIFY(QFile::remove(modulePath(id)));
        QCOMPARE(readFile(target), QByteArray("precious"));
    }

    void deletionsOfOneModuleMerge()
    {
        const QString id = QStringLiteral("C9merge_001");
        QVERIFY(writeFile(modulePath(id), "m"));
        auto *first = new CCafDeleteUndoCommand(QStringLiteral("Caf module was deleted"), id);
        edit();
        controller().pushUndoCommand(first);
        // The first push deleted the file, so it is written again to give the second command
        // something to back up.
        QVERIFY(writeFile(modulePath(id), "m"));
        auto *again = new CCafDeleteUndoCommand(QStringLiteral("Caf module was deleted"), id);
        edit();
        controller().pushUndoCommand(again);
        // Both steps name the same module, so they merge although the edits in between changed the
        // state. A single undo then has to bring the file back.
        QCOMPARE(stack()->count(), 1);
        controller().undo();
        QCOMPARE(readFile(modulePath(id)), QByteArray("m"));
        QVERIFY(QFile::remove(modulePath(id)));
    }
};

LNVO3_VIEW_TEST_MAIN(TestCustomUndoCommands)
#include "tst_customUndoCommands.moc"
