/*
 * Adapts a runtime shader to the variant warm-up: counts, LODs and pass types are read straight
 * from it, and a pass is prepared by applying it once. The sub-shader and pass indices are not
 * checked here, so callers keep them below the counts answered.
 */
#include "engine/shaders/RuntimeShaderWarmup.h"

#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/ShaderRuntime.h"

namespace Tintwork
{
int32_t RuntimeShaderWarmup::GetSubShaderCount() const
{
    return m_Shader.GetSubShaderCount();
}

int32_t RuntimeShaderWarmup::GetSubShaderLOD(int32_t subShader) const
{
    return m_Shader.GetSubShader(subShader).lod;
}

int32_t RuntimeShaderWarmup::GetPassCount(int32_t subShader) const
{
    return m_Shader.GetSubShader(subShader).GetPassCount();
}

int32_t RuntimeShaderWarmup::GetPassType(int32_t subShader, int32_t pass) const
{
    const Pass& p = *m_Shader.GetSubShader(subShader).GetPass(pass);
    return p.kind == kPassNormal ? p.state.lightMode : kMaxWarmupPassType + 1;
}

void RuntimeShaderWarmup::PreparePass(int32_t subShader, int32_t pass, const ShaderKeywordSet& keywords)
{
    // Applying needs a device; without one the call does nothing.
    if (!IsGfxDevice())
        return;
    DrawContext context;
    context.keywords = keywords;
    context.globals = m_Globals;
    Pass::ApplyPass(*m_Shader.GetSubShader(subShader).GetPass(pass), 0, nullptr, context, m_ShaderID, nullptr,
                    nullptr, GetGfxDevice());
}
} // namespace Tintwork
