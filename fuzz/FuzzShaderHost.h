/*
 * Answers a shader's requests with fixed values, so that the result of a run depends on the input
 * bytes and not on a scene, a camera or a clock. The harness sets blob and blobSize together
 * before the shader asks for its sub-programs.
 */
#pragma once
// The shader host of the shader fuzz targets: no other shaders exist, the sub-program blob is the one the
// harness gives, no camera renders.
#include <cstring>
#include <string>
#include <vector>

#include "engine/shaders/ShaderHost.h"

namespace fuzz
{
class FuzzShaderHost : public Tintwork::ShaderHost
{
public:
    // Borrowed, not owned: GetSubProgramBlob hands out this very pointer, so the bytes must
    // outlive their use by whoever asked.
    const uint8_t* blob = nullptr;
    size_t blobSize = 0;

    bool FindShader(const std::string&, std::vector<int32_t>&, bool, Tintwork::RuntimeShader*&) override
    {
        return false;
    }
    bool GetSubProgramBlob(int32_t, uint32_t index, const uint8_t*& outData, size_t& outSize) override
    {
        // Index 1 or above is refused even with a blob set, and a refusal leaves both outputs
        // untouched.
        if (blob == nullptr || index != 0)
            return false;
        outData = blob;
        outSize = blobSize;
        return true;
    }
    std::string GetShaderName(int32_t) override { return "fuzz"; }
    bool IsShaderPersistent(int32_t) override { return true; }
    void ReportShaderWithUnsupportedPrograms(int32_t) override {}
    void ReportShaderNeedingErrorShader(int32_t) override {}
    Tintwork::RuntimeShader* GetErrorShader() override { return nullptr; }
    bool GetCurrentCamera(Tintwork::GrabCamera&) override { return false; }
    Tintwork::GrabTexture* AcquireGrabTexture(int32_t, int32_t, int32_t) override { return nullptr; }
    void ReleaseGrabTexture(Tintwork::GrabTexture*) override {}
    void GetTime(double& t, float& dt, float& sdt) override
    {
        t = 0;
        dt = sdt = 0;
    }
    bool IsLinearColorSpace() override { return false; }
};
} // namespace fuzz
