/*
 * Gives four small scene components their behaviour and registers them with the runtime. Two work
 * from Update: the overlay fade advances a progress value until it destroys its own object, and
 * the animation timer counts down, replays and draws a new interval. The other two act once and
 * then destroy their object: one sends the session's mode from Start, the other fires an event
 * when Trigger is called. That event lives in static fields, so its handlers are shared by the
 * trigger instances and outlive them until they are removed or ResetEvent drops them.
 */
#include "game/scenery/LevelBehaviours.h"

#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/GameSession.h"
#include "game/scenery/SceneryConstants.h"
#include "game/scenery/SpriteSeams.h"
#include "platform/runtime/ClassBuilder.h"

using TorvoEngine::Color;
namespace TE = TorvoEngine;

void LevelFadeOut::Update()
{
    // At 10 per second a fade that starts from 0 lasts about 0.1 s, some six frames at 60 frames a
    // second.
    progress += TE::Time::get_deltaTime() * kSpeed;
    TE::Material* material = TE::Deref(get_gameObject()->GetComponent<TE::Renderer>())->get_material();
    TE::Deref(material)->set_color(Color::Lerp(Color{0.0f, 0.0f, 0.0f, 1.0f}, targetColor, progress));
    if (progress >= 1.0f)
        TE::Object::Destroy(get_gameObject());
}

void RandomIntervalAnimation::Start()
{
    timeLeft = TE::Random::Range(minimumInterval, maximumInterval);
}

void RandomIntervalAnimation::Update()
{
    timeLeft -= TE::Time::get_deltaTime();
    if (timeLeft > 0.0f)
        return;
    // The new interval is a full fresh draw: time overshot below zero is dropped, not carried
    // over. This runs before the animation call, so the timer is positive again for a positive
    // range.
    timeLeft = TE::Random::Range(minimumInterval, maximumInterval);
    game::scenery::PlaySpriteAnimation(get_gameObject(),
                                       rt::StringNew(game::scenery::kRandomIntervalAnimationName));
}

void GameModeEventSender::Start()
{
    const int32_t mode = TE::Deref(Singleton<GameSession>::get_Instance())->get_Mode();
    EventManager::Send<CurrentModeEvent>(CurrentModeEvent{mode});
    TE::Object::Destroy(get_gameObject());
}

namespace
{
void DoNothing() {}
} // namespace

void OneShotEventTrigger::ResetEvent()
{
    // The no-op delegate is made once and reused. It keeps the event non-null after a reset, so
    // Trigger can invoke it even when no handler has been added.
    if (s_noOp == nullptr)
        s_noOp = rt::NewDelegate<GameAction, &DoNothing>();
    s_triggered = s_noOp;
}

void OneShotEventTrigger::add_Triggered(GameAction* handler)
{
    rt::EventAdd(s_triggered, handler);
}

void OneShotEventTrigger::remove_Triggered(GameAction* handler)
{
    rt::EventRemove(s_triggered, handler);
}

void OneShotEventTrigger::Trigger()
{
    // Handlers run before the destroy request and stay subscribed afterwards, so a second trigger
    // in the scene calls them again.
    TE::Deref(s_triggered)->Invoke();
    TE::Object::Destroy(get_gameObject());
}

void RegisterLevelBehaviourClasses(rt::Image* image)
{
    const char* ns = game::kGameNamespace;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t S = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    constexpr uint32_t Static = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using F = LevelFadeOut;
    rt::ClassBuilder<F, TE::MonoBehaviour>(image, ns, "LevelFadeOut", S)
        .TORVO_RT_FIELD(F, progress, P)
        .TORVO_RT_FIELD(F, targetColor, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Update, rt::MethodAttr::Private);
    using R = RandomIntervalAnimation;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, ns, "RandomIntervalAnimation", S)
        .TORVO_RT_FIELD(R, minimumInterval, P)
        .TORVO_RT_FIELD(R, maximumInterval, P)
        .TORVO_RT_FIELD(R, timeLeft, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Start, rt::MethodAttr::Private)
        .TORVO_RT_METHOD(R, Update, rt::MethodAttr::Private);
    rt::ClassBuilder<GameModeEventSender, TE::MonoBehaviour>(image, ns, "GameModeEventSender", S)
        .constructor<&GameModeEventSender::Ctor>()
        .TORVO_RT_METHOD(GameModeEventSender, Start, rt::MethodAttr::Private);
    using O = OneShotEventTrigger;
    rt::ClassBuilder<O, TE::MonoBehaviour>(image, ns, "OneShotEventTrigger", S)
        .TORVO_RT_STATIC_FIELD(O, s_triggered, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(O, s_noOp, rt::FieldAttr::Private)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, ResetEvent, Static)
        .TORVO_RT_METHOD(O, add_Triggered, Static)
        .TORVO_RT_METHOD(O, remove_Triggered, Static)
        .TORVO_RT_METHOD(O, Trigger);
}
