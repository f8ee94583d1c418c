#pragma once
// The load operations of the preload manager: a bulk load of objects by instance ID, a scene load and
// the unloading of unused assets. A load's objects are read on the preload thread and integrated on
// the main thread a slice at a time through the activation stream.
#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/objects/AwakeFromLoadQueue.h"
#include "engine/player/preload/PreloadManager.h"

class Object;
class Scene;

// A single-producer single-consumer queue of fixed-size records held in a chain of chunks. The first
// chunk has the given size in bytes; a full last chunk gets a successor whose size is the largest
// power of two not above twice the queue's capacity minus one. The preload thread pushes, the main
// thread peeks and pops.
template <class T> class ActivationChunkQueue
{
public:
    explicit ActivationChunkQueue(size_t firstChunkBytes) : m_FirstChunkBytes(firstChunkBytes) {}
    ~ActivationChunkQueue() { Free(); }
    ActivationChunkQueue(const ActivationChunkQueue&) = delete;
    ActivationChunkQueue& operator=(const ActivationChunkQueue&) = delete;

    void Push(const T& value);
    // The oldest record not yet popped; false when none is published.
    bool Peek(T& value);
    void Pop();
    bool IsEmpty() const { return m_Popped == m_Pushed.load(std::memory_order_acquire); }
    size_t GetCapacityBytes() const { return m_CapacityBytes; }
    // Frees every chunk (no thread may use the queue meanwhile).
    void Free();

private:
    struct Chunk
    {
        std::atomic<Chunk*> next{nullptr};
        size_t count = 0;
        T* items = nullptr;
    };
    Chunk* NewChunk(size_t bytes);

    size_t m_FirstChunkBytes;
    size_t m_CapacityBytes = 0;
    Chunk* m_Head = nullptr;  // producer side until published through next
    Chunk* m_Write = nullptr; // producer
    size_t m_WritePos = 0;    // producer
    Chunk* m_Read = nullptr;  // consumer
    size_t m_ReadPos = 0;     // consumer
    std::atomic<Chunk*> m_First{nullptr};
    std::atomic<uint64_t> m_Pushed{0};
    uint64_t m_Popped = 0; // consumer
};

// Reads the given objects on the preload thread; the main thread integrates them one by one.
class LoadOperation : public PreloadManagerOperation
{
public:
    struct UploadRecord
    {
        uint64_t handle;
        uint64_t data;
        int32_t instanceID;
    };

    explicit LoadOperation(MemoryLabel label = kMemDefault);

    void Perform() override;
    bool IntegrateTimeSliced(int32_t milliseconds) override;
    void IntegrateMainThread() override;

    std::vector<int32_t>& GetInstanceIDs() { return m_InstanceIDs; }

protected:
    ~LoadOperation() override {}
    // The per-object callback of the bulk loads: feeds the activation stream.
    static void ObjectWasRead(Object& object, void* self);
    void ExportQueue();
    void FreeActivationStream();

    std::vector<int32_t> m_InstanceIDs;
    ActivationChunkQueue<int32_t> m_IntegrateIDs{4096};
    ActivationChunkQueue<UploadRecord> m_Uploads{0x8000};
};

// Loads a scene file (and its shared-assets file) on the preload thread; the final integration
// registers and wakes its objects and switches scenes by load mode.
class LoadSceneOperation : public LoadOperation
{
public:
    LoadSceneOperation(MemoryLabel label, Scene* scene, const std::string& scenePath, int32_t loadMode,
                       bool mustCompleteNextFrame);

    void Perform() override;
    bool IntegrateTimeSliced(int32_t milliseconds) override;
    void IntegrateMainThread() override;
    bool MustCompleteNextFrame() override { return m_MustCompleteNextFrame; }
    bool GetAllowSceneActivation() override { return m_AllowSceneActivation.load(std::memory_order_acquire); }
    void SetAllowSceneActivation(bool allow) override
    {
        m_AllowSceneActivation.store(allow, std::memory_order_release);
    }

    const AwakeFromLoadQueue& GetAwakeQueue() const { return m_AwakeQueue; }
    int32_t GetLoadMode() const { return m_LoadMode; }

protected:
    ~LoadSceneOperation() override;

private:
    void SingleSceneSwitch();
    void RefuseBrokenLinks();
    void SceneAwake();

    Scene* m_Scene;
    std::string m_ScenePath;
    AwakeFromLoadQueue m_AwakeQueue;
    int32_t m_LoadMode;
    std::atomic<bool> m_AllowSceneActivation{true};
    bool m_IntegrationDeferred = false;
    bool m_MustCompleteNextFrame;
};

// Closes unused files on the preload thread, then runs the unused-asset collector on the main thread;
// the preload thread waits meanwhile.
class UnloadUnusedAssetsOperation : public PreloadManagerOperation
{
public:
    UnloadUnusedAssetsOperation(MemoryLabel label, bool includeMonoReferences)
        : PreloadManagerOperation(label), m_IncludeMonoReferences(includeMonoReferences)
    {
    }

    void Perform() override;
    void IntegrateMainThread() override;
    bool CanContinueWithoutIntegration() override { return false; }

protected:
    ~UnloadUnusedAssetsOperation() override {}

private:
    bool m_IncludeMonoReferences;
};

// Creates and queues an unload; the caller receives the operation with its own reference.
UnloadUnusedAssetsOperation* CreateUnloadUnusedAssetsOperation(bool includeMonoReferences);
// Creates and queues a scene load (marking the scene as loading); for load modes 0 and 3 an unload of
// unused assets is queued right behind it. The caller receives the scene load with its own reference.
LoadSceneOperation* CreateSceneLoadOperation(Scene* scene, const std::string& scenePath, int32_t loadMode,
                                             bool mustCompleteNextFrame);
