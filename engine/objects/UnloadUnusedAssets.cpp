/*
 * Deletes loaded objects that nothing reaches, by a mark and sweep over a snapshot of the object
 * registry. BuildTable copies the registry and marks the first roots, BuildMap indexes the
 * unmarked rest by instance ID, MarkAll follows references from the roots, and CollectUnmarked
 * lists what is left for deletion. The steps must run in this order, as the later ones rely on
 * table indexes that BuildTable has settled. The table holds raw object pointers, so its objects
 * must stay alive until the unmarked IDs have been collected.
 */
#include "engine/objects/UnloadUnusedAssets.h"

#include "engine/core/utilities/CallbackArray.h"
#include "engine/objects/GameManager.h"

#include <algorithm>
#include <chrono>
#include <functional>

#include <sparsehash/dense_hash_map>

#include "engine/core/utilities/Logging.h"
#include "engine/objects/BatchDelete.h"
#include "engine/objects/Component.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/InstanceIdToObjectMap.h"
#include "engine/objects/Object.h"
#include "engine/objects/ScriptingBridgeInterface.h"
#include "engine/objects/transform/Transform.h"
#include "engine/serialize/PPtrRemapper.h"

namespace
{
constexpr int32_t kClassAssetBundle = 142;
constexpr uint32_t kDoNotUnloadFlagWordBit = 1u << 19;

// Set by UnloadUnusedAssets for the duration of its marking step (main thread only).
bool s_TraceScriptReferences = false;

// Reports from the script walk enter marking by the same path as serialized references; the user
// data is the collector passed to BeginReachabilityWalk.
void MarkScriptReachable(int32_t instanceID, void* userData)
{
    static_cast<GenericSlowGarbageCollector*>(userData)->GenerateInstanceID(instanceID, 0u);
}

double MillisecondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}
} // namespace

// The working data of one collection. Both index lists and the map's values refer to positions in
// the table, so no entry may move once BuildTable is done.
struct GenericSlowGarbageCollector::State
{
    typedef google::dense_hash_map<int32_t, int32_t, InstanceIdHash> IndexMap;

    std::vector<Entry> table;
    IndexMap map{32};
    // Marked entries whose references are still to be followed: roots wait here, while entries
    // found from them go on the stack, which is emptied before the next root is taken.
    std::vector<int32_t> pendingRoots;
    std::vector<int32_t> stack;
    // The components the scene's game objects list (the game objects themselves leave the table).
    std::vector<int32_t> listedComponents;
    PPtrRemapper remapper;
    // Non-null only while a traced marking step is running; Visit uses it to choose how script
    // components are followed.
    ScriptReachabilityWalk* walk = nullptr;

    // The remapper calls back into the collector for the references it meets, which turns a
    // remapping transfer into a way of listing an object's references.
    explicit State(GenerateIDFunctor* functor)
        : remapper(static_cast<TransferInstructionFlags>(0x2002000), false, functor)
    {
        // dense_hash_map needs an empty key before the first insertion and a deleted key before
        // the first erase. Neither value can then be used as a stored key, which is why
        // GenerateInstanceID filters both out.
        map.set_empty_key(InstanceIdToObjectMap::kEmptyKey);
        map.set_deleted_key(InstanceIdToObjectMap::kDeletedKey);
        map.min_load_factor(0.2f);
        map.max_load_factor(0.5f);
    }
};

// Classes whose objects are marked but not visited, so whatever they reference must be kept alive
// some other way. The match is on the exact class ID; a derived class is not covered by its base
// being listed. Adding a class that does hold references to assets would let those assets be
// deleted.
bool IsLeafClassForUnusedAssets(int32_t classID)
{
    switch (classID)
    {
    case 115:
    case 149:
    case 147:
    case 150:
    case 27:
    case 28:
    case 117:
    case 187:
    case 89:
    case 84:
    case 142:
    case 43:
    case 78:
    case 158:
    case 171:
        return true;
    default:
        return false;
    }
}

GenericSlowGarbageCollector::GenericSlowGarbageCollector() : m_State(new State(this)) {}

GenericSlowGarbageCollector::~GenericSlowGarbageCollector()
{
    delete m_State;
}

size_t GenericSlowGarbageCollector::GetTableSize() const
{
    return m_State->table.size();
}

