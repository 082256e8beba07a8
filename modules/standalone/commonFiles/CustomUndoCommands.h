#pragma once
// The editor's undo steps that merge differently from the plain snapshot
// step, so that a burst of small edits becomes one undo step, and the step
// that deletes a calibration-module file.
//
// All are created with new and handed to CUndoController::pushUndoCommand,
// which owns them from then on. GUI thread only.

#include "CUndoCommand.h"
#include "CEDualString.h"

#include <QtCore/QDateTime>
#include <QtCore/QString>

#include <functional>

class QGraphicsItem;

// A step stamped with its creation time and an engine-parameter key: it
// absorbs newer timed steps of the same key made within 500 ms of its own
// creation (measured from the first step, so a long drag is cut into steps).
class CTimedCustomUndoCommnd : public CUndoCommand
{
public:
    using Clock = std::function<QDateTime()>;
    // Shortest gap from a step's creation that starts a new step.
    static constexpr qint64 kMergeWindowMs = 500;

    CTimedCustomUndoCommnd(const QString &text, const CCEDualString &key);

    bool mergeWith(const QUndoCommand *other) override;
    virtual QDateTime timeStamp() const;
    const CCEDualString &parameterKey() const { return m_key; }

    // Where creation times come from; an empty clock restores the system
    // clock. For tests.
    static void setClock(Clock clock);

private:
    QDateTime m_timeStamp;
    CCEDualString m_key;
};

// A slider move of a settings pane (or of a script).
class CSliderCustomUndoCommnd : public CTimedCustomUndoCommnd
{
public:
    static constexpr int kId = 2;
    CSliderCustomUndoCommnd(const QString &text, const CCEDualString &key);
    int id() const override;
};

// A keyboard move of a tool point or edge: every later move of the same item
// joins the step, however far apart in time.
class CGraphicsItemPosChangedByKeyEventCustomUndoCommand : public CUndoCommand
{
public:
    static constexpr int kId = 4;
    // The item is only compared by identity, never dereferenced.
    CGraphicsItemPosChangedByKeyEventCustomUndoCommand(const QString &text, const QGraphicsItem *item);
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;
    const QGraphicsItem *item() const { return m_item; }

private:
    const QGraphicsItem *m_item;
};

// The deletion of an installed calibration module: redo removes its file,
// undo puts back the copy taken when the step was made.
//
// The identifier must match ^[A-Za-z0-9._-]+$ without "..", and the module
// file must lie inside the modules folder. The copy lives in a private
// folder (mode 0700) made once per run. When the identifier is refused or
// the copy fails, both paths are empty, undo and redo leave the files alone
// and hasBackup() is false: the caller should then not delete the module.
class CCafDeleteUndoCommand : public CUndoCommand
{
public:
    static constexpr int kId = 5;
    CCafDeleteUndoCommand(const QString &text, const QString &moduleId);

    void undo() override;
    void redo() override;
    int id() const override;
    bool mergeWith(const QUndoCommand *other) override;

    bool hasBackup() const;
    QString moduleId() const { return m_moduleId; }
    QString moduleFilePath() const { return m_modulePath; }
    QString backupFilePath() const { return m_backupPath; }

    static bool isValidModuleIdentifier(const QString &moduleId);

private:
    bool makeBackup();

    QString m_moduleId;
    QString m_modulePath;
    QString m_backupPath;
    QByteArray m_backupHash;
};

// A tilt-shift scene edit; merges by the plain snapshot rule.
class TiltShiftUndoCommand : public CUndoCommand
{
public:
    static constexpr int kId = 6;
    explicit TiltShiftUndoCommand(const QString &text);
    int id() const override;
};
