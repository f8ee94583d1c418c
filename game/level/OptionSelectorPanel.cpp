/*
 * Opens and closes a panel by playing the same clips forwards or backwards while separate objects
 * slide between two recorded positions. Start records those positions and gathers the option
 * markers, OnEnable returns everything to the closed state, and Toggle starts the clips and one
 * MoveTo coroutine per moving object. Update runs requested toggles and watches for the end of the
 * closing clip. The chosen option passes from OnUiEvent to Toggle through the progress store.
 */
#include "game/level/OptionSelectorPanel.h"

#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/LevelManager.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/ui/TransformUtil.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace option_selector
{
bool PanelLive(TE::Object* o)
{
    return TE::Object::op_Implicit(o);
}
} // namespace option_selector

using namespace option_selector;

void OptionSelectorPanel::Ctor()
{
    PanelPropBase::Ctor();
    m_moveSpeed = 1.0f;
    m_movingObjects = rt::NewObject<rt::List<TE::GameObject*>>();
    m_linkedObject = nullptr;
    m_isOpen = m_wasAnimating = m_isMoving = false;
    m_closedPositions = nullptr;
    m_openPositions = nullptr;
    m_optionMarkers = rt::NewObject<rt::List<TE::Transform*>>();
    m_optionCount = 3;
    m_toggleRequested = false;
}

LevelManager* OptionSelectorPanel::GetLevelManager()
{
    // The manager is kept in a static shared by all panels, so it is looked up again once the
    // cached one is no longer live. While there is none, each call searches again.
    if (!PanelLive(s_levelManager))
        s_levelManager = TE::Object::FindObjectOfType<LevelManager>();
    return PanelLive(s_levelManager) ? s_levelManager : nullptr;
}

bool OptionSelectorPanel::IsActiveMode()
{
    LevelManager* level = GetLevelManager();
    return level == nullptr || level->m_modeFlag;
}

rt::String* OptionSelectorPanel::GetChoiceKey()
{
    LevelManager* level = GetLevelManager();
    const bool special = level != nullptr && rt::As<CakeRaceMode>(level->get_GameModeData()) != nullptr;
    GameSession* session = GameSession::get_Instance();
    rt::String* mode = !TE::Object::RtIsNull(session) ? session->GetMode4TextOrRandom() : rt::StringNew("");
    // The race mode has its own prefix, so its choice does not overwrite that of the other modes:
    // with a mode text of 7 the keys are option_choice_race_7 and option_choice_7.
    return rt::StringConcat(rt::StringNew(special ? kSpecialModeKeyFormat : kKeyFormat), mode);
}

void OptionSelectorPanel::Start()
{
    PanelPropBase::Start();
    // Leaving here keeps both position lists null and the marker list empty, so in an inactive
    // mode nothing slides.
    if (!IsActiveMode())
        return;
    m_closedPositions = rt::NewObject<rt::List<TE::Vector3>>();
    m_openPositions = rt::NewObject<rt::List<TE::Vector3>>();
    for (int32_t i = 0; i < m_movingObjects->get_Count(); ++i)
    {
        TE::GameObject* moving = m_movingObjects->get_Item(i);
        // A missing object still gets an entry, at zero, so that index i means the same object in
        // all three lists.
        const TE::Vector3 at = PanelLive(moving) ? moving->get_transform()->get_position() : TE::Vector3{};
        m_closedPositions->Add(at);
        m_openPositions->Add(TE::Vector3{at.x, at.y + kSlideHeight, at.z});
    }
    // Names count from 1, while stored options and list indexes count from 0: with all three
    // found, Option1's marker is at 0 and Option3's at 2, as ShowMarker expects.
    for (int32_t i = 1; i <= m_optionCount; ++i)
    {
        TE::Transform* option = TransformUtil::FindChildRecursive(
            get_transform(), rt::StringNew((std::string(kMarkerFormat) + std::to_string(i)).c_str()));
        if (!PanelLive(option))
            continue;
        TE::Transform* marker = option->Find(rt::StringNew(kMarkerChild));
        if (!PanelLive(marker))
            continue;
        m_optionMarkers->Add(marker);
        if (TE::Renderer* renderer = marker->GetComponent<TE::Renderer>(); PanelLive(renderer))
            renderer->set_enabled(false);
    }
    if (!GameProgress::HasKey(GetChoiceKey(), GameProgress::kLocal, nullptr))
        GameProgress::SetInt(GetChoiceKey(), 0, GameProgress::kLocal);
}

