#pragma once
// The draw batcher every render loop draws render nodes through: it applies a shader pass once, then
// collects consecutive nodes that may be drawn together and hands them to their renderer's batch-draw
// callback, or draws a node at once through its single-draw callback. It carries the per-draw values
// that must reach the device before the next draw.
#include <cstdint>

#include "engine/camera/RenderNode.h"
#include "engine/gfx/GfxDeviceTypes.h"
#include "engine/renderloops/DynamicPropertySheet.h"

class GfxDevice;
class Shader;
class SharedMaterialData;
struct GlobalShaderState;
namespace Tintwork
{
class Pass;
class PreparedGrabMap;
} // namespace Tintwork

enum DrawBatcherFlags : uint8_t
{
    kBatcherPassAllowsBatching = 1,
    kBatcherMultiPass = 2,
};

struct DrawBatcher
{
    DynamicPropertySheetHolder m_Properties;
    bool m_Batching = false;
    // Passes are applied for a job's or the render thread's drawing (only the texts of unsupported
    // programs differ).
    bool m_Jobified = false;
    const RenderNodeQueue* m_Nodes = nullptr;
    GfxDevice* m_Device = nullptr;
    bool m_HasPass = false;
    ShaderChannelsRecord m_Pass;
    uint8_t m_Flags = 0;
    RenderNodeDrawOneFunc m_DrawOne = nullptr;
    RenderNodeDrawManyFunc m_DrawMany = nullptr;
    uint32_t m_PropertyHash = 0;
    dynamic_array<NodeBatchEntry> m_Queue{kMemTempAlloc};
    // Counters of what the batcher handed on: single draws and batch calls.
    uint32_t m_SingleDraws = 0;
    uint32_t m_BatchCalls = 0;

    bool HasQueuedNodes() const { return !m_Queue.empty(); }
};

void CreateDrawBatcher(DrawBatcher& batcher, const RenderNodeQueue& nodes, GfxDevice& device, bool batching);

// Applies pass `passIndex` of sub-shader `subShader` of `shader` with the material's values and the
// global pass state (a grab pass takes the screen through `grabs` when given). Answers the pass record,
// or null when the pass cannot be applied (a grab pass draws nothing itself).
const ShaderChannelsRecord* ApplyPass(DrawBatcher& batcher, const SharedMaterialData& material,
                                      GlobalShaderState& state, Shader& shader, int32_t passIndex,
                                      int32_t subShader, bool multiPass, float lodFade,
                                      Tintwork::PreparedGrabMap* grabs);
// Clears the current pass record (a pass that could not be applied).
void ForgetPass(DrawBatcher& batcher);
void AddNode(DrawBatcher& batcher, const NodeBatchEntry& pair);
void FlushBatch(DrawBatcher& batcher);
// Applies the pass, sends the pending values and draws the node at once (its motion-vector callback
// when asked and present).
void DrawNodeNow(DrawBatcher& batcher, const SharedMaterialData& material, GlobalShaderState& state,
                 Shader& shader, int32_t passIndex, int32_t subShader, uint32_t nodeIndex, int32_t subMesh,
                 bool useMotionVectors);
// The w of torvo_WorldTransformParams: -1 for an odd negative scale, else 1.
void SetOddNegativeScaleSign(GfxDevice& device, bool odd);
