#pragma once
// SIGTERM, SIGHUP and SIGINT as quit requests (a logout, the set-up's request
// to close the program, Ctrl+C in a terminal): the handler only writes the
// signal, its sender and its kind to a pipe, and the GUI thread reads them
// and emits quitRequested, so the program ends through its normal close path.
//
// A requester that stops waiting for the program withdraws its request
// (QuitRequest.h): a SIGCONT queued with that value becomes quitWithdrawn.
// One instance at a time; its destruction restores the previous handlers.
#include <QtCore/QObject>

#include <csignal>

class QSocketNotifier;

class CQuitSignals : public QObject
{
    Q_OBJECT
public:
    explicit CQuitSignals(QObject *parent = nullptr);
    ~CQuitSignals() override;

    // False when the pipe or a handler could not be set up.
    bool isInstalled() const { return m_installed; }
    // Emits the signals that came and were not read yet, for a caller that
    // runs no event loop for a while.
    void readPending() { readPipe(); }

signals:
    // `senderPid` is 0 when the request came from the kernel (a terminal's
    // Ctrl+C or hang-up).
    void quitRequested(int signalNumber, qint64 senderPid);
    void quitWithdrawn(qint64 senderPid);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previous[4] = {};
    bool m_installed = false;
};