void OptionSelectorPanel::OnEnable()
{
    if (PanelLive(m_linkedObject))
        if (TE::Transform* pointer = m_linkedObject->get_transform()->Find(rt::StringNew(kPointerChild));
            PanelLive(pointer))
            pointer->set_rotation(TE::Quaternion::get_identity());
    // A slide cut short never reaches the line that clears m_isMoving, and Toggle would refuse
    // from then on, so the flags are reset here.
    m_isMoving = m_isOpen = m_wasAnimating = false;
    // Renderers and colliders go off but the objects stay active, so the panel still gets its
    // Update and can be toggled.
    SetHierarchyEnabled(get_gameObject(), false);
    SetMovingObjectsActive(true);
    // On an enable before Start the list is still null and the objects keep their places. Later
    // enables snap them back, since they may have been left open or halfway.
    for (int32_t i = 0; m_closedPositions != nullptr && i < m_movingObjects->get_Count() &&
                        i < m_closedPositions->get_Count();
         ++i)
        if (TE::GameObject* moving = m_movingObjects->get_Item(i); PanelLive(moving))
            moving->get_transform()->set_position(m_closedPositions->get_Item(i));
    EventManager::AddListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &OptionSelectorPanel::OnUiEvent>(this));
}

void OptionSelectorPanel::OnDisable()
{
    TE::Transform* t = get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
    {
        TE::Transform* child = t->GetChild(i);
        child->set_localPosition(TE::Vector3{0.0f, 0.0f, child->get_localPosition().z});
        child->set_localRotation(TE::Quaternion::get_identity());
        child->set_localScale(TE::Vector3{0.2f, 0.2f, 0.2f});
    }
    EventManager::RemoveListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &OptionSelectorPanel::OnUiEvent>(this));
}

void OptionSelectorPanel::ShowMarker(int32_t option)
{
    for (int32_t i = 0; i < m_optionMarkers->get_Count(); ++i)
        if (TE::Transform* marker = m_optionMarkers->get_Item(i); PanelLive(marker))
            if (TE::Renderer* renderer = marker->GetComponent<TE::Renderer>(); PanelLive(renderer))
                renderer->set_enabled(i == option);
}

void OptionSelectorPanel::OnUiEvent(UICommandEvent event)
{
    if (!IsActiveMode())
        return;
    // Commands 40, 41 and 42 give 0, 1 and 2; 39 gives -1 and 43 gives 3, and both are ignored.
    const int32_t option = event.command - kFirstOptionCommand;
    if (option < 0 || option > 2)
        return;
    GameProgress::SetInt(GetChoiceKey(), option, GameProgress::kLocal);
    ShowMarker(option);
}

bool OptionSelectorPanel::OwnAnimationPlaying()
{
    TE::Animation* animation = get_gameObject()->GetComponent<TE::Animation>();
    return PanelLive(animation) && animation->get_isPlaying();
}

void OptionSelectorPanel::Update()
{
    // Sampled before any toggle: a clip that ran last frame, has now stopped and left the panel
    // closed marks the end of closing, when the moving objects are made active again.
    const bool playing = OwnAnimationPlaying();
    if (!playing && m_wasAnimating && !m_isOpen)
        SetMovingObjectsActive(true);
    if (m_toggleRequested)
    {
        Toggle();
        m_toggleRequested = false;
    }
    // Asked again after the toggle, so that a clip started in this frame counts as running when
    // the next frame compares.
    m_wasAnimating = OwnAnimationPlaying();
}

void OptionSelectorPanel::Toggle()
{
    // Reversing midway is refused: SetAnimationDirection would jump the clip to one of its ends,
    // and a second MoveTo would pull the same object towards another target.
    if (OwnAnimationPlaying() || m_isMoving)
        return;
    SetHierarchyEnabled(get_gameObject(), true);
    // Must come after SetHierarchyEnabled, which switches on the markers' renderers with the rest;
    // this leaves on just the marker of the stored choice.
    ShowMarker(GameProgress::GetInt(GetChoiceKey(), 0, GameProgress::kLocal, nullptr));
    TE::Animation* own = get_gameObject()->GetComponent<TE::Animation>();
    TE::Animation* linked =
        PanelLive(m_linkedObject) ? m_linkedObject->GetComponent<TE::Animation>() : nullptr;
    // Either entry may be null when an object or its animation is missing; SetAnimationDirection
    // skips it.
    auto* states = rt::NewArray<TE::AnimationState*>(2);
    (*states)[0] = PanelLive(own) ? own->GetState(rt::StringNew(kOpenClip)) : nullptr;
    (*states)[1] = PanelLive(linked) ? linked->GetState(rt::StringNew(kLinkedClip)) : nullptr;
    // m_isOpen still holds the old state here: an open panel is about to close, so its clips run
    // in reverse.
    SetAnimationDirection(states, m_isOpen);
    if (PanelLive(own))
        own->Play(rt::StringNew(kOpenClip));
    if (PanelLive(linked))
        linked->Play(rt::StringNew(kLinkedClip));
    const bool wasOpen = m_isOpen;
    m_isOpen = !m_isOpen;
    rt::List<TE::Vector3>* targets = wasOpen ? m_closedPositions : m_openPositions;
    for (int32_t j = 0; targets != nullptr && j < m_movingObjects->get_Count() && j < targets->get_Count();
         ++j)
        if (TE::GameObject* moving = m_movingObjects->get_Item(j); PanelLive(moving))
            StartCoroutine(MoveTo(moving->get_transform(), targets->get_Item(j)));
}

