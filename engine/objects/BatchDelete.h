#pragma once
// Batched deletion: objects leave the registry on the main thread, and their destructors run and their
// memory is freed on the "BatchDeleteObjects" thread. Batches hold at most 256 objects.
#include <cstdint>

class Object;

enum : int32_t
{
    kMaxDeleteBatchSize = 256,
};

struct DeleteBatch
{
    int32_t capacity = 0;
    int32_t count = 0;
    Object** objects = nullptr;
};

// Starts and stops the deletion thread. Without a running thread, committed batches are deleted at
// once on the calling thread.
void InitializeBatchDelete();
void CleanupBatchDelete();
bool IsBatchDeleteThreadRunning();
// Waits until the deletion thread has deleted every batch committed so far.
void WaitForBatchDeleteIdle();

void BeginDeleteBatch(DeleteBatch& batch, int32_t count);
void AddToDeleteBatch(DeleteBatch& batch, Object* object);
void CommitDeleteBatch(DeleteBatch& batch);
// Unloads the objects of these instance IDs in batches; IDs without an object leave null slots. An
// object stored in a file keeps its instance ID's (file, path ID) mapping and is not recorded as
// destroyed: a later reference to the ID reads it again from its file (unloading unused assets and
// unloading one asset go through here). AddToDeleteBatch, used when objects are destroyed, forgets
// the mapping and records the path ID as destroyed.
void DeleteObjects(const int32_t* instanceIDs, int32_t count);

// Observation for tests: every committed batch's capacity and filled count, in order.
typedef void (*DeleteBatchObserver)(int32_t capacity, int32_t filled);
void SetDeleteBatchObserver(DeleteBatchObserver observer);
