#pragma once
// Object: the base of every engine object (game objects, components, assets, managers), with its
// instance ID and flag word, and the process-wide object registry from instance ID to object.
#include <cstddef>
#include <cstdint>
#include <new>

#include "engine/core/memory/MemoryManager.h"
#include "engine/objects/ClassRegistry.h"
#include "engine/objects/ObjectTransferDeclarations.h"

template <typename T, size_t kAlign> class dynamic_array;
class InstanceIdToObjectMap;

// The script-side object of a native object, opaque to the engine core.
typedef struct ScriptingObject* ScriptingObjectPtr;
// The managed runtime's handle that keeps a script object alive; 0 is none.
typedef uintptr_t ScriptingGCHandle;

// Flag word layout.
enum : uint32_t
{
    kObjectMemoryLabelMask = 0xFFFu,
    kObjectHideFlagsShift = 14,
    kObjectHideFlagsMask = 0x3Fu << 14,
    kObjectPersistentBit = 1u << 20,
    kObjectClassIdShift = 21,
    kObjectClassIdMask = 0x7FFu << 21,
};

// Awake modes of AfterLoad.
enum AwakeFromLoadMode : int32_t
{
    kDefaultAwakeFromLoad = 0, // created in code
    kDidLoadFromDisk = 3,      // read from a file
    kInstantiateOrCreateFromCodeAwakeFromLoad = 4,
    kActivateAwakeFromLoad = 8, // a component whose game object became active
};

// Event codes of the per-object event callbacks.
enum ObjectEventCode : int32_t
{
    kBecameVisibleEvent = 0,
    kBecameInvisibleEvent = 1,
    kWillDestroyEvent = 2,
    kAnimatorEvent = 3,
};

typedef void (*ObjectEventCallback)(void* userData, Object* object, int32_t eventCode);

// One node of an object's event list, from the "EventManager" pool.
struct ObjectEventNode
{
    void* userData;
    ObjectEventNode* next;
    ObjectEventCallback callback;
};

class Object
{
    TORVO_DECLARE_ROOT_CLASS(Object, 0)

public:
    Object(MemoryLabel label, CreationRegistration mode);
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    // Virtual operations, in slot order.
    virtual void CleanupBeforeDestroy() {}
    virtual void AfterLoad(int32_t /*awakeMode*/) {}
    virtual void AfterRead() {}
    virtual void CheckConsistency() {}
    virtual void Reset() {}
    virtual void ApplyDefaults() {}
    virtual const char* GetName() const { return ""; }
    virtual void SetName(const char* /*name*/) {}
    virtual bool HasClassFlag() const { return false; }
    virtual void SetHideFlags(uint32_t hideFlags);
    virtual int64_t GetMemoryFootprint() const { return 0; }
    virtual int32_t GetClassID() const { return 0; }
    virtual void SetCachedScriptObject(ScriptingObjectPtr scriptObject);
    virtual bool HasPerObjectTypeTree() const { return false; }
    TORVO_OBJECT_TRANSFER_OPERATIONS_ROOT
    virtual void EmptyHook() {}

    // Object transfers no fields; subclasses call this first from their own transfer function.
    template <class TransferFunction> void Transfer(TransferFunction&) {}

    int32_t GetInstanceID() const { return m_InstanceID; }
    uint32_t GetFlagWord() const { return m_Flags; }
    MemoryLabel GetMemoryLabel() const { return static_cast<MemoryLabel>(m_Flags & kObjectMemoryLabelMask); }
    uint32_t GetHideFlags() const { return (m_Flags & kObjectHideFlagsMask) >> kObjectHideFlagsShift; }
    bool IsPersistent() const { return (m_Flags & kObjectPersistentBit) != 0; }
    // The class ID stored in the flag word (written when the object is registered).
    int32_t GetStoredClassID() const { return static_cast<int32_t>(m_Flags >> kObjectClassIdShift); }
    bool IsDerivedFromClass(int32_t baseClassID) const
    {
        return IsClassDerivedFrom(GetStoredClassID(), baseClassID);
    }
    ObjectEventNode* GetEventList() const { return m_EventList; }
    ScriptingObjectPtr GetCachedScriptObject() const { return m_ScriptObject; }
    ScriptingGCHandle GetCachedScriptHandle() const { return m_ScriptHandle; }

    // For writers of instance IDs and class IDs (registration, the persistent manager).
    void SetInstanceID(int32_t instanceID) { m_InstanceID = instanceID; }
    void SetStoredClassID(int32_t classID)
    {
        m_Flags = (m_Flags & ~kObjectClassIdMask) |
                  ((static_cast<uint32_t>(classID) & 0x7FFu) << kObjectClassIdShift);
    }

    // Byte offset of the instance ID inside every object; script code reads the ID there.
    static size_t GetOffsetOfInstanceIDInCPlusPlusObject();

    // Creation and registration.
    static Object* CreateByClassId(int32_t classID, int32_t instanceID, MemoryLabel label,
                                   CreationRegistration mode);
    static Object* AllocateInstanceId(Object* object);
    static int32_t TakeRuntimeInstanceIdUnlocked();
    static void RegisterInstance(Object* object);
    static void RegisterInstanceUnlocked(Object* object);
    static void RegisterLoadedInstanceUnlocked(Object* object);

