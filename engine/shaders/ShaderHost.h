#pragma once
// What the shader runtime needs of the shader and material objects around it, behind one interface: the
// `Shader` objects (find by name, binary sub-program blobs, names, the end-of-frame reports, the error
// shader), the current camera of grab passes with the temporary textures they copy into, and the time
// and colour space of the built-in values. The engine installs one host; tests install their own.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/gfx/GfxDeviceTypes.h"

struct RenderSurface;

namespace Tintwork
{
class RuntimeShader;

// A temporary render texture a grab copies into.
struct GrabTexture
{
    TextureID texture;
    RenderSurface* color = nullptr;
    int32_t width = 0;
    int32_t height = 0;
};

// The camera a grab pass reads: its pixel rectangle and whether it renders in HDR.
struct GrabCamera
{
    float x = 0, y = 0, width = 0, height = 0;
    bool hdr = false;
};

class ShaderHost
{
public:
    virtual ~ShaderHost() = default;

    // The shader named `name` (parsed first when it still needs parsing): searched among the shaders of
    // `dependencies` when `useDependencyList` is set, else by name, in which case its instance ID is
    // appended to `dependencies` when absent. False when there is none; `outRuntime` gets its runtime
    // shader, null when it has none.
    virtual bool FindShader(const std::string& name, std::vector<int32_t>& dependencies,
                            bool useDependencyList, RuntimeShader*& outRuntime) = 0;
    // Record `index` of the shader's decompressed sub-program blob; false when there is none.
    virtual bool GetSubProgramBlob(int32_t shaderID, uint32_t index, const uint8_t*& outData,
                                   size_t& outSize) = 0;
    // The name for messages ("<unknown shader>" without a shader).
    virtual std::string GetShaderName(int32_t shaderID) = 0;
    // Loaded from a file (rather than made at run time).
    virtual bool IsShaderPersistent(int32_t shaderID) = 0;
    // The two end-of-frame lists.
    virtual void ReportShaderWithUnsupportedPrograms(int32_t shaderID) = 0;
    virtual void ReportShaderNeedingErrorShader(int32_t shaderID) = 0;
    // The runtime shader of "Internal-ErrorShader.shader", loaded once; null when it cannot be loaded.
    virtual RuntimeShader* GetErrorShader() = 0;

    // The current camera; false when no camera is rendering.
    virtual bool GetCurrentCamera(GrabCamera& out) = 0;
    // A temporary texture (format 7 default, 9 HDR) from the pool, or null; its surface is created.
    virtual GrabTexture* AcquireGrabTexture(int32_t width, int32_t height, int32_t format) = 0;
    virtual void ReleaseGrabTexture(GrabTexture* texture) = 0;

    // The time manager's current time, frame delta and smoothed delta, in seconds.
    virtual void GetTime(double& time, float& deltaTime, float& smoothDeltaTime) = 0;
    virtual bool IsLinearColorSpace() = 0;
};

void SetShaderHost(ShaderHost* host);
ShaderHost* GetShaderHost();
} // namespace Tintwork
