#include "engine/player/startup/PlayerShaders.h"

#include "engine/camera/Camera.h"
#include "engine/camera/RenderManager.h"
#include "engine/camera/RenderNode.h"
#include "engine/meshes/batching/MeshNodeBatch.h"
#include "engine/meshes/RendererClasses.h"
#include "engine/interfaces/PlayerLoop.h"
#include "engine/interfaces/PlayerSettings.h"
#include "engine/interfaces/TimeManager.h"
#include "engine/interfaces/BuiltinResourceManager.h"
#include "engine/renderloops/GrabTexturePool.h"
#include "engine/shaders/GrabPass.h"
#include "engine/shaders/Material.h"
#include "engine/shaders/Shader.h"
#include "engine/shaders/ShaderObjectHost.h"
#include "engine/shaders/ShaderRuntimeGlobals.h"

namespace
{
class PlayerShaderHost : public ShaderObjectHost
{
public:
    void GetTime(double& time, float& deltaTime, float& smoothDeltaTime) override
    {
        if (const TimeManager* manager = GetTimeManagerPtr())
        {
            // Shader time counts from the load of the scene: the frame time plus the scene-load offset.
            time = manager->GetTimeSinceSceneLoad();
            deltaTime = manager->GetDeltaTime();
            smoothDeltaTime = manager->GetSmoothDeltaTime();
            return;
        }
        ShaderObjectHost::GetTime(time, deltaTime, smoothDeltaTime);
    }
    // Grab passes copy the current camera's pixel rectangle, in HDR when the camera renders in HDR.
    bool GetCurrentCamera(Tintwork::GrabCamera& out) override
    {
        RenderManager* manager = GetRenderManager();
        const Camera* camera = manager != nullptr ? manager->GetCurrentCamera() : nullptr;
        if (camera == nullptr)
            return false;
        const Rectf pixels = camera->GetPixelRect();
        out.x = pixels.x;
        out.y = pixels.y;
        out.width = pixels.width;
        out.height = pixels.height;
        out.hdr = camera->IsUsingHDR();
        return true;
    }
    bool IsLinearColorSpace() override
    {
        const PlayerSettings* settings = GetPlayerSettingsPtr();
        return settings != nullptr && settings->m_ActiveColorSpace == 1;
    }
    // Grab textures come from the temporary render-texture pool and go back to it.
    Tintwork::GrabTexture* AcquireGrabTexture(int32_t width, int32_t height, int32_t format) override
    {
        return m_PooledGrabs.Acquire(width, height, format);
    }
    void ReleaseGrabTexture(Tintwork::GrabTexture* texture) override { m_PooledGrabs.Release(texture); }
    void ReleaseAllGrabTextures() { m_PooledGrabs.ReleaseAll(); }

private:
    PooledGrabTextures m_PooledGrabs;
};

PlayerShaderHost* s_Host = nullptr;

Shader* LoadBuiltinShader(const char* name)
{
    BuiltinResourceManager* resources = GetBuiltinResourceManagerPtr();
    return resources != nullptr
               ? dynamic_instanceID_cast<Shader>(resources->GetResource(kBuiltinShaderClassID, name))
               : nullptr;
}
} // namespace

void InitializePlayerShaderSystem()
{
    Tintwork::InitializeShaderGlobalsOnce();
    if (s_Host == nullptr)
        s_Host = new PlayerShaderHost();
    Tintwork::SetShaderHost(s_Host);
    Shader::SetBuiltinShaderLoader(&LoadBuiltinShader);
    PlayerLoopServices& services = GetPlayerLoopServices();
    if (services.transformAndShaderEndOfFrame == nullptr)
        services.transformAndShaderEndOfFrame = &ProcessPlayerShaderSupportChanges;
    // Render nodes take their materials' shared data through the material code.
    FillRenderNodeMaterialHooks(GetRenderNodeMaterialHooks());
    // Runs of like mesh nodes draw through the batched mesh draw.
    MeshRenderer::SetBatchDrawFunc(&DrawMeshNodeBatch);
    // The error shader exists before any scene loads, so shaders that fail fall back to it.
    Shader::GetErrorShader();
}

void ProcessPlayerShaderSupportChanges()
{
    Shader::ProcessPendingSupportChanges();
}

void CleanupMaterialCaches()
{
    dynamic_array<Object*, alignof(Object*)> materials;
    Object::FindObjectsOfType(Material::kClassID, materials, false);
    for (Object* material : materials)
        static_cast<Material*>(material)->ClearPropertySheet();
}

void ShutdownPlayerShaderSystem()
{
    if (s_Host == nullptr)
        return;
    // Materials let go of their sheets before the shaders go.
    CleanupMaterialCaches();
    Tintwork::ReleaseGrabTextures();
    s_Host->ReleaseAllGrabTextures();
    PlayerLoopServices& services = GetPlayerLoopServices();
    if (services.transformAndShaderEndOfFrame == &ProcessPlayerShaderSupportChanges)
        services.transformAndShaderEndOfFrame = nullptr;
    GetRenderNodeMaterialHooks() = RenderNodeMaterialHooks();
    MeshRenderer::SetBatchDrawFunc(nullptr);
    Shader::UnloadDefaultShader();
    Shader::SetBuiltinShaderLoader(nullptr);
    Tintwork::SetShaderHost(nullptr);
    delete s_Host;
    s_Host = nullptr;
}
