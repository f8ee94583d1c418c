#pragma once
// Projectors: a component that casts its material onto the renderers inside its frustum, like a slide
// projector. While a camera's render nodes are built, each enabled projector that touches a visible node
// adds one node of its own, which draws every touched node again with the projector material's passes and
// the per-object projector matrices.
#include <cstdint>
#include <vector>

#include "engine/core/math/Matrix4x4.h"
#include "engine/objects/Behaviour.h"

class RenderNodePageBlock;
class RenderNodeQueue;
struct RenderNode;

class Projector : public Behaviour
{
    TORVO_DECLARE_CLASS(Projector, Behaviour, 119)
    TORVO_DECLARE_OBJECT_SERIALIZE()

public:
    Projector(MemoryLabel label, CreationRegistration mode) : Behaviour(label, mode) {}
    ~Projector() override {}

    void AddToManager() override;
    void RemoveFromManager() override;
    void Reset() override;
    void CheckConsistency() override;

    float GetNearClipPlane() const { return m_NearClipPlane; }
    void SetNearClipPlane(float value) { m_NearClipPlane = value; }
    float GetFarClipPlane() const { return m_FarClipPlane; }
    void SetFarClipPlane(float value) { m_FarClipPlane = value; }
    float GetFieldOfView() const { return m_FieldOfView; }
    void SetFieldOfView(float value) { m_FieldOfView = value; }
    float GetAspectRatio() const { return m_AspectRatio; }
    void SetAspectRatio(float value) { m_AspectRatio = value; }
    bool GetOrthographic() const { return m_Orthographic; }
    void SetOrthographic(bool value) { m_Orthographic = value; }
    float GetOrthographicSize() const { return m_OrthographicSize; }
    void SetOrthographicSize(float value) { m_OrthographicSize = value; }
    uint32_t GetIgnoreLayers() const { return m_IgnoreLayers; }
    void SetIgnoreLayers(uint32_t layers) { m_IgnoreLayers = layers; }
    int32_t GetMaterial() const { return m_Material; }
    void SetMaterial(int32_t materialInstanceID) { m_Material = materialInstanceID; }

private:
    float m_NearClipPlane = 0.1f;
    float m_FarClipPlane = 100.0f;
    float m_FieldOfView = 60.0f;
    float m_AspectRatio = 1.0f;
    bool m_Orthographic = false;
    float m_OrthographicSize = 2.0f;
    uint32_t m_IgnoreLayers = 0;
    int32_t m_Material = 0;
};

// The enabled projectors in the order they were enabled.
const std::vector<Projector*>& GetActiveProjectors();

struct ProjectorMatrices
{
    Matrix4x4f projector;  // world to the material's projected texture space
    Matrix4x4f distance;   // world to (depth / far) in x
    Matrix4x4f clip;       // world to (depth - near) / (far - near) in x
    Matrix4x4f culling;    // the frustum's view-projection
};
Matrix4x4f GetProjectorProjection(const Projector& projector);
void CalculateProjectorMatrices(const Projector& projector, ProjectorMatrices& out);

// Fills nodes[slot] with the projector's node when its material resolves, its layer is among the current
// camera's culling mask and its frustum touches at least one of the first `nodeCount` nodes on a layer it
// does not ignore; false (the slot untouched) otherwise. The touched-node list and the draw data live in
// `pages`.
bool AddProjectorNode(int32_t layer, int32_t slot, const Projector& projector, RenderNode* nodes, int32_t nodeCount,
                      uint32_t cullingMask, RenderNodePageBlock& pages);

void RegisterProjectorClassCallbacks();
