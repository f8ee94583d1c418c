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
    return !TorvoEngine::Application::get_isEditor();
}

void DeviceInfo::RegisterClass(rt::Image* image)
{
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<DeviceInfo>(image, game::kGameNamespace, "DeviceInfo", rt::TypeAttr::Public)
        .staticField("s_activePlatform", &DeviceInfo::s_activePlatform, rt::FieldAttr::Private)
        .staticField("s_isDesktop", &DeviceInfo::s_isDesktop, rt::FieldAttr::Private)
        .method<&DeviceInfo::get_PersistentDataPath>("get_PersistentDataPath", S)
        .method<&DeviceInfo::get_ActivePlatform>("get_ActivePlatform", S)
        .method<&DeviceInfo::get_IsDevice>("get_IsDevice", S)
        .method<&DeviceInfo::get_IsDesktop>("get_IsDesktop", S)
        .method<&DeviceInfo::get_HasPlatformFlag>("get_HasPlatformFlag", S);
}
