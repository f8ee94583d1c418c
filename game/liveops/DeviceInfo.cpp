/*
 * Forwards the path and editor questions to the engine's Application on each call, storing no
 * result here, and describes the class to the runtime.
 */
#include "game/liveops/DeviceInfo.h"

#include "engine/scripting/api/core/Application.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

rt::String* DeviceInfo::get_PersistentDataPath()
{
    return TorvoEngine::Application::get_persistentDataPath();
}

bool DeviceInfo::get_IsDevice()
{
    // Anything outside the editor counts, so a desktop player also gives true; get_IsDesktop tells
    // it apart.
    return !TorvoEngine::Application::get_isEditor();
}

void DeviceInfo::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // Both static fields are registered as private, the getters as public; a new getter needs its
    // own entry here.
    rt::ClassBuilder<DeviceInfo>(image, game::kGameNamespace, "DeviceInfo", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(DeviceInfo, s_activePlatform, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(DeviceInfo, s_isDesktop, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(DeviceInfo, get_PersistentDataPath, S)
        .TORVO_RT_METHOD(DeviceInfo, get_ActivePlatform, S)
        .TORVO_RT_METHOD(DeviceInfo, get_IsDevice, S)
        .TORVO_RT_METHOD(DeviceInfo, get_IsDesktop, S)
        .TORVO_RT_METHOD(DeviceInfo, get_HasPlatformFlag, S);
}
