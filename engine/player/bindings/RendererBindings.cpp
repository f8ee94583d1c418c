// Native bodies of TorvoEngine.Renderer, Material, Shader, MaterialPropertyBlock, RenderSettings and
// CullingGroup: material slots (the renderer's own copy of slot 0 on `material`), sorting, shadow and probe
// flags, property blocks copied into the renderer's own sheet, material properties by property ID, passes
// refused by the quality level, and culling groups disposed on the main thread.
#include <cstring>
#include <string>
#include <vector>

#include "engine/camera/CullingGroup.h"
#include "engine/camera/RenderSettings.h"
#include "engine/core/math/AABB.h"
#include "engine/core/utilities/Format.h"
#include "engine/core/utilities/Logging.h"
#include "engine/interfaces/TextureClasses.h"
#include "engine/meshes/Renderer.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/objects/GameObject.h"
#include "engine/objects/TagManager.h"
#include "engine/scripting/BindingSupport.h"
#include "engine/player/bindings/ScriptPass.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/rendering/Sprite.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderPropertySheet.h"
#include "engine/shaders/ShaderRuntime.h"

namespace
{
namespace TE = TorvoEngine;
namespace icall = TorvoEngine::icall;
using icall::Id;

// GetBounds copies an AABB byte for byte into the script's Bounds, so the two must have the same
// size. A field added to one side alone stops the build here instead of overrunning or half
// filling the script's struct.
static_assert(sizeof(TE::Bounds) == sizeof(AABB));

::Renderer& Self(TE::Renderer* self)
{
    // The result is dereferenced without a test, here and in the Material overload, so the bodies
    // below rely on Receiver to deal with a missing object before it returns.
    return *bindings::Receiver<::Renderer>(self);
}
::Material& Self(TE::Material* self)
{
    return *bindings::Receiver<::Material>(self);
}

// Wraps an ID that the script already holds, as handed out by Shader_PropertyToID, without a name
// lookup. The number is not checked here, so the -1 given for a null name passes through
// unchanged.
FastPropertyName PropertyOf(int32_t id)
{
    FastPropertyName name;
    name.index = id;
    return name;
}

// The engine's setters take instance IDs rather than pointers, so script references pass through
// here. A wrapper without a native object becomes 0, the value the setters below pass on for "no
// object".
int32_t InstanceIDOf(const void* wrapper)
{
    Object* object = bindings::NativeOf(wrapper);
    return object != nullptr ? object->GetInstanceID() : 0;
}

// The material of a slot, loaded from its file when it is an asset that is not in memory (unused assets
// are unloaded at scene changes; a prefab's renderer keeps its slots and finds them again).
TE::Material* MaterialResult(int32_t instanceID)
{
    return bindings::Result<TE::Material>(PPtr<::Material>::FromInstanceID(instanceID).Dereference());
}

// --- material slots -----------------------------------------------------------------------------------

void SetFirstMaterial(TE::Renderer* self, TE::Material* material)
{
    ::Renderer& renderer = Self(self);
    // A renderer without slots gets one, so that slot 0 exists for the next call. Existing slots
    // are kept: a count of 0 becomes 1, while a count of 3 stays 3 and only its first slot
    // changes.
    renderer.SetMaterialCount(std::max(renderer.GetMaterialCount(), 1));
    renderer.SetMaterial(InstanceIDOf(material), 0);
}

// Serves both the `materials` and `sharedMaterials` setters. The slot count follows the array
// exactly, so a shorter array drops slots and an empty one leaves none.
void SetMaterials(TE::Renderer* self, rt::Array<TE::Material*>* materials)
{
    ::Renderer& renderer = Self(self);
    // The raise must not return, because the array is read right after it. A null array is an
    // error here, unlike in the bones setter, where it clears the list.
    if (materials == nullptr)
        Scripting::RaiseNullException("material array is null");
    // The count is set before the loop so that each index written below has a slot. A null element
    // is stored as ID 0 and keeps its place, so the materials after it do not move up.
    renderer.SetMaterialCount(materials->Length());
    for (int32_t i = 0; i < materials->Length(); ++i)
        renderer.SetMaterial(InstanceIDOf(materials->Data()[i]), i);
}

TE::Material* GetInstantiatedMaterial(TE::Renderer* self)
{
    // Goes through GetMaterialInstance, which gives the renderer its own copy, so a script that
    // changes the result does not change the material other renderers share. The `sharedMaterial`
    // getter reads the slot's ID instead and makes no copy.
    return bindings::Result<TE::Material>(Self(self).GetMaterialInstance(0, 0));
}

// Builds a new script array on each call, one element per slot in slot order. Writing to that
// array does not change the renderer; the script has to assign it back through SetMaterials.
rt::Array<TE::Material*>* GetSharedMaterials(TE::Renderer* self)
{
    ::Renderer& renderer = Self(self);
    rt::Array<TE::Material*>* out = rt::NewArray<TE::Material*>(renderer.GetMaterialCount());
    for (int32_t i = 0; i < out->Length(); ++i)
        out->Data()[i] = MaterialResult(renderer.GetMaterialID(i));
    return out;
}

// --- property blocks ------------------------------------------------------------------------------------

ShaderPropertySheet* SheetOf(TE::MaterialPropertyBlock* block)
{
    // A null block and a block whose sheet was never created or is already destroyed look the same
    // to the callers: both give null. SetPropertyBlock takes that as "remove", GetPropertyBlock as
    // an error.
    return block == nullptr ? nullptr : static_cast<ShaderPropertySheet*>(block->m_Ptr);
}

// Takes a snapshot of the block: the renderer gets a separate sheet, so later changes to the
// script's block have no effect on it until the block is set again.
void SetPropertyBlock(TE::Renderer* self, TE::MaterialPropertyBlock* block)
{
    ::Renderer& renderer = Self(self);
    ShaderPropertySheet* sheet = SheetOf(block);
    if (sheet == nullptr)
    {
        // No block, or one without a sheet, removes the renderer's custom properties.
        renderer.SetCustomProperties(nullptr);
        return;
    }
    // Equal hashes count as equal contents. Setting the same block again, as scripts often do each
    // frame, then keeps the current sheet and allocates nothing.
    const uint32_t hash = sheet->ComputeHashes();
    ShaderPropertySheet* current = renderer.GetCustomProperties();
    if (current != nullptr && current->ComputeHashes() == hash)
        return;
    // A copy is handed over, never the block's own sheet, because DestroyBlock deletes that one
    // when the script's block goes away.
    renderer.SetCustomProperties(new ShaderPropertySheet(*sheet));
}

void GetPropertyBlock(TE::Renderer* self, TE::MaterialPropertyBlock* dest)
{
    ::Renderer& renderer = Self(self);
    ShaderPropertySheet* sheet = SheetOf(dest);
    if (sheet == nullptr)
        Scripting::RaiseNullException("dest property block is null");
    // The destination is overwritten, not merged. When the renderer has no properties of its own
    // the block is cleared, so values left from an earlier use cannot be mistaken for the
    // renderer's.
    if (const ShaderPropertySheet* own = renderer.GetCustomProperties())
        *sheet = *own;
    else
        sheet->Clear();
}

// --- materials --------------------------------------------------------------------------------------------

void CreateWithShader(TE::Material* self, TE::Shader* shader)
{
    ::Material* material = ::Material::CreateMaterial(bindings::Argument<::Shader>(shader), 0);
    // The script object exists before its native material, and this call ties the two together. If
    // no material could be created, the wrapper stays unconnected.
    if (material != nullptr)
        Scripting::ConnectWrapper(bindings::AsScripting(self), material);
}

// Builds a new material on the source's shader and then copies the source's name, properties and
// keywords into it. The source itself is only read.
void CreateWithMaterial(TE::Material* self, TE::Material* source)
{
    ::Material& from = Self(source);
    ::Material* material = ::Material::CreateMaterial(from.GetShader(), 0);
    // Nothing is copied or connected when creation fails, so the wrapper stays without a native
    // object, as in CreateWithShader.
    if (material == nullptr)
        return;
    material->SetName(from.GetName());
    material->Assign(from);
    material->SetShaderKeywords(from.GetShaderKeywords());
    // Connected last, so the script's wrapper is tied to the material only once the copying is
    // complete.
    Scripting::ConnectWrapper(bindings::AsScripting(self), material);
}

// Returns true only when the pass was applied, and only then updates the state that immediate
// drawing reads. Each of the three ways to fail, a bad index, a pass switched off by quality or a
// null channel assignment, leaves that state as it was.
bool SetPass(TE::Material* self, int32_t pass)
{
    ::Material& material = Self(self);
    const int32_t count = material.GetPassCount();
    // Valid passes run from 0 to count - 1. With a count of 2, passes 0 and 1 go on, while -1 and
    // 2 are logged against this material and refused.
    if (pass < 0 || pass >= count)
    {
        ReportLogEntry(Format("Trying to access pass %d, but material '%s' subshader (0) has only %d valid passes.",
                              pass, material.GetName(), count),
                       __LINE__, kLogModeError, material.GetInstanceID());
        return false;
    }
    // A pass the current quality level switches off is refused; nothing of the immediate state changes.
    if (!material.ShouldRenderPass(pass))
        return false;
    // Applies the pass to the global shader state. A null result means there is no channel
    // assignment to record, and the script gets false.
    const Tintwork::ChannelAssignment* channels = material.SetPass(pass, GetGlobalShaderState());
    if (channels != nullptr)
    {
        // What immediate drawing reads: the shader (resolved again when a draw comes) and the channels.
        bindings::ScriptPassState& state = bindings::CurrentScriptPass();
        ::Shader* shader = material.GetShader();
        // The ID is kept instead of the pointer, so a shader destroyed between this call and the
        // draw leaves no dangling pointer behind. 0 stands for no shader.
        state.shaderID = shader != nullptr ? shader->GetInstanceID() : 0;
        state.channels.sourceMap = 0;
        // Only the low eight bits of the source mask are kept: 0x103 would be stored as 0x03.
        state.channels.channelMask = channels->sourceMask & 0xFFu;
    }
    return channels != nullptr;
}

// --- culling groups ---------------------------------------------------------------------------------------

// Main thread: the group leaves the manager and is freed now.
void DisposeCullingGroup(TE::CullingGroup* self)
{
    // A group already disposed, or handed over by the finalizer call, has a null pointer, so
    // calling Dispose again does nothing.
    if (self == nullptr || self->m_Ptr == nullptr)
        return;
    delete static_cast<::CullingGroup*>(self->m_Ptr);
    // Cleared right after the delete, because the script object outlives the native group and may
    // be disposed or finalized later.
    self->m_Ptr = nullptr;
}

// The script-side finalizer's call for a group never disposed. It runs on the finalizer thread, where the
// manager's list (which the main thread's culling walks) must not change: the group is handed to the main
// thread, which destroys it at its next frame.
void CullingGroupFinalizerFailure(TE::CullingGroup* self)
{
    // Logged before the pointer is tested, so the error appears even when there is no group left
    // to hand over.
    ReportLogEntry(
        "Culling group was not disposed. You have to call Dispose explicitly from the main thread. "
        "This will likely result in a crash.",
        __LINE__, kLogModeError);
    if (self == nullptr || self->m_Ptr == nullptr)
        return;
    QueueCullingGroupDisposal(static_cast<::CullingGroup*>(self->m_Ptr));
    // From here the queue holds the group. Clearing the pointer keeps a later call through this
    // wrapper from deleting or queueing it a second time.
    self->m_Ptr = nullptr;
}

// Copies another material's properties over this one's through Assign alone. The explicit name and
// keyword copies of CreateWithMaterial are not made here.
void CopyProperties(TE::Material* self, TE::Material* other)
{
    ::Material& material = Self(self);
    ::Material* source = bindings::Argument<::Material>(other);
    if (source == nullptr)
    {
        // A null source is logged against the target material, which is left unchanged; no
        // exception is raised.
        ReportLogEntry("Trying to copy properties from null material.", __LINE__, kLogModeError,
                       material.GetInstanceID());
        return;
    }
    material.Assign(*source);
}
} // namespace

