#include "engine/camera/CameraClasses.h"

TORVO_IMPLEMENT_CLASS(Camera, "Camera")
TORVO_IMPLEMENT_CLASS(FlareLayer, "FlareLayer")

void RegisterCameraClassCallbacks()
{
    RegisterClassCallbacks(Camera::kClassID, &Camera::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
    RegisterClassCallbacks(FlareLayer::kClassID, &FlareLayer::RegisterClassInfoStatic, nullptr, nullptr, nullptr);
}
