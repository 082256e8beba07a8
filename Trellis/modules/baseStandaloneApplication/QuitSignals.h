#pragma once
// SIGTERM, SIGHUP and SIGINT as quit requests (a logout, the set-up's request
// to close the program, Ctrl+C in a terminal): the handler only writes the
// signal's number to a pipe, and the GUI thread reads it and emits
// quitRequested, so the program ends through its normal close path. One
// instance at a time; its destruction restores the previous handlers.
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

signals:
    void quitRequested(int signalNumber);

private:
    void readPipe();

    QSocketNotifier *m_notifier = nullptr;
    struct sigaction m_previous[3] = {};
    bool m_installed = false;
};
