// TorvoEngine.Renderer and TorvoEngine.SkinnedMeshRenderer: every member one call on the engine renderer.
#pragma once

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Bounds.h"
#include "engine/scripting/api/rendering/Material.h"

namespace TorvoEngine
{
// A forward declaration is enough because set_sharedMesh only takes a pointer; code that looks
// inside a Mesh needs its full definition.
struct Mesh;

namespace Rendering
{
// The underlying type and the numbers are spelled out, so the values stay the same when entries
// are reordered; a new entry needs an unused number.
enum class ShadowCastingMode : int32_t
{
    Off = 0,
    On = 1,
    TwoSided = 2,
    ShadowsOnly = 3,
};
enum class LightProbeUsage : int32_t
{
    Off = 0,
    BlendProbes = 1,
    UseProxyVolume = 2,
};
} // namespace Rendering

struct Renderer : Component
{
    bool get_enabled();
    void set_enabled(bool value);
    void set_shadowCastingMode(Rendering::ShadowCastingMode value);
    bool get_receiveShadows();
    void set_receiveShadows(bool value);
    Material* get_material();
    void set_material(Material* value);
    Material* get_sharedMaterial();
    void set_sharedMaterial(Material* value);
    void set_materials(rt::Array<Material*>* value);
    rt::Array<Material*>* get_sharedMaterials();
    void set_sharedMaterials(rt::Array<Material*>* value);
    Bounds get_bounds();
    Rendering::LightProbeUsage get_lightProbeUsage();
    void set_lightProbeUsage(Rendering::LightProbeUsage value);
    rt::String* get_sortingLayerName();
    void set_sortingLayerName(rt::String* value);
    int32_t get_sortingLayerID();
    void set_sortingLayerID(int32_t value);
    int32_t get_sortingOrder();
    void set_sortingOrder(int32_t value);
    // Both property-block calls return nothing: this one is handed the block, while
    // GetPropertyBlock delivers its result through dest, which the caller must supply.
    void SetPropertyBlock(MaterialPropertyBlock* properties);
    void GetPropertyBlock(MaterialPropertyBlock* dest);
};

// Adds setters only, so the bones, the mesh and the off-screen flag cannot be read back through
// this type.
struct SkinnedMeshRenderer : Renderer
{
    void set_bones(rt::Array<Transform*>* value);
    void set_sharedMesh(Mesh* value);
    void set_updateWhenOffscreen(bool value);
};

void RegisterRendererClasses(rt::Image* image);
} // namespace TorvoEngine
