#include "engine/objects/Object.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include "engine/core/threads/GracePeriod.h"
#include "engine/core/threads/ReadMostlyLock.h"
#include "engine/core/utilities/MemoryPool.h"
#include "engine/core/utilities/RegisteredStatic.h"
#include "engine/objects/InstanceIdToObjectMap.h"
#include "engine/objects/PersistentManagerInterface.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/StructureVersion.h"
#include "engine/serialize/IDCollector.h"
#include "engine/serialize/PPtrRemapper.h"

namespace
{
// The registry's lookup index: an open-addressed table from instance ID to object that IDToPointer reads
// with no lock and no atomic read-modify-write, beside the map that every change, walk and count uses.
// Every change of the map changes the index under the registry lock. A key, once in a slot, stays there
// for the life of the table (its object becomes null when the object goes, and comes back when the ID is
// registered again), so a lookup never meets a slot that changed its key. When the slots in use pass
// three quarters of the table, a table of the live entries replaces it, and the old one is freed once the
// lookups that may still read it are done (WaitForGracePeriod).
struct LookupIndex
{
    explicit LookupIndex(uint32_t capacity)
        : mask(capacity - 1), shift(static_cast<uint32_t>(__builtin_clz(capacity)) + 1),
          keys(new std::atomic<int32_t>[capacity]()), objects(new std::atomic<Object*>[capacity]())
    {
    }
    ~LookupIndex()
    {
        delete[] keys;
        delete[] objects;
    }
    LookupIndex(const LookupIndex&) = delete;
    LookupIndex& operator=(const LookupIndex&) = delete;

    // Multiplicative hashing: one multiplication, the top bits as the slot.
    uint32_t FirstSlot(int32_t instanceID) const
    {
        return (static_cast<uint32_t>(instanceID) * 0x9E3779B1u) >> shift;
    }

    Object* Find(int32_t instanceID) const
    {
        for (uint32_t i = FirstSlot(instanceID);; i = (i + 1) & mask)
        {
            const int32_t key = keys[i].load(std::memory_order_acquire);
            if (key == instanceID)
                return objects[i].load(std::memory_order_acquire);
            if (key == 0)
                return nullptr;
        }
    }
    // Under the registry lock. Answers false when the key needed a free slot and the table has none to
    // spare (the caller rebuilds it).
    bool Set(int32_t instanceID, Object* object)
    {
        for (uint32_t i = FirstSlot(instanceID);; i = (i + 1) & mask)
        {
            const int32_t key = keys[i].load(std::memory_order_relaxed);
            if (key == instanceID)
            {
                objects[i].store(object, std::memory_order_release);
                return true;
            }
            if (key == 0)
            {
                if (object == nullptr)
                    return true;
                if ((used + 1) * 4 > (mask + 1) * 3)
                    return false;
                objects[i].store(object, std::memory_order_relaxed);
                keys[i].store(instanceID, std::memory_order_release);
                ++used;
                return true;
            }
        }
    }

