#pragma once
// Atomic operations on 32- and 64-bit words, full barriers, the processor's yield hint, and a
// compare-and-swap of two adjacent 64-bit words (the lock-free containers' heads).
#include <cstdint>
#include <type_traits>

#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* addr);
extern "C" void __tsan_release(void* addr);
#define TORVO_TSAN_ACQUIRE(addr) __tsan_acquire((void*)(addr))
#define TORVO_TSAN_RELEASE(addr) __tsan_release((void*)(addr))
#else
#define TORVO_TSAN_ACQUIRE(addr) ((void)0)
#define TORVO_TSAN_RELEASE(addr) ((void)0)
#endif

namespace atomic_detail
{
template <typename T>
constexpr bool IsWord = (std::is_integral_v<T> || std::is_pointer_v<T>)&&(sizeof(T) == 4 || sizeof(T) == 8);
}

// Every read-modify-write below is a full barrier; the answer is the new value unless said otherwise.
template <typename T> inline T AtomicAdd(volatile T* p, T value)
{
    static_assert(atomic_detail::IsWord<T> && !std::is_pointer_v<T>);
    return __atomic_add_fetch(p, value, __ATOMIC_SEQ_CST);
}
template <typename T> inline T AtomicSub(volatile T* p, T value)
{
    static_assert(atomic_detail::IsWord<T> && !std::is_pointer_v<T>);
    return __atomic_sub_fetch(p, value, __ATOMIC_SEQ_CST);
}
template <typename T> inline T AtomicIncrement(volatile T* p)
{
    return AtomicAdd(p, T(1));
}
template <typename T> inline T AtomicDecrement(volatile T* p)
{
    return AtomicSub(p, T(1));
}
template <typename T> inline T AtomicAnd(volatile T* p, T mask)
{
    static_assert(atomic_detail::IsWord<T> && !std::is_pointer_v<T>);
    return __atomic_and_fetch(p, mask, __ATOMIC_SEQ_CST);
}
template <typename T> inline T AtomicOr(volatile T* p, T mask)
{
    static_assert(atomic_detail::IsWord<T> && !std::is_pointer_v<T>);
    return __atomic_or_fetch(p, mask, __ATOMIC_SEQ_CST);
}
// Answers the previous value.
template <typename T> inline T AtomicExchange(volatile T* p, T value)
{
    static_assert(atomic_detail::IsWord<T>);
    return __atomic_exchange_n(p, value, __ATOMIC_SEQ_CST);
}
// True when *p held expected and now holds desired.
template <typename T> inline bool AtomicCompareExchange(volatile T* p, T expected, T desired)
{
    static_assert(atomic_detail::IsWord<T>);
    return __atomic_compare_exchange_n(p, &expected, desired, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
}
template <typename T> inline T AtomicLoad(const volatile T* p)
{
    static_assert(atomic_detail::IsWord<T>);
    return __atomic_load_n(p, __ATOMIC_SEQ_CST);
}
template <typename T> inline T AtomicLoadRelaxed(const volatile T* p)
{
    static_assert(atomic_detail::IsWord<T>);
    return __atomic_load_n(p, __ATOMIC_RELAXED);
}
template <typename T> inline T AtomicLoadAcquire(const volatile T* p)
{
    static_assert(atomic_detail::IsWord<T>);
    return __atomic_load_n(p, __ATOMIC_ACQUIRE);
}
template <typename T> inline void AtomicStore(volatile T* p, T value)
{
    static_assert(atomic_detail::IsWord<T>);
    __atomic_store_n(p, value, __ATOMIC_SEQ_CST);
}
template <typename T> inline void AtomicStoreRelaxed(volatile T* p, T value)
{
    static_assert(atomic_detail::IsWord<T>);
    __atomic_store_n(p, value, __ATOMIC_RELAXED);
}
template <typename T> inline void AtomicStoreRelease(volatile T* p, T value)
{
    static_assert(atomic_detail::IsWord<T>);
    __atomic_store_n(p, value, __ATOMIC_RELEASE);
}

#if defined(__SANITIZE_THREAD__)
// ThreadSanitizer does not model fences; every barrier of the engine sits next to sequentially
// consistent atomics, which it does model.
inline void AtomicFullBarrier()
{
    __atomic_signal_fence(__ATOMIC_SEQ_CST);
}
#else
inline void AtomicFullBarrier()
{
    __atomic_thread_fence(__ATOMIC_SEQ_CST);
}
#endif

// The processor's hint that the caller spins.
inline void AtomicProcessorYield()
{
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#elif defined(__aarch64__)
    __asm__ __volatile__("yield");
#endif
}

// Two adjacent 64-bit words changed together.
struct alignas(16) AtomicWord2
{
    uint64_t lo;
    uint64_t hi;
};

inline bool operator==(const AtomicWord2& a, const AtomicWord2& b)
{
    return a.lo == b.lo && a.hi == b.hi;
}

// Compares *p with expected and, when equal, stores desired (full barrier). On failure expected
// receives the value observed. Needs cmpxchg16b on x86-64: the compiler's 16-byte atomics are not
// lock-free there, so the instruction is issued directly.
inline bool AtomicCompareExchange128(AtomicWord2* p, AtomicWord2* expected, AtomicWord2 desired)
{
    TORVO_TSAN_RELEASE(p);
#if defined(__x86_64__)
    bool ok;
    __asm__ __volatile__("lock cmpxchg16b %1"
                         : "=@ccz"(ok), "+m"(*p), "+a"(expected->lo), "+d"(expected->hi)
                         : "b"(desired.lo), "c"(desired.hi)
                         : "memory");
#else
    unsigned __int128 e = ((unsigned __int128)expected->hi << 64) | expected->lo;
    const unsigned __int128 d = ((unsigned __int128)desired.hi << 64) | desired.lo;
    const bool ok =
        __atomic_compare_exchange_n((unsigned __int128*)p, &e, d, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
    expected->lo = (uint64_t)e;
    expected->hi = (uint64_t)(e >> 64);
#endif
    TORVO_TSAN_ACQUIRE(p);
    return ok;
}

// The exact 128-bit value (a compare-and-swap that changes nothing).
inline AtomicWord2 AtomicLoad128(AtomicWord2* p)
{
    AtomicWord2 value = {0, 0};
    AtomicCompareExchange128(p, &value, value);
    return value;
}

// The two words read one after the other with acquire order: the pair may mix two states, so it
// may only feed a compare-and-swap that validates it.
inline AtomicWord2 AtomicLoad128Unsynchronized(const AtomicWord2* p)
{
    AtomicWord2 value;
    value.lo = __atomic_load_n(&p->lo, __ATOMIC_ACQUIRE);
    value.hi = __atomic_load_n(&p->hi, __ATOMIC_ACQUIRE);
    TORVO_TSAN_ACQUIRE(p);
    return value;
}

// Answers the previous value.
inline AtomicWord2 AtomicExchange128(AtomicWord2* p, AtomicWord2 desired)
{
    AtomicWord2 current = AtomicLoad128Unsynchronized(p);
    while (!AtomicCompareExchange128(p, &current, desired))
    {
    }
    return current;
}

inline void AtomicStore128(AtomicWord2* p, AtomicWord2 desired)
{
    AtomicExchange128(p, desired);
}
