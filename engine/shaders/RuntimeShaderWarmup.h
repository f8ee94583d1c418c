#pragma once
// The variant warm-up's view of a runtime shader: its sub-shaders with their LODs, each pass's light mode
// as its pass type, and preparing a pass for a keyword set by applying it.
#include <cstdint>

#include "engine/shaders/ShaderVariantWarmup.h"

class ShaderPropertySheet;

namespace Tintwork
{
class RuntimeShader;

class RuntimeShaderWarmup : public ShaderVariantWarmupShader
{
public:
    RuntimeShaderWarmup(RuntimeShader& shader, int32_t shaderID, ShaderPropertySheet* globals)
        : m_Shader(shader), m_ShaderID(shaderID), m_Globals(globals)
    {
    }
    int32_t GetSubShaderCount() const override;
    int32_t GetSubShaderLOD(int32_t subShader) const override;
    int32_t GetPassCount(int32_t subShader) const override;
    // The pass's light mode; a grab pass is never warmed up (it answers a type above the last one).
    int32_t GetPassType(int32_t subShader, int32_t pass) const override;
    void PreparePass(int32_t subShader, int32_t pass, const ShaderKeywordSet& keywords) override;

private:
    RuntimeShader& m_Shader;
    int32_t m_ShaderID;
    ShaderPropertySheet* m_Globals;
};
} // namespace Tintwork