    const uint32_t mask;
    const uint32_t shift; // 32 minus the bits of a slot number
    uint32_t used = 0;    // slots with a key; under the registry lock
    // Keys apart from the objects: a lookup walks the compact keys and reads one object pointer. A key of
    // 0 is an empty slot (no object has instance ID 0).
    std::atomic<int32_t>* const keys;
    std::atomic<Object*>* const objects;
};

constexpr uint32_t kInitialIndexCapacity = 16384;
std::atomic<LookupIndex*> s_Index{nullptr};
// Tables replaced where the machine offers no way to wait for their readers: kept until the registry's
// static destruction.
std::vector<LookupIndex*>* s_RetiredIndexes = nullptr;

// The registry lock guards the instance-ID counter and every change of the map. Registration may come
// from any thread (kRegisterNow), so a lookup must never see the map while another thread inserts into
// it or resizes it: a change waits for the lookups in flight, and a lookup that meets a change waits
// for it. IDToPointer reads the lookup index instead, with no lock; the map itself is read under the lock
// (walks, counts) and lock-free only by a thread whose exit has begun.
ReadMostlyLock s_RegistryLock;
int32_t s_InstanceIdCounter = -10;
InstanceIdToObjectMap* s_IdToObject = nullptr;
bool s_DisallowImmediateDestroy = false;

// The pool of event nodes: blocks of one node each, taken from the heap in 4096-byte chunks.
struct EventNodePool
{
    MemoryPool pool{"EventManager", static_cast<int>(sizeof(ObjectEventNode)), 4096, kMemManager};
};
RegisteredStatic<EventNodePool> s_EventNodePool(kMemManager, 16, "EventManager", "BaseObject",
                                                kRegisteredStaticCreateAtStartup, 0);

const int s_ObjectStaticsRegistered = GetStaticCallbackList().Register(
    0, [](void*) { Object::StaticInitialize(); }, [](void*) { Object::StaticDestroy(); }, 0, nullptr);

InstanceIdToObjectMap& MapUnderLock()
{
    if (s_IdToObject == nullptr)
    {
        void* memory = TORVO_MALLOC_ALIGNED(kMemBaseObject, sizeof(InstanceIdToObjectMap),
                                            alignof(InstanceIdToObjectMap));
        s_IdToObject = new (memory) InstanceIdToObjectMap();
    }
    return *s_IdToObject;
}

Object* FindUnderLock(int32_t instanceID)
{
    if (s_IdToObject == nullptr)
        return nullptr;
    InstanceIdToObjectMap::iterator it = s_IdToObject->Find(instanceID);
    return it != s_IdToObject->end() ? it->second : nullptr;
}

// Under the registry lock: a table of the map's entries, at most half full.
void RebuildIndexUnderLock()
{
    const size_t live = s_IdToObject != nullptr ? s_IdToObject->size() : 0;
    uint32_t capacity = kInitialIndexCapacity;
    while (capacity < live * 2)
        capacity *= 2;
    LookupIndex* fresh = new LookupIndex(capacity);
    if (s_IdToObject != nullptr)
        for (InstanceIdToObjectMap::iterator it = s_IdToObject->begin(); it != s_IdToObject->end(); ++it)
            fresh->Set(it->first, it->second);
    LookupIndex* old = s_Index.exchange(fresh, std::memory_order_acq_rel);
    if (old == nullptr)
        return;
    if (WaitForGracePeriod())
    {
        delete old;
        return;
    }
    if (s_RetiredIndexes == nullptr)
        s_RetiredIndexes = new std::vector<LookupIndex*>();
    s_RetiredIndexes->push_back(old);
}

void SetInIndexUnderLock(int32_t instanceID, Object* object)
{
    LookupIndex* index = s_Index.load(std::memory_order_relaxed);
    if (index != nullptr && index->Set(instanceID, object))
        return;
    // The map holds the change already: the new table takes it with the rest.
    RebuildIndexUnderLock();
}

void InsertUnderLock(Object* object)
{
    if (MapUnderLock().Insert(object->GetInstanceID(), object))
        SetInIndexUnderLock(object->GetInstanceID(), object);
}

void FreeIndexesUnderLock()
{
    LookupIndex* index = s_Index.exchange(nullptr, std::memory_order_acq_rel);
    WaitForGracePeriod(); // a lookup still under way elsewhere finishes with the table first
    delete index;
    if (s_RetiredIndexes != nullptr)
    {
        for (LookupIndex* index : *s_RetiredIndexes)
            delete index;
        delete s_RetiredIndexes;
        s_RetiredIndexes = nullptr;
    }
}

MemoryPool& EventPool()
{
    return s_EventNodePool.Get()->pool;
}
} // namespace

InstanceIdToObjectMap::InstanceIdToObjectMap() : m_Map(kInitialBucketCount / 2 - 1)
{
    // An expected size just under half the bucket count makes the table start with exactly
    // kInitialBucketCount buckets (its largest load factor is one half).
    m_Map.set_empty_key(kEmptyKey);
    m_Map.set_deleted_key(kDeletedKey);
}

