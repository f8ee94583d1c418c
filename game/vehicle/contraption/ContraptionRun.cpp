// The vehicle around a run: power-ups, freezing and cloning, switching its hierarchy, the activation
// groups and power switching, the running vehicle's frame and the validity of the vehicle being built.
#include <algorithm>
#include <cstdint>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/EventManager.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/LevelManager.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/PartStubs.h"

using namespace TorvoEngine;

namespace
{
// The engine's own conversion decides, not a plain pointer test: a pointer that is not null still
// reads as false once its object has been destroyed. References kept across frames are therefore
// tested here before use.
bool LiveObject(Object* o)
{
    return Object::op_Implicit(o);
}

// Progress of 100 completes the achievement in one report. Without an achievement manager the
// report is dropped, so callers need no check of their own.
void ReportAchievement(const char* key)
{
    if (Singleton<AchievementManager>::IsInstantiated())
        Singleton<AchievementManager>::get_Instance()->ReportProgress(rt::StringNew(key), 100.0f);
}

// This name is the key that ties the boost methods together: the effect is attached as a child
// with this name and later found by it. Null means there is no prefab, and callers then leave the
// effects alone.
rt::String* BoostEffectName()
{
    GameObject* prefab = Contraption::GetBoostEffectPrefab();
    return prefab != nullptr ? prefab->get_name() : nullptr;
}

// Whether an object of the screen already took the touch (its pointer record is over an object).
bool IsTouchTaken(int32_t index, int32_t fingerId)
{
    // Without a registry no touch counts as taken, so it goes on to the parts.
    if (!Singleton<InputLockRegistry>::IsInstantiated())
        return false;
    InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance();
    // The input manager keeps one record per finger slot; a finger keeps its slot while it is down, so
    // the record is the one bound to the touch's finger, or the one at the touch's index.
    const int32_t slots = input->m_targets->get_Count();
    PointerRecord* record = nullptr;
    for (int32_t slot = 0; slot < slots && record == nullptr; ++slot)
    {
        PointerRecord* candidate = input->GetActiveTargetAt(slot);
        if (candidate != nullptr && candidate->valid && candidate->fingerId == fingerId)
            record = candidate;
    }
    // Falls back to the slot at the touch's index only when no record is bound to the finger. The
    // bound matters: touch 3 with 2 slots has no record to read and counts as not taken.
    if (record == nullptr && index < slots)
        record = input->GetActiveTargetAt(index);
    return record != nullptr && record->overObject;
}
} // namespace

// --- power-ups --------------------------------------------------------------------------------------

GlueEffect* Contraption::get_GlueEffect()
{
    // A copy of the vehicle or a root that got its effect elsewhere carries the component without the
    // reference to it.
    if (!LiveObject(m_glueEffect))
        m_glueEffect = get_gameObject()->GetComponent<GlueEffect>();
    // This can still be null when the object has no such component, so callers test the result.
    return m_glueEffect;
}

// The sound and the achievement belong to the creation of the component. A later call finds the
// component and just applies the new kind to it.
void Contraption::ApplyGlue(int32_t kind)
{
    GlueEffect* effect = get_GlueEffect();
    if (!LiveObject(effect))
    {
        effect = get_gameObject()->AddComponent<GlueEffect>();
        m_glueEffect = effect;
        PlayPowerUpSound(&GameData::m_glueSound);
        ReportAchievement(kGlueAchievement);
    }
    m_glueEnabled = true;
    if (LiveObject(effect))
        effect->Apply(this, kind);
}

// The flag is tested first, so the parts are not scanned until glue has been applied to this
// vehicle.
bool Contraption::HasGluedPart()
{
    return m_glueEnabled && GlueEffect::AnyPartGlued(this);
}

void Contraption::SetBoostEnabled(bool on)
{
    // Asking for the current state does nothing, so a repeated call neither replays the sound nor
    // goes through the parts again.
    if (on == m_boostEnabled)
        return;
    m_boostEnabled = on;
    if (on)
        ApplyBoost();
    else
        RemoveBoost();
}

