/*
 * Carries out the work queued on the preload manager: Perform reads objects on the preload thread,
 * and the integrate methods finish them on the main thread. Reading pushes instance IDs and upload
 * records into two chunk queues, which IntegrateTimeSliced drains within its time budget. Once
 * reading has ended and both queues are empty, IntegrateMainThread frees their chunks and, for a
 * scene, registers and wakes the objects gathered in m_AwakeQueue. The queues take no lock, so
 * they depend on one pushing and one popping thread, and may be freed only after pushing has
 * ended.
 */
#include "engine/player/preload/LoadOperation.h"

#include <set>

#include "engine/core/memory/MemoryManager.h"
#include "engine/core/threads/SystemInfo.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/core/utilities/RunFailure.h"
#include "engine/objects/GameManager.h"
#include "engine/objects/Object.h"
#include "engine/objects/PersistentManager.h"
#include "engine/objects/PreloadData.h"
#include "engine/objects/PreloadServices.h"
#include "engine/objects/transform/HierarchyValidation.h"

namespace
{
enum : int32_t
{
    kClassTexture = 27,
    kClassMesh = 43,
    kClassAnimationClip = 74,
    kClassMaterial = 21,
    kClassSprite = 213,
};

uint64_t NowNanoseconds()
{
    return MachTicksToNanoseconds(GetMonotonicTicks());
}

// A base ID without class info gives false before IsDerivedFrom is asked. Derived classes match
// too, not just the exact ID.
bool DerivedFrom(int32_t classID, int32_t baseClassID)
{
    return Object::FindClassInfo(baseClassID) != nullptr && Object::IsDerivedFrom(classID, baseClassID);
}
} // namespace

// ---------------------------------------------------------------------------------------------------
// ActivationChunkQueue

template <class T> typename ActivationChunkQueue<T>::Chunk* ActivationChunkQueue<T>::NewChunk(size_t bytes)
{
    // Whole records only, and at least one. 4096 bytes hold 1024 int32_t values; 0x8000 bytes hold
    // 1365 UploadRecords of 24 bytes, which count as 32760 bytes of capacity.
    const size_t count = bytes / sizeof(T) > 0 ? bytes / sizeof(T) : 1;
    // Rounds the header up to T's alignment so that the records can follow it in the same
    // allocation, and one free releases both.
    const size_t header = (sizeof(Chunk) + alignof(T) - 1) / alignof(T) * alignof(T);
    void* memory = TORVO_MALLOC_ALIGNED(kMemSerialization, header + count * sizeof(T), 16);
    Chunk* chunk = new (memory) Chunk();
    chunk->count = count;
    chunk->items = reinterpret_cast<T*>(static_cast<char*>(memory) + header);
    m_CapacityBytes += count * sizeof(T);
    return chunk;
}

// For the producer only. The record, and the link to a new chunk if one was needed, is stored
// before m_Pushed is raised with release order, so a consumer that sees the new count also sees
// the record.
template <class T> void ActivationChunkQueue<T>::Push(const T& value)
{
    if (m_Write == nullptr)
    {
        m_Write = NewChunk(m_FirstChunkBytes);
        m_WritePos = 0;
        m_First.store(m_Write, std::memory_order_release);
    }
    else if (m_WritePos == m_Write->count)
    {
        // The largest power of two not above 2 x capacity - 1.
        const size_t limit = 2 * m_CapacityBytes - 1;
        // With a capacity of 4096 bytes the limit is 8191 and the loop ends at 4096; with 8192 it
        // ends at 8192. Each new chunk roughly doubles the total.
        size_t bytes = 1;
        while (bytes <= limit / 2)
            bytes *= 2;
        Chunk* next = NewChunk(bytes);
        m_Write->next.store(next, std::memory_order_release);
        m_Write = next;
        m_WritePos = 0;
    }
    m_Write->items[m_WritePos++] = value;
    m_Pushed.fetch_add(1, std::memory_order_release);
}

// Copies the oldest record without consuming it, so repeated calls give the same one until Pop.
// The count is tested first: past that test a record is published, so m_First, and next when a
// chunk is used up, are known to be set.
template <class T> bool ActivationChunkQueue<T>::Peek(T& value)
{
    if (m_Popped == m_Pushed.load(std::memory_order_acquire))
        return false;
    if (m_Read == nullptr)
    {
        m_Read = m_First.load(std::memory_order_acquire);
        m_ReadPos = 0;
    }
    if (m_ReadPos == m_Read->count)
    {
        m_Read = m_Read->next.load(std::memory_order_acquire);
        m_ReadPos = 0;
    }
    value = m_Read->items[m_ReadPos];
    return true;
}