void OptionSelectorPanel::SetHierarchyEnabled(TE::GameObject* object, bool enabled)
{
    if (!PanelLive(object))
        return;
    if (TE::Renderer* renderer = object->GetComponent<TE::Renderer>(); PanelLive(renderer))
        renderer->set_enabled(enabled);
    if (TE::Collider* collider = object->GetComponent<TE::Collider>(); PanelLive(collider))
        collider->set_enabled(enabled);
    TE::Transform* t = object->get_transform();
    for (int32_t i = 0; i < t->get_childCount(); ++i)
        SetHierarchyEnabled(t->GetChild(i)->get_gameObject(), enabled);
}

void OptionSelectorPanel::SetMovingObjectsActive(bool active)
{
    for (int32_t i = 0; i < m_movingObjects->get_Count(); ++i)
        if (TE::GameObject* moving = m_movingObjects->get_Item(i); PanelLive(moving))
            moving->SetActive(active);
}

void OptionSelectorPanel::SetAnimationDirection(rt::Array<TE::AnimationState*>* states, bool reverse)
{
    for (int32_t i = 0; states != nullptr && i < states->Length(); ++i)
        if (TE::AnimationState* state = (*states)[i]; state != nullptr)
        {
            state->set_speed(reverse ? -1.0f : 1.0f);
            // Reverse play has to start from the end: a clip of 2 seconds starts at 2 and runs
            // down to 0.
            state->set_time(reverse ? state->get_length() : 0.0f);
        }
}

rt::Iterator OptionSelectorPanel::MoveTo(TE::Transform* target, TE::Vector3 position)
{
    // Slides started by one Toggle share this flag and m_moveSpeed. They advance by the same step
    // each frame, so they finish in the same frame.
    m_isMoving = true;
    const TE::Vector3 start = target->get_position();
    float t = 0.0f;
    // The slide lasts 1 / m_moveSpeed seconds whatever the distance, so the speed must be above
    // zero. At speed 1 and frames of 0.25 s, a five-unit slide stands at 0, 1.25, 2.5 and 3.75.
    while (t < 1.0f)
    {
        target->set_position(TE::Vector3::Lerp(start, position, t));
        t += m_moveSpeed * TE::Time::get_deltaTime();
        co_yield nullptr;
    }
    // The loop ends before placing the object at t = 1, and t may overshoot, so the exact target
    // is set here.
    target->set_position(position);
    m_isMoving = false;
}

void OptionSelectorPanel::RegisterClass(rt::Image* image)
{
    using O = OptionSelectorPanel;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<O, PanelPropBase>(image, game::kGameNamespace, "OptionSelectorPanel",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(O, m_moveSpeed, Pub)
        .TORVO_RT_FIELD(O, m_movingObjects, Pub)
        .TORVO_RT_FIELD(O, m_linkedObject, Pub)
        .TORVO_RT_FIELD(O, m_isOpen, P)
        .TORVO_RT_FIELD(O, m_wasAnimating, P)
        .TORVO_RT_FIELD(O, m_isMoving, P)
        .TORVO_RT_FIELD(O, m_closedPositions, P)
        .TORVO_RT_FIELD(O, m_openPositions, P)
        .TORVO_RT_FIELD(O, m_optionMarkers, P)
        .TORVO_RT_FIELD(O, m_optionCount, P)
        .TORVO_RT_FIELD(O, m_toggleRequested, P)
        .TORVO_RT_STATIC_FIELD(O, s_levelManager, rt::FieldAttr::Private)
        .constructor<&O::Ctor>()
        .TORVO_RT_METHOD(O, Start)
        .TORVO_RT_METHOD(O, OnEnable)
        .TORVO_RT_METHOD(O, OnDisable)
        .TORVO_RT_METHOD(O, Update)
        .TORVO_RT_METHOD(O, Toggle)
        .TORVO_RT_METHOD(O, get_IsOpen)
        .TORVO_RT_METHOD(O, ShowMovingObjects)
        .TORVO_RT_METHOD(O, OnUiEvent)
        .TORVO_RT_METHOD(O, SetMovingObjectsActive)
        .TORVO_RT_METHOD(O, MoveTo);
}
