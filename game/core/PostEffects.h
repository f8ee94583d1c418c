// Full-screen image effects of a camera. PostEffectBase checks what the device can run, builds the
// materials of the effect's shaders (never saved, never unloaded with unused assets) and switches the
// effect off with a log line when something is missing, so an effect the device cannot run never
// breaks the picture: the camera image then passes through unchanged. AntialiasingEffect is a
// screen-space antialiasing pass with seven modes, one shader each.
#pragma once

#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "platform/runtime/ClassBuilder.h"

struct PostEffectBase : TorvoEngine::MonoBehaviour
{
    // The engine's render texture formats and depth texture bit the checks ask for.
    static constexpr int32_t kDepthFormat = 1;
    static constexpr int32_t kHalfFloatFormat = 2;
    static constexpr int32_t kComputeShaderLevel = 50;
    // Materials made here are neither saved nor unloaded with the unused assets.
    static constexpr int32_t kDontSaveFlags = 52;

    bool m_supportsHdrTextures;
    bool m_supportsCompute;
    bool m_isSupported;

    void Ctor();
    void OnEnable() { m_isSupported = true; }
    void Start() { ValidateResources(); }

    // Whether the device can run the effect (with a depth texture, and half-float render textures when
    // checkHdr and needHdr); the effect switches itself off when it cannot.
    bool VerifySupport() { return VerifySupport(false); }
    bool VerifySupport(bool needDepth) { return CheckSupport(needDepth, false, false); }
    bool VerifySupport(bool needDepth, bool needHdr) { return CheckSupport(needDepth, needHdr, true); }
    // The material of the shader: the current one while it uses that shader, else a new one. A missing
    // shader disables the effect; one the device cannot run marks the effect unsupported.
    TorvoEngine::Material* PrepareMaterial(TorvoEngine::Shader* shader, TorvoEngine::Material* material);
    // The same without switching the effect off: a missing or unsupported shader gives no material.
    TorvoEngine::Material* BuildMaterial(TorvoEngine::Shader* shader, TorvoEngine::Material* material);
    bool ValidateResources() { return rt::Virtual<&PostEffectBase::ValidateResourcesBody>(this); }
    bool ValidateResourcesBody();
    void MarkUnsupported();
    void ReportDisabled();
    // An outdated shader: logged, and the effect marked unsupported when the shader cannot run.
    bool WarnShader(TorvoEngine::Shader* shader);
    bool get_SupportsCompute() { return m_supportsCompute; }
    // Draws the one-texel border of the target with every pass of the material.
    void DrawEdgeQuads(TorvoEngine::RenderTexture* target, TorvoEngine::Material* material);

    static void RegisterClass(rt::Image* image);

protected:
    bool CheckSupport(bool needDepth, bool needHdr, bool checkHdr);
    std::string EffectName();
};

struct AntialiasingEffect : PostEffectBase
{
    static constexpr int32_t kModeCount = 7;
    static constexpr const char* kEdgeThresholdMinProperty = "_EdgeThresholdMin";
    static constexpr const char* kEdgeThresholdProperty = "_EdgeThreshold";
    static constexpr const char* kEdgeSharpnessProperty = "_EdgeSharpness";
    static constexpr const char* kOffsetScaleProperty = "_OffsetScale";
    static constexpr const char* kBlurRadiusProperty = "_BlurRadius";

    int32_t m_mode;
    bool m_showNormals;
    float m_offsetScale;
    float m_blurRadius;
    float m_edgeThresholdMin;
    float m_edgeThreshold;
    float m_edgeSharpness;
    bool m_sharpVariant;
    TorvoEngine::Shader* m_shaderMode5;
    TorvoEngine::Material* m_materialMode5;
    TorvoEngine::Shader* m_shaderMode6;
    TorvoEngine::Material* m_materialMode6;
    TorvoEngine::Shader* m_shaderMode4;
    TorvoEngine::Material* m_materialMode4;
    TorvoEngine::Shader* m_shaderMode2;
    TorvoEngine::Material* m_materialMode2;
    TorvoEngine::Shader* m_shaderMode3;
    TorvoEngine::Material* m_materialMode3;
    TorvoEngine::Shader* m_shaderMode0;
    TorvoEngine::Material* m_materialMode0;
    TorvoEngine::Shader* m_shaderMode1;
    TorvoEngine::Material* m_materialMode1;

    void Ctor();
    // The material of the current mode; null for a mode outside 0 to 6.
    TorvoEngine::Material* GetActiveMaterial();
    // Builds the materials of every mode; the effect cannot run without the mode-5 shader.
    bool ValidateResourcesOverride();
    void OnRenderImage(TorvoEngine::RenderTexture* source, TorvoEngine::RenderTexture* destination);

    static void RegisterClass(rt::Image* image);
};