// Valid only after a Peek that returned true, since Peek places the read position on the record.
// The chunk's memory stays until Free.
template <class T> void ActivationChunkQueue<T>::Pop()
{
    ++m_ReadPos;
    ++m_Popped;
}

// Walks from m_First, so chunks already read are released too, and unread records are dropped.
// Everything returns to its starting value: a second call does nothing, and a later Push begins a
// new first chunk.
template <class T> void ActivationChunkQueue<T>::Free()
{
    Chunk* chunk = m_First.load(std::memory_order_acquire);
    while (chunk != nullptr)
    {
        Chunk* next = chunk->next.load(std::memory_order_acquire);
        chunk->~Chunk();
        TORVO_FREE(kMemSerialization, chunk);
        chunk = next;
    }
    m_First.store(nullptr, std::memory_order_release);
    m_Write = nullptr;
    m_Read = nullptr;
    m_WritePos = 0;
    m_ReadPos = 0;
    m_CapacityBytes = 0;
    m_Pushed.store(0, std::memory_order_release);
    m_Popped = 0;
}

// The member templates are defined in this source file, so a queue of another record type needs
// its own line here or its users will not link.
template class ActivationChunkQueue<int32_t>;
template class ActivationChunkQueue<LoadOperation::UploadRecord>;

// ---------------------------------------------------------------------------------------------------
// LoadOperation

LoadOperation::LoadOperation(MemoryLabel label) : PreloadManagerOperation(label) {}

// Runs for the objects of a bulk load, with the operation as self. An object that needs an upload
// is queued with its handle so that integration can wait for it; otherwise textures, meshes and
// animation clips go to m_IntegrateIDs. Other classes are not queued here.
void LoadOperation::ObjectWasRead(Object& object, void* self)
{
    LoadOperation& operation = *static_cast<LoadOperation*>(self);
    UploadRecord record{0, 0, object.GetInstanceID()};
    if (GetPreloadServices().QueueUploadIfNeeded(object, record.handle, record.data))
    {
        operation.m_Uploads.Push(record);
        return;
    }
    const int32_t classID = object.GetClassID();
    if (DerivedFrom(classID, kClassTexture) || DerivedFrom(classID, kClassMesh) ||
        DerivedFrom(classID, kClassAnimationClip))
        operation.m_IntegrateIDs.Push(object.GetInstanceID());
}

// Must run on the thread that pushes, since the queue allows one producer; both Perform methods
// call it after their bulk loads.
void LoadOperation::ExportQueue()
{
    std::vector<int32_t> ids;
    GetPersistentManager().ExportActivationQueueIds(ids);
    for (int32_t id : ids)
        m_IntegrateIDs.Push(id);
}

void LoadOperation::Perform()
{
    GetPreloadServices().ProceduralBeginLoad();
    LoadProgress progress;
    progress.progressOut = &GetProgressField();
    progress.scale = 0.9f;
    progress.total = (float)m_InstanceIDs.size();
    progress.AddCallback(&LoadOperation::ObjectWasRead, this);
    GetPersistentManager().LoadObjectsThreaded(m_InstanceIDs.data(), (int32_t)m_InstanceIDs.size(),
                                               &progress);
    ExportQueue();
    m_InstanceIDs.clear();
    m_InstanceIDs.shrink_to_fit();
    // The procedural generation already under way finishes before the load does; its link snapshots count
    // in the progress.
    GetPreloadServices().ProceduralWaitForAll(progress);
    SetProgress(1.0f);
}

// Returns true only when both queues are found empty and procedural generation is idle or the
// operation is stopping. After false the manager calls again in a later step.
bool LoadOperation::IntegrateTimeSliced(int32_t milliseconds)
{
    PersistentManager& manager = GetPersistentManager();
    PreloadServices& services = GetPreloadServices();
    const bool stopping = IsStopping();
    const uint64_t start = NowNanoseconds();
    // Widened before multiplying, so INT_MAX milliseconds do not overflow. 4 ms become 4000000 ns;
    // zero or less gives a zero budget, under which a call can still integrate one object.
    const uint64_t budget = milliseconds > 0 ? (uint64_t)milliseconds * 1000000u : 0;
    int32_t id = 0;
    while (m_IntegrateIDs.Peek(id))
    {
        // Popped only after the object was taken, so one that is not ready stays at the front and
        // is tried again.
        if (!manager.TakeCompletedObject(id))
            return false;
        m_IntegrateIDs.Pop();
        // Checked after the object, so there is progress even when a single object costs more than
        // the slice.
        if (NowNanoseconds() - start >= budget)
            return false;
    }
    UploadRecord record{};
    while (m_Uploads.Peek(record))
    {
        // While stopping an upload that never completes must not hold shutdown: the object is
        // integrated without waiting for it.
        if (!stopping && !services.IsUploadComplete(record.handle, record.data))
            return false;
        if (!manager.TakeCompletedObject(record.instanceID))
            return false;
        m_Uploads.Pop();
        if (NowNanoseconds() - start >= budget)
            return false;
    }
    // Empty queues alone do not prove that the load has ended, as Perform may still be pushing;
    // PreloadManager::IntegrateStep checks the state as well.
    return stopping || !services.ProceduralIsBusy();
}

