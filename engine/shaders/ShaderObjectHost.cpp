/*
 * Answers the shader runtime's questions by turning instance IDs into Shader objects and
 * forwarding to them, and by making grab textures on the current graphics device. When an ID
 * yields no Shader, the blob, name and persistence queries give a neutral answer. Grab textures
 * belong to the host from acquisition until they are released singly or all at once; the caller
 * holds only a bare pointer.
 */
#include "engine/shaders/ShaderObjectHost.h"

#include "engine/gfx/GfxDevice.h"
#include "engine/shaders/ScriptMapper.h"
#include "engine/shaders/Shader.h"

namespace
{
Shader* ShaderOf(int32_t id)
{
    return dynamic_instanceID_cast<Shader>(Object::IDToPointer(id));
}
} // namespace

ShaderObjectHost::~ShaderObjectHost()
{
    ReleaseAllGrabTextures();
}

bool ShaderObjectHost::FindShader(const std::string& name, std::vector<int32_t>& dependencies,
                                  bool useDependencyList, Tintwork::RuntimeShader*& outRuntime)
{
    Shader* shader = FindShaderForParser(name, dependencies, useDependencyList);
    // On failure outRuntime is left as it was; on success it may still be null, so a caller needs
    // to test both.
    if (shader == nullptr)
        return false;
    outRuntime = shader->GetParsedShader();
    return true;
}

bool ShaderObjectHost::GetSubProgramBlob(int32_t shaderID, uint32_t index, const uint8_t*& outData,
                                         size_t& outSize)
{
    Shader* shader = ShaderOf(shaderID);
    return shader != nullptr && shader->GetSubProgramData(index, outData, outSize);
}

std::string ShaderObjectHost::GetShaderName(int32_t shaderID)
{
    Shader* shader = ShaderOf(shaderID);
    return shader != nullptr ? shader->GetName() : "<unknown shader>";
}

bool ShaderObjectHost::IsShaderPersistent(int32_t shaderID)
{
    Shader* shader = ShaderOf(shaderID);
    return shader != nullptr && shader->IsPersistent();
}

void ShaderObjectHost::ReportShaderWithUnsupportedPrograms(int32_t shaderID)
{
    Shader::QueueForRecheck(ShaderOf(shaderID));
}

void ShaderObjectHost::ReportShaderNeedingErrorShader(int32_t shaderID)
{
    Shader::QueueAsUnsupported(ShaderOf(shaderID));
}

Tintwork::RuntimeShader* ShaderObjectHost::GetErrorShader()
{
    // The result is unused: the call comes first so that the error shader is requested before its
    // parsed form is read.
    Shader::GetErrorShader();
    return Shader::GetDefaultParsedShader();
}

Tintwork::GrabTexture* ShaderObjectHost::AcquireGrabTexture(int32_t width, int32_t height, int32_t format)
{
    if (!IsGfxDevice())
        return nullptr;
    GfxDevice& device = GetGfxDevice();
    // The request names the default HDR format (9) or the default format (7); the device says which
    // surface format each is.
    const int32_t surfaceFormat = format == 9 ? device.GetDefaultHDRRTFormat() : device.GetDefaultRTFormat();
    auto t = std::make_unique<Tintwork::GrabTexture>();
    t->texture = device.CreateTextureID();
    t->color = device.CreateRenderColorSurface(t->texture, width, height, 1, 1, 2, surfaceFormat, 0);
    if (t->color == nullptr)
        return nullptr;
    t->width = width;
    t->height = height;
    // The vector holds pointers, so the address handed out stays good when m_Grabs grows or other
    // entries are erased.
    m_Grabs.push_back(std::move(t));
    return m_Grabs.back().get();
}

void ShaderObjectHost::ReleaseGrabTexture(Tintwork::GrabTexture* texture)
{
    for (auto it = m_Grabs.begin(); it != m_Grabs.end(); ++it)
    {
        if (it->get() != texture)
            continue;
        // The surface goes before the erase, which frees the record `texture` points to. A pointer
        // this host does not hold matches nothing and is ignored.
        if (IsGfxDevice())
            GetGfxDevice().DestroyRenderSurface(texture->color);
        m_Grabs.erase(it);
        return;
    }
}

void ShaderObjectHost::GetTime(double& time, float& deltaTime, float& smoothDeltaTime)
{
    time = 0.0;
    deltaTime = smoothDeltaTime = 0.0f;
}

void ShaderObjectHost::ReleaseAllGrabTextures()
{
    // Without a device only the records are dropped. The list ends empty, so the destructor's call
    // after an explicit one finds nothing to do.
    if (IsGfxDevice())
        for (auto& g : m_Grabs)
            GetGfxDevice().DestroyRenderSurface(g->color);
    m_Grabs.clear();
}
