// A material of a shader baked with the stencil properties of the UI shaders (without the alpha-clip
// switch), on a null device, for the tests of stencil copies; the material is destroyed with it.
#pragma once

#include <memory>

#include "engine/objects/DestroyObject.h"
#include "engine/scripting/ScriptingObjectWrapper.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/shaders/FastPropertyName.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderBlob.h"
#include "engine/shaders/tests/ShaderObjectSupport.h"

namespace guisystem_tests
{
// The defaults describe a stencil that changes nothing: comparison 8, operation 0, both masks 255
// and colour mask 15. A test that reads other numbers from a copy therefore knows that the cache
// wrote them. The shader name is repeated in the constructor's BakeShader call, so change both
// together.
inline const char* const kStencilledText = R"(Shader "UI/Stencilled" {
Properties {
  _MainTex ("Sprite Texture", 2D) = "white" {}
  _StencilComp ("Stencil Comparison", Float) = 8
  _Stencil ("Stencil ID", Float) = 0
  _StencilOp ("Stencil Operation", Float) = 0
  _StencilWriteMask ("Stencil Write Mask", Float) = 255
  _StencilReadMask ("Stencil Read Mask", Float) = 255
  _ColorMask ("Color Mask", Float) = 15
}
SubShader { Pass {
  Program "vp" { SubProgram "gles3 " { GpuProgramIndex 0 } }
  Program "fp" { SubProgram "gles3 " { GpuProgramIndex 1 } } } }
})";

// Owns one native material and gives out its script object. Copying is deleted because two owners
// would destroy the same material twice.
class StencilledMaterial
{
public:
    StencilledMaterial()
    {
        ::Shader* shader = m_shaders->ReadShader(
            shader_bake::BakeShader("UI/Stencilled", kStencilledText, shader_objects_test::kErrorGlsl));
        // The native shader is first given its script object, which the script material's
        // constructor takes.
        m_material = rt::NewObject<TorvoEngine::Material>(
            reinterpret_cast<TorvoEngine::Shader*>(Scripting::GetOrCreateScriptingObject(shader)));
        Native(m_material)->SetName("Base");
    }
    // Runs before the members are released, so the material goes while the shader world and the
    // null device still exist.
    ~StencilledMaterial() { DestroyObject(Native(m_material)); }
    StencilledMaterial(const StencilledMaterial&) = delete;
    StencilledMaterial& operator=(const StencilledMaterial&) = delete;

    TorvoEngine::Material* Get() const { return m_material; }
    // Needs a script material whose native side is still alive; the pointer is not checked.
    static ::Material* Native(TorvoEngine::Material* m) { return static_cast<::Material*>(m->GetNativePointer()); }
    static float Read(TorvoEngine::Material* m, const char* property)
    {
        return Native(m)->GetFloat(FastPropertyName(property));
    }

private:
    // Declared before m_shaders so that it is made first and released last.
    std::unique_ptr<shader_objects_test::NullDeviceShaderRuntime> m_runtime =
        std::make_unique<shader_objects_test::NullDeviceShaderRuntime>();
    std::unique_ptr<shader_objects_test::ShaderWorld> m_shaders = std::make_unique<shader_objects_test::ShaderWorld>();
    TorvoEngine::Material* m_material = nullptr;
};
} // namespace guisystem_tests