void GenericSlowGarbageCollector::MarkEntry(size_t index, bool asRoot)
{
    Entry& entry = m_State->table[index];
    // The bit is set before the entry is queued, so an object is queued at most once and reference
    // cycles come to an end.
    if ((entry.bits & kMarkedBit) != 0)
        return;
    entry.bits |= kMarkedBit;
    if (IsLeafClassForUnusedAssets(static_cast<int32_t>(entry.bits & kClassIdMask)))
        return;
    (asRoot ? m_State->pendingRoots : m_State->stack).push_back(static_cast<int32_t>(index));
}

// Receives each reference found during marking. It returns the ID unchanged, so the remapping
// transfer has no new ID to write into the visited object. An ID that is missing from the map is
// ignored: it was marked already, or its object is not in the table.
int32_t GenericSlowGarbageCollector::GenerateInstanceID(int32_t instanceID, TransferMetaFlags)
{
    if (instanceID == 0 || instanceID == InstanceIdToObjectMap::kEmptyKey ||
        instanceID == InstanceIdToObjectMap::kDeletedKey)
        return instanceID;
    State::IndexMap::iterator it = m_State->map.find(instanceID);
    if (it != m_State->map.end())
    {
        const int32_t index = it->second;
        // Marked entries leave the map: roots are never looked up again.
        m_State->map.erase(it);
        MarkEntry(static_cast<size_t>(index), false);
    }
    return instanceID;
}

void GenericSlowGarbageCollector::BuildTable()
{
    std::vector<Entry>& table = m_State->table;
    table.clear();
    {
        // The registry lock covers just the copying; classification below works on the snapshot.
        ObjectRegistryScopedLock lock;
        InstanceIdToObjectMap* map = Object::GetInstanceIdMapUnlocked();
        if (map == nullptr)
            return;
        table.reserve(map->size());
        for (InstanceIdToObjectMap::iterator it = map->begin(); it != map->end(); ++it)
        {
            Object* object = it->second;
            if (object == nullptr)
                continue;
            uint32_t bits = static_cast<uint32_t>(object->GetStoredClassID()) & kClassIdMask;
            if (object->IsPersistent())
                bits |= kPersistentBit;
            if ((object->GetFlagWord() & kDoNotUnloadFlagWordBit) != 0)
                bits |= kDoNotUnloadBit;
            table.push_back(Entry{object, bits});
        }
    }

    // Classify; a removed entry is replaced by the last one, examined next at the same index.
    for (size_t i = 0; i < table.size();)
    {
        const Entry& entry = table[i];
        const int32_t classID = static_cast<int32_t>(entry.bits & kClassIdMask);
        const bool persistent = (entry.bits & kPersistentBit) != 0;
        bool remove = false;
        bool root = false;
        // Scene game objects and plain transforms leave the table, so they can never come out as
        // unused; this collection does not delete them. The test is for the exact transform class,
        // so derived ones go on to the component cases.
        if (!persistent && (classID == kClassGameObject || classID == kClassTransform))
            remove = true;
        else if (Object::IsDerivedFrom(classID, kClassAssetBundle))
            remove = true;
        else if (!persistent && Object::IsDerivedFrom(classID, kClassMonoBehaviour))
            root = static_cast<Torvo::Component*>(entry.object)->GetGameObjectPtr() != nullptr;
        else if (!persistent && Object::IsDerivedFrom(classID, kClassComponent))
            root = true;
        // The flag makes a root of any entry that stays in the table, also a persistent one that
        // nothing references.
        if (!root && (entry.bits & kDoNotUnloadBit) != 0)
            root = true;

        if (remove && classID == kClassGameObject)
        {
            // A scene object's components are kept through its list, also a script component whose
            // own reference to its game object is broken (damaged data): the game object still holds it
            // and sends it messages.
            const GameObject& gameObject = *static_cast<GameObject*>(entry.object);
            for (int32_t c = 0; c < gameObject.GetComponentCount(); ++c)
                m_State->listedComponents.push_back(
                    gameObject.GetComponentContainer()[c].component.GetInstanceID());
        }
        if (remove)
        {
            // With entries A, B, C and B removed, C moves to index 1 and is examined there next.
            // Only an entry not yet examined is moved, so the root indexes already queued by
            // MarkEntry stay valid.
            table[i] = table.back();
            table.pop_back();
            continue;
        }
        if (root)
            MarkEntry(i, true);
        ++i;
    }
}

// Roots marked by BuildTable are left out, so a later reference to one finds nothing and costs
// just the lookup.
void GenericSlowGarbageCollector::BuildMap()
{
    for (size_t i = 0; i < m_State->table.size(); ++i)
        if ((m_State->table[i].bits & kMarkedBit) == 0)
            m_State->map[m_State->table[i].object->GetInstanceID()] = static_cast<int32_t>(i);
}

