/*
 * Checks what the device supports, builds materials for an effect's shaders and draws the camera
 * image through them. Start and AntialiasingEffect's OnRenderImage both call ValidateResources,
 * which dispatches to the derived class; there the support check runs first and the materials are
 * built after it. m_isSupported carries the verdict back to the caller, and MarkUnsupported is
 * where it turns false. OnRenderImage then chooses its blit by m_mode, and copies the image
 * plainly when validation fails or the mode has no material.
 */
#include "game/core/PostEffects.h"

#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// Asks the engine's own object-to-bool conversion rather than comparing the pointer with null, so
// the engine decides what counts as a usable object.
bool Live(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

void Log(const std::string& text)
{
    TE::Debug::Log(rt::StringNew(text.c_str()));
}

std::string ShaderName(TE::Shader* shader)
{
    return rt::StringToUtf8(shader->get_name());
}

TE::Material* NewDontSaveMaterial(TE::Shader* shader)
{
    auto* material = rt::NewObject<TE::Material>(shader);
    if (!Live(material))
        return nullptr;
    // Unloading of unused assets passes this material by, so callers store it and hand it back to
    // be reused instead of asking for a new one each time.
    material->set_hideFlags(static_cast<TE::HideFlags>(PostEffectBase::kDontSaveFlags));
    return material;
}
} // namespace

void PostEffectBase::Ctor()
{
    MonoBehaviour::Ctor();
    m_supportsHdrTextures = true;
    m_supportsCompute = false;
    m_isSupported = true;
}

// Reads the runtime class of this object, so messages logged by the base name the derived effect.
std::string PostEffectBase::EffectName()
{
    return rt::ClassGetFullName(rt::ObjectGetClass(this));
}

// The public VerifySupport overloads all end here. Only the two-argument one sets checkHdr:
// without half-float textures, VerifySupport(false, true) refuses the effect, while
// VerifySupport() on the same device can still return true.
bool PostEffectBase::CheckSupport(bool needDepth, bool needHdr, bool checkHdr)
{
    // Forgets an earlier refusal so that each check starts afresh. It does not switch the
    // component back on if MarkUnsupported disabled it.
    m_isSupported = true;
    // Both capability flags are filled in before the first early return, so they describe the
    // device even when the effect is refused.
    m_supportsHdrTextures =
        TE::SystemInfo::SupportsRenderTextureFormat(static_cast<TE::RenderTextureFormat>(kHalfFloatFormat));
    m_supportsCompute = TE::SystemInfo::get_graphicsShaderLevel() >= kComputeShaderLevel &&
                        TE::SystemInfo::get_supportsComputeShaders();
    if (!TE::SystemInfo::get_supportsImageEffects() || !TE::SystemInfo::get_supportsRenderTextures())
    {
        MarkUnsupported();
        return false;
    }
    if (needDepth &&
        !TE::SystemInfo::SupportsRenderTextureFormat(static_cast<TE::RenderTextureFormat>(kDepthFormat)))
    {
        MarkUnsupported();
        return false;
    }
    // The Depth bit is OR-ed in, which keeps whatever depth modes other users of the camera have
    // requested. An object without a camera skips this step and is not refused for it.
    if (needDepth)
        if (auto* camera = GetComponent<TE::Camera>(); Live(camera))
            camera->set_depthTextureMode(
                static_cast<TE::DepthTextureMode>(static_cast<int32_t>(camera->get_depthTextureMode()) |
                                                  static_cast<int32_t>(TE::DepthTextureMode::Depth)));
    if (checkHdr && needHdr && !m_supportsHdrTextures)
    {
        MarkUnsupported();
        return false;
    }
    return true;
}

// The two failures differ: a missing shader only disables the component and leaves m_isSupported
// as it was, while an unsupported one goes through MarkUnsupported and clears both.
TE::Material* PostEffectBase::PrepareMaterial(TE::Shader* shader, TE::Material* material)
{
    if (!Live(shader))
    {
        Log("Missing shader in " + EffectName());
        set_enabled(false);
        return nullptr;
    }
    const bool supported = shader->get_isSupported();
    // The shader comparison makes a swapped shader yield a new material instead of the one built
    // for the old shader.
    if (supported && Live(material) && material->get_shader() == shader)
        return material;
    if (!supported)
    {
        MarkUnsupported();
        Log("The shader " + ShaderName(shader) + " on effect " + EffectName() +
            " is not supported on this platform!");
        return nullptr;
    }
    return NewDontSaveMaterial(shader);
}

