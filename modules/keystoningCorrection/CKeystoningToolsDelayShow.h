#pragma once
// Keeps the keystoning tools hidden while the engine recomputes the picture
// and shows them again afterwards: 200 ms after the request when the
// engine's parameters stay put, otherwise 2 s after their last change. At
// most one such object is pending; a hide or a show at once discards it.
//
// The object refers to its item group only through the module (a guarded
// pointer) and the host's group look-up, so an item deleted meanwhile is
// never touched. GUI thread only.
#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QTimer>

class CBaseCorrectionModule;
class QGraphicsItem;

class CKeystoningToolsDelayShow : public QObject
{
    Q_OBJECT
public:
    static constexpr int kFirstDelayMs = 200;
    static constexpr int kSecondDelayMs = 2000;

    // Shows or hides the module's item group: a hide and a show at once act
    // now and discard a pending show; a show later leaves the group as it
    // is until the engine's parameters settle. engine: the process engine's
    // object, whose ceParamsChanged() restarts the wait (may be null).
    static void setItemVisible(CBaseCorrectionModule *module, bool visible, QObject *engine, bool immediate);
    // The pending object, or null.
    static CKeystoningToolsDelayShow *current();

    // Shows the group when it still exists.
    ~CKeystoningToolsDelayShow() override;

public slots:
    void onCEParamChanged();

private:
    explicit CKeystoningToolsDelayShow(CBaseCorrectionModule *module);
    // Deletes the pending object without showing anything.
    static void discardCurrent();
    static void showGroup(QGraphicsItem *group, bool visible);

    QPointer<CBaseCorrectionModule> m_module;
    QTimer m_timer;
    bool m_showOnDestruction = true;
};
