#pragma once

// A value guarded by its own recursive read/write lock. Reads copy the value
// out under the read lock; writes replace or change it under the write lock.
// Reads may nest in reads and writes in writes on one thread, but a thread that
// holds the write lock must not read through this object (Qt's lock would
// block): inside write() use the value it hands over.

#include <QtCore/QReadWriteLock>

#include <utility>

template <typename T>
class ThreadSafeVariable
{
public:
    ThreadSafeVariable() = default;
    explicit ThreadSafeVariable(const T &value) : m_value(value) {}
    ThreadSafeVariable(const ThreadSafeVariable &other) : m_value(other.value()) {}

    // The source is copied out before the destination is locked: holding both
    // locks at once would deadlock two threads assigning in opposite directions.
    ThreadSafeVariable &operator=(const ThreadSafeVariable &other)
    {
        if (this != &other)
            *this = other.value();
        return *this;
    }

    ThreadSafeVariable &operator=(const T &value)
    {
        QWriteLocker locker(&m_lock);
        m_value = value;
        return *this;
    }

    operator T() const { return value(); }

    T value() const
    {
        QReadLocker locker(&m_lock);
        return m_value;
    }

    // Runs f(const T&) under the read lock and returns its result.
    template <typename F>
    auto read(F &&f) const -> decltype(f(std::declval<const T &>()))
    {
        QReadLocker locker(&m_lock);
        return f(m_value);
    }

    // Runs f(T&) under the write lock, to change the value in place.
    template <typename F>
    auto write(F &&f) -> decltype(f(std::declval<T &>()))
    {
        QWriteLocker locker(&m_lock);
        return f(m_value);
    }

private:
    T m_value{};
    mutable QReadWriteLock m_lock{QReadWriteLock::Recursive};
};
