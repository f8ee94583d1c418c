#pragma once
// The generation system of procedural materials: one worker thread links packages and runs the
// procedural-texture kit over snapshots of materials; the main thread queues requests and, once per
// frame, takes the finished outputs back and uploads them into the materials' textures. The two threads
// exchange 32-byte messages through a request queue (main to worker, handed over as a whole batch) and a
// result queue (worker to main, under a lock word); counters and flags are atomics, no mutex is used.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <semaphore>
#include <set>
#include <thread>
#include <vector>

#include "engine/textures/procedural/ProceduralMaterial.h"
#include "engine/textures/procedural/SubstanceCache.h"

class DownloadCache;

struct SubstanceMessage
{
    uint32_t kind = 0;
    uint32_t reserved = 0;
    uint8_t payload[24] = {};
};
static_assert(sizeof(SubstanceMessage) == 32, "messages are 32 bytes");

// A growable array of messages: appending doubles the capacity (from 1); after a dispatch the count is 0
// and storage that had grown past 32 messages is released.
class SubstanceMessageQueue
{
public:
    SubstanceMessageQueue() = default;
    ~SubstanceMessageQueue();
    SubstanceMessageQueue(const SubstanceMessageQueue&) = delete;
    SubstanceMessageQueue& operator=(const SubstanceMessageQueue&) = delete;

    void Push(const SubstanceMessage& message);
    // Count 0; storage of more than 32 slots is released.
    void Clear();
    void Swap(SubstanceMessageQueue& other);
    size_t Size() const { return m_Count; }
    size_t Capacity() const { return m_Capacity; }
    bool Empty() const { return m_Count == 0; }
    SubstanceMessage& operator[](size_t i) { return m_Messages[i]; }
    const SubstanceMessage& operator[](size_t i) const { return m_Messages[i]; }

    static constexpr size_t kKeptSlots = 32;

private:
    SubstanceMessage* m_Messages = nullptr;
    size_t m_Count = 0;
    size_t m_Capacity = 0;
};

// Message kinds.
enum SubstanceMessageKind : uint32_t
{
    kSubstanceAddHandleUser = 0,
    kSubstanceRelease = 1,
    kSubstanceError = 2,
    kSubstanceLink = 3,
    kSubstanceIgnored = 4,
    kSubstanceEnableProcessing = 5,
    kSubstanceCompute = 6,
    kSubstanceQueueFromWorker = 7,
    kSubstanceAppendToLinkList = 8,
    kSubstanceApplyAndQueue = 9,
    kSubstanceReleaseHandle = 10,
    kSubstanceApply = 11,
    kSubstanceTextureResult = 12,
    kSubstanceWaitFence = 13,
    kSubstanceNothingGenerated = 14
};

// Where the worker's outputs go when the kit or the cache supplies them: pixel data with its image header.
struct SubstanceTextureResult
{
    int32_t texture = 0;
    uint8_t* pixels = nullptr; // Substance label
    SubstanceImageHeader header;
};

class SubstanceSystem : public ISubstanceSystem
{
public:
    static constexpr int32_t kUploadsPerFrame = 40;
    static constexpr uint64_t kActiveBudget = 67108864; // 64 MiB
    static constexpr uint64_t kInactiveBudget = 1;

    // Starts the worker; the processing-enable message is the first of its first batch.
    SubstanceSystem();
    // Waits for outstanding work, stops the worker and frees what is still queued.
    ~SubstanceSystem() override;

    void QueueSubstance(ProceduralMaterial& material) override { QueueSubstance(material, false); }
    void QueueSubstance(ProceduralMaterial& material, bool fromWorker);
    bool QueueLinking(ProceduralMaterial& material) override;
    void AddAnimated(ProceduralMaterial& material) override;
    void RemoveAnimated(ProceduralMaterial& material) override;
    void RemoveUser(ProceduralMaterial& material, void* kitHandle) override;
    using ISubstanceSystem::WaitForAll;
    void WaitForAll(SubstanceWaitProgress* progress) override;
    void Update(bool blocking) override;
    bool IsBusy() const override;
    void BeginLoad() override { m_LoadGeneration.fetch_add(1); }