void ObjectRegistry::Lock()
{
    s_RegistryLock.Lock();
}

void ObjectRegistry::Unlock()
{
    s_RegistryLock.Unlock();
}

void SetDisallowImmediateDestroy(bool disallow)
{
    s_DisallowImmediateDestroy = disallow;
}

bool IsImmediateDestroyDisallowed()
{
    return s_DisallowImmediateDestroy;
}

Object::Object(MemoryLabel label, CreationRegistration /*mode*/)
    : m_InstanceID(0), m_Flags(static_cast<uint32_t>(label) & kObjectMemoryLabelMask), m_EventList(nullptr),
      m_ScriptHandle(0), m_ScriptObject(nullptr)
{
}

Object::~Object() {}

void Object::SetHideFlags(uint32_t hideFlags)
{
    m_Flags = (m_Flags & ~kObjectHideFlagsMask) | ((hideFlags & 0x3Fu) << kObjectHideFlagsShift);
}

void Object::SetCachedScriptObject(ScriptingObjectPtr scriptObject)
{
    ScriptingBridge& bridge = GetScriptingBridge();
    if (scriptObject != nullptr)
    {
        if (m_ScriptObject == scriptObject)
            return;
        // Answers kept from the hierarchy hold the wrappers of its components: a replaced one is a change.
        if (m_ScriptObject != nullptr)
            StructureVersion::NoteChanged();
        // A wrapper replaced by another one gives up its handle, so it is not kept alive forever.
        if (m_ScriptHandle != 0)
            bridge.GCHandleFree(m_ScriptHandle);
        m_ScriptHandle = bridge.GCHandleNew(scriptObject);
        m_ScriptObject = scriptObject;
        return;
    }
    if (m_ScriptObject != nullptr)
    {
        bridge.SetWrapperNativePointer(m_ScriptObject, nullptr);
        StructureVersion::NoteChanged();
        if (m_ScriptHandle != 0)
            bridge.GCHandleFree(m_ScriptHandle);
        m_ScriptHandle = 0;
        m_ScriptObject = nullptr;
    }
}

size_t Object::GetOffsetOfInstanceIDInCPlusPlusObject()
{
    Object probe(kMemBaseObject, kRegisterLater);
    return static_cast<size_t>(reinterpret_cast<const char*>(&probe.m_InstanceID) -
                               reinterpret_cast<const char*>(&probe));
}

void Object::StaticInitialize()
{
    ReadMostlyLockScope lock(s_RegistryLock);
    MapUnderLock();
    EventPool();
}

void Object::StaticDestroy()
{
    ReadMostlyLockScope lock(s_RegistryLock);
    if (s_IdToObject != nullptr)
    {
        s_IdToObject->~InstanceIdToObjectMap();
        TORVO_FREE(kMemBaseObject, s_IdToObject);
        s_IdToObject = nullptr;
    }
    FreeIndexesUnderLock();
}

// ---------------------------------------------------------------------------------------------------
// Creation and registration

Object* Object::CreateByClassId(int32_t classID, int32_t instanceID, MemoryLabel label,
                                CreationRegistration mode)
{
    const ClassInfo* info = FindClassInfo(classID);
    if (info == nullptr || info->factory == nullptr)
        return nullptr;
    Object* object = info->factory(label, mode);
    if (object == nullptr)
        return nullptr;

    if (instanceID == 0)
    {
        if (mode == kRegisterUnderLock)
        {
            s_InstanceIdCounter -= 2;
            object->m_InstanceID = s_InstanceIdCounter;
            object->SetStoredClassID(object->GetClassID());
            InsertUnderLock(object);
        }
        else
        {
            AllocateInstanceId(object);
        }
        return object;
    }

    object->m_InstanceID = instanceID;
    object->SetStoredClassID(object->GetClassID());
    if (mode == kRegisterNow)
        RegisterInstance(object);
    else if (mode == kRegisterUnderLock)
        RegisterInstanceUnlocked(object);
    return object;
}

