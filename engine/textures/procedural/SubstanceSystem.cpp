/*
 * Generates procedural textures on one worker thread while engine objects stay on the main thread.
 * The main thread queues snapshots of materials, and its frame step hands the whole queue to an
 * idle worker. The worker links packages, computes outputs and posts results to a second queue
 * guarded by a small lock; a later frame step applies the returned snapshots, uploads pixels and
 * has the worker wait for a graphics fence. Messages that carry snapshots, text or pixels own
 * them, so whoever handles or drops one must free it or pass it on. Linking precedes computation
 * because it supplies the kit handle.
 */
#include "engine/textures/procedural/SubstanceSystem.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>

#include "engine/core/threads/Thread.h"
#include "engine/core/utilities/CallbackArray.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/files/DownloadCache.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/objects/PPtr.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/scripting/BehaviourModules.h"
#include "engine/textures/Image.h"
#include "engine/textures/procedural/ProceduralTexture.h"
#include "engine/textures/procedural/SubstanceArchive.h"
#include "platform/proctex/ProcTex.h"

namespace
{
// Stays set while the destructor drops its records, because ~SubstanceLinkedData chooses its
// clean-up path by it.
SubstanceSystem* s_Instance = nullptr;

// Offset 8 is the first payload byte, so offset 16 lands at payload[8]. memcpy makes no alignment
// demands, but Get must use the offset and type that Put used. A texture result reaches furthest:
// its 8-byte header at offset 24 needs 24 payload bytes.
template <class T> void Put(SubstanceMessage& message, size_t offset, T value)
{
    std::memcpy(message.payload + (offset - 8), &value, sizeof(T));
}

template <class T> T Get(const SubstanceMessage& message, size_t offset)
{
    T value;
    std::memcpy(&value, message.payload + (offset - 8), sizeof(T));
    return value;
}

SubstanceMessage MakeMessage(uint32_t kind)
{
    SubstanceMessage message;
    message.kind = kind;
    return message;
}

bool IsSizeOrSeed(const SubstanceInput& input)
{
    return input.name == "$outputsize" || input.name == "$randomseed";
}

bool UsesOutputCache(int32_t behavior)
{
    return behavior == ProceduralMaterial::kGenerateAtLoadCached ||
           behavior == ProceduralMaterial::kGenerateOnRequestCached;
}

bool IsOnDemand(int32_t behavior)
{
    return behavior == ProceduralMaterial::kGenerateOnRequest ||
           behavior == ProceduralMaterial::kGenerateOnRequestCached;
}

uint32_t CurrentUID(const ProceduralTextureRecord& record)
{
    return static_cast<uint32_t>(record.m_SubstanceTextureUID & 0xFFFFFFFFull);
}

// Replaces the low half only: 0x0000000500000009 with uid 7 becomes 0x0000000500000007, so the
// package UID 5 survives relinking.
void SetCurrentUID(ProceduralTextureRecord& record, uint32_t uid)
{
    record.m_SubstanceTextureUID = (record.m_SubstanceTextureUID & ~0xFFFFFFFFull) | uid;
}

uint32_t AlphaSourceCurrentUID(const ProceduralTextureRecord& record)
{
    return static_cast<uint32_t>(record.m_AlphaSourceUID & 0xFFFFFFFFull);
}

void SetAlphaSourceCurrentUID(ProceduralTextureRecord& record, uint32_t uid)
{
    record.m_AlphaSourceUID = (record.m_AlphaSourceUID & ~0xFFFFFFFFull) | uid;
}

// Kit pixel format of an engine texture format.
uint32_t KitFormatOfEngineFormat(int32_t format)
{
    // Engine formats 32 and 33 share kit format 7. Whatever is not listed becomes 0, including 5,
    // for which PackOutputs reorders the channels instead.
    switch (format)
    {
    case 10:
        return 1;
    case 32:
    case 33:
        return 7;
    case 12:
        return 17;
    case 34:
        return 11;
    default:
        return 0;
    }
}

// Messages and lists carry instance IDs rather than pointers because the material may be destroyed
// before they are handled; each caller has to test the result for null.
ProceduralMaterial* FindMaterial(int32_t instanceID)
{
    return dynamic_instanceID_cast<ProceduralMaterial>(Object::IDToPointer(instanceID));
}

// Null is a normal case: Compute posts null pixels for an empty output or after a failed
// allocation.
void FreePixels(uint8_t* pixels)
{
    if (pixels != nullptr)
        TORVO_FREE(kMemSubstance, pixels);
}

// The copy outlives the worker's call and is freed by the main thread once printed. A failed
// allocation gives null, which DispatchMain prints as empty text.
char* CopyText(const char* text)
{
    const size_t length = std::strlen(text);
    char* copy = static_cast<char*>(TORVO_MALLOC(kMemSubstance, length + 1));
    if (copy != nullptr)
        std::memcpy(copy, text, length + 1);
    return copy;
}

// Snapshots are built with placement new in kMemSubstance memory, so the destructor is run by hand
// before the block goes back to the same label.
void FreeSnapshotMemory(ProceduralMaterialData* snapshot)
{
    if (snapshot == nullptr)
        return;
    snapshot->~ProceduralMaterialData();
    TORVO_FREE(kMemSubstance, snapshot);
}

// Frees whatever a message still owns when it is dropped unhandled (shut-down).
void FreeMessagePayload(const SubstanceMessage& message)
{
    // These cases mirror the ownership rules of the two dispatchers: a new message kind that owns
    // memory needs a case here as well, or shut-down leaks it.
    switch (message.kind)
    {
    case kSubstanceRelease:
    case kSubstanceCompute:
    case kSubstanceAppendToLinkList:
    case kSubstanceApplyAndQueue:
    case kSubstanceApply:
        FreeSnapshotMemory(Get<ProceduralMaterialData*>(message, 8));
        break;
    case kSubstanceError:
        TORVO_FREE(kMemSubstance, Get<char*>(message, 16));
        break;
    case kSubstanceTextureResult:
        FreePixels(Get<uint8_t*>(message, 16));
        break;
    case kSubstanceReleaseHandle:
        delete static_cast<proctex::Handle*>(Get<void*>(message, 8));
        break;
    default:
        break;
    }
}
} // namespace

SubstanceLinkedData::~SubstanceLinkedData()
{
    // The users are forgotten before the handle goes, since their map is keyed by its address and
    // a later handle could get the same one. Without a system there is no worker to collide with,
    // so the handle is deleted directly.
    if (s_Instance != nullptr)
    {
        s_Instance->ForgetLinkedData(this);
        s_Instance->ReleaseHandle(kitHandle);
    }
    else
        delete static_cast<proctex::Handle*>(kitHandle);
    kitHandle = nullptr;
    // This is the reference LinkSnapshots took when it set the pointer.
    if (package != nullptr)
        package->Drop();
}

// Message queue.

SubstanceMessageQueue::~SubstanceMessageQueue()
{
    if (m_Messages != nullptr)
        TORVO_FREE(kMemSubstance, m_Messages);
}

// Doubles the storage when it is full, so the capacity runs 1, 2, 4, 8. Messages are moved as raw
// bytes, so the type must stay trivially copyable. The queue takes no lock; its users have to keep
// two threads off it.
void SubstanceMessageQueue::Push(const SubstanceMessage& message)
{
    if (m_Count == m_Capacity)
    {
        const size_t capacity = m_Capacity == 0 ? 1 : m_Capacity * 2;
        auto* grown =
            static_cast<SubstanceMessage*>(TORVO_MALLOC(kMemSubstance, capacity * sizeof(SubstanceMessage)));
        if (m_Count != 0)
            std::memcpy(static_cast<void*>(grown), m_Messages, m_Count * sizeof(SubstanceMessage));
        if (m_Messages != nullptr)
            TORVO_FREE(kMemSubstance, m_Messages);
        m_Messages = grown;
        m_Capacity = capacity;
    }
    m_Messages[m_Count++] = message;
}

// Messages are forgotten, not freed, so their payloads must have been handled first. Storage up to
// kKeptSlots stays for the next batch, while a larger block left by a burst is given back.
void SubstanceMessageQueue::Clear()
{
    m_Count = 0;
    if (m_Capacity > kKeptSlots)
    {
        TORVO_FREE(kMemSubstance, m_Messages);
        m_Messages = nullptr;
        m_Capacity = 0;
    }
}

