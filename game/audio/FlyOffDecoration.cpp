/*
 * Two components watch the speed of the transform they sit on and release its decoration once the
 * speed passes a threshold. They share the helpers for finding, spawning and detaching, and differ
 * in how they wait: FlyOffDecoration steps a small state machine in Update, while
 * FlyOffDecorationPolled runs one coroutine. In both, a first position and time are stored when
 * the level's timer is running, later samples are compared with the previous one, and the
 * component's own object is destroyed after the detach. Start must run first, since it sets the
 * decoration that the later steps use.
 */
#include "game/audio/FlyOffDecoration.h"

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
// The session is in level play in the decorations' episode.
bool InEpisode(const char* key)
{
    if (!GameSession::IsInstantiated())
        return false;
    GameSession* session = GameSession::s_instance;
    return session->get_Mode() == 4 && rt::StringToUtf8(session->GetEpisodeIdentifier()) == key;
}

// Whatever child comes first is taken as the decoration, so another child placed before it would
// be picked instead.
GameObject* FirstChild(Transform* t)
{
    return t->get_childCount() > 0 ? t->GetChild(0)->get_gameObject() : nullptr;
}

// A random prefab of the list cloned at the transform's pose and put under it; with `keepOffset` at the
// prefab's own local position.
GameObject* SpawnDecoration(rt::Array<GameObject*>* prefabs, Transform* t, bool keepOffset)
{
    // The list must hold at least one prefab, because its length is the upper end of the random
    // range. Both callers check this first.
    GameObject* prefab = (*prefabs)[Random::Range(0, prefabs->Length())];
    Object* clone = Object::Instantiate(prefab, t->get_position(), t->get_rotation());
    auto* decoration = rt::As<GameObject>(clone);
    // A clone that is null or no GameObject raises a cast error here, so the callers get a usable
    // object or none of the code after the call runs.
    if (decoration == nullptr)
        rt::RaiseInvalidCastException(clone != nullptr ? rt::ObjectGetClass(clone) : nullptr,
                                      rt::ClassOf<GameObject>());
    decoration->get_transform()->set_parent(t);
    if (keepOffset)
        decoration->get_transform()->set_localPosition(Deref(prefab)->get_transform()->get_localPosition());
    return decoration;
}

// A missing controller and one of another type both come back as nullptr, which leaves callers a
// single test to make.
LevelManager* Level()
{
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    return Object::op_Implicit(level) ? level : nullptr;
}

// The decoration leaves: the owner's transform unparented with identity local rotation, the pivot keeping
// its world rotation, the decoration's animation played. False without a pivot (nothing changes).
bool Detach(Transform* own, GameObject* decoration)
{
    Transform* pivot = Deref(decoration)->get_transform()->FindChild(rt::StringNew(flyoff::kPivotChild));
    if (!Object::op_Implicit(pivot))
        return false;
    // The rotation is read before the owner is touched, because resetting the owner turns
    // everything below it. If the owner is turned by 90 degrees and the pivot adds nothing, the
    // pivot would drop to 0 without the write-back of the kept 90.
    const Quaternion kept = pivot->get_rotation();
    own->set_parent(nullptr);
    own->set_localRotation(Quaternion::get_identity());
    pivot->set_rotation(kept);
    if (auto* animation = decoration->GetComponent<Animation>(); Object::op_Implicit(animation))
        animation->Play();
    return true;
}

// Average speed since the last sample: 0.5 units in 0.1 seconds give 5. The last sample must come
// from an earlier time, or the division is by zero.
float SampleSpeed(Transform* own, Vector3 lastPosition, float lastTime)
{
    return Vector3::Distance(own->get_position(), lastPosition) / (Time::get_time() - lastTime);
}
} // namespace

void FlyOffDecoration::Ctor()
{
    MonoBehaviour::Ctor();
    m_speedThreshold = 1.0f;
    m_hasRunState = true;
}

void FlyOffDecoration::Start()
{
    m_transform = get_transform();
    m_decoration = FirstChild(m_transform);
    const bool hasPrefabs = m_prefabs != nullptr && m_prefabs->Length() > 0;
    if (m_decoration == nullptr && hasPrefabs && InEpisode(flyoff::kEpisodeKey))
    {
        m_decoration = SpawnDecoration(m_prefabs, m_transform, true);
        m_hasRunState = true;
        m_runState = 0;
    }
    // Without a session the object is kept, but nothing is spawned for it. With one, the episode
    // must match, though not the session mode that InEpisode also asks for. An object with no
    // prefabs is removed even if it already has a child.
    const bool keep = hasPrefabs && (!GameSession::IsInstantiated() ||
                                     rt::StringToUtf8(GameSession::s_instance->GetEpisodeIdentifier()) ==
                                         flyoff::kEpisodeKey);
    if (!keep)
        Object::DestroyImmediate(get_gameObject(), false);
}

