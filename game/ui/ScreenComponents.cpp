/*
 * Shows, plays, detaches and advances the objects of a screen from the engine's component
 * callbacks; the components share no state. Engine references pass a liveness check before most
 * uses, because a destroyed engine object can leave a non-null pointer behind. The two realtime
 * components step their target by unscaled frame time, and only while the time scale differs from
 * 1; at 1 the engine moves it. The registration functions describe each class to the scripting
 * runtime, and the last function runs them all.
 */
#include "game/ui/ScreenComponents.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/math/Random.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/GameConstants.h"
#include "game/ui/TransformUtil.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace screen_components
{
// Uses the engine's own conversion to bool rather than a null comparison, so a destroyed object
// counts as absent too.
bool Alive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace screen_components

void VariantSelector::Ctor()
{
    MonoBehaviour::Ctor();
    // -1 means no variant is fixed: SelectFixedOrRandom then draws one, while Select(-1) hides
    // them all.
    m_index = -1;
}

void VariantSelector::Select(int32_t index)
{
    // Without variants the call ends before m_index is written, so the earlier index stays.
    if (m_variants == nullptr || m_variants->get_Count() == 0)
        return;
    // Each live variant is set on or off in one pass. With three variants, index 1 gives off, on,
    // off, while index 5 turns all three off. Destroyed entries are skipped but keep their place
    // in the count.
    for (int32_t j = 0; j < m_variants->get_Count(); ++j)
        if (TE::GameObject* variant = m_variants->get_Item(j); screen_components::Alive(variant))
            variant->SetActive(j == index);
    // Kept even when it lies outside the list, so m_index is no proof that a variant is showing.
    m_index = index;
}

void VariantSelector::SelectFixedOrRandom()
{
    // Select stores the index it is given, so a random draw becomes the fixed choice: if the first
    // call draws 2, later calls show 2 again.
    if (m_index >= 0)
    {
        Select(m_index);
        return;
    }
    const int32_t count = m_variants != nullptr ? m_variants->get_Count() : 0;
    // The integer Range leaves out its upper bound: a count of 3 gives 0, 1 or 2, each a valid
    // index.
    if (count > 0)
        Select(TE::Random::Range(0, count));
}

void VariantSelector::Start()
{
    // With m_index still at -1 this hides every variant until something selects one.
    if (m_selectOnStart)
        Select(m_index);
}

void TripleAnimationTrigger::Awake()
{
    auto find = [this](const char* name) -> TE::Animation*
    {
        TE::Transform* child = TransformUtil::FindChildRecursive(get_transform(), rt::StringNew(name));
        // A missing child gives null instead of an error, and OnStateChanged passes over it, so a
        // prefab may carry fewer than three animations.
        return screen_components::Alive(child) ? child->get_gameObject()->GetComponent<TE::Animation>() : nullptr;
    };
    m_animationA = find(kChildA);
    m_animationB = find(kChildB);
    m_animationC = find(kChildC);
}

void TripleAnimationTrigger::OnStateChanged(int32_t state)
{
    if (state == 1)
    {
        if (m_onDone != nullptr)
            m_onDone->Invoke();
        return;
    }
    if (state != 0)
        return;
    // An animation already running is left alone, so a repeated state 0 does not restart it.
    for (TE::Animation* animation : {m_animationA, m_animationB, m_animationC})
        if (screen_components::Alive(animation) && !animation->get_isPlaying())
            animation->Play();
}

void DetachedChildGroup::OnDisable()
{
    if (m_children == nullptr)
        m_children = rt::NewObject<rt::List<TE::Transform*>>();
    TE::Transform* transform = get_transform();
    if (!screen_components::Alive(transform->get_parent()))
    {
        // A fresh list drops the entries of the previous hide; otherwise children moved elsewhere
        // since then would be pulled back by OnEnable.
        m_children = rt::NewObject<rt::List<TE::Transform*>>();
        // The children are listed first and detached in a second loop, because detaching shifts
        // the indexes. Detaching A from A, B, C in this loop would move B to index 0, and index 1
        // would then reach C and miss B.
        for (int32_t i = 0; i < transform->get_childCount(); ++i)
            m_children->Add(transform->GetChild(i));
        for (int32_t i = 0; i < m_children->get_Count(); ++i)
            m_children->get_Item(i)->set_parent(nullptr);
    }
    // Set for a group with a parent as well, although its children stay attached.
    get_gameObject()->set_hideFlags(TE::HideFlags::HideAndDontSave);
}

void DetachedChildGroup::OnEnable()
{
    get_gameObject()->set_hideFlags(TE::HideFlags::None);
    // The list is not emptied here. A child destroyed while the group was hidden fails the
    // liveness test and is skipped.
    for (int32_t i = 0; m_children != nullptr && i < m_children->get_Count(); ++i)
        if (TE::Transform* child = m_children->get_Item(i); screen_components::Alive(child))
            child->set_parent(get_transform());
}

void DetachedChildGroup::OnDestroy()
{
    get_gameObject()->set_hideFlags(TE::HideFlags::None);
}

void RealtimeAnimation::Update()
{
    if (!screen_components::Alive(m_animation))
        return;
    TE::AnimationClip* clip = m_animation->get_clip();
    if (!screen_components::Alive(clip))
        return;
    // The state is looked up by the name of the default clip, and there may be none under that
    // name.
    TE::AnimationState* state = m_animation->GetState(clip->get_name());
    if (TE::TrackedNativeReference::RtIsNull(state))
        return;
    if (m_animation->get_isPlaying() && TE::Time::get_timeScale() != 1.0f)
    {
        // The component keeps its own clock, since at time scale 0 the engine would not advance
        // the state. Sample then applies the pose for the time just written.
        m_time += TE::Time::get_unscaledDeltaTime();
        state->set_time(m_time);
        m_animation->Sample();
    }
    // Tested at every time scale. With a 1 second clip, a time of 1.02 stops the animation, and
    // clearing m_time lets the next play start from the beginning.
    if (state->get_time() > clip->get_length())
    {
        m_animation->Stop();
        m_time = 0.0f;
    }
}

void RealtimeParticles::Update()
{
    // Looked up again each frame while none is held, so a particle system added later is still
    // picked up.
    if (!screen_components::Alive(m_particles))
        m_particles = get_gameObject()->GetComponent<TE::ParticleSystem>();
    if (!screen_components::Alive(m_particles) || TE::Time::get_timeScale() == 1.0f)
        return;
    // The last argument keeps the simulation from restarting, so each step adds to the one before;
    // the second includes the child systems.
    m_particles->Simulate(TE::Time::get_unscaledDeltaTime(), true, false);
}

void VariantSelector::RegisterClass(rt::Image* image)
{
    using V = VariantSelector;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    rt::ClassBuilder<V, TE::MonoBehaviour>(image, game::kGameNamespace, "VariantSelector",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(V, m_variants, Pub)
        .TORVO_RT_FIELD(V, m_selectOnStart, Pub)
        .TORVO_RT_FIELD(V, m_index, Pub)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, Select)
        .TORVO_RT_METHOD(V, SelectFixedOrRandom)
        .TORVO_RT_METHOD(V, Start)
        .TORVO_RT_METHOD(V, get_Index);
}

void TripleAnimationTrigger::RegisterClass(rt::Image* image)
{
    using T = TripleAnimationTrigger;
    // The delegate type is registered ahead of the component whose m_onDone field uses it.
    rt::ClassBuilder<TriggerDone, rt::MulticastDelegate>(image, game::kGameNamespace, "TriggerDone",
                                                         rt::TypeAttr::Public | rt::TypeAttr::Sealed)
        .delegateClass()
        .TORVO_RT_METHOD(TriggerDone, Invoke, rt::MethodAttr::Public | rt::MethodAttr::Virtual);
    rt::ClassBuilder<T, TE::MonoBehaviour>(image, game::kGameNamespace, "TripleAnimationTrigger",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(T, m_onDone, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_animationA, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_animationB, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(T, m_animationC, rt::FieldAttr::Private)
        .constructor<&T::Ctor>()
        .TORVO_RT_METHOD(T, Awake)
        .TORVO_RT_METHOD(T, OnStateChanged)
        .TORVO_RT_METHOD(T, set_OnDone);
}

void DetachedChildGroup::RegisterClass(rt::Image* image)
{
    using D = DetachedChildGroup;
    rt::ClassBuilder<D, GameBehaviour>(image, game::kGameNamespace, "DetachedChildGroup", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, m_children, rt::FieldAttr::Private)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, OnDisable)
        .TORVO_RT_METHOD(D, OnEnable)
        .TORVO_RT_METHOD(D, OnDestroy);
}

void RealtimeAnimation::RegisterClass(rt::Image* image)
{
    using R = RealtimeAnimation;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "RealtimeAnimation",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(R, m_animation, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(R, m_time, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Update);
}

void RealtimeParticles::RegisterClass(rt::Image* image)
{
    using R = RealtimeParticles;
    rt::ClassBuilder<R, TE::MonoBehaviour>(image, game::kGameNamespace, "RealtimeParticles", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_particles, rt::FieldAttr::Private)
        .constructor<&R::Ctor>()
        .TORVO_RT_METHOD(R, Update);
}

void RegisterScreenComponentClasses(rt::Image* image)
{
    VariantSelector::RegisterClass(image);
    TripleAnimationTrigger::RegisterClass(image);
    DetachedChildGroup::RegisterClass(image);
    RealtimeAnimation::RegisterClass(image);
    RealtimeParticles::RegisterClass(image);
}
