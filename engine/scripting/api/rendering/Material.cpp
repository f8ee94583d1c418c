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
    Object::Ctor();
    Call<Id::Material_Internal_CreateWithShader>(this, shader);
}
void Material::Ctor(Material* source)
{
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
    Vector4 st{};
    Call<Id::Material_Internal_GetTextureScaleAndOffset>(this, name, &st);
    return Vector2{st.z, st.w};
}
Vector2 Material::GetTextureScale(rt::String* name)
{
    Vector4 st{};
    Call<Id::Material_Internal_GetTextureScaleAndOffset>(this, name, &st);
    return Vector2{st.x, st.y};
}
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
    Call<Id::MaterialPropertyBlock_InitBlock>(this);
}
void MaterialPropertyBlock::Finalize()
{
    // Runs on the finalizer thread: the release only frees the native sheet.
    Call<Id::MaterialPropertyBlock_DestroyBlock>(this);
}

void RenderSettings::set_ambientLight(Color value)
{
    Call<Id::RenderSettings_INTERNAL_set_ambientLight>(&value);
}

void RegisterMaterialClasses(rt::Image* image)
{
    using rt::ClassBuilder;
    namespace TypeAttr = rt::TypeAttr;
    namespace FieldAttr = rt::FieldAttr;
    const uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    const char* ns = "TorvoEngine";
    using Sh = Shader;
    ClassBuilder<Sh, Object>(image, ns, "Shader", TypeAttr::Public | TypeAttr::Sealed)
        .constructor<&Sh::Ctor>()
        .method<&Sh::Find>("Find", S)
        .method<&Sh::PropertyToID>("PropertyToID", S)
        .method<&Sh::get_isSupported>("get_isSupported");
    using M = Material;
    using Str = rt::String;
    ClassBuilder<M, Object>(image, ns, "Material", TypeAttr::Public)
        .constructor<static_cast<void (M::*)(Shader*)>(&M::Ctor)>()
        .constructor<static_cast<void (M::*)(Material*)>(&M::Ctor)>()
        .method<&M::get_shader>("get_shader")
        .method<&M::set_shader>("set_shader")
        .method<&M::get_color>("get_color")
        .method<&M::set_color>("set_color")
        .method<&M::get_mainTexture>("get_mainTexture")
        .method<&M::set_mainTexture>("set_mainTexture")
        .method<&M::get_mainTextureOffset>("get_mainTextureOffset")
        .method<&M::set_mainTextureOffset>("set_mainTextureOffset")
        .method<&M::set_mainTextureScale>("set_mainTextureScale")
        .method<static_cast<void (M::*)(Str*, Color)>(&M::SetColor)>("SetColor")
        .method<static_cast<void (M::*)(int32_t, Color)>(&M::SetColor)>("SetColor")
        .method<static_cast<Color (M::*)(Str*)>(&M::GetColor)>("GetColor")
        .method<static_cast<Color (M::*)(int32_t)>(&M::GetColor)>("GetColor")
        .method<&M::SetVector>("SetVector")
        .method<static_cast<void (M::*)(Str*, Texture*)>(&M::SetTexture)>("SetTexture")
        .method<static_cast<void (M::*)(int32_t, Texture*)>(&M::SetTexture)>("SetTexture")
        .method<static_cast<Texture* (M::*)(Str*)>(&M::GetTexture)>("GetTexture")
        .method<static_cast<Texture* (M::*)(int32_t)>(&M::GetTexture)>("GetTexture")
        .method<static_cast<void (M::*)(Str*, float)>(&M::SetFloat)>("SetFloat")
        .method<static_cast<void (M::*)(int32_t, float)>(&M::SetFloat)>("SetFloat")
        .method<&M::SetInt>("SetInt")
        .method<static_cast<bool (M::*)(Str*)>(&M::HasProperty)>("HasProperty")
        .method<static_cast<bool (M::*)(int32_t)>(&M::HasProperty)>("HasProperty")
        .method<&M::GetTextureOffset>("GetTextureOffset")
        .method<&M::GetTextureScale>("GetTextureScale")
        .method<&M::SetTextureOffset>("SetTextureOffset")
        .method<&M::SetTextureScale>("SetTextureScale")
        .method<&M::get_passCount>("get_passCount")
        .method<&M::SetPass>("SetPass")
        .method<&M::get_renderQueue>("get_renderQueue")
        .method<&M::set_renderQueue>("set_renderQueue")
        .method<&M::CopyPropertiesFromMaterial>("CopyPropertiesFromMaterial")
        .method<&M::EnableKeyword>("EnableKeyword")
        .method<&M::DisableKeyword>("DisableKeyword");
    using B = MaterialPropertyBlock;
    ClassBuilder<B>(image, ns, "MaterialPropertyBlock", TypeAttr::Public | TypeAttr::Sealed)
        .field("m_Ptr", &B::m_Ptr, FieldAttr::Private)
        .constructor<&B::Ctor>()
        .finalizer<&B::Finalize>();
    ClassBuilder<RenderSettings>(image, ns, "RenderSettings", TypeAttr::Public | TypeAttr::Sealed)
        .method<&RenderSettings::set_ambientLight>("set_ambientLight", S);
}
} // namespace TorvoEngine