// Each state hands over to the next on a later frame, so the detach happens one frame after the
// fast sample.
void FlyOffDecoration::Update()
{
    if (!m_hasRunState)
        return;
    switch (m_runState)
    {
    case 0:
        if (LevelManager* level = Level();
            level != nullptr && level->get_GameState() == 6 && level->get_TimerValue() > 0.0f)
        {
            // This first sample gives state 1 something to measure against on the next frame.
            // Without it the speed would be taken from a position that was never recorded.
            m_lastPosition = m_transform->get_position();
            m_lastTime = Time::get_time();
            m_runState = 1;
        }
        break;
    case 1:
        if (SampleSpeed(m_transform, m_lastPosition, m_lastTime) > m_speedThreshold)
        {
            m_runState = 2;
            break;
        }
        // The sample is replaced every frame, so the threshold applies to the current speed and
        // not to the average since the start. A speed equal to the threshold does not trigger.
        m_lastPosition = m_transform->get_position();
        m_lastTime = Time::get_time();
        break;
    case 2:
        Detach(m_transform, m_decoration);
        // Clearing the flag makes later updates return at once, so the detach and the timer start
        // a single time. The timer starts even if Detach found no pivot, and the object then
        // disappears without flying off.
        m_hasRunState = false;
        StartCoroutine(
            CallAfter(rt::NewDelegate<GameAction, &FlyOffDecoration::SelfDestruct>(this), flyoff::kLifetime));
        break;
    default:
        break;
    }
}

void FlyOffDecoration::SetVisible(bool visible)
{
    if (!Object::op_Implicit(m_decoration))
        return;
    rt::Array<Renderer*>* renderers = m_decoration->GetComponentsInChildren<Renderer>(true);
    for (int32_t i = 0; renderers != nullptr && i < renderers->Length(); ++i)
        (*renderers)[i]->set_enabled(visible);
}

// It uses nothing of the component, so it can be static. A null action just lets the wait run out.
rt::Iterator FlyOffDecoration::CallAfter(GameAction* action, float seconds)
{
    co_yield rt::NewObject<WaitForSeconds>(seconds);
    if (action != nullptr)
        action->Invoke();
}

// After a detach the owner has no parent, so the part it came from stays while the decoration
// below it goes too.
void FlyOffDecoration::SelfDestruct()
{
    Object::Destroy(get_gameObject());
}

void FlyOffDecorationPolled::Ctor()
{
    MonoBehaviour::Ctor();
    m_speedThreshold = 1.0f;
}

// Unlike the other variant, an object outside the episode is not destroyed here; it just gets no
// spawned decoration. The game state is tested once, so a component that starts in another state
// begins no tracking from here.
void FlyOffDecorationPolled::Start()
{
    Transform* own = get_transform();
    m_decoration = FirstChild(own);
    if (m_decoration == nullptr && m_prefabs != nullptr && m_prefabs->Length() > 0 &&
        InEpisode(flyoff::kPolledEpisodeKey))
        m_decoration = SpawnDecoration(m_prefabs, own, false);
    LevelManager* level = Level();
    if (m_decoration != nullptr && level != nullptr && level->get_GameState() == 6)
        StartCoroutine(Track());
}

rt::Iterator FlyOffDecorationPolled::Track()
{
    Transform* own = get_transform();
    for (;;)
    {
        // The level is fetched again at each poll, so one that is missing for a time just prolongs
        // the wait.
        LevelManager* level = Level();
        if (level != nullptr && level->get_TimerValue() > 0.0f)
            break;
        co_yield rt::NewObject<WaitForSeconds>(flyoff::kPollInterval);
    }
    Vector3 lastPosition = own->get_position();
    float lastTime = Time::get_time();
    // This wait puts time between the first sample and the first measurement, which would
    // otherwise divide by zero.
    co_yield rt::NewObject<WaitForSeconds>(flyoff::kPollInterval);
    for (;;)
    {
        if (SampleSpeed(own, lastPosition, lastTime) > m_speedThreshold)
        {
            // The result is ignored, so the object is destroyed after the same delay whether or
            // not a pivot was found.
            Detach(own, m_decoration);
            co_yield rt::NewObject<WaitForSeconds>(flyoff::kLifetime);
            break;
        }
        lastPosition = own->get_position();
        lastTime = Time::get_time();
        co_yield rt::NewObject<WaitForSeconds>(flyoff::kPollInterval);
    }
    Object::Destroy(get_gameObject());
}

void FlyOffDecoration::RegisterClass(rt::Image* image)
{
    using F = FlyOffDecoration;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<F, MonoBehaviour>(image, game::kGameNamespace, "FlyOffDecoration", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(F, m_speedThreshold, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(F, m_prefabs, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(F, m_hasRunState, P)
        .TORVO_RT_FIELD(F, m_runState, P)
        .TORVO_RT_FIELD(F, m_lastPosition, P)
        .TORVO_RT_FIELD(F, m_lastTime, P)
        .TORVO_RT_FIELD(F, m_transform, P)
        .TORVO_RT_FIELD(F, m_decoration, P)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Start)
        .TORVO_RT_METHOD(F, Update)
        .TORVO_RT_METHOD(F, SetVisible)
        .TORVO_RT_METHOD(F, CallAfter, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(F, SelfDestruct);
}

void FlyOffDecorationPolled::RegisterClass(rt::Image* image)
{
    using F = FlyOffDecorationPolled;
    rt::ClassBuilder<F, MonoBehaviour>(image, game::kGameNamespace, "FlyOffDecorationPolled",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(F, m_prefabs, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(F, m_speedThreshold, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(F, m_decoration, rt::FieldAttr::Private)
        .constructor<&F::Ctor>()
        .TORVO_RT_METHOD(F, Start)
        .TORVO_RT_METHOD(F, Track);
}

// Both classes are registered through this one call, so a further variant would be added here.
void RegisterFlyOffClasses(rt::Image* image)
{
    FlyOffDecoration::RegisterClass(image);
    FlyOffDecorationPolled::RegisterClass(image);
}