void Contraption::ApplyBoost()
{
    const float boost = GetBoostFactor();
    // The sound and the achievement depend on the factor really changing. A second call with the
    // same factor just adds the effect to power parts that lack it.
    if (m_powerFactor != boost)
    {
        ReportAchievement(kBoostAchievement);
        PlayPowerUpSound(&GameData::m_boostSound);
    }
    m_powerFactor = boost;
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (part->ProvidesPower())
            AttachBoostEffect(part->get_gameObject());
    }
}

void Contraption::RemoveBoost()
{
    // The factor goes back to 1 before the prefab is looked up, so the extra power ends even when
    // there is no effect name to search for.
    m_powerFactor = 1.0f;
    rt::String* name = BoostEffectName();
    if (name == nullptr)
        return;
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (!part->ProvidesPower())
            continue;
        // The lookup works because AttachBoostEffect gives each copy the prefab's name and makes
        // it a child of the part.
        Transform* visual = part->get_transform()->Find(name);
        if (LiveObject(visual))
            Object::Destroy(visual->get_gameObject());
    }
}

void Contraption::SetCoreComponentEnabled(bool on)
{
    if (on == m_coreComponentEnabled)
        return;
    m_coreComponentEnabled = on;
    if (on)
        PlayPowerUpSound(&GameData::m_coreComponentSound);
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (part->m_partType != vehicle::kTypeDriver)
            continue;
        // The component sits on driver parts only. Looking for it first keeps a driver from
        // getting a second one and leaves a driver without one alone when switching off.
        CorePowerUp* behaviour = part->GetComponent<CorePowerUp>();
        if (on && !LiveObject(behaviour))
            part->get_gameObject()->AddComponent<CorePowerUp>();
        else if (!on && LiveObject(behaviour))
            Object::Destroy(behaviour);
    }
}

bool Contraption::IsControllerInState2()
{
    // The live test has to come first, because the last condition reads through the controller.
    return LiveObject(m_controller) && m_secondFlag && m_controller->m_state == 2;
}

// Answers the stored flag without looking at the parts, so it is as fresh as the last write;
// RecountGroupPower derives the flag from the parts. An index outside the list, such as -1, reads
// as off.
bool Contraption::GetGroupFlag(int32_t index)
{
    if (m_connectedComponents == nullptr || index < 0 || index >= m_connectedComponents->get_Count())
        return false;
    ConnectedComponent* component = m_connectedComponents->get_Item(index);
    return component != nullptr && component->groupEnabled;
}

void Contraption::RecountGroupPower(int32_t index)
{
    if (m_connectedComponents == nullptr || index < 0 || index >= m_connectedComponents->get_Count())
        return;
    ConnectedComponent* component = m_connectedComponents->get_Item(index);
    if (component == nullptr)
        return;
    // One active part is enough and ends the search. A component with no parts ends up with its
    // flag off.
    bool any = false;
    for (int32_t i = 0; m_parts != nullptr && i < m_parts->get_Count() && !any; ++i)
        if (BasePart* part = m_parts->get_Item(i); LiveObject(part) && part->m_assignedIndex == index)
            any = part->IsActive();
    component->groupEnabled = any;
}

void Contraption::SetControllerMode(int32_t mode)
{
    if (!LiveObject(m_controller))
    {
        m_controller = get_gameObject()->AddComponent<ContraptionController>();
        PlayPowerUpSound(&GameData::m_coreComponentSound);
        if (AchievementManager::IsInstantiated())
            AchievementManager::get_Instance()->ReportProgress(rt::StringNew(kControllerAchievement), 100.0);
    }
    // The mode is set on every call, while the sound and the achievement above come only when the
    // controller is created.
    m_controller->m_mode = mode;
}

void Contraption::SetCoreAttachmentEnabled(bool on)
{
    if (on == m_coreAttachmentEnabled)
        return;
    // The flag must be stored before UpdateCoreAttachment runs, since that method reads it to
    // choose between making and removing the attachment.
    m_coreAttachmentEnabled = on;
    if (on)
        PlayPowerUpSound(&GameData::m_coreAttachmentSound);
    UpdateCoreAttachment();
}

