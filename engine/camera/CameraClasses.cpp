/*
 * Ties a FlareLayer's add and remove events to the flare manager, keyed by the instance ID of the
 * camera on the same game object, and registers the class callbacks of the camera components. Both
 * events look the camera up afresh through one helper, so the layer itself stores no ID.
 */
#include "engine/camera/CameraClasses.h"

#include "engine/camera/Flare.h"
#include "engine/camera/FlareManager.h"
#include "engine/camera/Light.h"
#include "engine/camera/Projector.h"
#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/camera/RenderSettings.h"

TORVO_IMPLEMENT_CLASS(FlareLayer, "FlareLayer")

namespace
{
// Returns 0 when the layer has no game object or no Camera beside it; both callers take 0 as
// nothing to do.
int32_t CameraIDOf(const FlareLayer& layer)
{
    GameObject* gameObject = layer.GetGameObjectPtr();
    Camera* camera = gameObject != nullptr ? gameObject->QueryComponent<Camera>() : nullptr;
    return camera != nullptr ? camera->GetInstanceID() : 0;
}
} // namespace

void FlareLayer::AddToManager()
{
    if (const int32_t camera = CameraIDOf(*this); camera != 0)
        GetFlareManager().AddCamera(camera);
}

void FlareLayer::RemoveFromManager()
{
    // A null manager is accepted here: with none there is no camera to forget.
    FlareManager* flares = PeekFlareManager();
    if (const int32_t camera = CameraIDOf(*this); camera != 0 && flares != nullptr)
        flares->RemoveCamera(camera);
}

void RegisterCameraClassCallbacks()
{
    RegisterCameraClass();
    RegisterRenderSettingsClassCallbacks();
    RegisterLightClassCallbacks();
    RegisterFlareClassCallbacks();
    RegisterProjectorClassCallbacks();
    RegisterLightProbesClassCallbacks();
    RegisterLightmapSettingsClassCallbacks();
    RegisterLightProbeProxyVolumeClassCallbacks();
    RegisterReflectionProbeClassCallbacks();
    RegisterClassCallbacks(FlareLayer::kClassID, &FlareLayer::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
