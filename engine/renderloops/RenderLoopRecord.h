#pragma once
// What every render loop hands the device's draws: a record with a counted reference on the camera's
// context and the objects it draws in its own order, and chunks of that record, each a range of the
// objects with its own copy of the pass state. Both are made in the job allocator and freed by Release.
#include <cstdint>

#include "engine/camera/SharedLightmapSettingsData.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/renderloops/RenderLoopContext.h"
#include "engine/shaders/Material.h"

class RenderLoopRecord : public GfxDeviceAsyncCommand::Arg
{
public:
    // Takes a reference on the context and on the lightmap settings' snapshot.
    explicit RenderLoopRecord(RenderLoopContext& context);
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    RenderLoopContext* m_Context;
    // The loop's objects, sorted in the order it draws them.
    dynamic_array<RenderObjectEntry> m_Objects{kMemTempJobAlloc};
    // The lightmap settings' snapshot the draws bind their lightmaps from, held for the loop's frame
    // (null without lightmap settings).
    SharedLightmapSettingsData* m_Lightmaps = nullptr;

protected:
    ~RenderLoopRecord() override;
};

// One range [m_First, m_End) of a record's objects, holding a reference on the record.
template <class Record>
class RenderLoopChunk : public GfxDeviceAsyncCommand::Arg
{
public:
    explicit RenderLoopChunk(Record& loop) : m_Loop(&loop) { loop.AddRef(); }
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    GlobalShaderState m_PassState;
    Record* m_Loop;
    uint32_t m_First = 0;
    uint32_t m_End = 0;

protected:
    ~RenderLoopChunk() override { m_Loop->Release(); }
};