namespace
{
// The reference walk of the collectors in engine/serialize (strong references, remapping by ID):
// live objects visit their references with their own remapping transfer.
bool RemapLiveObjectPPtrs(int32_t instanceID, PPtrRemapper& remapper)
{
    Object* object = Object::IDToPointer(instanceID);
    if (object == nullptr)
        return false;
    object->TransferRemapPPtrs(remapper);
    return true;
}

const bool s_RemapWalkInstalled = (SetRemapObjectPPtrsFunction(&RemapLiveObjectPPtrs), true);
} // namespace

Object* Object::AllocateInstanceId(Object* object)
{
    ReadMostlyLockScope lock(s_RegistryLock);
    s_InstanceIdCounter -= 2;
    object->m_InstanceID = s_InstanceIdCounter;
    object->SetStoredClassID(object->GetClassID());
    InsertUnderLock(object);
    return object;
}

int32_t Object::TakeRuntimeInstanceIdUnlocked()
{
    // The lock is recursive; taking it means no concurrent AllocateInstanceId can hand out the same ID.
    ReadMostlyLockScope lock(s_RegistryLock);
    s_InstanceIdCounter -= 2;
    return s_InstanceIdCounter;
}

void Object::RegisterInstance(Object* object)
{
    ReadMostlyLockScope lock(s_RegistryLock);
    InsertUnderLock(object);
}

void Object::RegisterInstanceUnlocked(Object* object)
{
    InsertUnderLock(object);
}

void Object::RegisterLoadedInstanceUnlocked(Object* object)
{
    object->SetStoredClassID(object->GetClassID());
    InsertUnderLock(object);
}

// ---------------------------------------------------------------------------------------------------
// Deletion

void Object::DeleteInstance(Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
        GetPersistentObjectProvider().MakeObjectUnpersistent(object->m_InstanceID, kDestroyFromFile);

    // The registry lock is held only while the map changes (inside UnregisterForDelete). The event
    // callbacks, CleanupBeforeDestroy and the destructor run outside it: they may delete further
    // objects, and deleting a persistent object calls into the persistent manager, whose locks must
    // be taken before the registry lock, never inside it.
    const MemoryLabel label = object->GetMemoryLabel();
    UnregisterForDelete(object);
    object->~Object();
    LabeledFree(object, label);
}

void Object::DeleteByInstanceId(int32_t instanceID)
{
    GetPersistentObjectProvider().MakeObjectUnpersistent(instanceID, kDontDestroyFromFile);
    DeleteInstance(IDToPointer(instanceID));
}

void Object::UnregisterForDelete(Object* object)
{
    if (object->m_EventList != nullptr)
    {
        NotifyEventCallbacks(object, kWillDestroyEvent);
        ObjectEventNode* node = object->m_EventList;
        object->m_EventList = nullptr;
        MemoryPool& pool = EventPool();
        while (node != nullptr)
        {
            ObjectEventNode* next = node->next;
            pool.Deallocate(node);
            node = next;
        }
    }
    {
        ReadMostlyLockScope lock(s_RegistryLock);
        if (s_IdToObject != nullptr)
        {
            // Only the object's own entry goes: another object registered under the same ID stays.
            InstanceIdToObjectMap::iterator it = s_IdToObject->Find(object->m_InstanceID);
            if (it != s_IdToObject->end() && it->second == object)
            {
                s_IdToObject->Erase(object->m_InstanceID);
                SetInIndexUnderLock(object->m_InstanceID, nullptr);
            }
        }
    }
    object->CleanupBeforeDestroy();
    object->m_InstanceID = 0;
    if (object->m_ScriptObject != nullptr)
        object->SetCachedScriptObject(nullptr);
}

void Object::DeleteUnregistered(Object* object)
{
    if (object == nullptr)
        return;
    const MemoryLabel label = object->GetMemoryLabel();
    object->~Object();
    LabeledFree(object, label);
}

// ---------------------------------------------------------------------------------------------------
// Lookup

