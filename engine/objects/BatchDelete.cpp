/*
 * Deletes objects in two stages: committing a batch unregisters its objects on the calling thread,
 * then passes the pointers through a ring to a thread that runs the destructors. Without that
 * thread the commit deletes them itself. Callers begin a batch, add to it and commit; adding to an
 * unstarted or full batch starts a new one, committing the full one first. The committed and
 * deleted counters let a caller wait for the thread to catch up.
 */
#include "engine/objects/BatchDelete.h"

#include <algorithm>
#include <atomic>
#include <thread>

#include "engine/core/threads/StreamBuffer.h"
#include "engine/core/threads/Thread.h"
#include "engine/objects/Object.h"
#include "engine/objects/PersistentManagerInterface.h"

namespace
{
// The ring between the main thread and the deletion thread: each batch is an 8-byte count followed by
// that many 8-byte object slots; a count of 0 stops the thread.
constexpr int32_t kRingSize = 0x100000;

struct BatchDeleteState
{
    Thread thread;
    StreamBuffer ring;
    std::atomic<int64_t> committed{0};
    std::atomic<int64_t> deleted{0};
    bool running = false;
};

BatchDeleteState* s_State = nullptr;
DeleteBatchObserver s_Observer = nullptr;

void* BatchDeleteThreadMain(void* userData)
{
    BatchDeleteState& state = *static_cast<BatchDeleteState*>(userData);
    for (;;)
    {
        const int64_t count = state.ring.ReadValue<int64_t>();
        if (count <= 0)
        {
            state.ring.PublishRead();
            break;
        }
        for (int64_t i = 0; i < count; ++i)
        {
            // Destructors here see only their own object: it has already left every registry.
            Object* object = state.ring.ReadValue<Object*>();
            if (object != nullptr)
                Object::DeleteUnregistered(object);
        }
        state.ring.PublishRead();
        // Release pairs with the acquire load in WaitForBatchDeleteIdle: a waiter that sees this
        // count also sees the effects of the destructors.
        state.deleted.fetch_add(1, std::memory_order_release);
    }
    return nullptr;
}
} // namespace

void InitializeBatchDelete()
{
    if (s_State != nullptr)
        return;
    s_State = new BatchDeleteState();
    s_State->ring.Create(StreamBuffer::kModeThreaded, kRingSize);
    s_State->thread.SetName("BatchDeleteObjects");
    s_State->thread.SetPriority(kBelowNormalPriority);
    s_State->thread.Run(&BatchDeleteThreadMain, s_State, 0, -1);
    s_State->running = true;
}

void CleanupBatchDelete()
{
    if (s_State == nullptr)
        return;
    // The stop count goes in behind the batches already written, so the thread deletes those
    // first. The ring and the state may go only after the thread has exited, since it uses both.
    s_State->ring.WriteValue<int64_t>(0);
    s_State->ring.PublishWrite();
    s_State->thread.WaitForExit(true);
    s_State->ring.Destroy();
    delete s_State;
    s_State = nullptr;
}

bool IsBatchDeleteThreadRunning()
{
    return s_State != nullptr && s_State->running;
}

void WaitForBatchDeleteIdle()
{
    if (s_State == nullptr)
        return;
    while (s_State->deleted.load(std::memory_order_acquire) <
           s_State->committed.load(std::memory_order_relaxed))
        std::this_thread::yield();
}

void SetDeleteBatchObserver(DeleteBatchObserver observer)
{
    s_Observer = observer;
}

void BeginDeleteBatch(DeleteBatch& batch, int32_t count)
{
    // A count of 0 gives one slot and 1000 gives 256.
    batch.capacity = std::clamp(count, 1, static_cast<int32_t>(kMaxDeleteBatchSize));
    batch.count = 0;
    batch.objects = new Object*[batch.capacity];
}

namespace
{
void AppendToBatch(DeleteBatch& batch, Object* object)
{
    if (batch.objects == nullptr)
        BeginDeleteBatch(batch, kMaxDeleteBatchSize);
    else if (batch.count == batch.capacity)
    {
        // The replacement has 256 slots whatever the first size: the 11th object added to a batch
        // of 10 commits those 10 and opens a batch of 256.
        CommitDeleteBatch(batch);
        BeginDeleteBatch(batch, kMaxDeleteBatchSize);
    }
    batch.objects[batch.count++] = object;
}
} // namespace

void AddToDeleteBatch(DeleteBatch& batch, Object* object)
{
    if (object == nullptr)
        return;
    if (object->IsPersistent())
        GetPersistentObjectProvider().MakeObjectUnpersistent(object->GetInstanceID(), kDestroyFromFile);
    AppendToBatch(batch, object);
}

void CommitDeleteBatch(DeleteBatch& batch)
{
    if (batch.objects == nullptr)
        return;
    // After this the instance IDs resolve to nothing; the memory is freed later. Each unregistration
    // takes the registry lock itself only while the map changes, so clean-up steps may call into the
    // persistent manager (whose locks come before the registry lock).
    for (int32_t i = 0; i < batch.count; ++i)
        Object::UnregisterForDelete(batch.objects[i]);
    if (s_Observer != nullptr)
        s_Observer(batch.capacity, batch.count);

    if (s_State != nullptr)
    {
        // The capacity is sent, not the fill count, and the rest is padded to match: 3 objects in
        // a batch of 4 go out as 4, a, b, c, null.
        s_State->ring.WriteValue<int64_t>(batch.capacity);
        for (int32_t i = 0; i < batch.capacity; ++i)
            s_State->ring.WriteValue<Object*>(i < batch.count ? batch.objects[i] : nullptr);
        // Counted before the batch is published, so deleted cannot overtake committed.
        s_State->committed.fetch_add(1, std::memory_order_relaxed);
        s_State->ring.PublishWrite();
    }
    else
    {
        for (int32_t i = 0; i < batch.count; ++i)
            Object::DeleteUnregistered(batch.objects[i]);
    }
    delete[] batch.objects;
    // A null array marks the batch as not begun, so a second commit returns at once and a later
    // add starts afresh.
    batch.objects = nullptr;
    batch.capacity = 0;
    batch.count = 0;
}

void DeleteObjects(const int32_t* instanceIDs, int32_t count)
{
    int32_t done = 0;
    while (done < count)
    {
        // 600 IDs go out as batches of 256, 256 and 88. Found objects are packed at the front, so
        // IDs without one lower the fill count, not the capacity.
        const int32_t n = std::min(count - done, static_cast<int32_t>(kMaxDeleteBatchSize));
        DeleteBatch batch;
        BeginDeleteBatch(batch, n);
        for (int32_t i = 0; i < n; ++i)
            if (Object* object = Object::IDToPointer(instanceIDs[done + i]))
                AppendToBatch(batch, object);
        CommitDeleteBatch(batch);
        done += n;
    }
}