// Marks what one object references. It does not call itself: new finds go on the stack, so a long
// chain of references does not deepen the call stack.
void GenericSlowGarbageCollector::Visit(size_t index)
{
    const Entry entry = m_State->table[index];
    Object& object = *entry.object;
    const int32_t classID = static_cast<int32_t>(entry.bits & kClassIdMask);
    const bool persistent = (entry.bits & kPersistentBit) != 0;

    if (classID == kClassGameObject)
    {
        if (persistent)
        {
            GameObject& gameObject = static_cast<GameObject&>(object);
            // Reaching a persistent game object keeps all its components. Together with the
            // transform case below this keeps a whole persistent hierarchy: a component leads to
            // its game object, that to its transform, and that to parent and children.
            for (int32_t i = 0; i < gameObject.GetComponentCount(); ++i)
                GenerateInstanceID(gameObject.GetComponentContainer()[i].component.GetInstanceID(), 0u);
        }
        return;
    }
    if (object.IsDerivedFromClass(kClassTransform))
    {
        Transform& transform = static_cast<Transform&>(object);
        if (persistent)
            GenerateInstanceID(transform.GetGameObjectInstanceID(), 0u);
        // Children and parent are both followed, so it does not matter at which level the
        // hierarchy was entered.
        for (int32_t i = 0; i < transform.GetChildCount(); ++i)
            GenerateInstanceID(transform.GetChild(i).GetInstanceID(), 0u);
        if (Transform* parent = transform.GetParent())
            GenerateInstanceID(parent->GetInstanceID(), 0u);
        return;
    }
    // Without a walk, script components fall through to the remapping transfer at the end, and
    // only their serialized references count.
    if (m_State->walk != nullptr && Object::IsDerivedFrom(classID, kClassMonoBehaviour))
    {
        // With script references traced a script component keeps its script and what its script
        // instance reaches; its serialized references are what that instance holds.
        ScriptingBridge& bridge = GetScriptingBridge();
        // The component's link to its game object is not left to the script walk, so it is
        // followed here; otherwise a persistent game object reached only through its script could
        // be deleted.
        if (persistent)
            GenerateInstanceID(static_cast<Torvo::Component&>(object).GetGameObjectInstanceID(), 0u);
        GenerateInstanceID(bridge.GetBehaviourScriptInstanceID(&object), 0u);
        bridge.WalkReachableFromBehaviour(m_State->walk, &object);
        return;
    }
    // Every other class: the references its remapping transfer visits (a component's game object
    // among them).
    object.TransferRemapPPtrs(m_State->remapper);
}

void GenericSlowGarbageCollector::MarkAll()
{
    // The global managers, then what the other subsystems keep (scene settings managers, asset bundles,
    // the root providers registered here).
    for (int32_t slot = 0; slot < kGlobalManagerCount; ++slot)
        if (Object* manager = GetManagerFromContext(slot))
            GenerateInstanceID(manager->GetInstanceID(), 0u);
    for (int32_t id : m_State->listedComponents)
        GenerateInstanceID(id, 0u);
    // The walk reports each reached object at once (batches of one): an object reported only when the
    // walk ends would be marked after visiting has stopped, and what it references would be deleted.
    if (s_TraceScriptReferences)
        m_State->walk = GetScriptingBridge().BeginReachabilityWalk(1, &MarkScriptReachable, this);
    // Providers get the collector itself and report the objects they keep through it.
    GetGlobalCallbacks().assetCollectionRoots.Invoke(*this);
    if (m_State->walk != nullptr)
        GetScriptingBridge().WalkReachableFromStatics(m_State->walk);
    std::vector<int32_t>& roots = m_State->pendingRoots;
    std::vector<int32_t>& stack = m_State->stack;
    // Entries found while a root provider ran count as roots too.
    roots.insert(roots.end(), stack.begin(), stack.end());
    stack.clear();
    // Takes one root at a time and drains everything found from it before the next, until both
    // lists are empty.
    while (!roots.empty())
    {
        const int32_t index = roots.back();
        roots.pop_back();
        Visit(static_cast<size_t>(index));
        while (!stack.empty())
        {
            const int32_t next = stack.back();
            stack.pop_back();
            Visit(static_cast<size_t>(next));
        }
    }
    if (m_State->walk != nullptr)
    {
        ScriptReachabilityWalk* walk = m_State->walk;
        // Cleared before the walk is ended, so that objects visited afterwards take the remapping
        // transfer and do not use a finished walk.
        m_State->walk = nullptr;
        GetScriptingBridge().EndReachabilityWalk(walk);
        // Anything the end of the walk still reported is visited without it.
        while (!stack.empty())
        {
            const int32_t next = stack.back();
            stack.pop_back();
            Visit(static_cast<size_t>(next));
        }
    }
}

