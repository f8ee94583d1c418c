/*
 * Pairs one Lock with one Unlock over a scope, so an early return still releases the pthread mutex
 * inside Mutex.
 */
#pragma once
// Recursive mutex and its scope lock.
#include <pthread.h>

class Mutex
{
public:
    Mutex();
    ~Mutex();
    Mutex(const Mutex&) = delete;
    Mutex& operator=(const Mutex&) = delete;

    void Lock();
    void Unlock();
    bool TryLock();

private:
    pthread_mutex_t m_Mutex;
};

class ScopedMutexLock
{
public:
    explicit ScopedMutexLock(Mutex& mutex) : m_Mutex(mutex) { m_Mutex.Lock(); }
    ~ScopedMutexLock() { m_Mutex.Unlock(); }
    ScopedMutexLock(const ScopedMutexLock&) = delete;
    ScopedMutexLock& operator=(const ScopedMutexLock&) = delete;

private:
    // Held by reference, so the mutex must outlive the scope.
    Mutex& m_Mutex;
};
