/*
 * Keeps the list of active projectors and turns a projector into a render node that draws the
 * nodes in its frustum a second time. AddProjectorNode finds those nodes, stores their indices and
 * the projector's matrices in the frame's page block and installs DrawProjectorNode as the draw
 * function. The render loop later calls that function, which looks the indices up in the queue.
 * The nodes must therefore keep their order, and the page block its contents, until drawing is
 * over.
 */
#include "engine/camera/Projector.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "engine/camera/Camera.h"
#include "engine/camera/RenderNode.h"
#include "engine/core/math/Intersection.h"
#include "engine/core/math/Plane.h"
#include "engine/gfx/BuiltinShaderParams.h"
#include "engine/gfx/GfxDevice.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/ObjectTransfer.h"
#include "engine/objects/PPtrTransfer.h"
#include "engine/objects/transform/Transform.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderRuntime.h"

TORVO_IMPLEMENT_CLASS(Projector, "Projector")

namespace
{
// Plain pointers without ownership, in the order of registration: a projector must be removed
// before it is destroyed.
std::vector<Projector*> s_ActiveProjectors;

// Stores a reference under the type name of a material although the code holds it as PPtr<Object>.
// It refers to the caller's variable, so a read lands there.
struct StoredProjectorMaterial
{
    PPtr<Object>& ref;
    static const char* GetTypeString() { return "PPtr<Material>"; }
    static constexpr bool MightContainPPtr() { return true; }
    template <class TransferFunction> void Transfer(TransferFunction& transfer) { ref.Transfer(transfer); }
};

// What a projector node draws: its matrices and the indices of the nodes it touches (in the frame's
// page block).
struct ProjectorDrawData
{
    ProjectorMatrices matrices;
    int32_t touchedCount = 0;
    // Lies in the page block like this struct, so nobody frees it separately.
    const int32_t* touched = nullptr;
};

// A missing link on the way to the parsed shader answers false, so such a slot still receives
// projectors.
bool IgnoresProjectors(const RenderNodeMaterial& material)
{
    const auto* shared = static_cast<const SharedMaterialData*>(material.sharedMaterialData);
    const Shader* shader = shared != nullptr ? shared->shader : nullptr;
    const Tintwork::RuntimeShader* parsed = shader != nullptr ? shader->GetParsedShader() : nullptr;
    return parsed != nullptr && parsed->ignoreProjector;
}

// Draws every touched node again with the pass the render loop applied, its projector matrices set.
void DrawProjectorNode(const RenderNodeQueue& queue, uint32_t nodeIndex, const ShaderChannelsRecord& pass, int32_t)
{
    const auto* data = static_cast<const ProjectorDrawData*>(queue[nodeIndex].nodeData);
    if (data == nullptr || !IsGfxDevice())
        return;
    GfxDevice& device = GetGfxDevice();
    // Looked up on the first draw and kept; a negative slot means the parameter does not exist and
    // is skipped below.
    static const int32_t kProjector = FindBuiltinShaderParam(kBuiltinMatrix, "torvo_Projector");
    static const int32_t kDistance = FindBuiltinShaderParam(kBuiltinMatrix, "torvo_ProjectorDistance");
    static const int32_t kClip = FindBuiltinShaderParam(kBuiltinMatrix, "torvo_ProjectorClip");
    // Kept to be restored at the end, since the loop sets the world matrix for every touched node.
    const Matrix4x4f world = device.GetWorldMatrix(), view = device.GetViewMatrix();
    for (int32_t i = 0; i < data->touchedCount; ++i)
    {
        const uint32_t index = static_cast<uint32_t>(data->touched[i]);
        if (index >= queue.size())
            continue;
        const RenderNode& node = queue[index];
        if (node.drawOne == nullptr)
            continue;
        BuiltinShaderParamValues& values = device.GetBuiltinParamValues();
        const struct
        {
            int32_t slot;
            const Matrix4x4f* matrix;
        } sets[] = {{kProjector, &data->matrices.projector},
                    {kDistance, &data->matrices.distance},
                    {kClip, &data->matrices.clip}};
        for (const auto& set : sets)
            if (set.slot >= 0)
            {
                // With the node's world matrix on the right, the product takes object-space
                // positions straight to projector space. It differs per node, so it has to be set
                // before that node's draw calls.
                Matrix4x4f m = *set.matrix;
                m.Multiply(node.worldMatrix);
                values.matrices[set.slot] = m;
            }
        device.SetWorldMatrixAndType(node.worldMatrix, node.transformType);
        for (int32_t s = 0; s < node.materialCount; ++s)
        {
            // Decided per material slot: one sub-mesh can refuse the projector while the others of
            // the same node take it.
            if (node.materials != nullptr && IgnoresProjectors(node.materials[s]))
                continue;
            // The receiver's geometry is drawn with the projector's pass. Without a sub-mesh table
            // the slot number serves as the sub-mesh index.
            node.drawOne(queue, index, pass, node.subMeshIndices != nullptr ? node.subMeshIndices[s] : s);
        }
    }
    // The render loop goes on with the matrices it had before this node.
    device.SetViewMatrix(view);
    device.SetWorldMatrix(world);
}
} // namespace