// Exchanges buffers without copying a message, so Update hands over a batch in constant time and
// gets the worker's emptied storage back.
void SubstanceMessageQueue::Swap(SubstanceMessageQueue& other)
{
    std::swap(m_Messages, other.m_Messages);
    std::swap(m_Count, other.m_Count);
    std::swap(m_Capacity, other.m_Capacity);
}

// The system.

SubstanceSystem::SubstanceSystem()
{
    s_Instance = this;
    SetSubstanceSystem(this);
    // Queued before the thread starts and before any other request, so processing is enabled by
    // the time a compute request is handled; otherwise Compute would answer
    // kSubstanceNothingGenerated.
    Post(m_Requests, MakeMessage(kSubstanceEnableProcessing));
    m_Worker = std::thread([this] { WorkerLoop(); });
}

SubstanceSystem::~SubstanceSystem()
{
    // Remaining work can be finished only where Update may run, and that is the main thread.
    if (CurrentThread::IsMainThread())
        WaitForAll();
    // The worker may be asleep on any of these three semaphores, so the flag is set first and then
    // all three are released. Leaving one out could make join wait for ever.
    m_Stopping.store(true);
    m_WakeSemaphore.release();
    m_ReplySemaphore.release();
    m_TextureInputSemaphore.release();
    if (m_Worker.joinable())
        m_Worker.join();
    // After the join no other thread touches the queues, so they are emptied without the result
    // lock.
    for (SubstanceMessageQueue* queue : {&m_Requests, &m_WorkerBatch, &m_Results})
    {
        for (size_t i = 0; i < queue->Size(); ++i)
            FreeMessagePayload((*queue)[i]);
        queue->Clear();
    }
    for (ProceduralMaterialData* snapshot : m_LinkList)
        FreeSnapshotMemory(snapshot);
    m_LinkList.clear();
    for (auto& [material, results] : m_ResultStore)
        for (SubstanceTextureResult& result : results)
            FreePixels(result.pixels);
    m_ResultStore.clear();
    // The active slot holds a reference of its own, taken by SetActivePackage.
    if (SubstanceLinkedData* active = m_ActivePackage.exchange(nullptr))
        active->Release(kMemSubstance);
    SetSubstanceSystem(nullptr);
    s_Instance = nullptr;
}

SubstanceRunCounts& GetSubstanceRunCounts()
{
    static SubstanceRunCounts s_Counts;
    return s_Counts;
}

SubstanceSystem* GetSubstanceSystemInstance()
{
    return s_Instance;
}

// The count rises here and falls in Dispatch once the message is handled, which IsBusy relies on.
// The caller keeps the queue's rule: m_Requests belongs to the main thread, and m_Results needs
// the result lock.
void SubstanceSystem::Post(SubstanceMessageQueue& queue, const SubstanceMessage& message)
{
    queue.Push(message);
    m_PendingMessages.fetch_add(1);
}

// This is the worker's side of the lock. A wake-up means no more than "try again", because the
// semaphore may hold a permit from a round in which the second try succeeded and the flag stayed
// set; hence the loop. The lock is not recursive, so taking it twice would block.
void SubstanceSystem::TakeResultLock()
{
    int32_t expected = 0;
    while (!m_ResultLock.compare_exchange_strong(expected, 1))
    {
        // The flag comes first, then the lock is tried again: a main thread that released the lock between
        // the failed try and the flag would never signal, and the worker would sleep for good.
        m_ResultWaiter.store(1);
        // A failed exchange writes the value it found into expected, so that must go back to 0
        // before each try.
        expected = 0;
        if (m_ResultLock.compare_exchange_strong(expected, 1))
            return;
        m_ReplySemaphore.acquire();
        if (m_Stopping.load())
        {
            // At shut-down the destructor is waiting in join and does not compete for the lock, so
            // the worker simply takes it and runs to its end.
            m_ResultLock.store(1);
            return;
        }
        expected = 0;
    }
}

void SubstanceSystem::ReleaseResultLock()
{
    m_ResultLock.store(0);
}

void SubstanceSystem::PostResult(const SubstanceMessage& message, bool lock)
{
    if (lock)
        TakeResultLock();
    Post(m_Results, message);
    if (lock)
        ReleaseResultLock();
}

// Errors travel as messages so that logging and the name look-up happen on the main thread. The
// result lock is taken inside, so this must not be called between TakeResultLock and
// ReleaseResultLock.
void SubstanceSystem::ReportError(const char* text, int32_t materialID, uint32_t code)
{
    SubstanceMessage message = MakeMessage(kSubstanceError);
    Put<int32_t>(message, 8, materialID);
    Put<uint32_t>(message, 12, code);
    Put<char*>(message, 16, CopyText(text));
    PostResult(message, true);
}

// The worker reads and changes this copy instead of the live material. Ownership passes to the
// message that the snapshot is put in.
ProceduralMaterialData* SubstanceSystem::MakeSnapshot(ProceduralMaterial& material)
{
    // A material that keeps its outputs on disk needs the download cache: its manager is made here, on
    // the main thread, before the worker reads the current cache.
    if (UsesOutputCache(material.GetLoadingBehavior()))
        GetCachingManager();
    void* memory = TORVO_MALLOC(kMemSubstance, sizeof(ProceduralMaterialData));
    auto* snapshot = new (memory) ProceduralMaterialData();
    material.TakeSnapshot(*snapshot);
    return snapshot;
}

void SubstanceSystem::FreeSnapshot(ProceduralMaterialData* snapshot)
{
    FreeSnapshotMemory(snapshot);
}

// Queueing (main thread).

void SubstanceSystem::QueueSubstance(ProceduralMaterial& material, bool fromWorker)
{
    // Three ways lead on from here: a material without linked data is sent to be linked,
    // fromWorker asks the worker to set the package's inactive budget, and the usual case requests
    // a computation or merges with one already queued.
    ProceduralMaterialData& data = material.GetData();
    if ((data.m_Flags & ProceduralMaterial::kBroken) != 0)
        return;
    material.CheckNotFrozen("QueueSubstance");
    const bool playing = IsWorldPlayingForScripts();
    if (data.linkedData == nullptr)
    {
        // Remembers that a computation was asked for; without this flag LinkList only applies the
        // link of an on-demand material while the world plays.
        if (playing && IsOnDemand(data.m_LoadingBehavior))
            data.m_Flags |= ProceduralMaterial::kExplicitRequest;
        // True means that a link request was already waiting. Two requests then end in one result,
        // so one pending generation is given back.
        if (QueueLinking(material) &&
            !(playing && data.m_LoadingBehavior == ProceduralMaterial::kBakeAndDiscard))
            material.SetPendingGenerations(material.GetPendingGenerations() - 1);
        return;
    }
    if (fromWorker)
    {
        ReleaseHandleUserImages(data.linkedData->kitHandle);
        // One release per package is enough, so a queued one with the same linked data is left to
        // do the work.
        for (size_t i = 0; i < m_Requests.Size(); ++i)
            if (m_Requests[i].kind == kSubstanceRelease &&
                Get<ProceduralMaterialData*>(m_Requests[i], 8)->linkedData == data.linkedData)
                return;
        SubstanceMessage message = MakeMessage(kSubstanceRelease);
        Put(message, 8, MakeSnapshot(material));
        Post(m_Requests, message);
        return;
    }
    for (size_t i = 0; i < m_Requests.Size(); ++i)
    {
        if (m_Requests[i].kind != kSubstanceCompute)
            continue;
        ProceduralMaterialData* queued = Get<ProceduralMaterialData*>(m_Requests[i], 8);
        if (queued->owner != material.GetInstanceID())
            continue;
        // The queued snapshot is refreshed in place, so the worker computes the newest inputs once
        // instead of both states. Entries still in m_Requests have not been handed to the worker,
        // so no lock is needed to change them.
        material.TakeSnapshot(*queued);
        material.SetPendingGenerations(material.GetPendingGenerations() - 1);
        return;
    }
    SubstanceMessage message = MakeMessage(kSubstanceCompute);
    Put(message, 8, MakeSnapshot(material));
    Post(m_Requests, message);
}