// Leaves enabled and m_isSupported alone, so the caller must decide which shaders are essential. A
// missing shader is logged; an unsupported one returns null silently.
TE::Material* PostEffectBase::BuildMaterial(TE::Shader* shader, TE::Material* material)
{
    if (!Live(shader))
    {
        Log("Missing shader in " + EffectName());
        return nullptr;
    }
    const bool supported = shader->get_isSupported();
    if (Live(material) && material->get_shader() == shader && supported)
        return material;
    if (!supported)
        return nullptr;
    return NewDontSaveMaterial(shader);
}

// Reached when an effect supplies no version of its own. It tests nothing and hands back the
// current m_isSupported.
bool PostEffectBase::ValidateResourcesBody()
{
    TE::Debug::LogWarning(
        rt::StringNew(("ValidateResources should be overridden by " + EffectName()).c_str()));
    return m_isSupported;
}

// Disabling stops the component's callbacks, and the flag makes ValidateResources report false.
// OnEnable sets the flag to true again, so re-enabling the effect gives it another try.
void PostEffectBase::MarkUnsupported()
{
    set_enabled(false);
    m_isSupported = false;
}

// Only logs; the state change is MarkUnsupported's, which the caller runs beforehand.
void PostEffectBase::ReportDisabled()
{
    TE::Debug::LogWarning(rt::StringNew(("The image effect " + EffectName() +
                                         " has been disabled as it's not supported on the current platform.")
                                            .c_str()));
}

// Returns false even when the shader can run, so the result tells nothing about support. The
// shader must exist, because its name is read first.
bool PostEffectBase::WarnShader(TE::Shader* shader)
{
    Log("The image effect " + EffectName() + " uses the outdated shader " + ShaderName(shader));
    if (!shader->get_isSupported())
        MarkUnsupported();
    return false;
}

// The target is still the active render texture on return. The material needs no texture set here:
// that is left to the caller.
void PostEffectBase::DrawEdgeQuads(TE::RenderTexture* target, TE::Material* material)
{
    TE::RenderTexture::set_active(target);
    // One texel in the 0 to 1 space used below. A 200 by 100 target gives dx = 0.005 and dy =
    // 0.01, so the right strip spans x from 0.995 to 1. Without the casts the integer division
    // would give 0.
    const float dx = 1.0f / static_cast<float>(target->get_width());
    const float dy = 1.0f / static_cast<float>(target->get_height());
    // Left, right, top and bottom one-texel strips, corners in the order (x1,y1), (x2,y1), (x2,y2), (x1,y2).
    const float strips[4][4] = {{0.0f, 0.0f, dx, 1.0f},
                                {1.0f - dx, 0.0f, 1.0f, 1.0f},
                                {0.0f, 0.0f, 1.0f, dy},
                                {0.0f, 1.0f - dy, 1.0f, 1.0f}};
    // LoadOrtho maps 0 to 1 onto the whole target; the push and the matching pop keep the caller's
    // matrices.
    TE::GL::PushMatrix();
    TE::GL::LoadOrtho();
    for (int32_t pass = 0; pass < material->get_passCount(); ++pass)
    {
        // The pass has to be selected before Begin, since the quads are drawn with the pass that
        // is current. All four strips are drawn again for each pass.
        material->SetPass(pass);
        TE::GL::Begin(TE::GL::QUADS);
        for (const auto& s : strips)
        {
            // Every strip spans the full texture range, however thin it is, and v falls from 1 to
            // 0 as y rises.
            TE::GL::TexCoord2(0.0f, 1.0f);
            TE::GL::Vertex3(s[0], s[1], 0.1f);
            TE::GL::TexCoord2(1.0f, 1.0f);
            TE::GL::Vertex3(s[2], s[1], 0.1f);
            TE::GL::TexCoord2(1.0f, 0.0f);
            TE::GL::Vertex3(s[2], s[3], 0.1f);
            TE::GL::TexCoord2(0.0f, 0.0f);
            TE::GL::Vertex3(s[0], s[3], 0.1f);
        }
        TE::GL::End();
    }
    TE::GL::PopMatrix();
}