    // Deletion.
    static void DeleteInstance(Object* object);
    static void DeleteByInstanceId(int32_t instanceID);
    static void UnregisterForDelete(Object* object);
    static void DeleteUnregistered(Object* object);

    // Lookup. IDToPointer answers the registered object or null and never loads.
    static Object* IDToPointer(int32_t instanceID);
    static Object* FindOrLoadByInstanceId(int32_t instanceID);
    static Object* LoadByInstanceId(int32_t instanceID);
    static Object* FindLoadedOrLoading(int32_t instanceID, uint32_t flags);
    static Object* FindOrReadThreaded(int32_t instanceID, bool threaded);
    static bool InstanceIdExists(int32_t instanceID);
    static void ClearIdsOfLiveObjects(int32_t* instanceIDs, int32_t count);
    static MemoryLabel GetMemoryLabel(const Object* object) { return object->GetMemoryLabel(); }
    static void SetIsPersistent(Object* object, bool persistent)
    {
        const uint32_t flags = object->m_Flags & ~kObjectPersistentBit;
        object->m_Flags = persistent ? flags | kObjectPersistentBit : flags;
    }
    // Number of objects in the registry.
    static size_t GetLoadedObjectCount();
    // The registry itself, for callers that hold the registry lock (ObjectRegistry::Lock).
    static InstanceIdToObjectMap* GetInstanceIdMapUnlocked();

    // Events.
    static void AddEventCallback(Object* object, ObjectEventCallback callback, void* userData);
    static void RemoveEventCallback(Object* object, ObjectEventCallback callback, void* userData);
    static bool HasEventCallback(const Object* object, ObjectEventCallback callback, void* userData);
    static void NotifyEventCallbacks(Object* object, int32_t eventCode);

    // The class registry (ClassRegistry.cpp).
    static void RegisterClassInfo(int32_t classID, ClassInfo& record, const ClassInfo* base, const char* name,
                                  int32_t size, ObjectFactory factory, bool isAbstract);
    static void InitializeAllClasses();
    static void CallClassInitializers();
    static void CallClassPostInitializers();
    static void CallClassCleanups();
    static const ClassInfo* FindClassInfo(int32_t classID);
    static const char* ClassIdToName(int32_t classID);
    static int32_t ClassNameToId(const char* name);
    static const char* GetClassName(const Object* object);
    static int32_t GetBaseClassId(int32_t classID);
    static bool IsDerivedFrom(int32_t derivedClassID, int32_t baseClassID)
    {
        return IsClassDerivedFrom(derivedClassID, baseClassID);
    }
    static void FindAllDerivedClasses(int32_t classID, dynamic_array<int32_t, alignof(int32_t)>& out,
                                      bool onlyNonAbstract);
    static void FindObjectsOfType(int32_t classID, dynamic_array<Object*, alignof(Object*)>& out,
                                  bool sorted);
    static void FindObjectIdsOfType(int32_t classID, dynamic_array<int32_t, alignof(int32_t)>& out,
                                    bool sorted);
    static int32_t GetClassCount();

    // The registry's start-up and shut-down steps (run by the static callback list).
    static void StaticInitialize();
    static void StaticDestroy();

private:
    friend void SetObjectFlagWordForTests(Object&, uint32_t);

    int32_t m_InstanceID;
    uint32_t m_Flags;
    ObjectEventNode* m_EventList;
    ScriptingGCHandle m_ScriptHandle;
    ScriptingObjectPtr m_ScriptObject;
};

// The registry lock, taken around batches of registrations (cloning, batch registration, deletion of
// unused assets). It is the innermost lock: take it after the persistent manager's locks, never before.
namespace ObjectRegistry
{
void Lock();
void Unlock();
} // namespace ObjectRegistry

struct ObjectRegistryScopedLock
{
    ObjectRegistryScopedLock() { ObjectRegistry::Lock(); }
    ~ObjectRegistryScopedLock() { ObjectRegistry::Unlock(); }
    ObjectRegistryScopedLock(const ObjectRegistryScopedLock&) = delete;
    ObjectRegistryScopedLock& operator=(const ObjectRegistryScopedLock&) = delete;
};

// The switch that refuses immediate destruction while physics or animation call script code.
void SetDisallowImmediateDestroy(bool disallow);
bool IsImmediateDestroyDisallowed();

template <typename T> Object* ObjectFactoryFor(MemoryLabel label, CreationRegistration mode)
{
    void* memory = LabeledAllocate(sizeof(T), static_cast<int32_t>(alignof(T) < 16 ? 16 : alignof(T)), label,
                                   kAllocateOptionNone, "", __LINE__);
    if (memory == nullptr)
        return nullptr;
    return new (memory) T(label, mode);
}

// A new run-time object of class T with an instance ID, created in code: registered now, Reset and
// AfterLoad (mode 0) not yet run. Answers null when the class is not registered.
template <typename T> T* CreateObjectOfClass(MemoryLabel label = kMemBaseObject)
{
    return static_cast<T*>(Object::CreateByClassId(T::kClassID, 0, label, kRegisterNow));
}

// Casts with the class-ID range test; null when the object is null or of another class.
template <typename T> T* dynamic_instanceID_cast(Object* object)
{
    return (object != nullptr && object->IsDerivedFromClass(T::kClassID)) ? static_cast<T*>(object) : nullptr;
}