// True means that a request for this material was already waiting. False covers both a newly
// posted request and a refusal because the material is broken or already linked.
bool SubstanceSystem::QueueLinking(ProceduralMaterial& material)
{
    if (material.IsBroken() || material.GetData().linkedData != nullptr)
        return false;
    for (size_t i = 0; i < m_Requests.Size(); ++i)
        if (m_Requests[i].kind == kSubstanceAppendToLinkList &&
            Get<ProceduralMaterialData*>(m_Requests[i], 8)->owner == material.GetInstanceID())
            return true;
    SubstanceMessage message = MakeMessage(kSubstanceAppendToLinkList);
    Put(message, 8, MakeSnapshot(material));
    Post(m_Requests, message);
    // Update turns any number of these into one kSubstanceLink message, so that the appended
    // materials are linked together.
    m_LinkRequests.fetch_add(1);
    return false;
}

void SubstanceSystem::AddAnimated(ProceduralMaterial& material)
{
    if ((material.GetFlags() & ProceduralMaterial::kAnimated) == 0)
        return;
    if (std::find(m_Animated.begin(), m_Animated.end(), material.GetInstanceID()) == m_Animated.end())
        m_Animated.push_back(material.GetInstanceID());
}

void SubstanceSystem::RemoveAnimated(ProceduralMaterial& material)
{
    m_Animated.erase(std::remove(m_Animated.begin(), m_Animated.end(), material.GetInstanceID()),
                     m_Animated.end());
}

void SubstanceSystem::RemoveUser(ProceduralMaterial& material, void* kitHandle)
{
    auto found = m_HandleUsers.find(kitHandle);
    if (found == m_HandleUsers.end())
        return;
    found->second.erase(material.GetInstanceID());
    if (found->second.empty())
        m_HandleUsers.erase(found);
}

void SubstanceSystem::ReleaseHandleUserImages(void* kitHandle)
{
    auto found = m_HandleUsers.find(kitHandle);
    if (found == m_HandleUsers.end())
        return;
    for (int32_t id : found->second)
        if (ProceduralMaterial* user = FindMaterial(id))
            for (SubstanceInputImage& image : user->GetData().inputImages)
            {
                image.pixels.clear();
                // clear keeps the capacity, so shrink_to_fit is needed to ask for the memory back.
                image.pixels.shrink_to_fit();
                image.width = 0;
                image.height = 0;
            }
}

void SubstanceSystem::ForgetLinkedData(SubstanceLinkedData* linked)
{
    // The user sets are the main thread's; a record released on the worker leaves its (empty) set to the
    // materials' own removals.
    if (CurrentThread::IsMainThread())
        m_HandleUsers.erase(linked->kitHandle);
    // The exchange clears the slot only if it still names this record; another package that has
    // become active is left alone.
    SubstanceLinkedData* expected = linked;
    m_ActivePackage.compare_exchange_strong(expected, nullptr);
}

// The worker may be computing with this handle, so while it is busy the main thread posts the
// deletion, which is then handled after the batch in progress. On the worker itself, or while it
// is idle, a direct delete cannot overlap a computation.
void SubstanceSystem::ReleaseHandle(void* kitHandle)
{
    if (kitHandle == nullptr)
        return;
    if (CurrentThread::IsMainThread() && m_WorkerBusy.load() != 0)
    {
        SubstanceMessage message = MakeMessage(kSubstanceReleaseHandle);
        Put(message, 8, kitHandle);
        Post(m_Requests, message);
        return;
    }
    delete static_cast<proctex::Handle*>(kitHandle);
}

// Three stages are counted: messages not yet handled, results not yet uploaded and fences not yet
// passed. Dispatch lowers the first count only after handling, so whatever a handler posts is
// counted before its cause is removed.
bool SubstanceSystem::IsBusy() const
{
    return m_PendingMessages.load() > 0 || m_ResultsPending.load() > 0 || m_DeviceWaitsPending.load() > 0;
}

