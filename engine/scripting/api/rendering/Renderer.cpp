/*
 * Exposes the engine's renderer settings to scripts, each method being one engine call with
 * nothing cached or checked on this side. The skinned renderer adds a few setters and inherits the
 * rest. Registration runs from the two enums to the base renderer and then to the two classes that
 * name it as their parent, so keep that order when adding a class.
 */
#include "engine/scripting/api/rendering/Renderer.h"

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Mesh.h"
#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

bool Renderer::get_enabled()
{
    return Call<Id::Renderer_get_enabled>(this);
}
void Renderer::set_enabled(bool value)
{
    Call<Id::Renderer_set_enabled>(this, value);
}
void Renderer::set_shadowCastingMode(Rendering::ShadowCastingMode value)
{
    // The enum is passed as it is, so its numeric values are what the engine sees; renumbering it
    // would change the meaning of existing calls.
    Call<Id::Renderer_set_shadowCastingMode>(this, value);
}
bool Renderer::get_receiveShadows()
{
    return Call<Id::Renderer_get_receiveShadows>(this);
}
void Renderer::set_receiveShadows(bool value)
{
    Call<Id::Renderer_set_receiveShadows>(this, value);
}
// This and get_sharedMaterial reach different engine entries, as do their setters, so replacing
// one with the other is a change of behaviour and not a tidy-up.
Material* Renderer::get_material()
{
    return Call<Id::Renderer_get_material>(this);
}
void Renderer::set_material(Material* value)
{
    Call<Id::Renderer_set_material>(this, value);
}
Material* Renderer::get_sharedMaterial()
{
    return Call<Id::Renderer_get_sharedMaterial>(this);
}
void Renderer::set_sharedMaterial(Material* value)
{
    Call<Id::Renderer_set_sharedMaterial>(this, value);
}
// The array goes to the engine whole; a null array, null elements or an unexpected length are not
// caught here.
void Renderer::set_materials(rt::Array<Material*>* value)
{
    Call<Id::Renderer_set_materials>(this, value);
}
rt::Array<Material*>* Renderer::get_sharedMaterials()
{
    return Call<Id::Renderer_get_sharedMaterials>(this);
}
void Renderer::set_sharedMaterials(rt::Array<Material*>* value)
{
    Call<Id::Renderer_set_sharedMaterials>(this, value);
}
Bounds Renderer::get_bounds()
{
    // Filled in by the engine through the pointer, and defined even if nothing is written. There
    // is no matching setter for a renderer's bounds.
    Bounds value{};
    Call<Id::Renderer_INTERNAL_get_bounds>(this, &value);
    return value;
}
Rendering::LightProbeUsage Renderer::get_lightProbeUsage()
{
    return Call<Id::Renderer_get_lightProbeUsage>(this);
}
void Renderer::set_lightProbeUsage(Rendering::LightProbeUsage value)
{
    Call<Id::Renderer_set_lightProbeUsage>(this, value);
}
// The layer can be reached by name here or by number through the ID accessors. Nothing on this
// side keeps the two in step, so any link between them is the engine's.
rt::String* Renderer::get_sortingLayerName()
{
    return Call<Id::Renderer_get_sortingLayerName>(this);
}
void Renderer::set_sortingLayerName(rt::String* value)
{
    Call<Id::Renderer_set_sortingLayerName>(this, value);
}
int32_t Renderer::get_sortingLayerID()
{
    return Call<Id::Renderer_get_sortingLayerID>(this);
}
void Renderer::set_sortingLayerID(int32_t value)
{
    Call<Id::Renderer_set_sortingLayerID>(this, value);
}
int32_t Renderer::get_sortingOrder()
{
    return Call<Id::Renderer_get_sortingOrder>(this);
}
void Renderer::set_sortingOrder(int32_t value)
{
    Call<Id::Renderer_set_sortingOrder>(this, value);
}
// Hands over the script object of the block, not its native pointer.
void Renderer::SetPropertyBlock(MaterialPropertyBlock* properties)
{
    Call<Id::Renderer_SetPropertyBlock>(this, properties);
}
// The block is supplied by the caller and nothing is returned, so create one before the call and
// read the result from it.
void Renderer::GetPropertyBlock(MaterialPropertyBlock* dest)
{
    Call<Id::Renderer_GetPropertyBlock>(this, dest);
}

