#pragma once

// A nested event loop that runs with user input excluded and, optionally, a
// time-out. The same object may run several times, one run at a time.

#include "utilsDll_global.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>

#include <memory>

class QEventLoop;

class UTILSDLL_EXPORT CExcludeUserInpuEventLoop : public QObject
{
    Q_OBJECT
public:
    // filtered: the object whose input events are swallowed while the loop
    // runs (as a rule the application object); null for none.
    explicit CExcludeUserInpuEventLoop(QObject *filtered, QObject *parent = nullptr);
    ~CExcludeUserInpuEventLoop() override;

public slots:
    // Runs until quit/failedQuit/exit or, when nQuitTimeout is not 0, until
    // nQuitTimeout ms have passed (which returns 0, like quit). Returns -1 at
    // once if the loop is already running.
    int exec(int nQuitTimeout);
    int exec();
    void quit();
    void failedQuit();
    void exit(int returnCode);
    void exit();

private:
    QPointer<QObject> m_filtered;
    std::unique_ptr<QEventLoop> m_loop;
};
