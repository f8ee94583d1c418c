#pragma once
// Process-wide objects created and destroyed by the engine's start-up and
// shut-down passes instead of by static initialisation.
#include <cstdint>
#include <new>

#include "engine/core/memory/MemoryManager.h"

typedef void (*StaticCallback)(void* userData);

// A fixed table of create and destroy functions with an order number each.
// Constant-initialised, so static initialisers of any translation unit may add
// to the process-wide list.
class StaticCallbackList
{
public:
    static constexpr int32_t kMaxEntries = 400;

    constexpr StaticCallbackList() : m_Entries(), m_Count(0) {}

    // Appends an entry; a full table ends the process with exit status -1.
    void Add(StaticCallback create, StaticCallback destroy, int32_t order, void* userData);

    // Add, then answer result unchanged, so a static initialiser can register
    // while initialising a variable.
    template <typename T>
    T Register(T result, StaticCallback create, StaticCallback destroy, int32_t order, void* userData)
    {
        Add(create, destroy, order, userData);
        return result;
    }

    // Start-up pass: sorts by order and creates every entry not created yet,
    // including entries that create functions add during the pass.
    void RunCreate();
    // Shut-down pass: destroy functions from the last entry to the first.
    void RunDestroy();

    int32_t GetCount() const { return m_Count; }

private:
    struct Entry
    {
        int32_t order = 0;
        void* userData = nullptr;
        StaticCallback create = nullptr;
        StaticCallback destroy = nullptr;
        bool created = false;
    };

    Entry m_Entries[kMaxEntries];
    int32_t m_Count;
};

// The process-wide list that runtime start-up and clean-up run.
StaticCallbackList& GetStaticCallbackList();

// Creation modes of a RegisteredStatic.
enum : int32_t
{
    kRegisteredStaticCreateNow = 0,        // during static initialisation
    kRegisteredStaticCreateAtStartup = 1,  // in the start-up pass of the list
    kRegisteredStaticCreateOnFirstUse = 2, // on the first Get
};

// The untyped part of a holder: label, alignment, names and registration.
class RegisteredStaticBase
{
public:
    const char* GetName() const { return m_Name; }
    const char* GetArea() const { return m_Area; }
    MemoryLabel GetLabel() const { return m_Label; }
    uint64_t GetAlignment() const { return m_Alignment; }

protected:
    RegisteredStaticBase(MemoryLabel label, uint64_t alignment) : m_Label(label), m_Alignment(alignment) {}
    // Copies the names (at most 31 characters each) and registers with the list.
    void Init(const char* name, const char* area, int32_t mode, int32_t order, StaticCallbackList& list,
              StaticCallback create, StaticCallback destroy);
    void* Allocate(uint64_t size) const;
    void Free(void* block) const;

    void* m_Object = nullptr;
    MemoryLabel m_Label;
    uint64_t m_Alignment;
    char m_Name[32] = {};
    char m_Area[32] = {};
};

// Holder of one process-wide object of type T.
template <typename T> class RegisteredStatic : public RegisteredStaticBase
{
public:
    RegisteredStatic(MemoryLabel label, uint64_t alignment, const char* name, const char* area, int32_t mode,
                     int32_t order, StaticCallbackList& list = GetStaticCallbackList())
        : RegisteredStaticBase(label, alignment)
    {
        Init(name, area, mode, order, list, &CreateCallback, &DestroyCallback);
        if (mode == kRegisteredStaticCreateNow)
            Create();
    }
    RegisteredStatic(const RegisteredStatic&) = delete;
    RegisteredStatic& operator=(const RegisteredStatic&) = delete;

    // The object, created first when it does not exist yet.
    T* Get()
    {
        if (m_Object == nullptr)
            Create();
        return static_cast<T*>(m_Object);
    }
    // The object, or null before it was created or after it was destroyed.
    T* GetIfExists() const { return static_cast<T*>(m_Object); }

    void Create()
    {
        if (m_Object == nullptr)
            m_Object = new (Allocate(sizeof(T))) T();
    }
    void Destroy()
    {
        if (m_Object == nullptr)
            return;
        T* object = static_cast<T*>(m_Object);
        m_Object = nullptr;
        object->~T();
        Free(object);
    }

private:
    static void CreateCallback(void* self) { static_cast<RegisteredStatic*>(self)->Create(); }
    static void DestroyCallback(void* self) { static_cast<RegisteredStatic*>(self)->Destroy(); }
};
