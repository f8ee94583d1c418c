/*
 * Answers the support question and keeps the recording's metadata in step with the kit.
 * RegisterClass has to run first: it stores the kit's answer in s_supported, and until then
 * SetMetadata drops its entries. Entries go both to the local dictionary and to the kit, while
 * GetMetadata reads the dictionary alone.
 */
#include "game/services/ReplayRecording.h"

#include <string>

#include "engine/scripting/api/platform/Notifications.h"
#include "game/core/GameConstants.h"
#include "platform/runtime/ClassBuilder.h"

bool ReplayRecording::get_IsSupported()
{
    // The generation test applies only to this answer; the other methods look at s_supported
    // alone.
    return s_supported && TorvoEngine::iOS::Device::get_generation() != kUnsupportedGeneration;
}

void ReplayRecording::SetMetadata(rt::String* key, rt::String* value)
{
    if (!s_supported || key == nullptr)
        return;
    if (s_metadata == nullptr)
        s_metadata = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
    // A null value stays null here but reaches the kit as empty text, so GetMetadata returns null
    // for it, just as for a key that was never set.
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
        .TORVO_RT_STATIC_FIELD(R, s_supported, P)
        .TORVO_RT_STATIC_FIELD(R, s_recording, P)
        .TORVO_RT_STATIC_FIELD(R, s_paused, P)
        .TORVO_RT_STATIC_FIELD(R, s_metadata, P)
        .TORVO_RT_STATIC_FIELD(R, s_hasLastRecording, P)
        .TORVO_RT_STATIC_FIELD(R, s_playbacks, P)
        .TORVO_RT_METHOD(R, get_IsSupported, S)
        .TORVO_RT_METHOD(R, set_TargetFrameRate, S)
        .TORVO_RT_METHOD(R, set_LowMemoryMode, S)
        .TORVO_RT_METHOD(R, get_IsRecording, S)
        .TORVO_RT_METHOD(R, get_IsPaused, S)
        .TORVO_RT_METHOD(R, get_IsBusy, S)
        .TORVO_RT_METHOD(R, get_IsReady, S)
        .TORVO_RT_METHOD(R, Stop, S)
        .TORVO_RT_METHOD(R, PlayLastRecording, S)
        .TORVO_RT_METHOD(R, Pause, S)
        .TORVO_RT_METHOD(R, SetMetadata, S)
        .TORVO_RT_METHOD(R, GetMetadata, S);
}