// Brings the attachment in line with the flag and can be repeated: with the state already right,
// neither branch runs. There is one instance for the whole vehicle, so with two driver parts the
// first in the list gets it and the second is passed over.
void Contraption::UpdateCoreAttachment()
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (part->m_partType != vehicle::kTypeDriver)
            continue;
        // The prefab is loaded on first need and kept. A failed load leaves the field null, so the
        // next call tries again.
        if (Object::RtIsNull(m_attachmentPrefab))
            m_attachmentPrefab = Resources::Load<GameObject>(rt::StringNew(kCoreAttachmentPath));
        rt::Array<FaceRendererSwitch*>* faces = part->GetComponentsInChildren<FaceRendererSwitch>(true);
        FaceRendererSwitch* face = faces != nullptr && faces->Length() > 0 ? (*faces)[0] : nullptr;
        if (m_coreAttachmentEnabled && Object::RtIsNull(m_attachmentInstance))
        {
            // Without the prefab the flag stays set and nothing is made (logged once per try).
            if (!LiveObject(m_attachmentPrefab))
            {
                Debug::LogWarning(rt::StringNew("The core attachment prefab could not be loaded"));
                continue;
            }
            m_attachmentInstance = rt::Cast<GameObject>(Object::Instantiate(m_attachmentPrefab));
            Transform* holder = part->get_transform()->Find(rt::StringNew(kCoreAttachmentChild));
            Transform* t = m_attachmentInstance->get_transform();
            t->set_parent(LiveObject(holder) ? holder : nullptr);
            // Position and scale are set after the parent, so they are relative to the holder and
            // not to where the copy was created.
            t->set_localPosition(Vector3{0.0f, 0.02f, 0.0f});
            t->set_localScale(Vector3{1.0f, 1.0f, 1.0f});
            // The driver's own face is hidden while the attachment is shown; the removal branch
            // shows it again.
            if (LiveObject(face))
                face->SetRenderersVisible(false);
        }
        else if (!m_coreAttachmentEnabled && !Object::RtIsNull(m_attachmentInstance))
        {
            Object::Destroy(m_attachmentInstance);
            // Clearing the reference lets a later enable make a new instance, since creation
            // depends on this field being null.
            m_attachmentInstance = nullptr;
            if (LiveObject(face))
                face->SetRenderersVisible(true);
        }
    }
}

// --- freezing, cloning and hierarchy activation ------------------------------------------------------

void Contraption::Freeze()
{
    // With this flag off, Update returns at once, so a frozen vehicle neither rebuilds components,
    // counts still time nor takes touches.
    m_isRunning = false;
    rt::Array<Rigidbody*>* bodies = GetComponentsInChildren<Rigidbody>();
    // Entries from an earlier freeze must go, or Unfreeze could give a body a velocity from long
    // ago.
    m_savedVelocities->Clear();
    for (int32_t i = 0; bodies != nullptr && i < bodies->Length(); ++i)
    {
        Rigidbody* body = (*bodies)[i];
        // The velocity is read before the body becomes kinematic, because a kinematic body no
        // longer keeps the motion it had.
        m_savedVelocities->set_Item(body, body->get_velocity());
        body->set_isKinematic(true);
    }
}

void Contraption::Unfreeze()
{
    rt::Array<Rigidbody*>* bodies = GetComponentsInChildren<Rigidbody>();
    for (int32_t i = 0; bodies != nullptr && i < bodies->Length(); ++i)
    {
        Rigidbody* body = (*bodies)[i];
        // The body must be dynamic again before its velocity is restored; a velocity set on a
        // kinematic body would not carry over.
        body->set_isKinematic(false);
        // A body that was not frozen (it woke while the vehicle was frozen) keeps its own velocity.
        Vector3 velocity{};
        if (m_savedVelocities->TryGetValue(body, &velocity))
            body->set_velocity(velocity);
    }
    m_isRunning = true;
}

Contraption* Contraption::Clone()
{
    auto* copy = rt::Cast<GameObject>(Object::Instantiate(get_gameObject()));
    // The order matters here: the removal of destroyed parts pairs both hierarchies by position,
    // so it needs the copy whole and comes last.
    CopyActiveStates(get_gameObject(), copy);
    SkipDestroyedParts(copy);
    return Deref(copy)->GetComponent<Contraption>();
}

