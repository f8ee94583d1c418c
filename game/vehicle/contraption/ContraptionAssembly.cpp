// Assembling the running vehicle: every part re-registered in its cell, given a body and joined to
// its right and lower neighbours by the connection rules, the special links (ropes, elastic links,
// wide parts), the layout recorded, components, part groups and activation counters computed.
#include <limits>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Rigidbody.h"
#include "game/core/GameTags.h"
#include "game/level/LevelManager.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/ElasticLinkPart.h"
#include "game/vehicle/parts/PartStubs.h"
#include "game/vehicle/parts/Rope.h"
#include "game/vehicle/parts/TetheredLiftPart.h"

using namespace TorvoEngine;

namespace
{
// Rebuilds the part list from the hierarchy and turns it into bodies held by joints. The first
// pass of AssembleForRun fills the grid, the second finds neighbours through that grid and joins
// them, and the third tells the parts. JoinParts and JoinWithCustomJoint record their joints in
// m_jointConnections, which the component build reads next, so joining must be finished by then.
// m_bodyAssembled lets a neighbour ask for a body early without a second one being made.
constexpr const char* kVehicleTag = "Contraption";

bool IsPillar(BasePart* p)
{
    return p->m_partType == 14 || p->m_partType == 20;
}

bool IsFrame(BasePart* p)
{
    return p->m_partType == 5 || p->m_partType == 18;
}
} // namespace

// dir is seen from a, so b is asked about the opposite side. The rule test is not symmetric: rules
// 1 for a and 2 for b connect, and so do 0 and 1, but 1 and 0 do not, since b must have a rule
// other than 0.
bool Contraption::CanConnect(BasePart* a, BasePart* b, int32_t dir)
{
    if (!BasePart::IsLive(a) || !BasePart::IsLive(b))
        return false;
    if (!a->CanConnect(dir) || !b->CanConnect(BasePart::OppositeDirection(dir)))
        return false;
    if (b->m_connectionRule != 0 && (b->m_connectionRule == 1 || a->m_connectionRule == 1))
        return true;
    // Two pillars still connect in directions 1 and 3 when the rules refuse, for example with rule
    // 2 on both.
    return (dir == 1 || dir == 3) && IsPillar(a) && IsPillar(b);
}

bool Contraption::CanConnectToNeighbour(BasePart* part, int32_t dir)
{
    if (dir < 0 || dir > 3)
        return false;
    return CanConnect(part, GetNeighbour(part, dir), dir);
}

bool Contraption::IsConnectedForCode(BasePart* part, int32_t code)
{
    if (code == vehicle::kConnectAll)
        return true;
    if (code == vehicle::kConnectVertical)
        return CanConnectToNeighbour(part, vehicle::kDirUp) || CanConnectToNeighbour(part, vehicle::kDirDown);
    if (code == vehicle::kConnectHorizontal)
        return CanConnectToNeighbour(part, vehicle::kDirLeft) ||
               CanConnectToNeighbour(part, vehicle::kDirRight);
    return CanConnectToNeighbour(part, BasePart::DirectionFromCode(code));
}

// The record is what the component search follows: a joint without one could hold two parts
// together that are then counted as separate components.
void Contraption::AddJointConnection(BasePart* a, BasePart* b, Component* joint)
{
    m_jointConnections->Add(JointConnectionStruct::Make(a, b, joint));
}

void Contraption::PreparePartBody(BasePart* part)
{
    // The first pass of AssembleForRun clears the flag, so within one assembly the body is made
    // once, on the part's own turn or earlier when a neighbour needs it.
    if (part->m_bodyAssembled)
        return;
    part->CreateRigidbody();
    part->m_bodyAssembled = true;
}

