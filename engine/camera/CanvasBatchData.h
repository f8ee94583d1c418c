#pragma once
// The batch-building state one canvas keeps in a single member: the arrays its batch builder fills, the
// pool of property sheets its batches share, the two shared buffers that receive the canvas geometry and
// the device's geometry handle of the build in flight. Release gives all of it back and leaves the data
// empty, so the next build starts from nothing.
#include <cstdint>

#include "engine/camera/CanvasBatchIntermediateRenderer.h"
#include "engine/core/threads/JobQueue.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/gfx/GfxDeviceTypes.h"

class ShaderPropertySheet;

// One batch of a canvas: its property sheet first (one reference, or null), then what it draws.
struct CanvasBatchRecord
{
    ShaderPropertySheet* sheet = nullptr;
    DrawRange range;
    int32_t materialID = 0;
};

struct CanvasBatchData
{
    // The canvas elements in batch order.
    dynamic_array<uint32_t> m_Elements = dynamic_array<uint32_t>(kMemRenderer);
    dynamic_array<CanvasBatchRecord> m_Batches{kMemRenderer};
    // Property sheets shared by the batches, one reference each.
    dynamic_array<ShaderPropertySheet*> m_SheetPool{kMemRenderer};
    // The valid records of m_Batches.
    int32_t m_BatchCount = 0;
    SharedGfxBuffer* m_VertexBuffer = nullptr; // one reference, or null
    SharedGfxBuffer* m_IndexBuffer = nullptr;  // one reference, or null
    // The stamp of the last build; zeroed with everything else.
    uint64_t m_BuildStamp = 0;
    // The build job's fence (the release leaves it to the canvas, which waits on it first).
    JobFence m_BuildFence;
    // The device's handle of the geometry being filled (GfxDevice::EndGeometryJob); 0 when none.
    uint32_t m_GeometryHandle = 0;

    // Drops the sheet references of the valid batch records and sets the batch count to 0; the builder
    // calls it at the start of each build, the release too, so each reference is dropped once.
    void DropBatchSheets();
    // Ends the geometry handle on the device, drops the batch records' and the pool's sheet references and
    // the two buffer references, frees the arrays' storage (only storage they own, each with its own
    // label) and zeroes the counts, the stamp and the handle. Releasing empty data does nothing.
    void Release();
};
