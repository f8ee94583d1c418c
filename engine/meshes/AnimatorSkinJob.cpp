/*
 * Holds the process-wide bone-matrix function pointer and manages the job records' memory: raw
 * labelled blocks with the record constructed in place.
 */
#include "engine/meshes/AnimatorSkinJob.h"

#include "engine/core/memory/MemoryManager.h"
#include "engine/meshes/SharedMeshData.h"

#include <atomic>
#include <new>

namespace
{
std::atomic<AnimatorSkinMatricesFunction> s_SkinMatricesFunction{nullptr};
}

AnimatorSkinMatricesFunction GetAnimatorSkinMatricesFunction()
{
    return s_SkinMatricesFunction.load(std::memory_order_acquire);
}

void SetAnimatorSkinMatricesFunction(AnimatorSkinMatricesFunction function)
{
    // Pairs with the getter's acquire load: a thread that sees the new pointer also sees
    // everything written before it was installed.
    s_SkinMatricesFunction.store(function, std::memory_order_release);
}

AnimatorSkinMatricesJobData* CreateAnimatorSkinMatricesJobData()
{
    void* block = LabeledAllocate(sizeof(AnimatorSkinMatricesJobData), alignof(AnimatorSkinMatricesJobData),
                                  kMemTempJobAlloc, kAllocateOptionNone, __FILE__, __LINE__);
    return block != nullptr ? new (block) AnimatorSkinMatricesJobData() : nullptr;
}

void FreeAnimatorSkinMatricesJobData(AnimatorSkinMatricesJobData* job)
{
    if (job == nullptr)
        return;
    if (job->m_MeshData != nullptr)
        job->m_MeshData->Release(kMemVertexData);
    // Placement new built the record, so its destructor runs by hand before the block returns
    // under its allocation label.
    job->~AnimatorSkinMatricesJobData();
    LabeledFree(job, kMemTempJobAlloc);
}