// The order of these calls is the stored layout, so moving one changes how saved data is read.
template <class TransferFunction> void Projector::Transfer(TransferFunction& transfer)
{
    Super::Transfer(transfer);
    transfer.Transfer(m_NearClipPlane, "m_NearClipPlane");
    transfer.Transfer(m_FarClipPlane, "m_FarClipPlane");
    transfer.Transfer(m_FieldOfView, "m_FieldOfView");
    transfer.Transfer(m_AspectRatio, "m_AspectRatio");
    transfer.Transfer(m_Orthographic, "m_Orthographic");
    // The bool takes a single byte; this pads the stream before the next float.
    transfer.Align();
    transfer.Transfer(m_OrthographicSize, "m_OrthographicSize");
    PPtr<Object> material = PPtr<Object>::FromInstanceID(m_Material);
    StoredProjectorMaterial stored{material};
    transfer.Transfer(stored, "m_Material");
    // The member is an instance ID and the transfer worked on a local reference, so the result is
    // copied back, but only by transfers that can change it.
    if constexpr (TransferFunction::IsReading() || TransferFunction::IsRemapPPtrTransfer())
        m_Material = material.GetInstanceID();
    transfer.Transfer(m_IgnoreLayers, "m_IgnoreLayers");
}

TORVO_IMPLEMENT_OBJECT_SERIALIZE(Projector)

void Projector::Reset()
{
    Behaviour::Reset();
    m_NearClipPlane = 0.1f;
    m_FarClipPlane = 100.0f;
    m_FieldOfView = 60.0f;
    m_AspectRatio = 1.0f;
    m_Orthographic = false;
    m_OrthographicSize = 2.0f;
    m_IgnoreLayers = 0;
}

void Projector::CheckConsistency()
{
    Behaviour::CheckConsistency();
    // Stored values out of range become a usable frustum.
    auto finite = [](float v, float fallback) { return std::isfinite(v) ? v : fallback; };
    m_NearClipPlane = std::clamp(finite(m_NearClipPlane, 0.1f), 0.0001f, 1e6f);
    // Needs the near plane clamped first, as the lower limit is built on it: near 0.1 holds far at
    // 0.1011 or more. That keeps far - near above zero for the division in
    // CalculateProjectorMatrices.
    m_FarClipPlane = std::clamp(finite(m_FarClipPlane, 100.0f), m_NearClipPlane * 1.001f + 0.001f, 1e7f);
    m_FieldOfView = std::clamp(finite(m_FieldOfView, 60.0f), 0.01f, 179.0f);
    m_AspectRatio = std::clamp(finite(m_AspectRatio, 1.0f), 0.0001f, 1e4f);
    m_OrthographicSize = std::clamp(finite(m_OrthographicSize, 2.0f), 0.0001f, 1e6f);
}

