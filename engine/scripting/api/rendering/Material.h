// TorvoEngine.Material, TorvoEngine.Shader, TorvoEngine.MaterialPropertyBlock and TorvoEngine.RenderSettings.
// The name overloads turn a property name into its ID on every call; the main colour and main texture
// shortcuts use "_Color" and "_MainTex", the names the engine's shaders and materials use.
#pragma once

#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/math/Color.h"
#include "engine/scripting/api/math/Vector2.h"
#include "engine/scripting/api/math/Vector4.h"
#include "engine/scripting/api/rendering/Texture.h"

namespace TorvoEngine
{
inline constexpr const char* kMainColorName = "_Color";
// Shared by the main texture shortcuts, which turn it into an ID, and by the offset and scale
// shortcuts, which pass it as a name. All of them have to refer to the same property, so keep them
// on this constant.
inline constexpr const char* kMainTextureName = "_MainTex";

struct Shader : Object
{
    // Runs the base constructor only and makes no engine call of its own; Find is the member that
    // asks the engine for a shader by name.
    void Ctor() { Object::Ctor(); }
    static Shader* Find(rt::String* name);
    static int32_t PropertyToID(rt::String* name);
    bool get_isSupported();
};

struct Material : Object
{
    // The two constructors differ only in pointer type, so a bare nullptr argument is ambiguous
    // and needs a cast.
    void Ctor(Shader* shader);
    void Ctor(Material* source);

    Shader* get_shader();
    void set_shader(Shader* value);
    // The name overload of GetColor does the ID lookup, so the shortcut costs a new string and a
    // lookup on each read.
    Color get_color() { return GetColor(rt::StringNew(kMainColorName)); }
    void set_color(Color value) { SetColor(rt::StringNew(kMainColorName), value); }
    // Resolves the ID here and calls the int32_t overload directly, which is the same path the
    // name overload would take.
    Texture* get_mainTexture() { return GetTexture(Shader::PropertyToID(rt::StringNew(kMainTextureName))); }
    void set_mainTexture(Texture* value) { SetTexture(Shader::PropertyToID(rt::StringNew(kMainTextureName)), value); }
    Vector2 get_mainTextureOffset() { return GetTextureOffset(rt::StringNew(kMainTextureName)); }
    void set_mainTextureOffset(Vector2 value);
    void set_mainTextureScale(Vector2 value);

    void SetColor(rt::String* name, Color value) { SetColor(Shader::PropertyToID(name), value); }
    void SetColor(int32_t nameID, Color value);
    Color GetColor(rt::String* name) { return GetColor(Shader::PropertyToID(name)); }
    Color GetColor(int32_t nameID);
    // Vectors share the colour path: x, y, z and w become the four colour components in that
    // order. Nothing is clamped here, so (5, -1, 0, 2) is handed on with those same numbers.
    void SetVector(rt::String* name, Vector4 value) { SetColor(name, Color{value.x, value.y, value.z, value.w}); }
    void SetTexture(rt::String* name, Texture* value) { SetTexture(Shader::PropertyToID(name), value); }
    void SetTexture(int32_t nameID, Texture* value);
    Texture* GetTexture(rt::String* name) { return GetTexture(Shader::PropertyToID(name)); }
    Texture* GetTexture(int32_t nameID);
    void SetFloat(rt::String* name, float value) { SetFloat(Shader::PropertyToID(name), value); }
    void SetFloat(int32_t nameID, float value);
    // There is no integer path: the value is converted and stored through SetFloat. A float holds
    // whole numbers exactly up to 16777216, so 16777217 arrives as 16777216.
    void SetInt(rt::String* name, int32_t value) { SetFloat(Shader::PropertyToID(name), static_cast<float>(value)); }
    bool HasProperty(rt::String* name) { return HasProperty(Shader::PropertyToID(name)); }
    bool HasProperty(int32_t nameID);

    // Offset and scale have no int32_t overloads, so an ID from PropertyToID cannot be used with
    // these four.
    Vector2 GetTextureOffset(rt::String* name);
    Vector2 GetTextureScale(rt::String* name);
    void SetTextureOffset(rt::String* name, Vector2 value);
    void SetTextureScale(rt::String* name, Vector2 value);

    int32_t get_passCount();
    bool SetPass(int32_t pass);
    int32_t get_renderQueue();
    void set_renderQueue(int32_t value);
    void CopyPropertiesFromMaterial(Material* other);
    void EnableKeyword(rt::String* keyword);
    void DisableKeyword(rt::String* keyword);
};

// The script handle of a native property sheet: 0 once released.
struct MaterialPropertyBlock : rt::Object
{
    // Ctor and Finalize never touch this field themselves; they pass the whole script object to
    // the engine. It is registered with the runtime as a private field under this name.
    void* m_Ptr;

    void Ctor();
    void Finalize();
};

struct RenderSettings : rt::Object
{
    static void set_ambientLight(Color value);
};

void RegisterMaterialClasses(rt::Image* image);
} // namespace TorvoEngine