// The bones are passed as an array of Transform references, without a check of its length against
// the mesh.
void SkinnedMeshRenderer::set_bones(rt::Array<Transform*>* value)
{
    Call<Id::SkinnedMeshRenderer_set_bones>(this, value);
}
// The skinned renderer is given its mesh directly, without a MeshFilter.
void SkinnedMeshRenderer::set_sharedMesh(Mesh* value)
{
    Call<Id::SkinnedMeshRenderer_set_sharedMesh>(this, value);
}
void SkinnedMeshRenderer::set_updateWhenOffscreen(bool value)
{
    Call<Id::SkinnedMeshRenderer_set_updateWhenOffscreen>(this, value);
}

// Describes the enums and classes to the runtime on the given image; a new accessor needs a line
// here as well as a body above.
void RegisterRendererClasses(rt::Image* image)
{
    using rt::ClassBuilder;
    namespace TypeAttr = rt::TypeAttr;
    // The enums live in the nested Rendering namespace, while the classes below use the plain one.
    const char* rns = "TorvoEngine.Rendering";
    using SCM = Rendering::ShadowCastingMode;
    // Each name is paired with its enumerator by hand, so a new enumerator has to be added here
    // for scripts to see it by name.
    ClassBuilder<SCM>(image, rns, "ShadowCastingMode")
        .value("Off", SCM::Off)
        .value("On", SCM::On)
        .value("TwoSided", SCM::TwoSided)
        .value("ShadowsOnly", SCM::ShadowsOnly);
    using LPU = Rendering::LightProbeUsage;
    ClassBuilder<LPU>(image, rns, "LightProbeUsage")
        .value("Off", LPU::Off)
        .value("BlendProbes", LPU::BlendProbes)
        .value("UseProxyVolume", LPU::UseProxyVolume);
    const char* ns = "TorvoEngine";
    using R = Renderer;
    // Registered as public but not sealed, because the two classes below derive from it.
    ClassBuilder<R, Component>(image, ns, "Renderer", TypeAttr::Public)
        .TORVO_RT_METHOD(R, get_enabled)
        .TORVO_RT_METHOD(R, set_enabled)
        .TORVO_RT_METHOD(R, set_shadowCastingMode)
        .TORVO_RT_METHOD(R, get_receiveShadows)
        .TORVO_RT_METHOD(R, set_receiveShadows)
        .TORVO_RT_METHOD(R, get_material)
        .TORVO_RT_METHOD(R, set_material)
        .TORVO_RT_METHOD(R, get_sharedMaterial)
        .TORVO_RT_METHOD(R, set_sharedMaterial)
        .TORVO_RT_METHOD(R, set_materials)
        .TORVO_RT_METHOD(R, get_sharedMaterials)
        .TORVO_RT_METHOD(R, set_sharedMaterials)
        .TORVO_RT_METHOD(R, get_bounds)
        .TORVO_RT_METHOD(R, get_lightProbeUsage)
        .TORVO_RT_METHOD(R, set_lightProbeUsage)
        .TORVO_RT_METHOD(R, get_sortingLayerName)
        .TORVO_RT_METHOD(R, set_sortingLayerName)
        .TORVO_RT_METHOD(R, get_sortingLayerID)
        .TORVO_RT_METHOD(R, set_sortingLayerID)
        .TORVO_RT_METHOD(R, get_sortingOrder)
        .TORVO_RT_METHOD(R, set_sortingOrder)
        .TORVO_RT_METHOD(R, SetPropertyBlock)
        .TORVO_RT_METHOD(R, GetPropertyBlock);
    using SR = SkinnedMeshRenderer;
    // Lists only its own three setters; the members shared with other renderers come from the
    // parent named in the template arguments.
    ClassBuilder<SR, Renderer>(image, ns, "SkinnedMeshRenderer", TypeAttr::Public)
        .TORVO_RT_METHOD(SR, set_bones)
        .TORVO_RT_METHOD(SR, set_sharedMesh)
        .TORVO_RT_METHOD(SR, set_updateWhenOffscreen);
    // The mesh renderer adds nothing of its own to the renderer.
    struct MeshRendererClass : Renderer
    {
    };
    // The builder needs a C++ type for the class, and the empty struct provides one distinct from
    // Renderer, which is already registered under its own name.
    ClassBuilder<MeshRendererClass, Renderer>(image, ns, "MeshRenderer", TypeAttr::Public);
}
} // namespace TorvoEngine
