/*
 * Forwards material, shader, property block and ambient light calls from scripts to the engine,
 * with the target of each call fixed at compile time by an Id. Instance methods pass the script
 * object first, while colours and vectors travel by address, in or out. Most name overloads in the
 * header end in the int32_t versions here, but texture offset and scale hand the name string
 * itself to the engine. The register function at the end tells the script runtime which of these
 * methods exist and under which signatures.
 */
#include "engine/scripting/api/rendering/Material.h"

#include "platform/runtime/ClassBuilder.h"

namespace TorvoEngine
{
using icall::Call;
using icall::Id;

// --- Shader ---------------------------------------------------------------------------------------------

Shader* Shader::Find(rt::String* name)
{
    return Call<Id::Shader_Find>(name);
}
// The name overloads in the header come through here before they reach an int32_t version. A
// caller that touches one property often can keep the result and use the int32_t overloads, which
// skip this call.
int32_t Shader::PropertyToID(rt::String* name)
{
    return Call<Id::Shader_PropertyToID>(name);
}
bool Shader::get_isSupported()
{
    return Call<Id::Shader_get_isSupported>(this);
}

// --- Material -------------------------------------------------------------------------------------------

void Material::Ctor(Shader* shader)
{
    // The base part is set up first, because the next call hands this object to the engine.
    Object::Ctor();
    Call<Id::Material_Internal_CreateWithShader>(this, shader);
}
void Material::Ctor(Material* source)
{
    // Same order as in the shader constructor: base first, then the engine call, here with an
    // existing material as the source.
    Object::Ctor();
    Call<Id::Material_Internal_CreateWithMaterial>(this, source);
}
Shader* Material::get_shader()
{
    return Call<Id::Material_get_shader>(this);
}
void Material::set_shader(Shader* value)
{
    Call<Id::Material_set_shader>(this, value);
}
void Material::set_mainTextureOffset(Vector2 value)
{
    // Offset and scale take the property name as a string, so there is no PropertyToID step here
    // as there is for the main texture itself. The vector goes by address; it is this function's
    // own copy and lives only until the return.
    Call<Id::Material_INTERNAL_CALL_SetTextureOffset>(this, rt::StringNew(kMainTextureName), &value);
}
void Material::set_mainTextureScale(Vector2 value)
{
    Call<Id::Material_INTERNAL_CALL_SetTextureScale>(this, rt::StringNew(kMainTextureName), &value);
}
void Material::SetColor(int32_t nameID, Color value)
{
    Call<Id::Material_INTERNAL_CALL_SetColor>(this, nameID, &value);
}
Color Material::GetColor(int32_t nameID)
{
    // The engine writes the colour through the pointer. The braces give it a defined value to
    // return even if the call leaves it untouched.
    Color value{};
    Call<Id::Material_INTERNAL_CALL_GetColor>(this, nameID, &value);
    return value;
}
void Material::SetTexture(int32_t nameID, Texture* value)
{
    Call<Id::Material_SetTexture>(this, nameID, value);
}
Texture* Material::GetTexture(int32_t nameID)
{
    return Call<Id::Material_GetTexture>(this, nameID);
}
void Material::SetFloat(int32_t nameID, float value)
{
    Call<Id::Material_SetFloat>(this, nameID, value);
}
bool Material::HasProperty(int32_t nameID)
{
    return Call<Id::Material_HasProperty>(this, nameID);
}
Vector2 Material::GetTextureOffset(rt::String* name)
{
    // One engine call yields both settings in a single vector: scale in x and y, offset in z and
    // w. With scale (2, 3) and offset (0.5, 0.25), st is (2, 3, 0.5, 0.25) and this returns (0.5,
    // 0.25).
    Vector4 st{};
    Call<Id::Material_Internal_GetTextureScaleAndOffset>(this, name, &st);
    return Vector2{st.z, st.w};
}
Vector2 Material::GetTextureScale(rt::String* name)
{
    // Reads the same packed vector as GetTextureOffset but keeps the first half, so (2, 3, 0.5,
    // 0.25) gives (2, 3).
    Vector4 st{};
    Call<Id::Material_Internal_GetTextureScaleAndOffset>(this, name, &st);
    return Vector2{st.x, st.y};
}
// Unlike the read, the write has one engine entry for the offset and another for the scale, so
// neither setter has to fetch and repack the other half.
void Material::SetTextureOffset(rt::String* name, Vector2 value)
{
    Call<Id::Material_INTERNAL_CALL_SetTextureOffset>(this, name, &value);
}
void Material::SetTextureScale(rt::String* name, Vector2 value)
{
    Call<Id::Material_INTERNAL_CALL_SetTextureScale>(this, name, &value);
}
int32_t Material::get_passCount()
{
    return Call<Id::Material_get_passCount>(this);
}
// The index is not compared with get_passCount here, and the engine's bool goes back to the caller
// unchanged.
bool Material::SetPass(int32_t pass)
{
    return Call<Id::Material_SetPass>(this, pass);
}
int32_t Material::get_renderQueue()
{
    return Call<Id::Material_get_renderQueue>(this);
}
void Material::set_renderQueue(int32_t value)
{
    Call<Id::Material_set_renderQueue>(this, value);
}
void Material::CopyPropertiesFromMaterial(Material* other)
{
    Call<Id::Material_CopyPropertiesFromMaterial>(this, other);
}
void Material::EnableKeyword(rt::String* keyword)
{
    Call<Id::Material_EnableKeyword>(this, keyword);
}
void Material::DisableKeyword(rt::String* keyword)
{
    Call<Id::Material_DisableKeyword>(this, keyword);
}

// --- MaterialPropertyBlock, RenderSettings --------------------------------------------------------------

void MaterialPropertyBlock::Ctor()
{
    // This class derives from rt::Object and not from the engine's Object, so no Object::Ctor()
    // call comes first. The engine receives the script object, not m_Ptr.
    Call<Id::MaterialPropertyBlock_InitBlock>(this);
}
// Counterpart of the InitBlock call in Ctor, registered below as the class's finalizer, so the
// runtime and not the script decides when it runs.
void MaterialPropertyBlock::Finalize()
{
    // Runs on the finalizer thread: the release only frees the native sheet.
    Call<Id::MaterialPropertyBlock_DestroyBlock>(this);
}

void RenderSettings::set_ambientLight(Color value)
{
    // The setter is static, so the address of the colour is the only argument.
    Call<Id::RenderSettings_INTERNAL_set_ambientLight>(&value);
}

// Builds the script-visible classes on the given image. A method added to the header also needs an
// entry here to be registered with its class.
void RegisterMaterialClasses(rt::Image* image)
{
    using rt::ClassBuilder;
    namespace TypeAttr = rt::TypeAttr;
    namespace FieldAttr = rt::FieldAttr;
    // Passed for the methods that have no instance; the entries without a third argument are
    // instance methods.
    const uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    const char* ns = "TorvoEngine";
    using Sh = Shader;
    ClassBuilder<Sh, Object>(image, ns, "Shader", TypeAttr::Public | TypeAttr::Sealed)
        .constructor<&Sh::Ctor>()
        .TORVO_RT_METHOD(Sh, Find, S)
        .TORVO_RT_METHOD(Sh, PropertyToID, S)
        .TORVO_RT_METHOD(Sh, get_isSupported);
    using M = Material;
    using Str = rt::String;
    // Both constructors are named Ctor, so a static_cast to the exact member pointer type picks
    // each one. Overloaded methods are listed with their full signature for the same reason, once
    // for the name form and once for the int32_t form. SetVector and SetInt have just the name
    // form and need no signature.
    ClassBuilder<M, Object>(image, ns, "Material", TypeAttr::Public)
        .constructor<static_cast<void (M::*)(Shader*)>(&M::Ctor)>()
        .constructor<static_cast<void (M::*)(Material*)>(&M::Ctor)>()
        .TORVO_RT_METHOD(M, get_shader)
        .TORVO_RT_METHOD(M, set_shader)
        .TORVO_RT_METHOD(M, get_color)
        .TORVO_RT_METHOD(M, set_color)
        .TORVO_RT_METHOD(M, get_mainTexture)
        .TORVO_RT_METHOD(M, set_mainTexture)
        .TORVO_RT_METHOD(M, get_mainTextureOffset)
        .TORVO_RT_METHOD(M, set_mainTextureOffset)
        .TORVO_RT_METHOD(M, set_mainTextureScale)
        .TORVO_RT_OVERLOAD(M, SetColor, (void (M::*)(Str*, Color)))
        .TORVO_RT_OVERLOAD(M, SetColor, (void (M::*)(int32_t, Color)))
        .TORVO_RT_OVERLOAD(M, GetColor, (Color (M::*)(Str*)))
        .TORVO_RT_OVERLOAD(M, GetColor, (Color (M::*)(int32_t)))
        .TORVO_RT_METHOD(M, SetVector)
        .TORVO_RT_OVERLOAD(M, SetTexture, (void (M::*)(Str*, Texture*)))
        .TORVO_RT_OVERLOAD(M, SetTexture, (void (M::*)(int32_t, Texture*)))
        .TORVO_RT_OVERLOAD(M, GetTexture, (Texture* (M::*)(Str*)))
        .TORVO_RT_OVERLOAD(M, GetTexture, (Texture* (M::*)(int32_t)))
        .TORVO_RT_OVERLOAD(M, SetFloat, (void (M::*)(Str*, float)))
        .TORVO_RT_OVERLOAD(M, SetFloat, (void (M::*)(int32_t, float)))
        .TORVO_RT_METHOD(M, SetInt)
        .TORVO_RT_OVERLOAD(M, HasProperty, (bool (M::*)(Str*)))
        .TORVO_RT_OVERLOAD(M, HasProperty, (bool (M::*)(int32_t)))
        .TORVO_RT_METHOD(M, GetTextureOffset)
        .TORVO_RT_METHOD(M, GetTextureScale)
        .TORVO_RT_METHOD(M, SetTextureOffset)
        .TORVO_RT_METHOD(M, SetTextureScale)
        .TORVO_RT_METHOD(M, get_passCount)
        .TORVO_RT_METHOD(M, SetPass)
        .TORVO_RT_METHOD(M, get_renderQueue)
        .TORVO_RT_METHOD(M, set_renderQueue)
        .TORVO_RT_METHOD(M, CopyPropertiesFromMaterial)
        .TORVO_RT_METHOD(M, EnableKeyword)
        .TORVO_RT_METHOD(M, DisableKeyword);
    using B = MaterialPropertyBlock;
    // No parent type is given, which matches the rt::Object base in the header. This is the one
    // class here that registers a field and a finalizer.
    ClassBuilder<B>(image, ns, "MaterialPropertyBlock", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_FIELD(B, m_Ptr, FieldAttr::Private)
        .constructor<&B::Ctor>()
        .finalizer<&B::Finalize>();
    // Only the static setter is registered; there is no constructor entry.
    ClassBuilder<RenderSettings>(image, ns, "RenderSettings", TypeAttr::Public | TypeAttr::Sealed)
        .TORVO_RT_METHOD(RenderSettings, set_ambientLight, S);
}
} // namespace TorvoEngine