// Ties each script call ID to its native body. Short bodies are lambdas without captures, longer
// ones the functions above. Colors, vectors and bounds cross by address and are copied with
// memcpy, so no script pointer is kept for them.
void RegisterRendererBindings()
{
    using R = TE::Renderer;
    icall::Register<Id::Renderer_get_enabled>([](R* self) { return Self(self).GetEnabled(); });
    icall::Register<Id::Renderer_set_enabled>([](R* self, bool value) { Self(self).SetEnabled(value); });
    // The script's enum value is passed on as its plain number, so its numbering has to match what
    // the engine's setter expects. The light probe usage bodies below convert the same way, in
    // both directions.
    icall::Register<Id::Renderer_set_shadowCastingMode>(
        [](R* self, TE::Rendering::ShadowCastingMode mode) { Self(self).SetCastShadows(static_cast<uint32_t>(mode)); });
    icall::Register<Id::Renderer_get_receiveShadows>([](R* self) { return Self(self).GetReceiveShadows(); });
    icall::Register<Id::Renderer_set_receiveShadows>([](R* self, bool value) { Self(self).SetReceiveShadows(value); });
    icall::Register<Id::Renderer_get_lightProbeUsage>(
        [](R* self) { return static_cast<TE::Rendering::LightProbeUsage>(Self(self).GetLightProbeUsage()); });
    icall::Register<Id::Renderer_set_lightProbeUsage>(
        [](R* self, TE::Rendering::LightProbeUsage usage)
        { Self(self).SetLightProbeUsage(static_cast<uint32_t>(usage)); });
    icall::Register<Id::Renderer_get_material>(&GetInstantiatedMaterial);
    icall::Register<Id::Renderer_set_material>(&SetFirstMaterial);
    icall::Register<Id::Renderer_get_sharedMaterial>(
        [](R* self) -> TE::Material*
        {
            ::Renderer& renderer = Self(self);
            // A renderer without slots gives null, and slot 0 is not asked for. Unlike `material`,
            // this hands out the slot's own material.
            return renderer.GetMaterialCount() > 0 ? MaterialResult(renderer.GetMaterialID(0)) : nullptr;
        });
    // Both setters share one body, as neither copies the material: they store the given material's
    // ID in slot 0. Only the getters of `material` and `sharedMaterial` differ.
    icall::Register<Id::Renderer_set_sharedMaterial>(&SetFirstMaterial);
    using SR = TE::SkinnedMeshRenderer;
    icall::Register<Id::SkinnedMeshRenderer_set_bones>(
        [](SR* self, rt::Array<TE::Transform*>* bones)
        {
            SkinnedMeshRenderer& renderer = *bindings::Receiver<SkinnedMeshRenderer>(self);
            // A null array clears the list; a null element keeps its place as 0.
            std::vector<int32_t> ids(bones != nullptr ? static_cast<size_t>(bones->Length()) : 0);
            // With a null array `ids` is empty and the body never runs, so `bones` is not
            // dereferenced.
            for (size_t i = 0; i < ids.size(); ++i)
                ids[i] = InstanceIDOf(bones->Data()[i]);
            renderer.SetBones(std::move(ids));
        });
    icall::Register<Id::SkinnedMeshRenderer_set_sharedMesh>(
        [](SR* self, TE::Mesh* mesh)
        { bindings::Receiver<SkinnedMeshRenderer>(self)->SetMesh(InstanceIDOf(mesh)); });
    icall::Register<Id::SkinnedMeshRenderer_set_updateWhenOffscreen>(
        [](SR* self, bool value)
        { bindings::Receiver<SkinnedMeshRenderer>(self)->SetUpdateWhenOffscreen(value); });
    using SP = TE::SpriteRenderer;
    icall::Register<Id::SpriteRenderer_GetSprite_INTERNAL>(
        [](SP* self) -> TE::Sprite*
        { return bindings::Result<TE::Sprite>(bindings::Receiver<SpriteRenderer>(self)->GetSprite()); });
    icall::Register<Id::SpriteRenderer_SetSprite_INTERNAL>(
        [](SP* self, TE::Sprite* sprite)
        { bindings::Receiver<SpriteRenderer>(self)->SetSprite(InstanceIDOf(sprite)); });
    icall::Register<Id::Renderer_set_materials>(&SetMaterials);
    icall::Register<Id::Renderer_get_sharedMaterials>(&GetSharedMaterials);
    icall::Register<Id::Renderer_set_sharedMaterials>(&SetMaterials);
    icall::Register<Id::Renderer_INTERNAL_get_bounds>(
        [](R* self, TE::Bounds* out)
        {
            AABB bounds = Self(self).GetWorldAABB();
            // Bounds with no extent on any axis are reported at the origin, wherever the renderer
            // stands: a center of (5, 0, 2) with extent (0, 0, 0) comes back as all zeros. One
            // axis with an extent is enough to keep the center.
            if (bounds.GetExtent() == Vector3f(0, 0, 0))
                bounds = AABB(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
            std::memcpy(out, &bounds, sizeof(bounds));
        });
    icall::Register<Id::Renderer_get_sortingLayerName>(
        [](R* self)
        {
            ::Renderer& renderer = Self(self);
            TagManager* tags = GetTagManagerPtr();
            // Without a tag manager the script gets an empty name rather than an error.
            return bindings::ToScript(
                tags != nullptr ? tags->GetSortingLayerNameFromUniqueID((uint32_t)renderer.GetSortingLayerID())
                                : std::string());
        });
    icall::Register<Id::Renderer_set_sortingLayerName>(
        [](R* self, rt::String* name)
        {
            ::Renderer& renderer = Self(self);
            TagManager* tags = GetTagManagerPtr();
            // A null name is looked up as an empty one. Without a tag manager no lookup is made
            // and the layer ID becomes 0.
            const std::string text = name == nullptr ? std::string() : bindings::ToEngine(name);
            renderer.SetSortingLayerID(
                tags != nullptr ? static_cast<int32_t>(tags->GetSortingLayerUniqueIDFromName(text)) : 0);
        });
    icall::Register<Id::Renderer_get_sortingLayerID>([](R* self) { return Self(self).GetSortingLayerID(); });
    icall::Register<Id::Renderer_set_sortingLayerID>([](R* self, int32_t id) { Self(self).SetSortingLayerID(id); });
    icall::Register<Id::Renderer_get_sortingOrder>([](R* self) { return Self(self).GetSortingOrder(); });
    // The engine's order has 16 bits, so only values from -32768 to 32767 arrive unchanged.
    icall::Register<Id::Renderer_set_sortingOrder>(
        [](R* self, int32_t order) { Self(self).SetSortingOrder(static_cast<int16_t>(order)); });
    icall::Register<Id::Renderer_SetPropertyBlock>(&SetPropertyBlock);
    icall::Register<Id::Renderer_GetPropertyBlock>(&GetPropertyBlock);

    using M = TE::Material;
    icall::Register<Id::Material_Internal_CreateWithShader>(&CreateWithShader);
    icall::Register<Id::Material_Internal_CreateWithMaterial>(&CreateWithMaterial);
    icall::Register<Id::Material_get_shader>(
        [](M* self) { return bindings::Result<TE::Shader>(Self(self).GetShader()); });
    icall::Register<Id::Material_set_shader>(
        [](M* self, TE::Shader* shader)
        {
            ::Material& material = Self(self);
            // The shader is resolved with Argument and not Receiver: it is a parameter of the
            // call, not the object the call is made on.
            material.SetShader(bindings::Argument<::Shader>(shader));
        });
    icall::Register<Id::Material_INTERNAL_CALL_SetColor>(
        [](M* self, int32_t id, TE::Color* color)
        {
            ::Material& material = Self(self);
            // Exactly four floats are read from the script's color, which therefore has to begin
            // with its four components stored as floats. GetColor below writes them back under the
            // same condition.
            float value[4];
            std::memcpy(value, color, sizeof(value));
            material.SetColor(PropertyOf(id), value);
        });
    icall::Register<Id::Material_INTERNAL_CALL_GetColor>(
        [](M* self, int32_t id, TE::Color* out)
        {
            float value[4];
            Self(self).GetColor(PropertyOf(id), value);
            std::memcpy(out, value, sizeof(value));
        });
    icall::Register<Id::Material_SetTexture>(
        [](M* self, int32_t id, TE::Texture* texture)
        {
            ::Material& material = Self(self);
            material.SetTexture(PropertyOf(id), InstanceIDOf(texture));
        });
    icall::Register<Id::Material_GetTexture>(
        [](M* self, int32_t id)
        {
            // The texture is read back from its file when an unload of unused assets took it out of memory.
            const int32_t texture = Self(self).GetTextureID(PropertyOf(id));
            return bindings::Result<TE::Texture>(
                dynamic_instanceID_cast<::Texture>(DereferencePPtr(texture)));
        });
    icall::Register<Id::Material_SetFloat>(
        [](M* self, int32_t id, float value) { Self(self).SetFloat(PropertyOf(id), value); });
    icall::Register<Id::Material_HasProperty>([](M* self, int32_t id) { return Self(self).HasProperty(PropertyOf(id)); });
    icall::Register<Id::Material_Internal_GetTextureScaleAndOffset>(
        [](M* self, rt::String* name, TE::Vector4* out)
        {
            ::Material& material = Self(self);
            float st[4];
            // The texture property is found by name here, not by ID. The temporary string from
            // ToEngine lives until the end of the full statement, so its c_str() stays valid while
            // the property name is built; the offset and scale setters below rely on the same
            // rule.
            material.GetTextureScaleAndOffset(FastPropertyName(bindings::ToEngine(name).c_str()), st);
            std::memcpy(out, st, sizeof(st));
        });
    icall::Register<Id::Material_INTERNAL_CALL_SetTextureOffset>(
        [](M* self, rt::String* name, TE::Vector2* value)
        {
            ::Material& material = Self(self);
            float v[2];
            std::memcpy(v, value, sizeof(v));
            material.SetTextureOffset(FastPropertyName(bindings::ToEngine(name).c_str()), v);
        });
    icall::Register<Id::Material_INTERNAL_CALL_SetTextureScale>(
        [](M* self, rt::String* name, TE::Vector2* value)
        {
            ::Material& material = Self(self);
            float v[2];
            std::memcpy(v, value, sizeof(v));
            material.SetTextureScale(FastPropertyName(bindings::ToEngine(name).c_str()), v);
        });
    icall::Register<Id::Material_get_passCount>([](M* self) { return Self(self).GetPassCount(); });
    icall::Register<Id::Material_SetPass>(&SetPass);
    icall::Register<Id::Material_get_renderQueue>([](M* self) { return Self(self).GetRenderQueue(); });
    icall::Register<Id::Material_set_renderQueue>([](M* self, int32_t queue) { Self(self).SetRenderQueue(queue); });
    icall::Register<Id::Material_CopyPropertiesFromMaterial>(&CopyProperties);
    icall::Register<Id::Material_EnableKeyword>(
        [](M* self, rt::String* keyword)
        {
            ::Material& material = Self(self);
            material.EnableKeyword(bindings::ToEngine(keyword));
        });
    icall::Register<Id::Material_DisableKeyword>(
        [](M* self, rt::String* keyword)
        {
            ::Material& material = Self(self);
            material.DisableKeyword(bindings::ToEngine(keyword));
        });

    // The return type is spelled out because the body returns both nullptr and a typed pointer,
    // from which a lambda cannot deduce one type.
    icall::Register<Id::Shader_Find>(
        [](rt::String* name) -> TE::Shader*
        {
            ScriptMapper* mapper = GetScriptMapperPtr();
            // Without a script mapper, or with a null name, the answer is null and nothing is
            // logged here.
            if (mapper == nullptr || name == nullptr)
                return nullptr;
            return bindings::Result<TE::Shader>(mapper->FindShader(bindings::ToEngine(name)));
        });
    icall::Register<Id::Shader_PropertyToID>(
        [](rt::String* name)
        {
            // A null name has no property: -1, and no entry is made for an empty name.
            if (name == nullptr)
                return -1;
            // This index is the ID that PropertyOf wraps again in the material calls, so a script
            // can look a name up once and reuse the number. It has to be an int, like the -1
            // above, for the lambda's return type to be deduced.
            return ShaderLab::GetPropertyIndex(bindings::ToEngine(name).c_str());
        });
    icall::Register<Id::Shader_get_isSupported>(
        [](TE::Shader* self) { return bindings::Receiver<::Shader>(self)->IsSupported(); });

    // The block owns this sheet through its raw m_Ptr until DestroyBlock deletes it.
    // SetPropertyBlock copies from it and GetPropertyBlock writes into it.
    icall::Register<Id::MaterialPropertyBlock_InitBlock>(
        [](TE::MaterialPropertyBlock* self) { self->m_Ptr = new ShaderPropertySheet(); });
    // Also called on the finalizer thread: it frees the sheet and touches nothing else.
    icall::Register<Id::MaterialPropertyBlock_DestroyBlock>(
        [](TE::MaterialPropertyBlock* self)
        {
            if (self == nullptr || self->m_Ptr == nullptr)
                return;
            delete static_cast<ShaderPropertySheet*>(self->m_Ptr);
            // Cleared so that a second call returns at the test above, and so that SheetOf gives
            // null for this block instead of a freed sheet.
            self->m_Ptr = nullptr;
        });
    icall::Register<Id::CullingGroup_Dispose>(&DisposeCullingGroup);
    icall::Register<Id::CullingGroup_FinalizerFailure>(&CullingGroupFinalizerFailure);
    icall::Register<Id::RenderSettings_INTERNAL_set_ambientLight>(
        [](TE::Color* color)
        {
            // When there are no render settings the color is dropped without an error.
            if (RenderSettings* settings = GetRenderSettingsPtr())
            {
                ColorRGBAf value;
                std::memcpy(&value, color, sizeof(value));
                settings->SetAmbientSkyColor(value);
            }
        });
}
