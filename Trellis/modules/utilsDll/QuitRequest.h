#pragma once

// How another process of the user (the set-up) asks the program to quit, as
// a logout does, and withdraws that request when it stops waiting for the
// program: SIGTERM, then SIGCONT queued with kWithdrawValue. The withdrawal
// is harmless to any process that does not understand it (SIGCONT only
// continues a process), and a job-control SIGCONT carries no value.

#include <csignal>

#include <sys/types.h>

namespace ORVANE_NAMESPACE {
namespace QuitRequest {

constexpr int kWithdrawValue = 0x4c4e5157;

inline bool send(pid_t pid)
{
    return ::kill(pid, SIGTERM) == 0;
}

// Only a request this process made is withdrawn.
inline bool withdraw(pid_t pid)
{
    union sigval value = {};
    value.sival_int = kWithdrawValue;
    return ::sigqueue(pid, SIGCONT, value) == 0;
}

} // namespace QuitRequest
} // namespace ORVANE_NAMESPACE
