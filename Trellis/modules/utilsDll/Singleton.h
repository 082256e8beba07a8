#pragma once

// Process-wide single objects: Singleton<T>::instance() builds the one T on
// first use (thread-safe, a function-local static) and destroys it at exit.
//
// The template has default visibility so that the library and the programs
// share one instance of each exported class (with hidden visibility each
// shared object would get its own copy of the static).

#include <QtCore/QtGlobal>

template <class T>
class Q_DECL_EXPORT Singleton
{
public:
    static T &instance()
    {
        static T s_instance;
        return s_instance;
    }

    Singleton(const Singleton &) = delete;
    Singleton &operator=(const Singleton &) = delete;

protected:
    Singleton() = default;
    ~Singleton() = default;
};
