/*
 * Holds small components that each do one job: remove or hide an object after a delay, test a
 * level's time limit, keep a host object, or remove an object once its sound has stopped or its
 * flags are set. The delayed ones wait in a coroutine begun in Start, while the others check their
 * condition in Update or when asked. Registering DestroyAfterDelay registers the whole group.
 */
#include "game/liveops/SmallBehaviours.h"

#include <cmath>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"

namespace TE = TorvoEngine;

void DestroyAfterDelay::Ctor()
{
    MonoBehaviour::Ctor();
    m_delay = 1.0f;
}

void DestroyAfterDelay::Start()
{
    StartCoroutine(DestroyLater());
}

// m_delay is read once, when the wait begins, so a later change does not move the removal.
rt::Iterator DestroyAfterDelay::DestroyLater()
{
    co_yield rt::NewObject<TE::WaitForSeconds>(m_delay);
    TE::Object::Destroy(get_gameObject());
}

void TimedRenderer::Ctor()
{
    MonoBehaviour::Ctor();
    m_duration = 1.0f;
}

void TimedRenderer::Start()
{
    StartCoroutine(HideLater());
}

// Makes the renderer visible and starts a countdown to hide it again. Without a renderer only the
// countdown runs, and it changes nothing unless one has been added by its end.
void TimedRenderer::Show()
{
    if (TE::Renderer* renderer = get_gameObject()->GetComponent<TE::Renderer>(); !TE::Object::RtIsNull(renderer))
        renderer->set_enabled(true);
    StartCoroutine(HideLater());
}

rt::Iterator TimedRenderer::HideLater()
{
    co_yield rt::NewObject<TE::WaitForSeconds>(m_duration);
    // Looked up after the wait, because the renderer may have been added or removed meanwhile.
    // Only drawing stops; the object and its other components stay.
    if (TE::Renderer* renderer = get_gameObject()->GetComponent<TE::Renderer>(); !TE::Object::RtIsNull(renderer))
        renderer->set_enabled(false);
}

// The time is cut down to hundredths before the test, and an equal time passes. With a limit of
// 30, a time of 30.009 counts as 30.00 and passes, while 30.015 counts as 30.01 and fails.
bool TimeLimitProp::IsWithinLimit(float limit, float completionTime)
{
    return limit >= std::floor(completionTime * 100.0f) / 100.0f;
}

bool TimeLimitProp::IsCompletionMetBody()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    // Without a LevelManager the time tested is 0, which meets any limit of zero or more.
    return IsWithinLimit(m_timeLimit, level != nullptr ? level->get_CompletionTime() : 0.0f);
}

// Yields once and then ends.
rt::Iterator PersistentHost::Start()
{
    co_yield nullptr;
}

void DestroyWhenSilent::Update()
{
    TE::AudioSource* source = get_gameObject()->GetComponent<TE::AudioSource>();
    // An object without an audio source stays. One whose source is not playing at the first Update
    // is destroyed right then, so the sound must have started before that.
    if (!TE::Object::RtIsNull(source) && !source->get_isPlaying())
        TE::Object::Destroy(get_gameObject());
}

// Any nonzero value counts as set. A null array gives false, but an empty one gives true, so the
// object is then removed at its first Update.
bool DestroyWhenAllSet::AllSet()
{
    if (m_flags == nullptr)
        return false;
    for (int32_t flag : *m_flags)
        if (flag == 0)
            return false;
    return true;
}

void DestroyWhenAllSet::Update()
{
    if (!AllSet())
        return;
    // Switching the object off first takes it out of the scene at once, whenever the destruction
    // itself takes effect.
    get_gameObject()->SetActive(false);
    TE::Object::Destroy(get_gameObject());
}

void DestroyAfterDelay::RegisterClass(rt::Image* image)
{
    using TE::MonoBehaviour;
    const char* ns = game::kGameNamespace;
    rt::ClassBuilder<DestroyAfterDelay, MonoBehaviour>(image, ns, "DestroyAfterDelay", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(DestroyAfterDelay, m_delay, rt::FieldAttr::Public)
        .constructor<&DestroyAfterDelay::Ctor>()
        .TORVO_RT_METHOD(DestroyAfterDelay, Start);
    // The other classes are registered from here, so one call covers them all; a class added to
    // this group needs its own line.
    TimedRenderer::RegisterClass(image);
    TimeLimitProp::RegisterClass(image);
    PersistentHost::RegisterClass(image);
    DestroyWhenSilent::RegisterClass(image);
    DestroyWhenAllSet::RegisterClass(image);
}

void TimedRenderer::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<TimedRenderer, TE::MonoBehaviour>(image, game::kGameNamespace, "TimedRenderer",
                                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(TimedRenderer, m_duration, rt::FieldAttr::Public)
        .constructor<&TimedRenderer::Ctor>()
        .TORVO_RT_METHOD(TimedRenderer, Start)
        .TORVO_RT_METHOD(TimedRenderer, Show);
}

void TimeLimitProp::RegisterClass(rt::Image* image)
{
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    rt::ClassBuilder<TimeLimitProp, MeshPropBehaviour>(image, game::kGameNamespace, "TimeLimitProp",
                                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(TimeLimitProp, m_timeLimit, rt::FieldAttr::Public)
        .constructor<&TimeLimitProp::Ctor>()
        .TORVO_RT_METHOD(TimeLimitProp, get_TimeLimit)
        .method<&TimeLimitProp::HasCompletionTestBody>("get_HasCompletionTest", V)
        .method<&TimeLimitProp::IsCompletionMetBody>("IsCompletionMet", V);
}

void PersistentHost::RegisterClass(rt::Image* image)
{
    // The singleton base is requested before the builder names it as the parent class.
    rt::ClassOf<Singleton<PersistentHost>>();
    rt::ClassBuilder<PersistentHost, Singleton<PersistentHost>>(image, game::kGameNamespace, "PersistentHost",
                                                                rt::TypeAttr::Public)
        .constructor<&PersistentHost::Ctor>()
        .TORVO_RT_METHOD(PersistentHost, Awake)
        .TORVO_RT_METHOD(PersistentHost, Start);
}

void DestroyWhenSilent::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<DestroyWhenSilent, TE::MonoBehaviour>(image, game::kGameNamespace, "DestroyWhenSilent",
                                                           rt::TypeAttr::Public)
        .constructor<&DestroyWhenSilent::Ctor>()
        .TORVO_RT_METHOD(DestroyWhenSilent, Update);
}

// m_flags is public so that other code can supply the array. AllSet is left out as a native helper
// of Update.
void DestroyWhenAllSet::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<DestroyWhenAllSet, TE::MonoBehaviour>(image, game::kGameNamespace, "DestroyWhenAllSet",
                                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(DestroyWhenAllSet, m_flags, rt::FieldAttr::Public)
        .constructor<&DestroyWhenAllSet::Ctor>()
        .TORVO_RT_METHOD(DestroyWhenAllSet, Update);
}