// Gives IDs and not pointers, because objects may go away between this step and the deletion.
// Script objects appear in both lists: they need a shutdown first and are then deleted with the
// rest.
void GenericSlowGarbageCollector::CollectUnmarked(std::vector<int32_t>& all,
                                                  std::vector<int32_t>& scripts) const
{
    for (const Entry& entry : m_State->table)
    {
        if ((entry.bits & kMarkedBit) != 0)
            continue;
        const int32_t id = entry.object->GetInstanceID();
        all.push_back(id);
        if (Object::IsDerivedFrom(static_cast<int32_t>(entry.bits & kClassIdMask), kClassMonoBehaviour))
            scripts.push_back(id);
    }
}

// Root providers are entries of the engine's collection callback array, which the collector calls.
void RegisterUnusedAssetRootCallback(UnusedAssetRootCallback callback)
{
    CallbackArray<GenericSlowGarbageCollector&>& roots = GetGlobalCallbacks().assetCollectionRoots;
    // A provider registered twice is still called once per collection.
    if (!roots.IsRegistered(callback))
        roots.Register(callback);
}

void UnregisterUnusedAssetRootCallback(UnusedAssetRootCallback callback)
{
    GetGlobalCallbacks().assetCollectionRoots.Unregister(callback);
}

int32_t UnloadUnusedAssets(bool traceScriptReferences)
{
    const auto start = std::chrono::steady_clock::now();
    const size_t liveBefore = Object::GetLoadedObjectCount();

    GenericSlowGarbageCollector collector;
    auto step = std::chrono::steady_clock::now();
    collector.BuildTable();
    const double findMs = MillisecondsSince(step);
    step = std::chrono::steady_clock::now();
    collector.BuildMap();
    const double mapMs = MillisecondsSince(step);
    step = std::chrono::steady_clock::now();
    // MarkAll takes no argument and reads this flag, which is put back right after so that it does
    // not leak into other uses.
    s_TraceScriptReferences = traceScriptReferences;
    collector.MarkAll();
    s_TraceScriptReferences = false;
    const double markMs = MillisecondsSince(step);

    // Marking is meant only to look at objects. One loaded meanwhile is not in the snapshot and so
    // is not considered for deletion; the change in the count is logged and the collection goes
    // on.
    if (Object::GetLoadedObjectCount() != liveBefore)
        ReportLogEntry(
            "UnloadUnusedAssets incorrect caused some assets to load. This can easily cause deadlocks or "
            "crashes.",
            __LINE__, kLogModeError);

    step = std::chrono::steady_clock::now();
    std::vector<int32_t> unmarked;
    std::vector<int32_t> scripts;
    collector.CollectUnmarked(unmarked, scripts);
    // All script instances are shut down before the first unmarked object is deleted. Each ID is
    // looked up again, so an object that an earlier shutdown removed is skipped.
    for (int32_t id : scripts)
        if (Object* script = Object::IDToPointer(id))
            GetScriptingBridge().ShutdownScriptInstance(script);
    DeleteObjects(unmarked.data(), static_cast<int32_t>(unmarked.size()));
    const double deleteMs = MillisecondsSince(step);
    GetGlobalCallbacks().afterUnloadUnusedAssets.Invoke();

    // Counted after the callbacks, so the logged number includes what they load or delete. With
    // 1000 objects before, 40 unmarked and deleted, and 5 more deleted by a callback, the log says
    // 45 while the function returns 40.
    const size_t liveNow = Object::GetLoadedObjectCount();
    LogConsolePrintf("\nUnloading %d unused Assets to reduce memory usage. Loaded Objects now: %d.\n",
                     static_cast<int32_t>(liveBefore) - static_cast<int32_t>(liveNow),
                     static_cast<int32_t>(liveNow));
    LogConsolePrintf("Total: %f ms (FindLiveObjects: %f ms CreateObjectMapping: %f ms MarkObjects: %f ms  "
                     "DeleteObjects: %f ms)\n\n",
                     MillisecondsSince(start), findMs, mapMs, markMs, deleteMs);
    LogConsolePrintf("UnloadTime: %f ms\n", MillisecondsSince(start));
    return static_cast<int32_t>(unmarked.size());
}