// Only b is prepared here: a must already have its body, as the part whose turn it is in
// AssembleForRun does.
void Contraption::JoinParts(BasePart* a, BasePart* b)
{
    PreparePartBody(b);
    // Each strength is converted on its own and the results are added: 100 and 250 give a joint
    // that breaks at 350.
    const float breakForce = GetBreakForce(a->GetJointStrength()) + GetBreakForce(b->GetJointStrength());
    const bool preprocessing = a->get_AllowJointPreprocessing() && b->get_AllowJointPreprocessing();
    Component* joint = nullptr;
    if (a->m_jointKind == 1 || b->m_jointKind == 1)
    {
        const Vector3 pa = a->get_Position(), pb = b->get_Position();
        // pa + pb - pa comes to pb, so each anchor is half the way to the other part in the part's
        // own space. With unrotated, unscaled parts at (0,0) and (1,0), anchor is (0.5,0) and
        // connected is (-0.5,0): the same midpoint.
        const Vector3 anchor = 0.5f * a->get_transform()->InverseTransformPoint(pa + pb - pa);
        const Vector3 connected = 0.5f * b->get_transform()->InverseTransformPoint(pb + pa - pb);
        joint = vehicle::physics::CreateHingeJoint(a, b->GetCachedComponent(), anchor, connected, 0.1f,
                                                   breakForce, preprocessing);
    }
    else
        joint = vehicle::physics::CreateFixedJoint(a, b->GetCachedComponent(), breakForce, preprocessing);
    AddJointConnection(a, b, joint);
}

// The owner's CreateCustomJoint makes the joint, so no anchor or break force is worked out here.
// The order of the arguments matters: the owner is passed first to the record.
void Contraption::JoinWithCustomJoint(BasePart* owner, BasePart* other)
{
    PreparePartBody(other);
    AddJointConnection(owner, other, owner->CreateCustomJoint(other));
}

void Contraption::BuildComponentsNow()
{
    StartComponentRebuild();
    StepComponentRebuildInOneGo(m_componentBuilder, -1);
    m_componentBuilder = nullptr;
    UpdateCoreComponents();
}

void Contraption::NotifyComponentsBuilt()
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
        m_parts->get_Item(i)->OnVehicleBuilt();
}

// The counters are cleared in place first, so a repeated call counts afresh: two parts of one type
// facing the same way give 2 each time, not 4 on the second call.
void Contraption::CountActivatableParts()
{
    for (auto kv : *m_activatableCountsWithUnits)
        for (int32_t i = 0; i < kv.Value->Length(); ++i)
            (*kv.Value)[i] = 0;
    for (auto kv : *m_activatableCountsNoUnits)
        for (int32_t i = 0; i < kv.Value->Length(); ++i)
            (*kv.Value)[i] = 0;
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (!part->CanBeActivated() || part->ProvidesPower())
            continue;
        // Power units only choose the table; a part adds 1 however many units it has.
        if (part->GetPowerUnits() != 0)
            AddActivatableCountWithUnits(part->m_partType, part->GetFacingDirection(), 1);
        else
            AddActivatableCountNoUnits(part->m_partType, part->GetFacingDirection(), 1);
    }
}

void Contraption::MakeJointsUnbreakable()
{
    for (int32_t i = 0; i < m_jointConnections->get_Count(); ++i)
    {
        Component* joint = m_jointConnections->get_Item(i)->joint;
        if (BasePart::IsLive(joint))
            vehicle::physics::SetBreakForce(joint, std::numeric_limits<float>::infinity());
    }
}

// Whether a non-rope part may hold a rope end.
static bool CanHoldRopeEnd(BasePart* end)
{
    return BasePart::IsLive(end);
}