void Contraption::SkipDestroyedParts(GameObject* copy)
{
    // A part taken off and destroyed this frame stays in the hierarchy until the frame ends, so the
    // copy has it too. Such a part is no longer listed and its scripts are already switched off; its
    // copy goes at once, before the copy assembles. The hierarchies have the same shape, so the
    // parts of both are matched by their order.
    rt::Array<BasePart*>* mine = GetComponentsInChildren<BasePart>(true);
    rt::Array<BasePart*>* theirs = Deref(copy)->GetComponentsInChildren<BasePart>(true);
    // With different lengths the pairs by index would be wrong and a good part could be deleted,
    // so the copy is left as it is.
    if (mine == nullptr || theirs == nullptr || mine->Length() != theirs->Length())
        return;
    // The search lists a parent before its children, so walking backwards reaches nested parts
    // before the part that holds them. Both arrays are already filled, so deleting objects does
    // not shift the indexes.
    for (int32_t i = mine->Length() - 1; i >= 0; --i)
    {
        BasePart* source = (*mine)[i];
        // Only a part that is both switched off and no longer listed is dropped. A disabled part
        // still in the list, or an unlisted one that is enabled, keeps its copy.
        if (!LiveObject(source) || source->get_enabled() || m_parts->Contains(source))
            continue;
        if (LiveObject((*theirs)[i]))
            Object::DestroyImmediate((*theirs)[i]->get_gameObject());
    }
}

void Contraption::CopyActiveStates(GameObject* source, GameObject* target)
{
    // This copies each object's own flag and not its effective state, so a child that is on under
    // a parent that is off stays on in the copy too.
    Deref(target)->SetActive(Deref(source)->get_activeSelf());
    Transform* a = source->get_transform();
    Transform* b = target->get_transform();
    // Children are matched by index; a target with fewer children (not a clone) keeps the rest.
    const int32_t children = std::min(a->get_childCount(), b->get_childCount());
    for (int32_t i = 0; i < children; ++i)
        CopyActiveStates(a->GetChild(i)->get_gameObject(), b->GetChild(i)->get_gameObject());
}

void Contraption::SetHierarchyActive(bool active)
{
    SetTreeActive(get_transform(), active);
}

// Sets the flag of every object in the tree, not just the root's. Switching on goes from the
// parent down and switching off from the children up, so in both directions the children change
// while this object's own flag is on.
void Contraption::SetTreeActive(Transform* root, bool active)
{
    if (active)
        Deref(root)->get_gameObject()->SetActive(true);
    for (int32_t i = 0; i < Deref(root)->get_childCount(); ++i)
        SetTreeActive(root->GetChild(i), active);
    if (!active)
        root->get_gameObject()->SetActive(false);
}

void Contraption::AttachBoostEffect(GameObject* target)
{
    rt::String* name = BoostEffectName();
    if (name == nullptr)
        return;
    Transform* t = Deref(target)->get_transform();
    // A target that already carries the effect is left alone, so ApplyBoost can run over the same
    // parts again without stacking copies.
    if (LiveObject(t->Find(name)))
        return;
    auto* visual = rt::Cast<GameObject>(
        Object::Instantiate(GetBoostEffectPrefab(), t->get_position(), Quaternion::get_identity()));
    // A fresh copy does not carry the prefab's plain name by itself. Without this line the check
    // above and RemoveBoost would not find it.
    visual->set_name(name);
    visual->get_transform()->set_parent(t);
}

// --- activation groups and power switching ----------------------------------------------------------

int32_t Contraption::CountActivationGroups()
{
    // Counts pairs of part type and direction, not parts. With counts {2, 0, 1, 0} for one type
    // and {0, 1, 0, 0} for another the answer is 3. Type 6 adds no group.
    int32_t groups = 0;
    for (auto kv : *m_activatableCountsWithUnits)
    {
        if (kv.Key == 6)
            continue;
        for (int32_t d = 0; d < 4 && d < kv.Value->Length(); ++d)
            if ((*kv.Value)[d] > 0)
                ++groups;
    }
    return groups;
}

bool Contraption::IsAnyPoweredPartActive()
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (part->m_powerNeed > 0.0f && part->IsActive())
            return true;
    }
    return false;
}

// True when no part that needs power is waiting to be switched on. An inactive part that cannot be
// activated does not count against the rest, and a vehicle without such parts answers false
// through the seen flag.
bool Contraption::ArePoweredPartsActive()
{
    bool seen = false;
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (part->m_powerNeed <= 0.0f)
            continue;
        seen = true;
        if (!part->IsActive() && part->CanBeActivated())
            return false;
    }
    return seen;
}

