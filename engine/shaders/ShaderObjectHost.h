#pragma once
// The shader host over the engine's Shader objects: lookups by name through the ScriptMapper (or among a
// baked shader's dependencies), the sub-program blobs and names of Shader objects, the end-of-frame lists
// of Shader, and the parsed error shader. Grab textures come from the current device; the time, camera
// and colour space are what a subclass (the player's) supplies, and nothing by default.
#include <memory>
#include <vector>

#include "engine/shaders/ShaderHost.h"

class ShaderObjectHost : public Tintwork::ShaderHost
{
public:
    ~ShaderObjectHost() override;

    bool FindShader(const std::string& name, std::vector<int32_t>& dependencies, bool useDependencyList,
                    Tintwork::RuntimeShader*& outRuntime) override;
    bool GetSubProgramBlob(int32_t shaderID, uint32_t index, const uint8_t*& outData,
                           size_t& outSize) override;
    std::string GetShaderName(int32_t shaderID) override;
    bool IsShaderPersistent(int32_t shaderID) override;
    void ReportShaderWithUnsupportedPrograms(int32_t shaderID) override;
    void ReportShaderNeedingErrorShader(int32_t shaderID) override;
    Tintwork::RuntimeShader* GetErrorShader() override;

    bool GetCurrentCamera(Tintwork::GrabCamera&) override { return false; }
    Tintwork::GrabTexture* AcquireGrabTexture(int32_t width, int32_t height, int32_t format) override;
    void ReleaseGrabTexture(Tintwork::GrabTexture* texture) override;
    void GetTime(double& time, float& deltaTime, float& smoothDeltaTime) override;
    bool IsLinearColorSpace() override { return m_Linear; }
    void SetLinearColorSpace(bool linear) { m_Linear = linear; }

    // Frees the grab textures still held (before the device goes).
    void ReleaseAllGrabTextures();

private:
    std::vector<std::unique_ptr<Tintwork::GrabTexture>> m_Grabs;
    bool m_Linear = false;
};
