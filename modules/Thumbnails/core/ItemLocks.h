#pragma once

// Lockers for the items' and the collections' recursive read-write locks that
// ThreadSanitizer can follow: Debian's Qt is not instrumented, so the lockers
// mark the hand-overs a read-write lock makes. A write hold acquires what
// earlier writers and readers released and releases to later holders; a read
// hold acquires what writers released and releases only to later writers, so
// readers stay unordered among themselves.

#include <OrvaneFramework/TsanAnnotations.h>

#include <QtCore/QReadWriteLock>

namespace ItemLocksDetail {
// What writers hand over lives at the lock's address, what readers hand over
// one byte further (inside the lock object, so never another lock's address).
inline const void *writersMark(const QReadWriteLock *lock) { return lock; }
inline const void *readersMark(const QReadWriteLock *lock) { return reinterpret_cast<const char *>(lock) + 1; }
} // namespace ItemLocksDetail

class CTsanReadLocker
{
public:
    explicit CTsanReadLocker(QReadWriteLock *lock) : m_lock(lock), m_locker(lock)
    {
        OrvaneTsanAcquire(ItemLocksDetail::writersMark(lock));
    }
    ~CTsanReadLocker() { OrvaneTsanRelease(ItemLocksDetail::readersMark(m_lock)); }
    CTsanReadLocker(const CTsanReadLocker &) = delete;
    CTsanReadLocker &operator=(const CTsanReadLocker &) = delete;

private:
    QReadWriteLock *m_lock;
    QReadLocker m_locker;
};

class CTsanWriteLocker
{
public:
    explicit CTsanWriteLocker(QReadWriteLock *lock) : m_lock(lock), m_locker(lock)
    {
        OrvaneTsanAcquire(ItemLocksDetail::writersMark(lock));
        OrvaneTsanAcquire(ItemLocksDetail::readersMark(lock));
    }
    ~CTsanWriteLocker() { OrvaneTsanRelease(ItemLocksDetail::writersMark(m_lock)); }
    CTsanWriteLocker(const CTsanWriteLocker &) = delete;
    CTsanWriteLocker &operator=(const CTsanWriteLocker &) = delete;

private:
    QReadWriteLock *m_lock;
    QWriteLocker m_locker;
};
