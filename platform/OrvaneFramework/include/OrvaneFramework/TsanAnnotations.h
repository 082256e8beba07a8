#pragma once
// Hand-over marks for ThreadSanitizer builds: data handed from one thread to
// another through a channel TSan cannot see (a lock inside a library not
// built for it) is released by the sender and acquired by the receiver.
// Without TSan both are empty.

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_release(void *addr);
extern "C" void __tsan_acquire(void *addr);
inline void OrvaneTsanRelease(const void *addr) { __tsan_release(const_cast<void *>(addr)); }
inline void OrvaneTsanAcquire(const void *addr) { __tsan_acquire(const_cast<void *>(addr)); }
#else
inline void OrvaneTsanRelease(const void *) {}
inline void OrvaneTsanAcquire(const void *) {}
#endif
