#pragma once
// The device facts the shader runtime's support checks and sub-program selection read: render textures,
// blend abilities, texture units, deferred shading, the hardware tier and the shader platform names the
// device accepts. Derived from the current device's renderer code and the graphics capability record
// unless set explicitly (a back end or a test may publish its own values).
#include <cstdint>
#include <string>
#include <vector>

namespace Tintwork
{
struct ShaderSupportCaps
{
    bool hasRenderTextures = true;
    int32_t npotRenderTextureLevel = 1;
    bool extendedBlendFactors = true;
    bool separateAlphaBlend = true;
    bool blendSubtract = true;
    bool blendMinMax = true;
    bool blendLogicOps = true;
    bool blendAdvanced = true;
    bool deferredShading = false;
    int32_t hardwareTier = 0;
    int32_t maxTextureImageUnits = 8;
    // Each ends with a blank ("gles ", "gles3 ", "glcore ").
    std::vector<std::string> shaderPlatformNames;
};

// The values for a renderer code (4 null: everything; 8, 11, 17 OpenGL ES and desktop core: no logical
// blend operations and no advanced equations; 16 Metal), with the render-texture, texture-unit and
// deferred-shading facts of the graphics capability record.
ShaderSupportCaps MakeShaderSupportCaps(int32_t renderer);
// The explicit values when set, else MakeShaderSupportCaps of the current device's renderer.
ShaderSupportCaps GetShaderSupportCaps();
void SetShaderSupportCaps(const ShaderSupportCaps& caps);
void ClearShaderSupportCaps();
// The renderer code of the current device (4 without one).
int32_t GetCurrentRenderer();
} // namespace Tintwork