Object* Object::IDToPointer(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    GraceReadSection section;
    if (section.Entered()) [[likely]]
    {
        const LookupIndex* index = s_Index.load(std::memory_order_acquire);
        return index != nullptr ? index->Find(instanceID) : nullptr;
    }
    // A thread whose exit has begun reads the map itself.
    return s_RegistryLock.Read([instanceID] { return FindUnderLock(instanceID); });
}

Object* Object::FindOrLoadByInstanceId(int32_t instanceID)
{
    Object* object = IDToPointer(instanceID);
    if (object != nullptr)
        return object;
    return LoadByInstanceId(instanceID);
}

Object* Object::LoadByInstanceId(int32_t instanceID)
{
    if (instanceID <= 0)
        return nullptr;
    return GetPersistentObjectProvider().ReadObjectById(instanceID);
}

Object* Object::FindLoadedOrLoading(int32_t instanceID, uint32_t flags)
{
    if ((flags & 1u) == 0)
        return FindOrLoadByInstanceId(instanceID);
    Object* object = IDToPointer(instanceID);
    if (object != nullptr)
        return object;
    if (instanceID == 0)
        return nullptr;
    return GetPersistentObjectProvider().FindObjectBeingLoaded(instanceID);
}

Object* Object::FindOrReadThreaded(int32_t instanceID, bool threaded)
{
    if (!threaded)
        return FindOrLoadByInstanceId(instanceID);
    if (instanceID == 0)
        return nullptr;
    return GetPersistentObjectProvider().FindOrReadObjectThreaded(instanceID);
}

bool Object::InstanceIdExists(int32_t instanceID)
{
    if (IDToPointer(instanceID) != nullptr)
        return true;
    if (instanceID == 0)
        return false;
    return GetPersistentObjectProvider().IsObjectAvailable(instanceID);
}

void Object::ClearIdsOfLiveObjects(int32_t* instanceIDs, int32_t count)
{
    ReadMostlyLockScope lock(s_RegistryLock);
    if (s_IdToObject == nullptr)
        return;
    for (int32_t i = 0; i < count; ++i)
    {
        if (instanceIDs[i] == InstanceIdToObjectMap::kEmptyKey ||
            instanceIDs[i] == InstanceIdToObjectMap::kDeletedKey)
            continue;
        if (s_IdToObject->Find(instanceIDs[i]) != s_IdToObject->end())
            instanceIDs[i] = 0;
    }
}

size_t Object::GetLoadedObjectCount()
{
    ReadMostlyLockScope lock(s_RegistryLock);
    return s_IdToObject != nullptr ? s_IdToObject->size() : 0;
}

InstanceIdToObjectMap* Object::GetInstanceIdMapUnlocked()
{
    return &MapUnderLock();
}

// ---------------------------------------------------------------------------------------------------
// Events

void Object::AddEventCallback(Object* object, ObjectEventCallback callback, void* userData)
{
    void* block = EventPool().Allocate();
    if (block == nullptr)
        return;
    ObjectEventNode* node = static_cast<ObjectEventNode*>(block);
    node->userData = userData;
    node->callback = callback;
    node->next = object->m_EventList;
    object->m_EventList = node;
}

void Object::RemoveEventCallback(Object* object, ObjectEventCallback callback, void* userData)
{
    ObjectEventNode** link = &object->m_EventList;
    while (*link != nullptr)
    {
        ObjectEventNode* node = *link;
        if (node->callback == callback && node->userData == userData)
        {
            *link = node->next;
            EventPool().Deallocate(node);
            return;
        }
        link = &node->next;
    }
}

bool Object::HasEventCallback(const Object* object, ObjectEventCallback callback, void* userData)
{
    for (const ObjectEventNode* node = object->m_EventList; node != nullptr; node = node->next)
        if (node->callback == callback && node->userData == userData)
            return true;
    return false;
}

void Object::NotifyEventCallbacks(Object* object, int32_t eventCode)
{
    ObjectEventNode* node = object->m_EventList;
    while (node != nullptr)
    {
        // The successor is read first: a callback may remove its own node.
        ObjectEventNode* next = node->next;
        node->callback(node->userData, object, eventCode);
        node = next;
    }
}
