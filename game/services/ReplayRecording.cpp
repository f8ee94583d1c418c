#include "game/services/ReplayRecording.h"

#include <string>

#include "engine/scripting/api/platform/Notifications.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

bool ReplayRecording::get_IsSupported()
{
    return s_supported && TorvoEngine::iOS::Device::get_generation() != kUnsupportedGeneration;
}

void ReplayRecording::SetMetadata(rt::String* key, rt::String* value)
{
    if (!s_supported || key == nullptr)
        return;
    if (s_metadata == nullptr)
        s_metadata = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
    s_metadata->set_Item(key, value);
    gamerecord::Recorder::SetMetadata(rt::StringToUtf8(key),
                                      value != nullptr ? rt::StringToUtf8(value) : std::string());
}

rt::String* ReplayRecording::GetMetadata(rt::String* key)
{
    rt::String* value = nullptr;
    if (s_metadata != nullptr && key != nullptr)
        s_metadata->TryGetValue(key, &value);
    return value;
}

void ReplayRecording::RegisterClass(rt::Image* image)
{
    using R = ReplayRecording;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // The kit's answer when the game's classes come up.
    s_supported = gamerecord::Recorder::IsAvailable();
    constexpr uint32_t P = rt::FieldAttr::Public;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "ReplayRecording", rt::TypeAttr::Public)
        .staticField("s_supported", &R::s_supported, P)
        .staticField("s_recording", &R::s_recording, P)
        .staticField("s_paused", &R::s_paused, P)
        .staticField("s_metadata", &R::s_metadata, P)
        .staticField("s_hasLastRecording", &R::s_hasLastRecording, P)
        .staticField("s_playbacks", &R::s_playbacks, P)
        .method<&R::get_IsSupported>("get_IsSupported", S)
        .method<&R::set_TargetFrameRate>("set_TargetFrameRate", S)
        .method<&R::set_LowMemoryMode>("set_LowMemoryMode", S)
        .method<&R::get_IsRecording>("get_IsRecording", S)
        .method<&R::get_IsPaused>("get_IsPaused", S)
        .method<&R::get_IsBusy>("get_IsBusy", S)
        .method<&R::get_IsReady>("get_IsReady", S)
        .method<&R::Stop>("Stop", S)
        .method<&R::PlayLastRecording>("PlayLastRecording", S)
        .method<&R::Pause>("Pause", S)
        .method<&R::SetMetadata>("SetMetadata", S)
        .method<&R::GetMetadata>("GetMetadata", S);
}