bool Contraption::IsGroupActive(int32_t partType, int32_t direction)
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (part->m_partType == partType && part->GetFacingDirection() == direction && part->IsActive())
            return true;
    }
    return false;
}

// Narrower than IsGroupActive: parts of the same type and direction are told apart by their group
// key as well.
bool Contraption::IsKeyedGroupActive(int32_t partType, int32_t groupKey, int32_t direction)
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (part->m_partType == partType && part->m_groupKey == groupKey &&
            part->GetFacingDirection() == direction && part->IsActive())
            return true;
    }
    return false;
}

template <class Pred> void Contraption::ActivateMatching(Pred predicate)
{
    // A press may change the vehicle's list (a part that detaches or spawns one): walk a copy.
    auto* copy = rt::NewObject<rt::List<BasePart*>>();
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
        copy->Add(m_parts->get_Item(i));
    for (int32_t i = 0; i < copy->get_Count(); ++i)
    {
        BasePart* part = copy->get_Item(i);
        // An earlier press in this walk may have destroyed a later entry, hence the live test. The
        // predicate runs just before each press, so it sees the state the earlier presses left
        // behind.
        if (LiveObject(part) && predicate(part))
            part->PressFromButton();
    }
}

void Contraption::ActivateGroup(int32_t partType, int32_t direction)
{
    // For these two types a press uses one part at a time, the farthest one, and the direction is
    // ignored.
    if (partType == 1 || partType == 9)
    {
        ActivateFarthestOfType(partType);
        return;
    }
    // This type stands for the power switch of the whole vehicle: every switchable part with power
    // units takes part, whatever its type or direction.
    if (partType == 16)
    {
        ToggleAllPowerParts();
        return;
    }
    int32_t off = 0;
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (part->m_partType == partType && part->GetFacingDirection() == direction && !part->IsActive() &&
            part->CanBeActivated())
            off += part->IsToggle();
    }
    // Fixed before the first press, so the group moves to one common state. With three toggles,
    // one on and two off, this is true and just the two off ones are pressed; on the next call
    // none is off, it is false, and all three are pressed off. Parts whose IsToggle is 0 add
    // nothing to the sum and are pressed each time.
    const bool anyOff = off > 0;
    ActivateMatching(
        [&](BasePart* part)
        {
            return part->m_partType == partType && part->GetFacingDirection() == direction &&
                   (part->IsActive() != anyOff || part->IsToggle() % 2 == 0);
        });
}

void Contraption::ActivateFarthestOfType(int32_t partType)
{
    Vector3 centre{0, 0, 0};
    int32_t counted = 0;
    // The centre is the mean position of the parts in the driver's component. Without a driver the
    // index falls back to INT32_MIN, and when no part carries it the centre stays at the origin.
    const int32_t driverComponent = LiveObject(m_driverPart) ? m_driverPart->m_assignedIndex : INT32_MIN;
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (LiveObject(part) && part->m_assignedIndex == driverComponent)
        {
            centre = centre + part->get_transform()->get_position();
            ++counted;
        }
    }
    // Guards the division when no part was counted. Parts at x = 0, 2 and 4 give a centre at x =
    // 2.
    if (counted > 0)
        centre = centre / static_cast<float>(counted);
    float best = 0.0f;
    BasePart* choice = nullptr;
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (!LiveObject(part) || part->m_partType != partType)
            continue;
        if (partType == 9)
        {
            // Parts of this type must also be ready, so a nearer ready part is chosen over a
            // farther one that is not.
            TypeNineBehaviour* behaviour = part->GetComponent<TypeNineBehaviour>();
            if (!LiveObject(behaviour) || !behaviour->IsReady())
                continue;
        }
        const float distance = Vector3::Distance(part->get_transform()->get_position(), centre);
        // The strict comparison keeps the earlier part on a tie: distances 3, 5 and 5 choose the
        // second part.
        if (distance > best)
        {
            best = distance;
            choice = part;
        }
    }
    if (LiveObject(choice))
        choice->PressFromButton();
}