void Contraption::AssembleForRun()
{
    const vehicle::physics::LayerLookupScope layers;
    m_partsDetached = false;
    auto* root = rt::Cast<Rigidbody>(GetCachedComponent());
    Deref(root)->set_isKinematic(false);
    root->set_useGravity(false);
    root->set_interpolation(RigidbodyInterpolation::Interpolate);

    m_stillTime = 0.0f;
    m_parts = rt::NewObject<rt::List<BasePart*>>();
    rt::Array<BasePart*>* found = GetComponentsInChildren<BasePart>();
    for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
        m_parts->Add((*found)[i]);
    m_ropes->Clear();
    // The dataset records this assembly only: one unit per part however often the vehicle assembles.
    m_dataset = rt::NewObject<ContraptionDataset>();
    m_totalPowerNeed = 0.0f;
    m_runningActionCount = 0;
    // Has to be set before the components are built, because their engine power is multiplied by
    // it. Without boost the earlier value stays.
    if (m_boostEnabled)
        m_powerFactor = GetBoostFactor();

    // Parts may add parts while assembly runs (ropes, loose ends): every pass loops by index and
    // reads the count again.
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        part->m_bodyAssembled = false;
        const Vector3 local = part->get_transform()->get_localPosition();
        // Rounding absorbs small offsets: local (2.04, -0.97) lands in cell (2, -1). The grid must
        // be filled for the whole vehicle before the next pass looks up neighbours.
        const int32_t x = Mathf::RoundToInt(local.x), y = Mathf::RoundToInt(local.y);
        SetPartPosition(x, y, part);
        if (BasePart::IsLive(part->m_linkedBy))
            SetPartPosition(x, y, part->m_linkedBy);
        if (part->IsListedInRun())
            m_listedParts->Add(part);
        // A scene without the vehicle tag runs its vehicle untagged (one line says so).
        if (game::SetTag(part->get_gameObject(), kVehicleTag))
        {
            Transform* t = part->get_transform();
            for (int32_t c = 0; c < t->get_childCount(); ++c)
                game::SetTag(t->GetChild(c)->get_gameObject(), kVehicleTag);
        }
        if (part->m_partType == vehicle::kTypeDriver)
        {
            m_focusPart = part;
            m_driverPart = part;
        }
        m_totalPowerNeed += part->m_powerNeed;
    }

    // A part looks only right and down, so an adjacent pair is met once: (0,0) joins (1,0) on its
    // own turn, and (1,0) goes on to (2,0) and (1,-1).
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* p = m_parts->get_Item(i);
        const int32_t x = p->m_coordX, y = p->m_coordY;
        m_dataset->AddUnit(x, y, p->m_partType, p->m_customPartIndex, p->m_rotation, p->m_flipped);
        p->m_contraption = this;
        PreparePartBody(p);
        if (p->m_connectionRule != 0)
        {
            BasePart* r = FindPartAt(x + 1, y);
            BasePart* d = FindPartAt(x, y - 1);
            // The neighbour's own turn may come later, yet joining already calls into it, so it
            // learns its vehicle first.
            if (BasePart::IsLive(r))
                r->m_contraption = this;
            if (BasePart::IsLive(d))
                d->m_contraption = this;
            if (CanConnect(p, r, vehicle::kDirRight))
            {
                // The side facing the neighbour decides who makes a custom joint. p is asked
                // first, so when both parts want one, just one joint results.
                const int32_t ps = p->GetSecondaryConnections(), rs = r->GetSecondaryConnections();
                if (ps == vehicle::kConnectRight || ps == vehicle::kConnectHorizontal)
                    JoinWithCustomJoint(p, r);
                else if (rs == vehicle::kConnectLeft || rs == vehicle::kConnectHorizontal)
                    JoinWithCustomJoint(r, p);
                else
                    JoinParts(p, r);
            }
            if (CanConnect(p, d, vehicle::kDirDown))
            {
                const int32_t ps = p->GetSecondaryConnections(), ds = d->GetSecondaryConnections();
                if (ps == vehicle::kConnectDown || ps == vehicle::kConnectVertical)
                    JoinWithCustomJoint(p, d);
                else if (ds == vehicle::kConnectUp || ds == vehicle::kConnectVertical)
                    JoinWithCustomJoint(d, p);
                else
                    JoinParts(p, d);
            }
            if (p->m_partType == vehicle::kTypeRope)
            {
                // A horizontal rope at (3,2) takes its ends from (2,2) and (4,2), a vertical one
                // from (3,3) and (3,1). CanConnect is not asked, and ends[0] is the one passed
                // first to Create.
                const bool horizontal = p->GetSecondaryConnections() == vehicle::kConnectHorizontal;
                BasePart* ends[2] = {horizontal ? FindPartAt(x - 1, y) : FindPartAt(x, y + 1),
                                     horizontal ? FindPartAt(x + 1, y) : FindPartAt(x, y - 1)};
                for (BasePart*& end : ends)
                {
                    if (!BasePart::IsLive(end))
                        end = nullptr;
                    else if (BasePart::IsLive(end->GetComponent<Rope>()))
                    {
                        // A neighbouring rope with another rotation is no end for this one; the
                        // end stays free and Create gets null for it.
                        if (end->m_rotation != p->m_rotation)
                            end = nullptr;
                    }
                    else if (!CanHoldRopeEnd(end))
                        end = nullptr;
                    if (end != nullptr)
                        PreparePartBody(end);
                }
                Rope* rope = Deref(p->GetComponent<Rope>());
                rope->Create(ends[0], ends[1]);
                m_ropes->Add(rope);
            }
        }
        if (p->m_partType == vehicle::kTypeElasticLink)
        {
            const int32_t d = BasePart::DirectionFromCode(p->GetSecondaryConnections());
            BasePart* n = GetNeighbour(p, d);
            // With nothing connected at its free side, the link gets an end body of its own. This
            // runs outside the rule test, so links with rule 0 are covered.
            if (!BasePart::IsLive(n) || !CanConnect(p, n, d))
                Deref(p->GetComponent<ElasticLinkPart>())->SpawnEndBody();
        }
        if (p->m_partType == vehicle::kTypeDriver && BasePart::IsLive(p->m_linkedBy))
        {
            auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
            const int32_t hidden = vehicle::physics::NameToLayer(kHiddenDriverLayer);
            // A level without the layer keeps the driver where it is.
            if (BasePart::IsLive(level) && level->get_FlagC() && hidden >= 0)
                p->get_gameObject()->set_layer(hidden);
        }
        // For such a part at (5,2), pillars are looked up at x 3 and 7 in rows 2 and 3. Frames at
        // (4,2) and (6,2) are joined to it, while those at (4,3), (5,3) and (6,3) only stop
        // colliding with it.
        if (p->m_partType == 45 || p->m_partType == 32)
        {
            for (int32_t dy = 0; dy <= 1; ++dy)
            {
                for (int32_t dx = -2; dx <= 2; dx += 4)
                {
                    BasePart* n = FindPartAt(x + dx, y + dy);
                    if (BasePart::IsLive(n) && IsPillar(n))
                    {
                        PreparePartBody(n);
                        if (BasePart::IsLive(n->get_CachedCollider()))
                            vehicle::physics::IgnoreCollision(p->get_CachedCollider(),
                                                              n->get_CachedCollider());
                    }
                }
                for (int32_t dx = -1; dx <= 1; ++dx)
                {
                    if (dx == 0 && dy == 0)
                        continue;
                    BasePart* n = FindPartAt(x + dx, y + dy);
                    if (!BasePart::IsLive(n))
                        continue;
                    if (IsFrame(n))
                    {
                        PreparePartBody(n);
                        if (dy == 0)
                            JoinParts(p, n);
                        else
                            vehicle::physics::IgnoreCollision(p->get_CachedCollider(),
                                                              n->get_CachedCollider());
                    }
                    else if (n->m_partType == vehicle::kTypeElasticLink)
                    {
                        PreparePartBody(n);
                        if (BasePart::IsLive(n->get_CachedCollider()))
                            vehicle::physics::IgnoreCollision(p->get_CachedCollider(),
                                                              n->get_CachedCollider());
                    }
                }
            }
        }
    }

    // Runs after the whole joining pass, so OnAssembled finds the joints of later parts as well.
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        // Calls after assembly set the body up again.
        part->m_bodyAssembled = false;
        part->m_contraption = this;
        part->set_enabled(true);
        part->OnAssembled();
    }
    // The order matters: components are built from the recorded joints, the parts are told once
    // their component numbers are set, and the activation counters then ask parts that have had
    // that notice.
    BuildComponentsNow();
    ComputePartGroups();
    NotifyComponentsBuilt();
    CountActivatableParts();
    if (m_glueEnabled)
        MakeJointsUnbreakable();
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
        m_parts->get_Item(i)->OnLevelStarted();
    rt::Array<int32_t>* lifts = nullptr;
    if (m_activeCounts->TryGetValue(1, &lifts))
    {
        // A missing key or a count below 1 leaves the lifts alone and keeps the division away from
        // zero. With n = 4 each part of type 1 gets strength 0.25.
        const int32_t n = (*lifts)[0];
        if (n >= 1)
            for (int32_t i = 0; i < m_parts->get_Count(); ++i)
            {
                BasePart* part = m_parts->get_Item(i);
                if (part->m_partType == 1)
                    Deref(part->GetComponent<TetheredLiftPart>())
                        ->SetStabilizerStrength(1.0f / static_cast<float>(n));
            }
    }
    m_isRunning = true;
}
