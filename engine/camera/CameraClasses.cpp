#include "engine/camera/CameraClasses.h"

TORVO_IMPLEMENT_CLASS(FlareLayer, "FlareLayer")

void RegisterCameraClassCallbacks()
{
    RegisterCameraClass();
    RegisterClassCallbacks(FlareLayer::kClassID, &FlareLayer::RegisterClassInfoStatic, nullptr, nullptr,
                           nullptr);
}