    // Error message 2 under the result lock.
    void ReportError(const char* text, int32_t materialID, uint32_t code);
    void SetProcessorUsage(int32_t usage) { m_ProcessorUsage = usage; }
    // The linked package whose kit handle has the large memory budget (the system holds a reference).
    void SetActivePackage(SubstanceLinkedData* linked);
    void ForgetLinkedData(SubstanceLinkedData* linked);
    // Releases a kit handle, through the worker when it is busy and this is the main thread.
    void ReleaseHandle(void* kitHandle);
    uint32_t GetLoadGeneration() const { return m_LoadGeneration.load(); }
    size_t GetRequestQueueCapacity() const { return m_Requests.Capacity(); }
    size_t GetAnimatedCount() const { return m_Animated.size(); }

private:
    void Post(SubstanceMessageQueue& queue, const SubstanceMessage& message);
    void PostResult(const SubstanceMessage& message, bool lock);
    void TakeResultLock();
    void ReleaseResultLock();
    ProceduralMaterialData* MakeSnapshot(ProceduralMaterial& material);
    void FreeSnapshot(ProceduralMaterialData* snapshot);
    void Dispatch(SubstanceMessageQueue& queue, bool worker);
    void DispatchMain(SubstanceMessage& message);
    void DispatchWorker(SubstanceMessage& message);
    void WorkerLoop();
    void ServeTextureInput();
    void UpdateAnimated();
    int32_t UploadResults();
    void ApplySnapshot(ProceduralMaterialData* snapshot, bool queueAfter);
    void ReleaseHandleUserImages(void* kitHandle);

    // Worker side.
    void Compute(ProceduralMaterialData* snapshot);
    bool StartComputation(ProceduralMaterialData& snapshot);
    void LinkList(bool playing);
    void LinkSnapshots();
    bool ReadIdentifiers(ProceduralMaterialData& snapshot);
    int32_t PackOutputs(ProceduralMaterialData& snapshot, void* linker);
    void ApplyBudget(SubstanceLinkedData& linked, uint64_t budget);
    bool RequestTextureInput(int32_t material, SubstanceInputImage& image);

    std::atomic<uint32_t> m_LoadGeneration{0};
    std::map<uint32_t, ProceduralTextureRecord> m_OutputsInFlight;
    std::counting_semaphore<> m_WakeSemaphore{0};
    std::counting_semaphore<> m_ReplySemaphore{0};
    // The texture-input rendezvous has a semaphore of its own, so a reply meant for the result lock is
    // never taken as the texture's.
    std::counting_semaphore<> m_TextureInputSemaphore{0};
    std::atomic<int32_t> m_PendingMessages{0};
    std::atomic<int32_t> m_WorkerBusy{0};
    SubstanceMessageQueue m_Requests;
    SubstanceMessageQueue m_WorkerBatch;
    SubstanceMessageQueue m_Results;
    std::atomic<int32_t> m_ResultLock{0};
    std::atomic<int32_t> m_ResultWaiter{0};
    std::atomic<int32_t> m_LinkRequests{0};
    std::vector<ProceduralMaterialData*> m_LinkList;
    // The link list's length for waiting threads (the list itself is the worker's).
    std::atomic<int32_t> m_LinkListSize{0};
    ProceduralMaterialData* m_CurrentJob = nullptr;
    ProceduralMaterialData* m_PushedMaterial = nullptr; // the snapshot a link is pushing
    SubstanceJobOutputs m_JobOutputs;
    std::set<uint32_t> m_FromCache;
    std::map<int32_t, std::vector<SubstanceTextureResult>> m_ResultStore;
    std::atomic<int32_t> m_ResultsPending{0};
    std::atomic<int32_t> m_DeviceWaitsPending{0};
    std::atomic<int32_t> m_ProcessingEnabled{0};
    struct TextureInputRequest
    {
        int32_t material = 0;
        int32_t texture = 0;
        SubstanceInputImage* image = nullptr;
        std::atomic<int32_t> flag{0};
    } m_TextureInput;
    std::vector<int32_t> m_Animated;
    std::atomic<SubstanceLinkedData*> m_ActivePackage{nullptr};
    int32_t m_ProcessorUsage = 0;
    // Set while a wait runs, on the main thread or on the preload thread for a load.
    std::atomic<bool> m_Waiting{false};
    std::map<void*, std::set<int32_t>> m_HandleUsers;
    std::atomic<bool> m_Stopping{false};
    std::thread m_Worker;
};

// What the generation systems of this process did (kept across systems, for the player's report).
struct SubstanceRunCounts
{
    std::atomic<int32_t> kitComputations{0};  // computations started on the kit
    std::atomic<int32_t> outputsFromCache{0}; // outputs read from the output cache
    std::atomic<int32_t> outputsUploaded{0};  // results uploaded into textures
};
SubstanceRunCounts& GetSubstanceRunCounts();

// The system the player's module set-up made, or null (same object as GetSubstanceSystem()).
SubstanceSystem* GetSubstanceSystemInstance();
// The player's module registrar: creates the system at engine initialisation, installs the player-loop
// step, and destroys it at clean-up.
void RegisterProceduralMaterialsModule();
