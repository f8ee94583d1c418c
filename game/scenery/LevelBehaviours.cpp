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
        .field("progress", &F::progress, P)
        .field("targetColor", &F::targetColor, P)
        .constructor<&F::Ctor>()
        .method<&F::Update>("Update", rt::MethodAttr::Private);
    using R = RandomIntervalAnimation;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, ns, "RandomIntervalAnimation", S)
        .field("minimumInterval", &R::minimumInterval, P)
        .field("maximumInterval", &R::maximumInterval, P)
        .field("timeLeft", &R::timeLeft, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .method<&R::Start>("Start", rt::MethodAttr::Private)
        .method<&R::Update>("Update", rt::MethodAttr::Private);
    rt::ClassBuilder<GameModeEventSender, TE::MonoBehaviour>(image, ns, "GameModeEventSender", S)
        .constructor<&GameModeEventSender::Ctor>()
        .method<&GameModeEventSender::Start>("Start", rt::MethodAttr::Private);
    using O = OneShotEventTrigger;
    rt::ClassBuilder<O, TE::MonoBehaviour>(image, ns, "OneShotEventTrigger", S)
        .staticField("s_triggered", &O::s_triggered, rt::FieldAttr::Private)
        .staticField("s_noOp", &O::s_noOp, rt::FieldAttr::Private)
        .constructor<&O::Ctor>()
        .method<&O::ResetEvent>("ResetEvent", Static)
        .method<&O::add_Triggered>("add_Triggered", Static)
        .method<&O::remove_Triggered>("remove_Triggered", Static)
        .method<&O::Trigger>("Trigger");
}
