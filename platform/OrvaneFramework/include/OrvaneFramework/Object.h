#pragma once

#include <atomic>
#include <utility>

namespace Orvane {

// Reference-counted base. A constructor or Load.../Create... function hands out count 1,
// owned by the caller; Release at 0 deletes. Counts are atomic.
class Object
{
public:
    Object() = default;
    Object(const Object &) = delete;
    Object &operator=(const Object &) = delete;

    void Retain() const { m_refCount.fetch_add(1, std::memory_order_relaxed); }
    void Release() const
    {
        if (m_refCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    int RetainCount() const { return m_refCount.load(std::memory_order_acquire); }

protected:
    virtual ~Object() = default;

private:
    mutable std::atomic<int> m_refCount{1};
};

// RAII holder for an Object reference. Adopt takes over the caller's reference.
template <class T>
class ObjectRef
{
public:
    ObjectRef() = default;
    static ObjectRef Adopt(T *p) { ObjectRef r; r.m_p = p; return r; }
    static ObjectRef RetainOf(T *p) { if (p) p->Retain(); return Adopt(p); }
    ObjectRef(const ObjectRef &o) : m_p(o.m_p) { if (m_p) m_p->Retain(); }
    ObjectRef(ObjectRef &&o) noexcept : m_p(o.m_p) { o.m_p = nullptr; }
    ObjectRef &operator=(ObjectRef o) noexcept { std::swap(m_p, o.m_p); return *this; }
    ~ObjectRef() { if (m_p) m_p->Release(); }

    T *get() const { return m_p; }
    T *operator->() const { return m_p; }
    T &operator*() const { return *m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    // Gives up the reference without releasing it.
    T *take() { T *p = m_p; m_p = nullptr; return p; }

private:
    T *m_p = nullptr;
};

} // namespace Orvane