// The base constructor runs first to set the support flags. Mode 1 is the starting mode, and the
// three edge values feed its shader.
void AntialiasingEffect::Ctor()
{
    PostEffectBase::Ctor();
    m_mode = 1;
    m_offsetScale = 0.2f;
    m_blurRadius = 18.0f;
    m_edgeThresholdMin = 0.05f;
    m_edgeThreshold = 0.2f;
    m_edgeSharpness = 4.0f;
}

// The range test guards the array index. A valid mode still gives null when its material could not
// be built. OnRenderImage does not use this table, so a new mode needs an entry here and a branch
// there.
TE::Material* AntialiasingEffect::GetActiveMaterial()
{
    TE::Material* const byMode[kModeCount] = {m_materialMode0, m_materialMode1, m_materialMode2,
                                              m_materialMode3, m_materialMode4, m_materialMode5,
                                              m_materialMode6};
    return m_mode >= 0 && m_mode < kModeCount ? byMode[m_mode] : nullptr;
}

bool AntialiasingEffect::ValidateResourcesOverride()
{
    // Must come before the mode-5 test: it resets m_isSupported to true and would wipe out a
    // refusal made earlier. Its result is not needed, as the flag holds it.
    VerifySupport();
    m_materialMode2 = BuildMaterial(m_shaderMode2, m_materialMode2);
    m_materialMode3 = BuildMaterial(m_shaderMode3, m_materialMode3);
    m_materialMode0 = BuildMaterial(m_shaderMode0, m_materialMode0);
    m_materialMode1 = BuildMaterial(m_shaderMode1, m_materialMode1);
    m_materialMode4 = BuildMaterial(m_shaderMode4, m_materialMode4);
    m_materialMode5 = BuildMaterial(m_shaderMode5, m_materialMode5);
    m_materialMode6 = BuildMaterial(m_shaderMode6, m_materialMode6);
    // Applies whatever the current mode: with m_mode 1 and an unsupported mode-5 shader, the
    // effect is still switched off.
    if (!Live(m_shaderMode5) || !m_shaderMode5->get_isSupported())
    {
        MarkUnsupported();
        ReportDisabled();
    }
    return m_isSupported;
}

void AntialiasingEffect::OnRenderImage(TE::RenderTexture* source, TE::RenderTexture* destination)
{
    // Validating for every image picks up a shader changed at run time; unchanged shaders just get
    // their existing materials back.
    if (!ValidateResources())
    {
        TE::Graphics::Blit(source, destination);
        return;
    }
    // A mode whose material is null matches no branch and falls through to the plain copy at the
    // end. Modes exclude one another, so the order of the branches does not affect the result.
    auto has = [&](int32_t mode, TE::Material* material) { return m_mode == mode && Live(material); };
    if (has(1, m_materialMode1))
    {
        // Set again for every image, so a changed field takes effect at the next one.
        m_materialMode1->SetFloat(rt::StringNew(kEdgeThresholdMinProperty), m_edgeThresholdMin);
        m_materialMode1->SetFloat(rt::StringNew(kEdgeThresholdProperty), m_edgeThreshold);
        m_materialMode1->SetFloat(rt::StringNew(kEdgeSharpnessProperty), m_edgeSharpness);
        TE::Graphics::Blit(source, destination, m_materialMode1);
    }
    else if (has(3, m_materialMode3))
        TE::Graphics::Blit(source, destination, m_materialMode3);
    else if (has(2, m_materialMode2))
    {
        // The higher anisotropy serves this blit alone; the source leaves with level 0.
        source->set_anisoLevel(4);
        TE::Graphics::Blit(source, destination, m_materialMode2);
        source->set_anisoLevel(0);
    }
    else if (has(0, m_materialMode0))
        TE::Graphics::Blit(source, destination, m_materialMode0);
    else if (has(5, m_materialMode5))
        TE::Graphics::Blit(source, destination, m_materialMode5);
    else if (has(6, m_materialMode6))
    {
        source->set_anisoLevel(0);
        TE::RenderTexture* temporary =
            TE::RenderTexture::GetTemporary(source->get_width(), source->get_height());
        // Two steps: pass 0 writes a source-sized temporary, then pass 1 or 2 reads it into the
        // destination. The temporary can be released only after that second blit.
        TE::Graphics::Blit(source, temporary, m_materialMode6, 0);
        TE::Graphics::Blit(temporary, destination, m_materialMode6, m_sharpVariant ? 2 : 1);
        TE::RenderTexture::ReleaseTemporary(temporary);
    }
    else if (has(4, m_materialMode4))
    {
        source->set_anisoLevel(0);
        m_materialMode4->SetFloat(rt::StringNew(kOffsetScaleProperty), m_offsetScale);
        m_materialMode4->SetFloat(rt::StringNew(kBlurRadiusProperty), m_blurRadius);
        TE::Graphics::Blit(source, destination, m_materialMode4, m_showNormals ? 1 : 0);
    }
    else
        TE::Graphics::Blit(source, destination);
}

