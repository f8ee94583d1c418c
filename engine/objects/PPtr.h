#pragma once
// Object references. PPtr<T> holds the target's instance ID and finds the object when dereferenced
// (loading it on demand through the persistent manager); DirectRef<T> holds the target's address and
// is resolved once, while its owner is read. Both share one serialized form: (m_FileID, m_PathID).
// Their transfer functions are in engine/objects/PPtrTransfer.h.
#include <cstdint>

class Object;

// The dereference shared by every PPtr: ID 0 is null; a registered object is answered directly;
// otherwise a positive ID is loaded from whichever file holds it (never a run-time ID).
Object* DereferencePPtr(int32_t instanceID);
// The dereference, then null unless the object's class is the class or derives from it.
Object* DereferencePPtrOfClass(int32_t instanceID, int32_t classID);
// The dereference where loading may happen (the main thread); on other threads only an object already in
// memory is answered.
Object* DereferencePPtrOnMainThread(int32_t instanceID);
// The instance ID of an object (0 for null), without the full Object definition.
int32_t GetInstanceIdOfObject(const Object* object);

template <class T> class PPtr
{
public:
    PPtr() = default;
    PPtr(const T* object) : m_InstanceID(GetInstanceIdOfObject(static_cast<const Object*>(object))) {}
    static PPtr FromInstanceID(int32_t instanceID)
    {
        PPtr p;
        p.m_InstanceID = instanceID;
        return p;
    }
    template <class U> PPtr(const PPtr<U>& other) : m_InstanceID(other.GetInstanceID()) {}

    PPtr& operator=(const T* object)
    {
        m_InstanceID = GetInstanceIdOfObject(static_cast<const Object*>(object));
        return *this;
    }

    int32_t GetInstanceID() const { return m_InstanceID; }
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    bool IsNull() const { return m_InstanceID == 0; }

    // The typed dereference: null unless the object is of class T or derived from it.
    T* Dereference() const { return static_cast<T*>(DereferencePPtrOfClass(m_InstanceID, T::kClassID)); }
    operator T*() const { return Dereference(); }
    T* operator->() const { return Dereference(); }
    T& operator*() const { return *Dereference(); }

    friend bool operator==(const PPtr& a, const PPtr& b) { return a.m_InstanceID == b.m_InstanceID; }
    friend bool operator!=(const PPtr& a, const PPtr& b) { return a.m_InstanceID != b.m_InstanceID; }
    friend bool operator<(const PPtr& a, const PPtr& b) { return a.m_InstanceID < b.m_InstanceID; }

    // The serialized type name is "PPtr<" + the class name + ">".
    static const char* GetTypeString();

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    int32_t m_InstanceID = 0;
};

template <class T> class DirectRef
{
public:
    DirectRef() = default;
    DirectRef(T* object) : m_Ptr(object) {}
    DirectRef& operator=(T* object)
    {
        m_Ptr = object;
        return *this;
    }

    T* Get() const { return m_Ptr; }
    operator T*() const { return m_Ptr; }
    T* operator->() const { return m_Ptr; }
    T& operator*() const { return *m_Ptr; }
    // The target's instance ID (0 for null).
    int32_t GetInstanceID() const { return GetInstanceIdOfObject(static_cast<const Object*>(m_Ptr)); }

    template <class TransferFunction> void Transfer(TransferFunction& transfer);

private:
    T* m_Ptr = nullptr;
};
