#pragma once
// The shared record behind weak pointers: a thread-shared reference count plus the memory label the
// record was allocated with. The owners of the targets (sound channels and handles) derive from it and
// add the pointer to their object.
#include "engine/core/utilities/ThreadSharedObject.h"

class WeakPtrSharedData : public ThreadSharedObject
{
public:
    explicit WeakPtrSharedData(MemoryLabel label) : m_Label(label) {}

    MemoryLabel GetMemoryLabel() const { return m_Label; }
    // Drops one reference; the last one destroys the record and frees it with its own label.
    void Release() { ThreadSharedObject::Release(m_Label); }

protected:
    ~WeakPtrSharedData() override {}

private:
    MemoryLabel m_Label;
};

// Typed form: the record that carries the target's address. The target clears it when it goes away.
template <typename T> class WeakPtrData : public WeakPtrSharedData
{
public:
    explicit WeakPtrData(T* target, MemoryLabel label) : WeakPtrSharedData(label), m_Target(target) {}
    T* Get() const { return m_Target; }
    void Clear() { m_Target = nullptr; }

private:
    T* m_Target;
};
