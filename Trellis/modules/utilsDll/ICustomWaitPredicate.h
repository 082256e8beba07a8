#pragma once

// A condition polled by the waits in place (Wait.h). done() is called in a
// tight loop on the waiting thread while other threads may change what it
// looks at: keep it cheap and thread-safe.
class ICustomWaitPredicate
{
public:
    virtual bool done() const = 0;
    virtual ~ICustomWaitPredicate() = default;
};