void LoadOperation::FreeActivationStream()
{
    m_IntegrateIDs.Free();
    m_Uploads.Free();
}

// Reached only once the operation is performed, when the preload thread no longer pushes.
void LoadOperation::IntegrateMainThread()
{
    FreeActivationStream();
}

// ---------------------------------------------------------------------------------------------------
// LoadSceneOperation

LoadSceneOperation::LoadSceneOperation(MemoryLabel label, Scene* scene, const std::string& scenePath,
                                       int32_t loadMode, bool mustCompleteNextFrame)
    : LoadOperation(label), m_Scene(scene), m_ScenePath(scenePath), m_AwakeQueue(kMemSerialization),
      m_LoadMode(loadMode), m_MustCompleteNextFrame(mustCompleteNextFrame)
{
}

// IntegrateMainThread clears m_Scene, so this acts only for a load released before its final
// integration, such as one still queued when the manager stops.
LoadSceneOperation::~LoadSceneOperation()
{
    PreloadServices& services = GetPreloadServices();
    if (m_Scene != nullptr && services.IsSceneLoading(m_Scene))
        services.DropLoadingScene(m_Scene);
}

void LoadSceneOperation::Perform()
{
    PreloadServices& services = GetPreloadServices();
    PersistentManager& manager = GetPersistentManager();
    services.ProceduralBeginLoad();

    // The shared-assets file's preload data lists the assets to load first.
    const std::string sharedPath = services.GetSceneSharedAssetsPath(m_Scene);
    std::vector<int32_t> assets;
    if (!sharedPath.empty())
    {
        const int32_t preloadID = manager.PathAndPathIdToInstanceId(sharedPath, 1);
        Object* object = Object::IDToPointer(preloadID);
        if (object == nullptr)
            object = manager.ReadObjectIntoQueue(preloadID);
        if (PreloadData* preload = dynamic_instanceID_cast<PreloadData>(object))
        {
            for (const PPtr<Object>& asset : preload->m_Assets)
                assets.push_back(asset.GetInstanceID());
            services.OrderPreloadAssets(assets, preload->m_Dependencies);
        }
    }

    // This message is only logged. The checks below also fail the run, and as a chain they note at
    // most one reason: the scene file, then a file it names, then the shared assets.
    const std::string error = manager.GetLoadErrorMessage(m_ScenePath);
    if (!error.empty())
        TORVO_ERROR(error.c_str());
    // A scene the run asked for whose level file (or whose shared assets, when it has them) cannot be read
    // is not played with holes in it: the game would wait on what it does not hold. The run fails with the
    // file named; the scene still completes its load so the frame goes on to the stop.
    if (std::string reason = manager.GetUnreadableReason(m_ScenePath, false); !reason.empty())
    {
        TORVO_ERROR(Format("The scene in '%s' could not be loaded: %s", m_ScenePath.c_str(), reason.c_str()).c_str());
        NoteRunFailure(Format("the scene in '%s' could not be loaded (%s)", m_ScenePath.c_str(), reason.c_str()));
    }
    else if (reason = manager.GetUnreadableExternal(m_ScenePath); !reason.empty())
    {
        TORVO_ERROR(Format("The scene in '%s' could not be loaded: the file it names %s", m_ScenePath.c_str(),
                           reason.c_str())
                        .c_str());
        NoteRunFailure(Format("the scene in '%s' could not be loaded (the file it names %s)", m_ScenePath.c_str(),
                              reason.c_str()));
    }
    else if (!sharedPath.empty())
        if (reason = manager.GetUnreadableReason(sharedPath, true); !reason.empty())
            NoteRunFailure(Format("the shared assets '%s' of the scene in '%s' could not be read (%s)",
                                  sharedPath.c_str(), m_ScenePath.c_str(), reason.c_str()));

    // The scene's objects, without global managers; those that are not assets go to the awake queue.
    std::vector<int64_t> pathIDs;
    // Indices into pathIDs, kept because the instance IDs are filled in only by the load. For a
    // global manager, a texture and two objects of other classes, pathIDs gets three entries and
    // awakePositions gets 1 and 2.
    std::vector<int32_t> awakePositions;
    {
        manager.Lock();
        std::vector<int64_t> loadable;
        std::vector<int32_t> classIDs;
        manager.GetLoadableObjects(m_ScenePath, loadable, classIDs);
        for (size_t i = 0; i < loadable.size(); ++i)
        {
            const int32_t classID = classIDs[i];
            if (DerivedFrom(classID, GlobalGameManager::kClassID))
                continue;
            if (!DerivedFrom(classID, kClassMaterial) && !DerivedFrom(classID, kClassSprite) &&
                !DerivedFrom(classID, kClassTexture) && !DerivedFrom(classID, kClassMesh) &&
                !DerivedFrom(classID, kClassAnimationClip))
                awakePositions.push_back((int32_t)pathIDs.size());
            pathIDs.push_back(loadable[i]);
        }
        manager.Unlock();
    }

    LoadProgress progress;
    progress.progressOut = &GetProgressField();
    progress.scale = 0.9f;
    progress.total = (float)(assets.size() + pathIDs.size());
    progress.AddCallback(&LoadOperation::ObjectWasRead, this);

    manager.LoadObjectsThreaded(assets.data(), (int32_t)assets.size(), &progress);
    if (!sharedPath.empty())
        manager.LoadFileCompletelyThreaded(sharedPath, nullptr, nullptr, -1, false, &progress);
    ExportQueue();

    manager.Lock();
    // Parallel to pathIDs: each entry belongs to the path ID at the same index, which lets
    // awakePositions select from it.
    std::vector<int32_t> instanceIDs(pathIDs.size(), 0);
    manager.LoadFileCompletelyThreaded(m_ScenePath, pathIDs.data(), instanceIDs.data(),
                                       (int32_t)pathIDs.size(), true, &progress);
    std::vector<int32_t> awakeIDs;
    awakeIDs.reserve(awakePositions.size());
    for (int32_t position : awakePositions)
        awakeIDs.push_back(instanceIDs[(size_t)position]);
    manager.IntegrateObjects(awakeIDs.data(), (int32_t)awakeIDs.size(), m_AwakeQueue);
    ExportQueue();
    if (!manager.HasExternalStream(m_ScenePath))
        manager.UnloadStream(m_ScenePath, false);
    if (!sharedPath.empty() && !manager.HasExternalStream(sharedPath))
        manager.UnloadStream(sharedPath, false);
    manager.Unlock();
    // Outside the persistent manager's lock, which the main thread's integration takes while it runs the
    // generation system's steps.
    services.ProceduralWaitForAll(progress);
    SetProgress(0.9f);
}