namespace
{
// Switches the switchable parts with power units together: on when any is off, else all off; answers
// the number of parts visited.
int32_t TogglePowerParts(rt::List<BasePart*>* parts, bool anyComponent, int32_t component)
{
    // Sums power units, not parts, so a part with 0 units cannot turn the decision. With an active
    // part of 1 unit and an inactive one of 2 the sum is 2 and the inactive one goes on; the next
    // call gets 0 and switches both off.
    int32_t off = 0;
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        if ((anyComponent || part->m_assignedIndex == component) && part->CanBeActivated() &&
            !part->IsActive())
            off += part->GetPowerUnits();
    }
    int32_t visited = 0;
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        if ((!anyComponent && part->m_assignedIndex != component) || !part->CanBeActivated() ||
            part->GetPowerUnits() == 0)
            continue;
        // Counted before the state is looked at, so a part already in the wanted state is
        // included.
        ++visited;
        const bool active = part->IsActive();
        if (off >= 1 && !active)
            part->SetPowered(true);
        else if (off < 1 && active)
            part->SetPowered(false);
    }
    return visited;
}
} // namespace

void Contraption::ToggleAllPowerParts()
{
    // The component argument has no effect here, because the first flag already lets every part
    // through.
    TogglePowerParts(m_parts, true, 0);
}

int32_t Contraption::ToggleComponentPowerParts(int32_t component)
{
    // A result of 0 tells the caller that this component has no switchable part with power units.
    return TogglePowerParts(m_parts, false, component);
}

// Makes the component's power sources follow its consumers. Active parts of 1 and 2 units give 3
// and the sources go on; once the last one is off the sum is 0 and they go off.
void Contraption::RefreshGroupState(int32_t component)
{
    int32_t units = 0;
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (part->m_assignedIndex == component && part->CanBeActivated() && part->IsActive())
            units += part->GetPowerUnits();
    }
    SetEnginesPowered(component, units > 0);
}

void Contraption::SetEnginesPowered(int32_t component, bool on)
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (part->ProvidesPower() && part->m_assignedIndex == component)
            part->SetPowered(on);
    }
}

// Unlike RefreshGroupState this does not ask whether a part can be activated; being active with
// power units is enough.
bool Contraption::ComponentHasActivePowerPart(int32_t component)
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (part->m_assignedIndex == component && part->IsActive() && part->GetPowerUnits() != 0)
            return true;
    }
    return false;
}

void Contraption::SwitchOffAll()
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (Object::op_Equality(part, nullptr))
            continue;
        // Covers both sides, the parts that use power and those that provide it, and leaves
        // inactive ones untouched.
        if ((part->GetPowerUnits() != 0 || part->ProvidesPower()) && part->IsActive())
            part->SetPowered(false);
    }
}

// --- per-frame update and validity ------------------------------------------------------------------

void Contraption::Update()
{
    if (!m_isRunning)
        return;
    if (m_componentBuilder != nullptr)
    {
        StepComponentRebuild(m_componentBuilder);
        // The builder is tested again because the step above may itself have cleared it.
        if (m_componentBuilder != nullptr && m_componentBuilder->m_isDone)
        {
            // Cleared before the follow-up calls, so a new builder set during them would not be
            // wiped out. The work that depends on finished components waits for this point.
            m_componentBuilder = nullptr;
            NotifyComponentsBuilt();
            CountActivatableParts();
            UpdateCoreComponents();
        }
    }
    if (LiveObject(m_driverPart))
    {
        auto* body = rt::As<Rigidbody>(m_driverPart->GetCachedComponent());
        // A driver without a live body has speed 0 and so counts as standing still. One frame at
        // or above the limit sets the timer back to zero, so it measures unbroken stillness.
        const float speed = LiveObject(body) ? body->get_velocity().get_magnitude() : 0.0f;
        if (speed < kStillSpeed)
            m_stillTime += Time::get_deltaTime();
        else
            m_stillTime = 0.0f;
    }
    // While input is locked every touch reads as an empty record; a touch that an object of the
    // screen already took (its pointer record over an object) presses nothing, whichever finger it is.
    const int32_t touches = Input::get_touchCount();
    // The lock is tested on each pass, so a press that locks the input also stops the remaining
    // touches of this frame.
    for (int32_t t = 0; t < touches && InputLockRegistry::s_lockCount == 0; ++t)
    {
        const Touch touch = Input::GetTouch(t);
        // Only the frame in which a finger goes down counts, so holding it does not press again.
        if (touch.m_Phase != TouchPhase::Began || IsTouchTaken(t, touch.m_FingerId))
            continue;
        PressPartAt(GameBehaviour::ScreenToWorld(touch.m_Position.x, touch.m_Position.y));
    }
}

