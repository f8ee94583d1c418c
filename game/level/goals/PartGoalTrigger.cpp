/*
 * Turns a collider's entry into a finished goal in stages: the entry is matched to a part, the
 * running vehicle is brought up to date, and that vehicle is searched for the required type. A
 * match goes through the virtual OnGoalPart, so a derived goal can replace what completion does.
 * These steps share a cached level manager, and the reached flag stops a second completion before
 * the level hears of it again. Without a running vehicle an entry has no effect.
 */
#include "game/level/goals/PartGoalTrigger.h"

#include <string>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/ParticleSystem.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/core/GameConstants.h"
#include "game/level/LevelManager.h"
#include "game/level/PropController.h"
#include "game/level/goals/GoalTrigger.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
// A null or destroyed object counts as untagged, so its tag is not read.
bool CarriesTag(TE::GameObject* object, const char* tag)
{
    return TE::Object::op_Implicit(object) && rt::StringToUtf8(object->get_tag()) == tag;
}
} // namespace

// Looks the manager up again when the cached one is unset or destroyed; callers must still expect
// null, since the scene's controller may be absent or of another class.
LevelManager* PartGoalTrigger::Level()
{
    if (!TE::Object::op_Implicit(m_levelManager))
        m_levelManager = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    return TE::Object::op_Implicit(m_levelManager) ? m_levelManager : nullptr;
}

void PartGoalTrigger::OnTriggerEnter(TE::Collider* other)
{
    BasePart* part = GoalTrigger::FindPartOfCollider(other);
    if (part == nullptr)
        return;
    // Both tags are needed to drop the entry: a goal without kIgnoringTag still accepts a collider
    // tagged as a level prop.
    if (CarriesTag(get_gameObject(), kIgnoringTag) && CarriesTag(other->get_gameObject(), kIgnoredTag))
        return;
    LevelManager* level = Level();
    Contraption* running = level != nullptr ? level->get_ContraptionRunning() : nullptr;
    if (!TE::Object::op_Implicit(running))
        return;
    // The vehicle's pending structural changes first, so that its connections are current.
    running->FinishComponentRebuild();
    if (m_requiredPartType != 0)
        TryReachGoal(part, other, m_requiredPartType);
}

// True means that the check passed, not that the goal was newly completed: a call after completion
// still returns true, while OnGoalPartBody stops at its m_reached test.
bool PartGoalTrigger::TryReachGoal(BasePart* entering, TE::Collider* collider, int32_t type)
{
    LevelManager* level = Level();
    Contraption* running = level != nullptr ? level->get_ContraptionRunning() : nullptr;
    if (!TE::Object::op_Implicit(running))
        return false;
    BasePart* goalPart = running->FindPartByType(type);
    if (!TE::Object::op_Implicit(goalPart))
        return false;
    if (!running->IsLinkedTo(entering, collider, goalPart))
    {
        const int32_t index = entering->get_AssignedIndex();
        bool found = false;
        rt::List<BasePart*>* parts = running->get_Parts();
        for (int32_t i = 0; i < parts->get_Count() && !found; ++i)
        {
            BasePart* other = parts->get_Item(i);
            found = TE::Object::op_Implicit(other) && other->get_AssignedIndex() == index;
        }
        if (!found)
            return false;
    }
    OnGoalPart(goalPart);
    return true;
}

void PartGoalTrigger::OnGoalPartBody(BasePart* part)
{
    if (m_reached)
        return;
    if (LevelManager* level = Level())
        level->OnPartReachedGoal(TE::Deref(part)->m_partType);
    // The two objects are independent: one that is unset or has no Animation is skipped and the
    // other still plays.
    for (TE::GameObject* object : {m_animatedObject, m_secondAnimatedObject})
        if (TE::Object::op_Implicit(object))
            if (auto* animation = object->GetComponent<TE::Animation>(); TE::Object::op_Implicit(animation))
                animation->Play();
    if (TE::Object::op_Implicit(m_particles))
        m_particles->Stop();
    m_reached = true;
    Deactivate();
}

// Leaves m_reached alone, so a call from elsewhere switches the trigger off without completing the
// goal.
void PartGoalTrigger::Deactivate()
{
    m_deactivated = true;
    if (auto* collider = GetComponent<TE::Collider>(); TE::Object::op_Implicit(collider))
        collider->set_enabled(false);
    if (TE::Object::op_Implicit(m_prop))
        m_prop->SetActiveState(false);
}

void PartGoalTrigger::RegisterClass(rt::Image* image)
{
    using P = PartGoalTrigger;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t Kept = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    // The method is registered under the name OnGoalPart with OnGoalPartBody as its code; a
    // derived class overrides it by registering its own body under that same name.
    rt::ClassBuilder<P, GameBehaviour>(image, game::kGameNamespace, "PartGoalTrigger",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, m_deactivated, Kept)
        .TORVO_RT_FIELD(P, m_prop, F)
        .TORVO_RT_FIELD(P, m_requiredPartType, F)
        .TORVO_RT_FIELD(P, m_animatedObject, F)
        .TORVO_RT_FIELD(P, m_secondAnimatedObject, F)
        .TORVO_RT_FIELD(P, m_particles, F)
        .TORVO_RT_FIELD(P, m_reached, Kept)
        .TORVO_RT_FIELD(P, m_levelManager, Kept)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, OnTriggerEnter)
        .TORVO_RT_METHOD(P, TryReachGoal)
        .method<&P::OnGoalPartBody>("OnGoalPart", rt::MethodAttr::Public | rt::MethodAttr::Virtual)
        .TORVO_RT_METHOD(P, Deactivate);
}