// ValidateResourcesBody is registered as a virtual named "ValidateResources", the name
// AntialiasingEffect uses for its override; the two must stay equal. The VerifySupport overloads
// are given explicit signatures because the bare name is ambiguous.
void PostEffectBase::RegisterClass(rt::Image* image)
{
    using B = PostEffectBase;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<B, TE::MonoBehaviour>(image, game::kGameNamespace, "PostEffectBase",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(B, m_supportsHdrTextures, P)
        .TORVO_RT_FIELD(B, m_supportsCompute, P)
        .TORVO_RT_FIELD(B, m_isSupported, P)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, OnEnable)
        .TORVO_RT_METHOD(B, Start)
        .TORVO_RT_OVERLOAD(B, VerifySupport, (bool (B::*)()))
        .TORVO_RT_OVERLOAD(B, VerifySupport, (bool (B::*)(bool)))
        .TORVO_RT_OVERLOAD(B, VerifySupport, (bool (B::*)(bool, bool)))
        .method<&B::ValidateResourcesBody>("ValidateResources", V)
        .TORVO_RT_METHOD(B, PrepareMaterial)
        .TORVO_RT_METHOD(B, BuildMaterial)
        .TORVO_RT_METHOD(B, MarkUnsupported)
        .TORVO_RT_METHOD(B, ReportDisabled)
        .TORVO_RT_METHOD(B, WarnShader)
        .TORVO_RT_METHOD(B, get_SupportsCompute)
        .TORVO_RT_METHOD(B, DrawEdgeQuads);
}

// Fields follow the header's declaration order. Shaders are public and the materials built from
// them private.
void AntialiasingEffect::RegisterClass(rt::Image* image)
{
    using A = AntialiasingEffect;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<A, PostEffectBase>(image, game::kGameNamespace, "AntialiasingEffect",
                                        rt::TypeAttr::Public)
        .TORVO_RT_FIELD(A, m_mode, Pub)
        .TORVO_RT_FIELD(A, m_showNormals, Pub)
        .TORVO_RT_FIELD(A, m_offsetScale, Pub)
        .TORVO_RT_FIELD(A, m_blurRadius, Pub)
        .TORVO_RT_FIELD(A, m_edgeThresholdMin, Pub)
        .TORVO_RT_FIELD(A, m_edgeThreshold, Pub)
        .TORVO_RT_FIELD(A, m_edgeSharpness, Pub)
        .TORVO_RT_FIELD(A, m_sharpVariant, Pub)
        .TORVO_RT_FIELD(A, m_shaderMode5, Pub)
        .TORVO_RT_FIELD(A, m_materialMode5, P)
        .TORVO_RT_FIELD(A, m_shaderMode6, Pub)
        .TORVO_RT_FIELD(A, m_materialMode6, P)
        .TORVO_RT_FIELD(A, m_shaderMode4, Pub)
        .TORVO_RT_FIELD(A, m_materialMode4, P)
        .TORVO_RT_FIELD(A, m_shaderMode2, Pub)
        .TORVO_RT_FIELD(A, m_materialMode2, P)
        .TORVO_RT_FIELD(A, m_shaderMode3, Pub)
        .TORVO_RT_FIELD(A, m_materialMode3, P)
        .TORVO_RT_FIELD(A, m_shaderMode0, Pub)
        .TORVO_RT_FIELD(A, m_materialMode0, P)
        .TORVO_RT_FIELD(A, m_shaderMode1, Pub)
        .TORVO_RT_FIELD(A, m_materialMode1, P)
        .constructor<&A::Ctor>()
        .TORVO_RT_METHOD(A, GetActiveMaterial)
        .method<&A::ValidateResourcesOverride>("ValidateResources", V)
        .TORVO_RT_METHOD(A, OnRenderImage);
}