// Presses at most one part per touch, the first in list order that is in reach and allowed. A part
// that is passed over does not end the search, so a cell partner later in the list can still take
// the touch. False means nothing was pressed.
bool Contraption::PressPartAt(Vector3 point)
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (!LiveObject(part) || !part->IsWithinReach(point))
            continue;
        // A part that holds a cell partner is never pressed by touch; the partner can be.
        if (LiveObject(part->m_linkedPart) || part->get_gameObject()->get_layer() == m_ignoreTouchLayer)
            continue;
        part->PressAt(point);
        EventManager::Send<PointerPressEvent>(PointerPressEvent{});
        return true;
    }
    return false;
}

bool Contraption::CheckValidity()
{
    // The answer is kept until the vehicle is marked dirty again. A call that does the work also
    // rewrites the Initialized mark of the parts, so it is more than a query.
    if (!m_validityDirty)
        return m_isValid;
    m_validityDirty = false;
    auto* first = rt::NewObject<rt::List<BasePart*>>();
    auto* supporters = rt::NewObject<rt::List<BasePart*>>();
    bool allPlaced = true;
    bool has10 = false, has36 = false, has42 = false, has48 = false;
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        const int32_t type = part->m_partType;
        has10 = has10 || type == 10;
        has36 = has36 || type == 36;
        has42 = has42 || type == 42;
        has48 = has48 || type == 48;
        // Only the lowest bit counts: a value of 3 makes the part a supporter, a value of 2 does
        // not.
        if ((part->GetNeighbourSupport() & 1) != 0)
        {
            if (first->get_Count() == 0)
                first->Add(part);
            supporters->Add(part);
        }
        // Every part starts as good, which clears a mark left by an earlier check, and loses it
        // again if its placement fails.
        part->set_Initialized(true);
        if (!part->IsPlacementValid())
        {
            part->set_Initialized(false);
            allPlaced = false;
        }
    }
    // Grow the first supporter's cluster over grid neighbours until a pass adds nothing.
    bool connected = true;
    // Several passes are needed because list order need not follow the grid. For a row A-B-C
    // listed as A, C, B, the first pass adds B, the second adds C, and the third finds nothing
    // outside and leaves connected true. With no supporters at all it is true as well.
    for (bool added = true; added;)
    {
        added = false;
        connected = true;
        for (int32_t i = 0; i < supporters->get_Count(); ++i)
        {
            BasePart* p = supporters->get_Item(i);
            if (first->Contains(p))
                continue;
            connected = false;
            rt::List<BasePart*>* neighbours = FindNeighbours(p->m_coordX, p->m_coordY);
            for (int32_t n = 0; n < neighbours->get_Count(); ++n)
            {
                BasePart* neighbour = neighbours->get_Item(n);
                // Only supporters ever enter the cluster, so a part without that bit does not
                // bridge a gap between two of them.
                if (LiveObject(neighbour) && first->Contains(neighbour))
                {
                    first->Add(p);
                    added = true;
                    break;
                }
            }
        }
    }
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    LevelManager* controller = Deref(level);
    if (!connected && controller->get_RequiresNeighbourSupport())
    {
        // All supporters lose their mark, including those in the first cluster, and not just the
        // ones that are cut off.
        for (int32_t i = 0; i < supporters->get_Count(); ++i)
            if (supporters->get_Item(i)->get_Initialized())
                supporters->get_Item(i)->set_Initialized(false);
        m_isValid = false;
        return false;
    }
    // Type 10 is needed in every level, which also makes an empty vehicle invalid: allPlaced stays
    // true for it, but has10 is false.
    bool valid = allPlaced && has10;
    // A level that does not ask for the type passes here whether or not the part is present; the
    // next line works the same way.
    valid = valid && (!controller->RequiresType36Part() || has36);
    valid = valid && (!controller->RequiresType42Part() || has42);
    valid = valid && (rt::As<CakeRaceMode>(controller->get_GameModeData()) == nullptr || has48);
    m_isValid = valid;
    return valid;
}
