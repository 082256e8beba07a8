#pragma once

// How another process of the user (the set-up) asks the program to quit, as
// a logout does, and withdraws that request when it stops waiting for the
// program: SIGTERM, then SIGCONT queued with kWithdrawValue. The program
// answers a request it does not carry out (the user chose to stay) the same
// way, with kDeclineValue, so that its sender need not wait for an end that
// does not come. Both are harmless to any process that does not understand
// them (SIGCONT only continues a process), and a job-control SIGCONT carries
// no value.

#include <QtCore/QByteArray>
#include <QtCore/QFile>
#include <QtCore/QList>

#include <cerrno>
#include <csignal>

#include <sys/types.h>

namespace ORVANE_NAMESPACE {
namespace QuitRequest {

constexpr int kWithdrawValue = 0x4c4e5157;
constexpr int kDeclineValue = 0x4c4e5144;

inline bool send(pid_t pid)
{
    return ::kill(pid, SIGTERM) == 0;
}

inline bool queueContinue(pid_t pid, int value)
{
    union sigval carried = {};
    carried.sival_int = value;
    return ::sigqueue(pid, SIGCONT, carried) == 0;
}

// Only a request this process made is withdrawn.
inline bool withdraw(pid_t pid)
{
    return queueContinue(pid, kWithdrawValue);
}

// Tells the sender of a request that the program stays.
inline bool decline(pid_t pid)
{
    return queueContinue(pid, kDeclineValue);
}

// Whether the process asked has gone, or has ended and is not yet collected
// by its parent. A main thread that has ended shows the process as a zombie
// while its other threads still run and hold its files (its locks, its
// sockets): a killed program's threads take a while to go on a busy machine.
inline bool hasEnded(pid_t pid)
{
    if (::kill(pid, 0) != 0)
        return errno == ESRCH;
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return true;
    const QByteArray line = stat.readAll();
    const int end = line.lastIndexOf(')');
    if (end < 0)
        return true;
    // After the name: the state, then 16 fields before the number of threads.
    const QList<QByteArray> fields = line.mid(end + 2).split(' ');
    return fields.value(0) == "Z" && fields.value(17).toInt() <= 1;
}

} // namespace QuitRequest
} // namespace ORVANE_NAMESPACE