void Projector::AddToManager()
{
    // A second registration is ignored, so a projector is listed once.
    if (std::find(s_ActiveProjectors.begin(), s_ActiveProjectors.end(), this) == s_ActiveProjectors.end())
        s_ActiveProjectors.push_back(this);
}

// Removing a projector that is not listed does nothing.
void Projector::RemoveFromManager()
{
    s_ActiveProjectors.erase(std::remove(s_ActiveProjectors.begin(), s_ActiveProjectors.end(), this),
                             s_ActiveProjectors.end());
}

// The live list, not a copy: adding or removing projectors while walking it invalidates the
// iterators.
const std::vector<Projector*>& GetActiveProjectors()
{
    return s_ActiveProjectors;
}

Matrix4x4f GetProjectorProjection(const Projector& projector)
{
    Matrix4x4f m;
    const float near = projector.GetNearClipPlane(), far = projector.GetFarClipPlane();
    if (!projector.GetOrthographic())
        m.SetPerspective(projector.GetFieldOfView(), projector.GetAspectRatio(), near, far);
    else
    {
        // The size is half the height: size 2 with aspect 1.5 spans -3 to 3 across and -2 to 2
        // upwards.
        const float s = projector.GetOrthographicSize(), a = projector.GetAspectRatio();
        m.SetOrtho(-a * s, a * s, -s, s, near, far);
    }
    return m;
}

// Builds four matrices that all start from world space. Multiply appends on the right, so the
// factor multiplied in last acts on a point first.
void CalculateProjectorMatrices(const Projector& projector, ProjectorMatrices& out)
{
    const Matrix4x4f p = GetProjectorProjection(projector);
    GameObject* gameObject = projector.GetGameObjectPtr();
    Transform* transform = gameObject != nullptr ? gameObject->GetTransform() : nullptr;
    // Scale is left out so that the object's scale does not stretch the frustum; without a
    // transform the projector sits at the origin.
    const Matrix4x4f v = transform != nullptr ? transform->GetWorldToLocalMatrixNoScale()
                                              : Matrix4x4f(Matrix4x4f::kIdentity);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    Matrix4x4f half;
    half.SetScale(Vector3f(0.5f, 0.5f, 1));
    Matrix4x4f centre(Matrix4x4f::kIdentity);
    // The offset sits in the fourth column and so is multiplied by w. Together with the halving, x
    // from -w to w becomes 0 to w, which the divide turns into a texture coordinate from 0 to 1.
    centre.Get(0, 3) = 0.5f;
    centre.Get(1, 3) = 0.5f;
    // R copies the view depth into x.
    Matrix4x4f r(Matrix4x4f::kIdentity);
    r.Get(0, 0) = 0.0f;
    r.Get(0, 2) = 1.0f;
    const float near = projector.GetNearClipPlane(), far = projector.GetFarClipPlane();

    out.projector = centre;
    out.projector.Multiply(p);
    out.projector.Multiply(flip);
    out.projector.Multiply(half);
    out.projector.Multiply(v);

    Matrix4x4f scale;
    // The x result is the view depth over the far distance: depth 25 with far 100 gives 0.25.
    scale.SetScale(Vector3f(1.0f / far, 1.0f / far, 1.0f / far));
    out.distance = r;
    out.distance.Multiply(scale);
    out.distance.Multiply(v);

    const float k = 1.0f / (far - near);
    Matrix4x4f clipScale;
    clipScale.SetScale(Vector3f(k, k, k));
    Matrix4x4f shift(Matrix4x4f::kIdentity);
    // Acts before the scale, so x becomes (depth - near) / (far - near): 0 at the near plane and 1
    // at the far plane.
    shift.Get(0, 3) = shift.Get(1, 3) = shift.Get(2, 3) = -near;
    out.clip = r;
    out.clip.Multiply(clipScale);
    out.clip.Multiply(shift);
    out.clip.Multiply(v);

    // Leaves out the halving and centring, because plane extraction works on ordinary clip space.
    out.culling = p;
    out.culling.Multiply(flip);
    out.culling.Multiply(v);
}