bool LoadSceneOperation::IntegrateTimeSliced(int32_t milliseconds)
{
    if (!LoadOperation::IntegrateTimeSliced(milliseconds))
        return false;
    // The final integration comes one step after the last object was integrated.
    if (GetState() == kPerformed && !m_IntegrationDeferred)
    {
        // Set once and not reset, so the extra step happens a single time. Before kPerformed this
        // method can return true, but IntegrateStep does not act on that.
        m_IntegrationDeferred = true;
        return false;
    }
    return true;
}

// The objects must be registered first, as RefuseBrokenLinks finds them by instance ID. Links are
// checked and scene managers assigned before any callback or awake call can use them.
void LoadSceneOperation::SceneAwake()
{
    RefuseBrokenLinks();
    PreloadServices& services = GetPreloadServices();
    services.AssignSceneManagers(m_Scene, m_AwakeQueue);
    // Modes 1 and 5 do not go through SingleSceneSwitch, and the managers of their scene are not
    // installed.
    if (m_LoadMode != 1 && m_LoadMode != 5)
        services.InstallSceneManagers(m_Scene);
    GetGlobalCallbacks().beforeSceneAwake.Invoke(m_Scene, m_AwakeQueue, m_LoadMode);
    m_AwakeQueue.AwakeAllSortedById(kDidLoadFromDisk);
    GetGlobalCallbacks().afterSceneAwake.Invoke(m_Scene, m_AwakeQueue, m_LoadMode);
}

