#include "engine/camera/CameraClasses.h"

#include "engine/camera/Light.h"
#include "engine/camera/LightProbeProxyVolume.h"
#include "engine/camera/LightProbes.h"
#include "engine/camera/LightmapSettings.h"
#include "engine/camera/ReflectionProbes.h"
#include "engine/camera/RenderSettings.h"

TORVO_IMPLEMENT_CLASS(FlareLayer, "FlareLayer")

void RegisterCameraClassCallbacks()
{
    RegisterCameraClass();
    RegisterRenderSettingsClassCallbacks();
    RegisterLightClassCallbacks();
    RegisterLightProbesClassCallbacks();
    RegisterLightmapSettingsClassCallbacks();
    RegisterLightProbeProxyVolumeClassCallbacks();
    RegisterReflectionProbeClassCallbacks();
    RegisterClassCallbacks(FlareLayer::kClassID, &FlareLayer::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
