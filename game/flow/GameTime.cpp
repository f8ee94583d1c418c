/*
 * Pausing goes through SetPaused, whether a caller asks directly or HandlePauseMessage does on an
 * outside text, so the flag, the engine's time scale and the event change together. The state is
 * static, while Update and FixedUpdate each keep their own real-time stamp. Whichever of the two
 * ran last decides, through s_inFixedStep, which delta get_RealDeltaTime returns.
 */
#include "game/flow/GameTime.h"

#include <algorithm>
#include <cstring>

#include "engine/scripting/api/input/Time.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/FlowConstants.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// Limits a measured gap to between 0 and 1 second, so a stall of 5 seconds counts as 1. The first
// measurement starts from a stamp of 0, covers the whole time since startup and is cut the same
// way.
float ClampDelta(float delta)
{
    return std::clamp(delta, 0.0f, 1.0f);
}

bool TextIs(rt::String* text, const char* expected)
{
    return text != nullptr && rt::StringToUtf8(text) == expected;
}
} // namespace

void GameTime::SetPaused(bool paused)
{
    rt::Frame frame;
    // Set before the event goes out, so a listener that reads get_IsPaused sees the new state.
    s_isPaused = paused;
    TorvoEngine::Time::set_timeScale(paused ? 0.0f : 1.0f);
    EventManager::Send<PauseChangedEvent>(PauseChangedEvent{s_isPaused});
}

float GameTime::get_DeltaTime()
{
    return TorvoEngine::Time::get_deltaTime();
}

float GameTime::get_TimeScaleSetting()
{
    return s_useSecondStep ? s_secondStep : TorvoEngine::Time::get_fixedDeltaTime();
}

void GameTime::HandlePauseMessage(rt::String* message)
{
    rt::Frame frame;
    if (TextIs(message, game::kPauseMessageText))
    {
        // A repeated pause text must not store the state again: it would record the pause made by
        // the first one, and the resume text would then leave the game stopped.
        if (!s_pausedByMessage)
            s_pausedBeforeMessage = s_isPaused;
        s_pausedByMessage = true;
        SetPaused(true);
    }
    else if (TextIs(message, game::kResumeMessageText))
    {
        s_pausedByMessage = false;
        // With true stored, the game was already paused before the message and stays so; with
        // false, it runs again.
        if (!s_pausedBeforeMessage)
            SetPaused(false);
    }
}

void GameTime::Awake()
{
    rt::Frame frame;
    TorvoEngine::Object::DontDestroyOnLoad(get_gameObject());
    s_instance = this;
}

void GameTime::Update()
{
    s_inFixedStep = false;
    const float now = TorvoEngine::Time::get_realtimeSinceStartup();
    s_frameRealDelta = ClampDelta(now - s_frameRealTime);
    s_frameRealTime = now;
}

void GameTime::FixedUpdate()
{
    s_inFixedStep = true;
    const float now = TorvoEngine::Time::get_realtimeSinceStartup();
    // Measured against the fixed step's own stamp, so the delta spans two fixed steps and not the
    // gap since the last frame.
    s_fixedRealDelta = ClampDelta(now - s_fixedRealTime);
    s_fixedRealTime = now;
}

void GameTime::RegisterClass(rt::Image* image)
{
    using G = GameTime;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<G, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "GameTime",
                                                    rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_STATIC_FIELD(G, s_instance, P)
        .TORVO_RT_STATIC_FIELD(G, s_useSecondStep, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(G, s_secondStep, rt::FieldAttr::Public)
        .TORVO_RT_STATIC_FIELD(G, s_frameRealDelta, P)
        .TORVO_RT_STATIC_FIELD(G, s_frameRealTime, P)
        .TORVO_RT_STATIC_FIELD(G, s_fixedRealTime, P)
        .TORVO_RT_STATIC_FIELD(G, s_fixedRealDelta, P)
        .TORVO_RT_STATIC_FIELD(G, s_inFixedStep, P)
        .TORVO_RT_STATIC_FIELD(G, s_isPaused, P)
        .TORVO_RT_STATIC_FIELD(G, s_pausedBeforeMessage, P)
        .TORVO_RT_STATIC_FIELD(G, s_pausedByMessage, P)
        .TORVO_RT_METHOD(G, get_IsPaused, S)
        .TORVO_RT_METHOD(G, SetPaused, S)
        .TORVO_RT_METHOD(G, get_RealDeltaTime, S)
        .TORVO_RT_METHOD(G, get_DeltaTime, S)
        .TORVO_RT_METHOD(G, get_TimeScaleSetting, S)
        .TORVO_RT_METHOD(G, HandlePauseMessage)
        .TORVO_RT_METHOD(G, Awake)
        .TORVO_RT_METHOD(G, Update)
        .TORVO_RT_METHOD(G, FixedUpdate);
}