// Writes the projector's node to nodes[slot], which must exist. When it returns false the slot is
// untouched.
bool AddProjectorNode(int32_t layer, int32_t slot, const Projector& projector, RenderNode* nodes, int32_t nodeCount,
                      uint32_t cullingMask, RenderNodePageBlock& pages)
{
    GameObject* gameObject = projector.GetGameObjectPtr();
    if (projector.GetMaterial() == 0 || gameObject == nullptr || (cullingMask & gameObject->GetLayerMask()) == 0)
        return false;
    const RenderNodeMaterialHooks& hooks = GetRenderNodeMaterialHooks();
    if (hooks.acquire == nullptr)
        return false;
    ProjectorMatrices matrices;
    CalculateProjectorMatrices(projector, matrices);
    Plane planes[6];
    // The culling matrix starts from world space, so these planes can be tested against world
    // boxes.
    ExtractProjectionPlanes(matrices.culling, planes);
    std::vector<int32_t> touched;
    AABB bounds;
    for (int32_t i = 0; i < nodeCount; ++i)
    {
        const RenderNode& node = nodes[i];
        // Projector nodes are told by their draw function, so a projector never draws onto another
        // one's node.
        if (node.drawOne == &DrawProjectorNode || node.drawOne == nullptr || node.materialCount <= 0)
            continue;
        // The range test comes first because shifting by a layer outside 0 to 31 is undefined;
        // such a node is never ignored.
        if (node.layer >= 0 && node.layer < 32 && (projector.GetIgnoreLayers() >> node.layer) & 1u)
            continue;
        if (!IntersectAABBFrustum(node.rendererData.m_WorldAABB, planes, 6))
            continue;
        // The first box starts the union, so that no default box gets into it.
        if (touched.empty())
            bounds = node.rendererData.m_WorldAABB;
        else
            bounds.Encapsulate(node.rendererData.m_WorldAABB);
        touched.push_back(i);
    }
    if (touched.empty())
        return false;
    RenderNodeMaterial material;
    // Acquired after all other reasons to give up, so a projector that touches nothing takes no
    // material.
    if (!hooks.acquire(projector.GetMaterial(), false, material))
        return false;

    // The vector ends with this function, while the draw happens later in the frame, so the
    // indices move to the page block.
    auto* indices = static_cast<int32_t*>(pages.Allocate(sizeof(int32_t) * touched.size()));
    std::copy(touched.begin(), touched.end(), indices);
    auto* data = new (pages.Allocate(sizeof(ProjectorDrawData))) ProjectorDrawData();
    data->matrices = matrices;
    data->touchedCount = static_cast<int32_t>(touched.size());
    data->touched = indices;
    auto* materials = static_cast<RenderNodeMaterial*>(pages.Allocate(sizeof(RenderNodeMaterial)));
    *materials = material;
    auto* subMeshes = static_cast<int32_t*>(pages.Allocate(sizeof(int32_t)));
    *subMeshes = 0;

    RenderNode& node = nodes[slot];
    // Clears whatever the slot held before, so that fields not set below have their defaults.
    node = RenderNode();
    node.layer = layer;
    node.rendererData.m_WorldAABB = bounds;
    // The same box as the world one, which is right because the world matrix is the identity.
    node.rendererData.m_LocalAABB = bounds;
    node.rendererData.m_WorldMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
    node.rendererData.m_PrevWorldMatrix = Matrix4x4f(Matrix4x4f::kIdentity);
    // No lightmap, baked or realtime.
    node.rendererData.m_LightmapIndex = 0xFFFF;
    node.rendererData.m_LightmapIndexDynamic = 0xFFFF;
    node.rendererData.m_CustomProperties = nullptr;
    node.materials = materials;
    node.materialCount = 1;
    node.subMeshIndices = subMeshes;
    node.nodeData = data;
    node.drawOne = &DrawProjectorNode;
    node.nodeFlags = 0;
    node.instanceID = projector.GetInstanceID();
    node.DisableProbes();
    return true;
}

void RegisterProjectorClassCallbacks()
{
    RegisterClassCallbacks(Projector::kClassID, &Projector::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