// The order matters: the objects to keep are collected before the previous scene is destroyed, and
// the new ones are registered after that and then woken. The notices that the level was loaded
// come last, once the objects are awake.
void LoadSceneOperation::SingleSceneSwitch()
{
    PreloadServices& services = GetPreloadServices();
    services.HideOnScreenKeyboard();
    std::set<int32_t> keep;
    services.CollectDontDestroyOnLoad(keep);
    services.AudioPrepareSceneSwitch();
    services.DestroyPreviousSceneObjects(keep);
    m_AwakeQueue.RegisterAll();
    SceneAwake();
    services.FinishSceneLoad();
    if (m_LoadMode != 2)
        services.SendLevelWasLoaded(services.GetSceneBuildIndex(m_Scene));
    GetGlobalCallbacks().levelWasLoaded.Invoke();
    services.TimeManagerDidLoadScene();
}

// The scene's objects were read on the preload thread as the file has them: once they are registered
// and before they are woken, links a damaged file breaks are refused, so that no object is freed while
// the hierarchy still holds it and no component wakes pointing at a game object that does not know it.
void LoadSceneOperation::RefuseBrokenLinks()
{
    // Only items whose ID still resolves to the queued object are checked; null objects and IDs
    // that now lead elsewhere are left out.
    std::vector<Object*> objects;
    for (int32_t list = 0; list < AwakeFromLoadQueue::kListCount; ++list)
        for (const AwakeFromLoadQueue::Item& item : m_AwakeQueue.GetList(list))
            if (Object::IDToPointer(item.instanceID) == item.object && item.object != nullptr)
                objects.push_back(item.object);
    if (const int refused = RefuseBrokenHierarchyLinks(objects); refused > 0)
    {
        // Refused objects must leave the queue before AwakeAllSortedById walks it.
        m_AwakeQueue.DropDestroyed();
        // The scene plays without what its file lost (the objects refused, their links cut): the run
        // cannot be what its data says.
        NoteRunFailure(Format("the scene in '%s' is corrupted (%d broken hierarchy links refused)",
                              m_ScenePath.c_str(), refused));
    }
}

void LoadSceneOperation::IntegrateMainThread()
{
    PreloadServices& services = GetPreloadServices();
    services.BeginSceneIntegration(m_Scene);
    FreeActivationStream();
    switch (m_LoadMode)
    {
    case 0:
        SingleSceneSwitch();
        break;
    case 1:
    case 5:
        m_AwakeQueue.RegisterAll();
        SceneAwake();
        break;
    case 2:
        SingleSceneSwitch();
        // Mode 2 is the switch of mode 0 followed by AfterLoad on the physics manager, if there is
        // one.
        if (Object* physics = GetManagerFromContext(kPhysicsManager))
            physics->AfterLoad(kDefaultAwakeFromLoad);
        break;
    default:
        break;
    }
    services.EndSceneIntegration();
    // Tells the destructor that the integration took place, so it leaves the scene alone.
    m_Scene = nullptr;
    m_AwakeQueue.Clear();
    SetProgress(1.0f);
}

// ---------------------------------------------------------------------------------------------------
// UnloadUnusedAssetsOperation

void UnloadUnusedAssetsOperation::Perform()
{
    GetPersistentManager().UnloadUnusedStreams();
}

// The preload thread is held until this has returned, because CanContinueWithoutIntegration is
// false, so no other operation is in Perform during the collection.
void UnloadUnusedAssetsOperation::IntegrateMainThread()
{
    GetPreloadServices().UnloadUnusedAssets(m_IncludeMonoReferences);
    SetProgress(1.0f);
}

// The queue takes its own reference, so the caller must release the one returned here.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeMonoReferences)
{
    UnloadUnusedAssetsOperation* operation =
        NewPreloadOperation<UnloadUnusedAssetsOperation>(kMemDefault, includeMonoReferences);
    GetPreloadManager().QueueOperation(operation);
    return operation;
}

LoadSceneOperation* CreateSceneLoadOperation(Scene* scene, const std::string& scenePath, int32_t loadMode,
                                             bool mustCompleteNextFrame)
{
    LoadSceneOperation* operation = NewPreloadOperation<LoadSceneOperation>(kMemDefault, scene, scenePath,
                                                                            loadMode, mustCompleteNextFrame);
    // Marked before queueing, since the preload thread may start on the operation at once.
    GetPreloadServices().MarkSceneLoading(scene);
    GetPreloadManager().QueueOperation(operation);
    // Release gives up only the creator's reference; the queue still holds the unload. At equal
    // priority TakeNextOperation picks the scene load first, so the collection follows it.
    if (loadMode == 0 || loadMode == 3)
        CreateUnloadUnusedAssetsOperation(true)->Release();
    return operation;
}