// The main thread must keep calling Update here, because results, texture reads and uploads all
// depend on it; another thread can only sleep until the main thread gets through them. m_Waiting
// keeps animated materials from adding new work, which could stop the loop from ending.
void SubstanceSystem::WaitForAll(SubstanceWaitProgress* progress)
{
    m_Waiting = true;
    int32_t pending = m_LinkListSize.load();
    if (progress != nullptr)
        progress->total += pending;
    // The snapshots linked since the last look join the done count.
    const auto report = [&]
    {
        if (progress == nullptr)
            return;
        // Only a fall of the link list counts as progress; a rise just moves the reference point.
        // With total 4, done 1 and scale 0.5 the stored value is 0.125.
        const int32_t now = m_LinkListSize.load();
        if (now < pending)
            progress->done = std::min(progress->total, progress->done + (pending - now));
        pending = now;
        if (progress->progress != nullptr)
            progress->progress->store(progress->total == 0
                                          ? 1.0f
                                          : float(progress->done) * progress->scale / float(progress->total),
                                      std::memory_order_relaxed);
    };
    const bool main = CurrentThread::IsMainThread();
    while (IsBusy())
    {
        if (main)
            Update(false);
        report();
        if (!IsBusy())
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    report();
    m_Waiting = false;
}

// The frame step (main thread).

void SubstanceSystem::Update(bool blocking)
{
    // This goes into the queue behind the append messages, so the worker has the whole list when
    // it reaches the link.
    if (m_LinkRequests.exchange(0) > 0)
    {
        // The link message carries whether the world plays, which decides what follows each link.
        SubstanceMessage link = MakeMessage(kSubstanceLink);
        Put<int32_t>(link, 8, IsWorldPlayingForScripts() ? 1 : 0);
        Post(m_Requests, link);
    }

    int32_t free = 0;
    // The lock is tried once and not waited for: if the worker holds it, its results stay until
    // the next step and the frame does not stall.
    if (m_ResultLock.compare_exchange_strong(free, 1))
    {
        Dispatch(m_Results, false);
        ReleaseResultLock();
        // The worker is signalled after the lock is free, so that its next try can succeed, and
        // only if it has raised its flag.
        int32_t waiting = 1;
        if (m_ResultWaiter.compare_exchange_strong(waiting, 0))
            m_ReplySemaphore.release();
    }

    int32_t idle = 0;
    // The batch belongs to the worker while m_WorkerBusy is 1, so the swap happens only when the
    // exchange from 0 succeeds. Until then further requests collect in m_Requests.
    if (!m_Requests.Empty() && m_WorkerBusy.compare_exchange_strong(idle, 1))
    {
        m_Requests.Swap(m_WorkerBatch);
        m_WakeSemaphore.release();
    }

    // The worker can be blocked on such a read in the middle of a computation, so each step serves
    // it, including those made by WaitForAll.
    ServeTextureInput();

    if (!m_Waiting && !blocking && IsWorldPlayingForScripts())
        UpdateAnimated();

    const int32_t uploaded = UploadResults();
    // The fence goes in after the last stored result was uploaded. Its count rises before the
    // message is posted and falls after the worker's wait, so IsBusy covers the device's part too.
    // The message misses the swap above and leaves with a later step.
    if (uploaded > 0 && m_ResultsPending.load() == 0)
    {
        m_DeviceWaitsPending.fetch_add(1);
        const uint32_t fence = IsGfxDevice() ? GetGfxDevice().InsertCPUFence() : 0;
        SubstanceMessage message = MakeMessage(kSubstanceWaitFence);
        Put<uint32_t>(message, 8, fence);
        Post(m_Requests, message);
    }
}

void SubstanceSystem::UpdateAnimated()
{
    TimeManager* time = GetTimeManagerPtr();
    if (time == nullptr)
        return;
    const float now = static_cast<float>(time->GetCurTime());
    for (size_t i = 0; i < m_Animated.size();)
    {
        ProceduralMaterial* material = FindMaterial(m_Animated[i]);
        if (material == nullptr)
        {
            // The index stays where it is after an erase, because the next entry has moved into
            // this slot.
            m_Animated.erase(m_Animated.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        ++i;
        if (material->m_AnimationUpdateRate <= 0)
            continue;
        const float last = material->m_LastTime;
        // The rate is in milliseconds: at 100, a material last rebuilt at 2.0 s is due once the
        // time is past 2.1 s. A clock that jumped back also counts as due, or the material would
        // stand still until the old time came round again.
        if (now < last || now > last + static_cast<float>(material->m_AnimationUpdateRate) / 1000.0f)
        {
            const float value[4] = {now, 0, 0, 0};
            material->SetInputValue("$time", value);
            material->m_LastTime = now;
            material->RebuildTextures();
        }
    }
}

int32_t SubstanceSystem::UploadResults()
{
    // The limit counts materials, not textures: an entry is uploaded with all the outputs stored
    // for its material.
    const int32_t n = std::min(static_cast<int32_t>(m_ResultStore.size()), kUploadsPerFrame);
    for (int32_t i = 0; i < n; ++i)
    {
        auto entry = m_ResultStore.begin();
        std::vector<SubstanceTextureResult> results = std::move(entry->second);
        const int32_t materialID = entry->first;
        m_ResultStore.erase(entry);
        ProceduralMaterial* material = FindMaterial(materialID);
        if (material == nullptr)
        {
            for (SubstanceTextureResult& result : results)
                FreePixels(result.pixels);
            // Results of a material that is gone must still be uncounted, or IsBusy would stay
            // true.
            m_ResultsPending.fetch_sub(static_cast<int32_t>(results.size()));
            continue;
        }
        for (SubstanceTextureResult& result : results)
        {
            ProceduralTexture* texture =
                dynamic_instanceID_cast<ProceduralTexture>(Object::IDToPointer(result.texture));
            // Without a graphics device (a run that draws nothing) the pixels have nowhere to go.
            if (texture != nullptr && IsGfxDevice())
            {
                SubstanceOutputResult output;
                output.pixels = result.pixels;
                output.width = result.header.width;
                output.height = result.header.height;
                output.kitFormat = result.header.kitFormat;
                output.mipCount = result.header.mipCount;
                texture->UploadGenerated(output);
                GetSubstanceRunCounts().outputsUploaded.fetch_add(1);
            }
            m_ResultsPending.fetch_sub(1);
        }
        ProceduralMaterialData& data = material->GetData();
        // Gives back the use that LinkSnapshots counted for this material; clearing the flag keeps
        // it from being given back twice.
        if ((data.m_Flags & ProceduralMaterial::kHoldsLinkedData) != 0)
        {
            data.m_Flags &= ~ProceduralMaterial::kHoldsLinkedData;
            if (data.linkedData != nullptr)
                data.linkedData->inUse.fetch_sub(1);
        }
        // One generation ends per entry, however many textures it held.
        material->SetPendingGenerations(material->GetPendingGenerations() - 1);
        for (SubstanceTextureResult& result : results)
            FreePixels(result.pixels);
    }
    return n;
}

void SubstanceSystem::ServeTextureInput()
{
    int32_t flagged = 1;
    // Taking the flag from 1 to 0 claims the request. The worker sleeps until the semaphore is
    // released at the end, so its image can be written here without a lock; each path below must
    // reach that release.
    if (!m_TextureInput.flag.compare_exchange_strong(flagged, 0))
        return;
    SubstanceInputImage& target = *m_TextureInput.image;
    PPtr<Texture> reference;
    reference.SetInstanceID(m_TextureInput.texture);
    Texture* texture = reference;
    ProceduralMaterial* material = FindMaterial(m_TextureInput.material);
    const char* materialName = material != nullptr ? material->GetName() : "INVALID";
    bool read = false;
    if (texture != nullptr && texture->GetDataWidth() > 0 && texture->GetDataHeight() > 0)
    {
        Image image(texture->GetDataWidth(), texture->GetDataHeight(), 4);
        if (texture->ExtractImage(&image, 0))
        {
            const size_t bytes = static_cast<size_t>(image.width) * static_cast<size_t>(image.height) * 4;
            uint8_t* pixels = image.GetData();
            if (texture->GetUsageMode() == 3)
            {
                // A normal map stored with x in A and y in G gets its z back.
                for (size_t p = 0; p < bytes; p += 4)
                {
                    const float x = pixels[p + 3] / 127.5f - 1.0f;
                    const float y = pixels[p + 1] / 127.5f - 1.0f;
                    // With A and G both 255, x and y are 1 and 1 - 1 - 1 is negative; the clamp
                    // makes that 0 instead of a NaN.
                    const float z = std::sqrt(std::max(0.0f, 1.0f - x * x - y * y)) * 255.0f;
                    // The order matters: alpha holds x and must be copied to red before 255
                    // overwrites it.
                    pixels[p + 0] = pixels[p + 3];
                    pixels[p + 2] = static_cast<uint8_t>(std::min(z, 255.0f));
                    pixels[p + 3] = 255;
                }
            }
            FlipImageVertically(image);
            target.width = image.width;
            target.height = image.height;
            target.pixels.assign(pixels, pixels + bytes);
            read = true;
        }
    }
    if (!read)
    {
        if (texture == nullptr || texture->GetDataWidth() <= 0)
            TORVO_ERROR_OBJ(
                Format(
                    "ProceduralMaterial(%s): Unexpected error (Texture input is not in RAM), try a reimport",
                    materialName)
                    .c_str(),
                m_TextureInput.texture);
        else
            TORVO_ERROR_OBJ(Format("ProceduralMaterial(%s): Texture input is compressed in undecompressable "
                                   "format, you should switch it to RAW, then reimport the material",
                                   materialName)
                                .c_str(),
                            m_TextureInput.texture);
        // A single opaque red pixel stands in, so the worker gets a non-empty image and the
        // computation goes on.
        target.width = 1;
        target.height = 1;
        target.pixels = {255, 0, 0, 255};
    }
    m_TextureInputSemaphore.release();
}

// Runs on the worker and blocks it until the main thread's Update answers. The fields are written
// before the flag, whose store publishes them. A single request slot is enough because there is a
// single worker.
bool SubstanceSystem::RequestTextureInput(int32_t material, SubstanceInputImage& image)
{
    m_TextureInput.material = material;
    m_TextureInput.texture = image.texture;
    m_TextureInput.image = &image;
    m_TextureInput.flag.store(1);
    m_TextureInputSemaphore.acquire();
    // The destructor also releases this semaphore, and in that case no image was read.
    if (m_Stopping.load())
        return false;
    return !image.pixels.empty();
}

// Dispatch.

void SubstanceSystem::Dispatch(SubstanceMessageQueue& queue, bool worker)
{
    // Handling may post to the other queue, never to this one.
    for (size_t i = 0; i < queue.Size(); ++i)
    {
        SubstanceMessage message = queue[i];
        if (worker)
            DispatchWorker(message);
        else
            DispatchMain(message);
        m_PendingMessages.fetch_sub(1);
    }
    queue.Clear();
}

void SubstanceSystem::ApplySnapshot(ProceduralMaterialData* snapshot, bool queueAfter)
{
    // The material gets its linked data and flags back before it is queued, because QueueSubstance
    // decides by them; queueing first would send it to be linked again. The snapshot is freed
    // whether or not the material still exists.
    ProceduralMaterial* material = FindMaterial(snapshot->owner);
    if (material != nullptr)
        material->ApplySnapshot(*snapshot);
    FreeSnapshot(snapshot);
    if (material != nullptr && queueAfter)
        QueueSubstance(*material, false);
}

void SubstanceSystem::DispatchMain(SubstanceMessage& message)
{
    switch (message.kind)
    {
    case kSubstanceAddHandleUser:
        m_HandleUsers[Get<void*>(message, 8)].insert(Get<int32_t>(message, 16));
        break;
    case kSubstanceError:
    {
        const int32_t id = Get<int32_t>(message, 8);
        char* text = Get<char*>(message, 16);
        ProceduralMaterial* material = FindMaterial(id);
        TORVO_ERROR_OBJ(Format("%s Material(%s) Error Code (%u)", text != nullptr ? text : "",
                               material != nullptr ? material->GetName() : "INVALID",
                               Get<uint32_t>(message, 12))
                            .c_str(),
                        id);
        if (text != nullptr)
            TORVO_FREE(kMemSubstance, text);
        break;
    }
    case kSubstanceEnableProcessing:
        m_ProcessingEnabled.store(1);
        break;
    case kSubstanceQueueFromWorker:
        if (ProceduralMaterial* material = FindMaterial(Get<int32_t>(message, 8)))
            QueueSubstance(*material, true);
        break;
    case kSubstanceApplyAndQueue:
        ApplySnapshot(Get<ProceduralMaterialData*>(message, 8), true);
        break;
    case kSubstanceApply:
        ApplySnapshot(Get<ProceduralMaterialData*>(message, 8), false);
        break;
    case kSubstanceTextureResult:
    {
        // Results are collected by material and uploaded in portions, so that one frame does not
        // carry them all. The pixel pointer passes from the message to the store, and
        // UploadResults frees it.
        SubstanceTextureResult result;
        result.texture = Get<int32_t>(message, 12);
        result.pixels = Get<uint8_t*>(message, 16);
        result.header = Get<SubstanceImageHeader>(message, 24);
        m_ResultStore[Get<int32_t>(message, 8)].push_back(result);
        m_ResultsPending.fetch_add(1);
        break;
    }
    case kSubstanceNothingGenerated:
        // Stands in for the texture results that will not come, so that the pending generation
        // still ends.
        if (ProceduralMaterial* material = FindMaterial(Get<int32_t>(message, 8)))
            material->SetPendingGenerations(material->GetPendingGenerations() - 1);
        break;
    default:
        break;
    }
}

void SubstanceSystem::DispatchWorker(SubstanceMessage& message)
{
    switch (message.kind)
    {
    case kSubstanceRelease:
    {
        ProceduralMaterialData* snapshot = Get<ProceduralMaterialData*>(message, 8);
        if (snapshot->linkedData != nullptr)
            ApplyBudget(*snapshot->linkedData, kInactiveBudget);
        FreeSnapshot(snapshot);
        break;
    }
    case kSubstanceLink:
        LinkList(Get<int32_t>(message, 8) != 0);
        break;
    case kSubstanceEnableProcessing:
        m_ProcessingEnabled.store(1);
        break;
    case kSubstanceCompute:
        Compute(Get<ProceduralMaterialData*>(message, 8));
        break;
    case kSubstanceAppendToLinkList:
        // The list takes over the snapshot, and LinkList later passes it on in a result message.
        // The size is mirrored in an atomic because WaitForAll reads it from another thread.
        m_LinkList.push_back(Get<ProceduralMaterialData*>(message, 8));
        m_LinkListSize.store(int32_t(m_LinkList.size()));
        break;
    case kSubstanceReleaseHandle:
        delete static_cast<proctex::Handle*>(Get<void*>(message, 8));
        break;
    case kSubstanceWaitFence:
        if (IsGfxDevice())
            GetGfxDevice().WaitOnCPUFence(Get<uint32_t>(message, 8));
        m_DeviceWaitsPending.fetch_sub(1);
        break;
    default:
        break;
    }
}

void SubstanceSystem::WorkerLoop()
{
    for (;;)
    {
        m_WakeSemaphore.acquire();
        // The stop flag is tested before the batch, so messages not yet handled stay in the
        // queues, where the destructor frees their payloads.
        if (m_Stopping.load())
            return;
        Dispatch(m_WorkerBatch, true);
        // Cleared only after Dispatch has emptied the batch; from here on the main thread may swap
        // the queue again.
        m_WorkerBusy.store(0);
    }
}

// Computation (worker).

void SubstanceSystem::Compute(ProceduralMaterialData* snapshot)
{
    // A refused request is still answered, because the material counts it as a pending generation.
    if (m_ProcessingEnabled.load() < 1)
    {
        SubstanceMessage message = MakeMessage(kSubstanceNothingGenerated);
        Put<int32_t>(message, 8, snapshot->owner);
        PostResult(message, true);
        FreeSnapshot(snapshot);
        return;
    }
    m_CurrentJob = snapshot;
    m_JobOutputs.clear();
    m_FromCache.clear();
    const bool computed = StartComputation(*snapshot);

    // The lock is held across the whole group, so the main thread gets the apply message and its
    // results in one pass. ReportError must not be called in here, as it would try to take the
    // same lock.
    TakeResultLock();
    SubstanceMessage apply = MakeMessage(kSubstanceApply);
    Put(apply, 8, snapshot);
    // The apply message comes first, so the material's state is current before its textures are
    // uploaded. It now owns the snapshot; reading the owner below works only because the main
    // thread cannot dispatch and free it until the lock is released.
    Post(m_Results, apply);
    if (computed)
    {
        for (auto& [texture, output] : m_JobOutputs)
        {
            SubstanceMessage result = MakeMessage(kSubstanceTextureResult);
            uint8_t* pixels = nullptr;
            if (!output.pixels.empty())
            {
                pixels = static_cast<uint8_t*>(TORVO_MALLOC(kMemSubstance, output.pixels.size()));
                // After a failure the message is still posted, with null pixels, so that the
                // result is counted and settled like the others.
                if (pixels == nullptr)
                    TORVO_ERROR(Format("Could not allocate %d bytes in OnMalloc (SubstanceSystem)",
                                       static_cast<int>(output.pixels.size()))
                                    .c_str());
                else
                    std::memcpy(pixels, output.pixels.data(), output.pixels.size());
            }
            Put<int32_t>(result, 8, snapshot->owner);
            Put<int32_t>(result, 12, texture);
            Put<uint8_t*>(result, 16, pixels);
            Put<SubstanceImageHeader>(result, 24, output.header);
            Post(m_Results, result);
        }
    }
    else
    {
        SubstanceMessage nothing = MakeMessage(kSubstanceNothingGenerated);
        Put<int32_t>(nothing, 8, snapshot->owner);
        Post(m_Results, nothing);
    }
    ReleaseResultLock();
    m_JobOutputs.clear();
    m_CurrentJob = nullptr;
}

// Tries the cache, pushes changed inputs, pushes the wanted outputs, makes a second pass over the
// inputs and then computes. False means that nothing was computed and makes Compute post
// kSubstanceNothingGenerated; true also covers outputs that all came from the cache. Flags are
// cleared on the snapshot and reach the material when that is applied.
bool SubstanceSystem::StartComputation(ProceduralMaterialData& snapshot)
{
    if ((snapshot.m_Flags & ProceduralMaterial::kBroken) != 0)
        return true;
    DownloadCache* cache =
        UsesOutputCache(snapshot.m_LoadingBehavior) ? GetCachingManager().GetCurrentCache() : nullptr;
    const bool allCached = cache != nullptr && ReadCachedOutputs(snapshot, *cache, m_JobOutputs, m_FromCache);
    GetSubstanceRunCounts().outputsFromCache.fetch_add(static_cast<int32_t>(m_FromCache.size()));
    if (allCached)
    {
        for (SubstanceInput& input : snapshot.m_Inputs)
            input.flags &= ~SubstanceInput::kDirty;
        snapshot.m_Flags &= ~ProceduralMaterial::kAllOutputsDirty;
        return true;
    }
    if (snapshot.linkedData == nullptr || snapshot.linkedData->kitHandle == nullptr)
        return false;
    SetActivePackage(snapshot.linkedData);
    auto* handle = static_cast<proctex::Handle*>(snapshot.linkedData->kitHandle);
    const int32_t owner = snapshot.owner;
    const bool allDirty = (snapshot.m_Flags & ProceduralMaterial::kAllOutputsDirty) != 0;
    snapshot.m_Flags &= ~ProceduralMaterial::kAllOutputsDirty;
    const bool constants = (snapshot.m_Flags & ProceduralMaterial::kConstantSizeAndSeed) != 0;
    const bool readable = (snapshot.m_Flags & ProceduralMaterial::kReadable) != 0;
    bool changed = false;
    std::set<uint32_t> outputs;

    size_t imageIndex = 0;
    for (SubstanceInput& input : snapshot.m_Inputs)
    {
        const bool dirty = (input.flags & SubstanceInput::kDirty) != 0;
        const bool isImage = input.internalType == SubstanceInput::kImage;
        SubstanceInputImage* image = nullptr;
        if (isImage)
        {
            if (imageIndex < snapshot.inputImages.size())
                image = &snapshot.inputImages[imageIndex];
            // The n-th image input uses the n-th entry of inputImages, so each image input
            // advances the index, dirty or not.
            ++imageIndex;
        }
        if (!dirty && (input.flags & SubstanceInput::kChanged) == 0 && !isImage)
            continue;
        // A constant size or seed was fixed by SetConstantInput at link time. When one is dirty
        // its value is not pushed here, but the outputs it alters are still requested.
        if (constants && IsSizeOrSeed(input) && !dirty)
            continue;
        changed = true;
        if (!(constants && IsSizeOrSeed(input)))
        {
            int32_t code = 0;
            const int32_t type = input.internalType;
            if (type >= 0 && type <= 3)
                code = handle->PushInput(0, input.internalIndex, static_cast<uint32_t>(type),
                                         input.value.scalar);
            else if (IsSubstanceIntegerInputType(type))
            {
                // Values are kept as floats, so integer types are converted first, cutting towards
                // zero: 2.9 becomes 2.
                int32_t integers[4];
                for (int c = 0; c < 4; ++c)
                    integers[c] = static_cast<int32_t>(input.value.scalar[c]);
                code = handle->PushInput(0, input.internalIndex, static_cast<uint32_t>(type), integers);
            }
            else if (isImage)
            {
                // This stops the worker until Update serves it, so it is done only when the
                // snapshot brought no pixels along.
                if (image != nullptr && image->texture != 0 && image->pixels.empty())
                    RequestTextureInput(owner, *image);
                if (image == nullptr || image->pixels.empty())
                    ReportError("Failed to apply substance input image", owner, 0);
                else
                {
                    proctex::InputImage description;
                    description.width = image->width;
                    description.height = image->height;
                    description.pixels = image->pixels.data();
                    code = handle->PushInput(0, input.internalIndex, proctex::kInputImage, &description);
                }
            }
            else
                ReportError("Unsupported substance input type", owner, 0);
            if (code != 0)
                ReportError("Failed to apply substance input", owner, 0);
        }
        // Package UIDs are collected because they stay the same from link to link; they are turned
        // into current UIDs when the list is built.
        outputs.insert(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end());
    }

    if (allDirty || readable)
        for (const ProceduralTextureRecord& record : snapshot.textureRecords)
            outputs.insert(record.GetPackageUID());

    // A texture without data is requested even if no input that alters it has changed.
    for (const ProceduralTextureRecord& record : snapshot.textureRecords)
        if (record.texture != 0 && !record.hasData)
        {
            outputs.insert(record.GetPackageUID());
            changed = true;
        }
    m_OutputsInFlight.clear();
    std::vector<uint32_t> list;
    for (const ProceduralTextureRecord& record : snapshot.textureRecords)
        if (record.texture != 0 && outputs.count(record.GetPackageUID()) != 0 &&
            m_FromCache.count(record.GetPackageUID()) == 0)
        {
            // The kit reports a finished output by its linked UID, so the map is keyed by that and
            // leads back to the record and its texture.
            m_OutputsInFlight[CurrentUID(record)] = record;
            list.push_back(CurrentUID(record));
        }
    if (list.empty())
    {
        // With no output left to make, the changes found so far do not call for a computation; the
        // loop below can still set changed again.
        outputs.clear();
        changed = false;
    }
    else if (int32_t code = handle->PushOutputs(2, list.data(), list.size()))
        ReportError("Failed to apply substance texture outputs", owner, static_cast<uint32_t>(code));

    // The second pass pushes inputs with a null value and clears their change marks. It has to
    // follow the first pass, which still needed those marks to choose the outputs.
    for (SubstanceInput& input : snapshot.m_Inputs)
    {
        const bool dirty = (input.flags & SubstanceInput::kDirty) != 0;
        if (constants && IsSizeOrSeed(input) && !dirty)
            continue;
        if ((input.flags & (SubstanceInput::kChanged | SubstanceInput::kHint)) != 0 &&
            (input.flags & SubstanceInput::kNeverHint) == 0)
        {
            if (int32_t code = handle->PushInput(2048, input.internalIndex,
                                                 static_cast<uint32_t>(input.internalType), nullptr))
                ReportError("Failed to apply substance input as hint", owner, static_cast<uint32_t>(code));
            changed = true;
            input.flags &= ~SubstanceInput::kChanged;
        }
        if (dirty)
        {
            changed = true;
            input.flags &= ~SubstanceInput::kDirty;
        }
    }
    if (!list.empty())
        if (int32_t code = handle->PushOutputs(2050, list.data(), list.size()))
            ReportError("Failed to apply substance texture outputs", owner, static_cast<uint32_t>(code));

    // Values may already have been pushed, so EndPush closes the handle's push on this way out
    // too.
    if (!(readable || changed || allDirty))
    {
        handle->EndPush();
        return false;
    }
    bool userPosted = false;
    GetSubstanceRunCounts().kitComputations.fetch_add(1);
    const int32_t code = handle->Compute(
        [&](proctex::OutputResult& result)
        {
            // Outputs that were not asked for are ignored, and pixels are moved rather than
            // copied. The first accepted output registers the material as a user of the handle,
            // once per computation. Taking the result lock works here because Compute takes it
            // only after this method returns.
            auto found = m_OutputsInFlight.find(result.uid);
            if (found == m_OutputsInFlight.end())
                return;
            SubstanceCachedOutput& output = m_JobOutputs[found->second.texture];
            output.header.width = result.width;
            output.header.height = result.height;
            output.header.kitFormat = result.format;
            output.header.kitFlags = 0;
            output.header.mipCount = result.mipCount;
            output.pixels = std::move(result.pixels);
            if (!userPosted)
            {
                userPosted = true;
                SubstanceMessage user = MakeMessage(kSubstanceAddHandleUser);
                Put<void*>(user, 8, handle);
                Put<int32_t>(user, 16, owner);
                PostResult(user, true);
            }
        });
    if (code != 0)
        ReportError("Failed to start substance computation", owner, static_cast<uint32_t>(code));
    handle->EndPush();
    // Must run while m_JobOutputs still holds the pixels and before the snapshot is posted, so
    // that kOutputsCached travels back to the material with it.
    if (cache != nullptr)
        WriteCachedOutputs(snapshot, *cache, m_JobOutputs, m_FromCache);
    return true;
}

void SubstanceSystem::ApplyBudget(SubstanceLinkedData& linked, uint64_t budget)
{
    auto* handle = static_cast<proctex::Handle*>(linked.kitHandle);
    if (handle == nullptr)
        return;
    uint8_t usage[32];
    // hardware_concurrency may return 0, so half is at least 1. With 8 threads and usage 2,
    // entries 0 to 3 get 9 and the other 28 get 1; usage 1 gives 9 to entry 0 alone, and other
    // values give 9 to all 32.
    const int32_t half = std::max(1, static_cast<int32_t>(std::thread::hardware_concurrency()) / 2);
    for (int32_t i = 0; i < 32; ++i)
        usage[i] = (m_ProcessorUsage == 2 && i >= half) || (m_ProcessorUsage == 1 && i > 0) ? 1 : 9;
    // The kit applies a budget as it is set; no computation is started for it.
    if (handle->SetHardResources(budget, usage) != 0)
        TORVO_ERROR("Failed to set substance memory budget");
}

void SubstanceSystem::SetActivePackage(SubstanceLinkedData* linked)
{
    // Emptying the slot hands its reference to this method. A previous record with the same handle
    // keeps its budget. The new reference is taken before the old one is released, so selecting
    // the active record again cannot bring its count to zero.
    SubstanceLinkedData* previous = m_ActivePackage.exchange(nullptr);
    if (previous != nullptr && previous->kitHandle != linked->kitHandle)
        ApplyBudget(*previous, kInactiveBudget);
    ApplyBudget(*linked, kActiveBudget);
    linked->AddRef();
    m_ActivePackage.store(linked);
    if (previous != nullptr)
        previous->Release(kMemSubstance);
}

// Linking (worker).

void SubstanceSystem::LinkList(bool playing)
{
    if (m_LinkList.empty())
        return;
    LinkSnapshots();
    // One lock covers all the messages. After Post each snapshot belongs to its message, yet
    // m_LinkList is still read below; that holds only because the main thread cannot dispatch and
    // free them before the lock is released.
    TakeResultLock();
    bool queueLast = false;
    for (ProceduralMaterialData* snapshot : m_LinkList)
    {
        const bool broken = (snapshot->m_Flags & ProceduralMaterial::kBroken) != 0;
        // A broken material is only applied, so that the flag reaches it. While the world plays,
        // an on-demand material without an explicit request is also applied without a computation;
        // the others are queued for one.
        const bool apply =
            broken || (playing && (snapshot->m_Flags & ProceduralMaterial::kExplicitRequest) == 0 &&
                       IsOnDemand(snapshot->m_LoadingBehavior));
        SubstanceMessage message = MakeMessage(apply ? kSubstanceApply : kSubstanceApplyAndQueue);
        Put(message, 8, snapshot);
        Post(m_Results, message);
        if (!apply && !IsOnDemand(snapshot->m_LoadingBehavior))
            queueLast = true;
    }
    // The main thread handles this after the apply messages, so the release it leads to is queued
    // behind their compute requests and the inactive budget is set once they are done.
    if (queueLast)
    {
        SubstanceMessage message = MakeMessage(kSubstanceQueueFromWorker);
        Put<int32_t>(message, 8, m_LinkList.back()->owner);
        Post(m_Results, message);
    }
    ReleaseResultLock();
    m_LinkList.clear();
    m_LinkListSize.store(0);
}

bool SubstanceSystem::ReadIdentifiers(ProceduralMaterialData& snapshot)
{
    // Links the package on its own with a temporary linker and handle to learn each input's UID
    // from its index. That must happen before LinkSnapshots replaces internalIndex with the index
    // in the combined link. The caller has checked that the package is not null.
    const std::vector<uint8_t>& assembly = snapshot.package->assembly;
    proctex::Linker linker;
    const uint8_t* data = nullptr;
    size_t size = 0;
    bool ok = linker.PushAssembly(assembly.data(), assembly.size()) == 0 && linker.StartSelection() == 0;
    for (const ProceduralTextureRecord& record : snapshot.textureRecords)
        ok = ok && linker.SelectOutput(record.GetPackageUID()) == 0;
    std::unique_ptr<proctex::Handle> handle;
    ok = ok && linker.Link(data, size) == 0 && proctex::Handle::Create(data, size, handle) == 0;
    if (!ok)
    {
        TORVO_ERROR_OBJ("Failed to initialize substance linker", snapshot.owner);
        snapshot.m_Flags |= ProceduralMaterial::kBroken;
        return false;
    }
    for (SubstanceInput& input : snapshot.m_Inputs)
    {
        proctex::InputDesc desc;
        if (handle->GetInputDesc(input.internalIndex, desc) == 0)
            input.internalIdentifier = desc.uid;
    }
    return true;
}

int32_t SubstanceSystem::PackOutputs(ProceduralMaterialData& snapshot, void* linkerPointer)
{
    auto& linker = *static_cast<proctex::Linker*>(linkerPointer);
    for (ProceduralTextureRecord& record : snapshot.textureRecords)
    {
        const uint32_t u = CurrentUID(record);
        // LinkSnapshots selects the output by its UID from before the shuffle. The UID the shuffle
        // returns becomes the current one, by which finished results are matched.
        record.selectedUID = u;
        proctex::ChannelPacking packing;
        // Each entry names a source UID, a source channel and a level range. The range 1 to 0
        // turns a channel round, so 0.25 becomes 0.75.
        auto set = [&](int channel, uint32_t source, uint32_t sourceChannel, float low, float high) {
            packing.channels[channel] = {source, sourceChannel, low, high};
        };
        if (record.usage == 3)
        {
            set(0, u, 1, 1.0f, 0.0f);
            set(1, u, 1, 1.0f, 0.0f);
            set(2, u, 1, 1.0f, 0.0f);
            set(3, u, 0, 0.0f, 1.0f);
            packing.levelsUsed = 1;
        }
        else if (record.usage == 4)
        {
            set(0, u, 0, 0.0f, 1.0f);
            set(1, u, 1, 1.0f, 0.0f);
            set(2, u, 2, 0.0f, 1.0f);
            set(3, u, 3, 0.0f, 1.0f);
            packing.levelsUsed = 1;
        }
        else
        {
            // Alpha comes from the separate source if there is one with a current UID, else from
            // the output itself. A greyscale source is read from channel 0, another one from
            // channel 3.
            const uint32_t alpha = record.AlphaSource != 0 && AlphaSourceCurrentUID(record) != 0
                                       ? AlphaSourceCurrentUID(record)
                                       : u;
            const uint32_t alphaChannel = record.AlphaSourceIsGrayscale ? 0 : 3;
            const bool inverted = record.m_AlphaSourceIsInverted;
            set(0, u, 0, 0.0f, 1.0f);
            set(1, u, 1, 0.0f, 1.0f);
            set(2, u, 2, 0.0f, 1.0f);
            set(3, alpha, alphaChannel, inverted ? 1.0f : 0.0f, inverted ? 0.0f : 1.0f);
            packing.levelsUsed = inverted ? 1 : 0;
        }
        // A destination stored as ARGB takes the alpha entry first.
        if (record.engineFormat == 5)
        {
            // The copy is needed because the entries move by one place and would overwrite their
            // own sources: order 0, 1, 2, 3 becomes 3, 0, 1, 2.
            const proctex::ChannelPacking rgba = packing;
            packing.channels[0] = rgba.channels[3];
            packing.channels[1] = rgba.channels[0];
            packing.channels[2] = rgba.channels[1];
            packing.channels[3] = rgba.channels[2];
        }
        uint32_t renamed = 0;
        const int32_t code = linker.ShuffleOutput(u, KitFormatOfEngineFormat(record.engineFormat),
                                                  static_cast<uint32_t>(record.m_Mipmaps), packing, renamed);
        if (code != 0)
            return code;
        SetCurrentUID(record, renamed);
        // An input that alters the alpha source now alters this output as well. The UID lists must
        // stay sorted for binary_search, so a missing UID goes in at its lower_bound: 9 added to
        // 4, 12 gives 4, 9, 12.
        if (record.AlphaSource != 0)
            for (SubstanceInput& input : snapshot.m_Inputs)
                if (std::binary_search(input.alteredTexturesUID.begin(), input.alteredTexturesUID.end(),
                                       record.GetAlphaSourcePackageUID()))
                {
                    auto at = std::lower_bound(input.alteredTexturesUID.begin(),
                                               input.alteredTexturesUID.end(), record.GetPackageUID());
                    if (at == input.alteredTexturesUID.end() || *at != record.GetPackageUID())
                        input.alteredTexturesUID.insert(at, record.GetPackageUID());
                }
    }
    return 0;
}

void SubstanceSystem::LinkSnapshots()
{
    // Links the waiting materials into one shared record: push packages, pack and select outputs,
    // link, create the handle, then find each input in it. A material that fails on its own is
    // marked broken and left out, while a failure of the joint link marks all that were kept.
    auto markAll = [](std::vector<ProceduralMaterialData*>& list)
    {
        for (ProceduralMaterialData* snapshot : list)
            snapshot->m_Flags |= ProceduralMaterial::kBroken;
    };
    // The pushed marks describe this linker only, so each way out after the first push has to
    // clear them; a mark left behind would make the next link skip a push it needs.
    auto clearPushed = [this]
    {
        for (ProceduralMaterialData* snapshot : m_LinkList)
            if (snapshot->package != nullptr)
            {
                snapshot->package->pushed = false;
                snapshot->package->pushedPrototypes.clear();
            }
    };
    proctex::Linker linker;
    linker.SetUIDChangeNotification(
        [this](uint32_t kind, uint32_t oldUID, uint32_t newUID)
        {
            // The linker reports renamed UIDs without naming a material, so m_PushedMaterial tells
            // whose records to correct. Records are matched by package UID and inputs by
            // internalIdentifier, since neither of these changes during the link.
            ProceduralMaterialData* pushed = m_PushedMaterial;
            if (pushed == nullptr)
                return;
            if (kind == 0)
            {
                for (ProceduralTextureRecord& record : pushed->textureRecords)
                {
                    if (record.GetPackageUID() == oldUID)
                        SetCurrentUID(record, newUID);
                    if (record.GetAlphaSourcePackageUID() == oldUID)
                        SetAlphaSourceCurrentUID(record, newUID);
                }
            }
            else if (kind == 1)
            {
                for (SubstanceInput& input : pushed->m_Inputs)
                    if (input.internalIdentifier == oldUID)
                    {
                        input.currentUID = newUID;
                        break;
                    }
            }
        });

    std::vector<ProceduralMaterialData*> kept;
    for (ProceduralMaterialData* snapshot : m_LinkList)
    {
        if ((snapshot->m_Flags & ProceduralMaterial::kBroken) != 0 ||
            snapshot->m_LoadingBehavior == ProceduralMaterial::kBakeAndDiscard)
            continue;
        SubstancePackageData* package = snapshot->package;
        if (package == nullptr)
        {
            snapshot->m_Flags |= ProceduralMaterial::kBroken;
            continue;
        }
        m_PushedMaterial = snapshot;
        // Current UIDs start again from the package's values, dropping what an earlier link left;
        // after that only the UIDs reported as renamed differ.
        for (ProceduralTextureRecord& record : snapshot->textureRecords)
            SetCurrentUID(record, record.GetPackageUID());
        if (!snapshot->m_Inputs.empty() && snapshot->m_Inputs[0].internalIdentifier == 0 &&
            !ReadIdentifiers(*snapshot))
            continue;
        for (SubstanceInput& input : snapshot->m_Inputs)
            input.currentUID = input.internalIdentifier;
        for (ProceduralTextureRecord& record : snapshot->textureRecords)
            SetAlphaSourceCurrentUID(record, record.GetAlphaSourcePackageUID());
        // One push serves different prototypes of the same package. When the same prototype comes
        // again, the package is pushed once more, so that the second material can get UIDs of its
        // own through the notification.
        if (!package->pushed || package->pushedPrototypes.count(snapshot->m_PrototypeName) != 0)
        {
            if (linker.PushAssembly(package->assembly.data(), package->assembly.size()) != 0)
            {
                TORVO_ERROR_OBJ("Failed to pack substance (substanceLinkerHandlePushAssemblyMemory)",
                                snapshot->owner);
                snapshot->m_Flags |= ProceduralMaterial::kBroken;
                continue;
            }
        }
        package->pushed = true;
        package->pushedPrototypes.insert(snapshot->m_PrototypeName);
        if (const int32_t code = PackOutputs(*snapshot, &linker))
        {
            TORVO_ERROR_OBJ(Format("Failed to pack substance (ShuffleOutputs, %d)", code).c_str(),
                            snapshot->owner);
            snapshot->m_Flags |= ProceduralMaterial::kBroken;
            continue;
        }
        // Size and seed become constants of the linked data. The handle may then have no such
        // input, which is why the search further down accepts a missing index for them.
        if ((snapshot->m_Flags & ProceduralMaterial::kConstantSizeAndSeed) != 0)
            for (const SubstanceInput& input : snapshot->m_Inputs)
            {
                if (!IsSizeOrSeed(input))
                    continue;
                int32_t value[4];
                for (int c = 0; c < 4; ++c)
                    value[c] = static_cast<int32_t>(input.value.scalar[c]);
                if (linker.SetConstantInput(input.currentUID, value) != 0)
                    break;
            }
        kept.push_back(snapshot);
    }
    // Without a pushed material the notification does nothing, so the calls below cannot alter the
    // last snapshot's UIDs.
    m_PushedMaterial = nullptr;

    if (!kept.empty() && linker.StartSelection() != 0)
    {
        TORVO_ERROR("Failed to pack substances (substanceLinkerHandleSelectOutputs)");
        markAll(kept);
        clearPushed();
        return;
    }
    if (!kept.empty())
    {
        // Runs backwards because a failed material is erased from kept: the entries that move down
        // have been visited already.
        for (size_t i = kept.size(); i-- > 0;)
            for (const ProceduralTextureRecord& record : kept[i]->textureRecords)
                if (const int32_t code = linker.SelectOutput(record.selectedUID))
                {
                    TORVO_ERROR_OBJ(
                        Format("Failed to pack substance (Substance_Linker_Select_Select, %d)", code).c_str(),
                        kept[i]->owner);
                    kept[i]->m_Flags |= ProceduralMaterial::kBroken;
                    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
                    break;
                }
    }
    if (kept.empty())
    {
        clearPushed();
        return;
    }

    void* memory = TORVO_MALLOC_ALIGNED(kMemSubstance, sizeof(SubstanceLinkedData), 32);
    if (memory == nullptr)
    {
        TORVO_ERROR("Could not allocate memory for Substance data (PackSubstances)");
        markAll(kept);
        clearPushed();
        return;
    }
    auto* record = new (memory) SubstanceLinkedData();
    ProceduralMaterialData& first = *kept.front();
    const bool single = kept.size() == 1 && (first.m_Flags & ProceduralMaterial::kShareLinkedData) != 0;
    SubstancePackageData* package = first.package;
    auto saved = package->savedLinkedData.find(first.m_PrototypeName);
    const uint8_t* linked = nullptr;
    size_t linkedSize = 0;
    // Link is skipped when the package already holds linked bytes for this prototype.
    if (!(single && saved != package->savedLinkedData.end()))
    {
        if (linker.Link(linked, linkedSize) != 0)
        {
            TORVO_ERROR_OBJ("Failed to pack substances (substanceLinkerHandleLink)", first.owner);
            markAll(kept);
            record->Release(kMemSubstance);
            clearPushed();
            return;
        }
    }
    if (single)
    {
        // The package keeps the linked bytes under the prototype name; later single clones share them.
        if (saved == package->savedLinkedData.end())
            saved = package->savedLinkedData
                        .emplace(first.m_PrototypeName, std::vector<uint8_t>(linked, linked + linkedSize))
                        .first;
        linked = saved->second.data();
        linkedSize = saved->second.size();
    }
    else
        record->data.assign(linked, linked + linkedSize);
    clearPushed();

    std::unique_ptr<proctex::Handle> handle;
    if (proctex::Handle::Create(linked, linkedSize, handle) != 0)
    {
        TORVO_ERROR_OBJ("Failed to pack substances (substanceHandleInit)", first.owner);
        markAll(kept);
        record->Release(kMemSubstance);
        return;
    }
    record->kitHandle = handle.release();
    auto* kit = static_cast<proctex::Handle*>(record->kitHandle);

    for (ProceduralMaterialData* snapshot : kept)
    {
        bool failed = false;
        for (SubstanceInput& input : snapshot->m_Inputs)
        {
            int32_t index = -1;
            // Inputs are looked up by current UID because the handle covers all the materials of
            // this link, so an index from the package alone no longer applies.
            for (uint32_t i = 0; i < kit->GetInputCount(); ++i)
            {
                proctex::InputDesc desc;
                if (kit->GetInputDesc(i, desc) == 0 && desc.uid == input.currentUID)
                {
                    index = static_cast<int32_t>(i);
                    break;
                }
            }
            // An input that is not found gets 4294967295, the unsigned form of -1; for a constant
            // size or seed that is accepted.
            input.internalIndex = static_cast<uint32_t>(index);
            const bool constant =
                (snapshot->m_Flags & ProceduralMaterial::kConstantSizeAndSeed) != 0 && IsSizeOrSeed(input);
            if (index == -1 && !constant)
            {
                TORVO_ERROR_OBJ("Failed to pack substances (SubstanceInputDesc)", snapshot->owner);
                snapshot->m_Flags |= ProceduralMaterial::kBroken;
                failed = true;
                break;
            }
        }
        if (failed)
            continue;
        if ((snapshot->m_Flags & ProceduralMaterial::kShareLinkedData) != 0 && !record->packageOwned)
        {
            // The package reference is taken once per record, and ~SubstanceLinkedData drops it.
            record->packageOwned = true;
            record->package = snapshot->package;
            record->package->Acquire();
            record->data.clear();
        }
        snapshot->SetLinkedData(record);
        // Counts one use for this material; kHoldsLinkedData tells UploadResults to give it back.
        record->inUse.fetch_add(1);
        snapshot->m_Flags |= ProceduralMaterial::kHoldsLinkedData;
    }
    // Drops the reference that came with creation, so the record now lives only as long as others
    // hold it.
    record->Release(kMemSubstance);
}

// The player's module.

namespace
{
SubstanceSystem* s_ModuleSystem = nullptr;

void RunProceduralMaterialsStep()
{
    if (SubstanceSystem* system = GetSubstanceSystemInstance())
        system->Update(false);
}

void InitializeProceduralMaterialsModule()
{
    if (s_ModuleSystem != nullptr)
        return;
    void* memory = TORVO_MALLOC(kMemSubstance, sizeof(SubstanceSystem));
    s_ModuleSystem = new (memory) SubstanceSystem();
    GetPlayerLoopServices().runProceduralMaterials = &RunProceduralMaterialsStep;
}

void CleanupProceduralMaterialsModule()
{
    if (s_ModuleSystem == nullptr)
        return;
    // The loop's callback goes first, so that no frame step reaches a system being torn down. The
    // destructor is called by hand because the system was built with placement new.
    GetPlayerLoopServices().runProceduralMaterials = nullptr;
    s_ModuleSystem->~SubstanceSystem();
    TORVO_FREE(kMemSubstance, s_ModuleSystem);
    s_ModuleSystem = nullptr;
}
} // namespace

void RegisterProceduralMaterialsModule()
{
    EngineInitCallbacks& callbacks = GetEngineInitCallbacks();
    // A repeated call registers nothing; testing one callback is enough because the two are
    // registered together.
    if (callbacks.initialize.IsRegistered(&InitializeProceduralMaterialsModule))
        return;
    callbacks.initialize.Register(&InitializeProceduralMaterialsModule);
    callbacks.cleanup.Register(&CleanupProceduralMaterialsModule);
}
