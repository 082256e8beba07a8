#pragma once

// Lockers for the items' and the collections' recursive read-write locks that
// ThreadSanitizer can follow: Debian's Qt is not instrumented, so each hold
// acquires the lock's address and each write hold releases it.

#include <OrvaneFramework/TsanAnnotations.h>

#include <QtCore/QReadWriteLock>

class CTsanReadLocker
{
public:
    explicit CTsanReadLocker(QReadWriteLock *lock) : m_locker(lock) { OrvaneTsanAcquire(lock); }

private:
    QReadLocker m_locker;
};

class CTsanWriteLocker
{
public:
    explicit CTsanWriteLocker(QReadWriteLock *lock) : m_lock(lock), m_locker(lock) { OrvaneTsanAcquire(lock); }
    ~CTsanWriteLocker() { OrvaneTsanRelease(m_lock); }

private:
    QReadWriteLock *m_lock;
    QWriteLocker m_locker;
};
