#pragma once
// The per-camera render-loop state shared with the device: the camera's holder (RenderLoop), the context
// built for every camera render (RenderLoopContext) with the opaque and transparent lists of
// RenderObjectEntry records, and the table of built-in render textures the loops register their
// temporary targets in.
#include <cstdint>

#include "engine/core/math/Matrix4x4.h"
#include "engine/core/math/Vector3.h"
#include "engine/core/utilities/DynamicArray.h"
#include "engine/core/utilities/ThreadSharedObject.h"
#include "engine/gfx/GfxDeviceTypes.h"

class Camera;
class RenderNodeQueue;
class RenderTexture;
class Shader;
class ShadowMapCache;
class SharedRendererScene;
struct CullingParameters;
class RenderLoopContext;
class CommandBufferLists;
class ImageFilters;

// One material slot of one visible render node, with its queue and sort keys.
struct RenderObjectEntry
{
    Shader* shader = nullptr;       // the replacement shader when one is set, else the material's
    int32_t materialInstanceID = 0; // from the slot's SharedMaterialData
    uint32_t nodeIndex = 0;         // in the RenderNodeQueue
    int16_t queue = 0;              // render queue
    uint16_t subMeshIndex = 0;      // of this material slot
    int16_t subShaderIndex = -1;    // the replacement sub-shader, or -1 to let the loop choose
    uint16_t materialSlot = 0;      // within the renderer
    float sortDistance = 0.0f;      // view z (orthographic) or minus the squared distance
    float viewDepth = 0.0f;         // minus the view-space z of the bounds centre
    uint32_t meshSortKey = 0;       // (mesh value << 16) | sub-mesh index
};

// The camera's render-loop holder, created with the camera (zero-filled) and destroyed with it.
struct RenderLoop
{
    RenderLoopContext* m_Context = nullptr;
    // The camera's command buffers, one list per camera event (23).
    CommandBufferLists* m_CommandBuffers = nullptr;
    // The camera's image filters; destroying the holder releases both lists.
    ImageFilters* m_ImageFilters = nullptr;
};

constexpr int32_t kBuiltinRenderTargetCount = 16;
// The table slot that answers the active render target rather than a stored texture.
constexpr int32_t kBuiltinRenderTargetActive = 1;

// What a depth or replacement render draws with: a replacement shader (may be null) and a tag name ID
// (-1 for no tag).
struct ReplacementSettings
{
    Shader* shader = nullptr;
    int32_t tagID = -1;
};

// The camera part of the culling parameters the loops read.
struct RenderLoopCullingCopy
{
    bool orthographic = false;
    Vector3f cameraPosition = Vector3f(0, 0, 0);
    uint32_t cullingMask = 0xFFFFFFFFu;
    int32_t renderingPath = 1;
    bool stereo = false;
};

// Depth-texture and motion-vector bookkeeping of one camera render (filled by the depth passes).
struct RenderLoopDepthRecord
{
    RenderTexture* depthTarget = nullptr;
    RenderTexture* depthNormals = nullptr;
    bool depthCopied = false;
};

class RenderLoopContext : public ThreadSharedObject
{
public:
    RenderLoopContext(Camera& camera, SharedRendererScene& scene, RenderLoop& holder);
    ~RenderLoopContext() override;

    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    // Type 1 answers the active render target (none while no target is active); others the table entry.
    RenderTexture* GetBuiltinRT(int32_t type) const;
    void SetBuiltinRT(int32_t type, RenderTexture* texture);
    void ClearBuiltinRTs();

    Camera* m_Camera;
    SharedRendererScene* m_Scene; // a counted reference
    RenderNodeQueue* m_Nodes;
    ShadowMapCache* m_ShadowCache = nullptr;
    RenderLoop* m_Holder;
    RenderLoopCullingCopy m_CullingParameters;
    Matrix4x4f m_WorldToCamera = Matrix4x4f(Matrix4x4f::kIdentity);
    RectInt m_RenderRect{0, 0, 0, 0};
    Vector3f m_CameraPosition = Vector3f(0, 0, 0);
    bool m_OrthoSort = false;
    dynamic_array<RenderObjectEntry> m_Opaque{kMemTempJobAlloc};
    dynamic_array<RenderObjectEntry> m_Transparent{kMemTempJobAlloc};
    RenderLoopDepthRecord m_DepthRecord;
    int32_t m_DepthIndex = -1;
    int32_t m_MotionVectorIndex = -1;
    RenderTexture* m_BuiltinRTs[kBuiltinRenderTargetCount] = {};
    ReplacementSettings m_Replacement;
};

RenderLoop* CreateRenderLoop(Camera& camera);
void DestroyRenderLoop(RenderLoop* loop);
// Makes the camera's context for this render (the holder's previous one is released), with a reference
// on the scene and its node queue.
RenderLoopContext* CreateRenderLoopContext(Camera& camera, SharedRendererScene& scene, RenderLoop& holder);
// Gives the table textures back to the temporary pool and the shader system's grab textures back, then
// drops the holder's reference and clears the slot.
void ReleaseRenderLoopContext(RenderLoop& holder);

// Prepares and executes the camera's command buffers of one camera event, against `queue` (the
// context's node queue when null, an empty one without a context). The global shader state is the pass
// context.
void RunCameraCommandBuffers(RenderLoop& holder, int32_t eventIndex, RenderNodeQueue* queue);
bool HasCameraCommandBuffers(const RenderLoop& holder, int32_t eventIndex);
// Gives back the temporaries of every buffer of every camera event (after the camera has rendered).
void ReleaseCameraCommandBufferTemporaries(RenderLoop& holder);
