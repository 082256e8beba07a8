#pragma once

// A process-wide value with its own recursive read-write lock. Reads copy the
// value under the read lock; writes assign under the write lock. A code path
// that must keep others out for several steps holds lock() itself.

#include <OrvaneFramework/TsanAnnotations.h>

#include <QtCore/QReadWriteLock>

template <class T>
class CLockedValue
{
public:
    explicit CLockedValue(const T &value = T()) : m_value(value) {}
    CLockedValue(const CLockedValue &) = delete;
    CLockedValue &operator=(const CLockedValue &) = delete;

    // Qt's lock is invisible to ThreadSanitizer: get() and set() mark it.
    T get() const
    {
        QReadLocker locker(&m_lock);
        OrvaneTsanAcquire(&m_lock);
        T value = m_value;
        // A later writer comes after this read, too.
        OrvaneTsanRelease(&m_lock);
        return value;
    }
    void set(const T &value)
    {
        QWriteLocker locker(&m_lock);
        OrvaneTsanAcquire(&m_lock);
        m_value = value;
        OrvaneTsanRelease(&m_lock);
    }
    QReadWriteLock &lock() const { return m_lock; }
    // Only while holding lock() for writing (Qt's recursive lock does not let
    // the writer take the read lock as well).
    T &lockedValue() { return m_value; }

private:
    mutable QReadWriteLock m_lock{QReadWriteLock::Recursive};
    T m_value;
};
