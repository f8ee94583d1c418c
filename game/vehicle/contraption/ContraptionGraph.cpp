// The part graph of the running vehicle: joint records, connected components computed a few parts
// per step, the detach clean-up and the driver-attachment search over ropes.
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "game/core/GameConstants.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/PartStubs.h"
#include "game/vehicle/parts/Rope.h"
#include "platform/runtime/ClassBuilder.h"

#include <algorithm>
#include <utility>
#include <vector>

using namespace TorvoEngine;

namespace
{
// Works out which parts of the vehicle hang together. Joint records and part links are the edges
// of a flood fill that numbers connected components a few parts per step; a second search then
// goes from the driver's component to others over uncut ropes. While a rebuild runs,
// m_componentIndex holds the working number, and only the commit copies it to m_assignedIndex,
// which the rope and core queries read, so they answer from the last finished rebuild. Removing
// broken records starts a new rebuild but does not finish it.
BasePart* ResolveRopeEnd(BasePart* part, Component* hitCollider)
{
    if (part->m_partType != vehicle::kTypeRope)
        return part;
    Rope* rope = rt::As<Rope>(part);
    if (rope == nullptr)
        rope = part->GetComponent<Rope>();
    if (!BasePart::IsLive(rope))
        return part;
    // An uncut rope joins its two ends, so either live end can answer for it; null means neither
    // is live, which the callers take as not linked.
    if (!rope->get_IsCut())
    {
        if (BasePart::IsLive(rope->get_StartPart()))
            return rope->get_StartPart();
        return BasePart::IsLive(rope->get_EndPart()) ? rope->get_EndPart() : nullptr;
    }
    // A cut rope is two halves, and the collider that was hit picks one. If the part at that half
    // is gone the answer is null, even when the other end is live.
    BasePart* end = rope->IsOnStartSide(hitCollider) ? rope->get_StartPart() : rope->get_EndPart();
    return BasePart::IsLive(end) ? end : nullptr;
}

// The joint records of each part in joint order, made for a run of component steps during which the
// joint list stays as it is: a part's neighbours are then found among its own joints instead of all
// of the vehicle's. A record joining a part to itself is listed once.
struct PartJointIndex
{
    const Contraption* vehicle = nullptr;
    // (part, index in the joint list), sorted by part and then by index.
    std::vector<std::pair<BasePart*, int32_t>> entries;
};
// Points to a local object of StepComponentRebuildInOneGo during its loop and is put back before
// that returns. Single steps made outside it find null and scan the joint list instead.
thread_local PartJointIndex* t_partJoints = nullptr;

ConnectedComponent* NewComponent()
{
    auto* c = rt::New<ConnectedComponent>();
    c->partsOfType23 = rt::NewObject<rt::List<BasePart*>>();
    c->partsOfType35 = rt::NewObject<rt::List<BasePart*>>();
    return c;
}

} // namespace

// The value -1 means not reached yet. A new builder replaces an unfinished one, and
// m_assignedIndex is left alone, so queries keep giving the last committed answer.
void Contraption::StartComponentRebuild()
{
    m_componentBuilder = rt::NewObject<ComponentBuilder>();
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        part->m_componentIndex = -1;
        m_componentBuilder->m_unassigned->Enqueue(part);
    }
}

// Works on at most one component per call and may return in the middle of it, so the caller
// repeats it until m_isDone. The place where it stopped is kept in the builder.
void Contraption::StepComponentRebuild(ComponentBuilder* b)
{
    b->m_stepCount += 1;
    // A frontier with parts in it means the previous call stopped inside a component, so that one
    // goes on before a new seed is taken.
    bool seeded = b->m_frontier->get_Count() > 0;
    if (!seeded)
    {
        while (b->m_unassigned->get_Count() > 0)
        {
            BasePart* seed = b->m_unassigned->Dequeue();
            if (BasePart::IsLive(seed) && seed->m_componentIndex == -1)
            {
                b->m_current = NewComponent();
                b->m_frontier = rt::NewObject<rt::Queue<BasePart*>>();
                b->m_frontier->Enqueue(seed);
                seeded = true;
                break;
            }
        }
    }
    if (seeded)
    {
        int32_t processed = 0;
        for (;;)
        {
            if (b->m_frontier->get_Count() == 0)
            {
                // The index of the next component is the count after this one is stored: once the
                // first is in the list, the following parts get number 1.
                b->m_components->Add(b->m_current);
                b->m_currentIndex = b->m_components->get_Count();
                break;
            }
            BasePart* part = b->m_frontier->Dequeue();
            // A part can be queued by several neighbours before its turn. If A, B and C are all
            // joined to one another, A queues B and C, then B queues C again; the second C is
            // dropped here and partCount stays 3.
            if (!BasePart::IsLive(part) || part->m_componentIndex != -1)
                continue;
            ConnectedComponent* c = b->m_current;
            part->m_componentIndex = b->m_currentIndex;
            c->partCount += 1;
            c->powerDemand += part->m_powerNeed;
            // The factor is applied here, so a later change of m_powerFactor does not reach this
            // sum until the next rebuild.
            c->enginePower += part->m_enginePower * m_powerFactor;
            if (part->m_enginePower > 0.0f && part->m_partType != vehicle::kTypeDriver)
                c->hasEngine = true;
            if (part->m_partType == 23)
                c->partsOfType23->Add(part);
            // No gearbox part kind exists yet: hasGearbox stays false until one does.
            if (part->m_partType == 35)
                c->partsOfType35->Add(part);
            EnqueueLinkedNeighbours(part, b->m_frontier);
            processed += 1;
            // Ends the step after six numbered parts: a chain of 14 parts takes three steps of 6,
            // 6 and 2. A chain of exactly six needs just one, because an empty frontier lets the
            // loop go round and close the component.
            if (processed > 5 && b->m_frontier->get_Count() > 0)
                return;
        }
    }
    // Parts already reached (or dead) never seed a component: drop them here, so that the step that
    // closes the last component also commits.
    while (b->m_frontier->get_Count() == 0 && b->m_unassigned->get_Count() > 0)
    {
        BasePart* next = b->m_unassigned->Peek();
        if (BasePart::IsLive(next) && next->m_componentIndex == -1)
            break;
        b->m_unassigned->Dequeue();
    }
    if (b->m_unassigned->get_Count() > 0 || b->m_frontier->get_Count() > 0)
        return;
    // Numbers and component list are switched in one call, so between steps the live parts match
    // the list in use. A destroyed part keeps its former number.
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (BasePart::IsLive(part))
            part->set_AssignedIndex(part->get_ComponentIndex());
    }
    m_connectedComponents = b->m_components;
    b->m_isDone = true;
}

// Runs steps until the builder is done or maxSteps is reached; a negative maxSteps sets no limit.
// The index stores positions in the joint list, so joints must not be added or removed before the
// loop ends.
void Contraption::StepComponentRebuildInOneGo(ComponentBuilder* b, int32_t maxSteps)
{
    PartJointIndex index;
    index.vehicle = this;
    const int32_t count = m_jointConnections->get_Count();
    index.entries.reserve(static_cast<size_t>(count) * 2);
    for (int32_t i = 0; i < count; ++i)
    {
        JointConnectionStruct* j = m_jointConnections->get_Item(i);
        if (j->partA != nullptr)
            index.entries.emplace_back(j->partA, i);
        if (j->partB != nullptr && j->partB != j->partA)
            index.entries.emplace_back(j->partB, i);
    }
    // Sorting puts the joints of one part side by side in list order, which the binary search in
    // EnqueueLinkedNeighbours needs.
    std::sort(index.entries.begin(), index.entries.end());
    PartJointIndex* const outer = t_partJoints;
    t_partJoints = &index;
    for (int32_t step = 0; (maxSteps < 0 || step < maxSteps) && !b->m_isDone; ++step)
        StepComponentRebuild(b);
    t_partJoints = outer;
}

// Queues parts that have no number yet; the same one may be queued more than once, and
// StepComponentRebuild sorts that out. Parts tied by m_linkedPart or m_linkedBy count as
// neighbours even without a joint record.
void Contraption::EnqueueLinkedNeighbours(BasePart* part, rt::Queue<BasePart*>* frontier)
{
    // A live part looks up its own joints in the index while one is made for this vehicle; the joints
    // are visited in the same order as by the scan below.
    if (t_partJoints != nullptr && t_partJoints->vehicle == this && part->m_NativePtr != nullptr)
    {
        const auto& entries = t_partJoints->entries;
        // No joint has an index below 0, so this lands on the part's first entry. With entries
        // (P,2), (P,7) and (Q,2) the loop for P reads joints 2 and 7 and stops at Q.
        auto it = std::lower_bound(entries.begin(), entries.end(), std::make_pair(part, int32_t{0}));
        for (; it != entries.end() && it->first == part; ++it)
        {
            JointConnectionStruct* j = m_jointConnections->get_Item(it->second);
            if (j->partA == part && j->partB != nullptr && j->partB->m_componentIndex == -1)
            {
                frontier->Enqueue(j->partB);
                continue;
            }
            if (j->partB == part && j->partA != nullptr && j->partA->m_componentIndex == -1)
                frontier->Enqueue(j->partA);
        }
        if (part->m_linkedPart != nullptr && part->m_linkedPart->m_componentIndex == -1)
            frontier->Enqueue(part->m_linkedPart);
        if (part->m_linkedBy != nullptr && part->m_linkedBy->m_componentIndex == -1)
            frontier->Enqueue(part->m_linkedBy);
        return;
    }
    // The engine's equality with the part (which is not null), per entry without the call: an entry
    // equals it when it is the same object, or when it is null and the part is destroyed. Every part
    // of the vehicle scans every joint, so this loop runs parts x joints times.
    const bool partDestroyed = part->m_NativePtr == nullptr;
    auto isPart = [part, partDestroyed](BasePart* entry)
    { return entry != nullptr ? entry == part : partDestroyed; };
    // Enqueueing leaves the joint list alone: its items are read through one pointer.
    const int32_t count = m_jointConnections->get_Count();
    // An empty list has no first item to point to, so the address is taken only when there is one.
    // The pointer holds only as long as the list neither grows nor shrinks.
    JointConnectionStruct* const* joints = count > 0 ? &(*m_jointConnections)[0] : nullptr;
    for (int32_t i = 0; i < count; ++i)
    {
        JointConnectionStruct* j = joints[i];
        if (isPart(j->partA) && j->partB != nullptr && j->partB->m_componentIndex == -1)
        {
            frontier->Enqueue(j->partB);
            continue;
        }
        if (isPart(j->partB) && j->partA != nullptr && j->partA->m_componentIndex == -1)
            frontier->Enqueue(j->partA);
    }
    if (part->m_linkedPart != nullptr && part->m_linkedPart->m_componentIndex == -1)
        frontier->Enqueue(part->m_linkedPart);
    if (part->m_linkedBy != nullptr && part->m_linkedBy->m_componentIndex == -1)
        frontier->Enqueue(part->m_linkedBy);
}

// Direct neighbours only, joints first and links after. A part tied by both a joint and a link, or
// by two joints, appears twice, and the far side of a joint is added without testing that it is
// live.
rt::List<BasePart*>* Contraption::GetConnectedParts(BasePart* part)
{
    auto* list = rt::NewObject<rt::List<BasePart*>>();
    for (int32_t i = 0; i < m_jointConnections->get_Count(); ++i)
    {
        JointConnectionStruct* j = m_jointConnections->get_Item(i);
        if (Object::op_Equality(j->partA, part))
            list->Add(j->partB);
        else if (Object::op_Equality(j->partB, part))
            list->Add(j->partA);
    }
    if (part->m_linkedBy != nullptr)
        list->Add(part->m_linkedBy);
    if (part->m_linkedPart != nullptr)
        list->Add(part->m_linkedPart);
    return list;
}

// A link without a joint record does not count, and a record counts until it is removed, even if
// its joint is already gone.
bool Contraption::HasJointConnection(BasePart* part)
{
    for (int32_t i = 0; i < m_jointConnections->get_Count(); ++i)
    {
        JointConnectionStruct* j = m_jointConnections->get_Item(i);
        if (Object::op_Equality(j->partA, part) || Object::op_Equality(j->partB, part))
            return true;
    }
    return false;
}

// A linked pair is treated as one body: the joints of the partner are returned with the part's
// own. When both links are live, m_linkedBy names the partner.
rt::List<Component*>* Contraption::GetAttachedJoints(BasePart* part)
{
    BasePart* partner = BasePart::IsLive(part->m_linkedBy)     ? part->m_linkedBy
                        : BasePart::IsLive(part->m_linkedPart) ? part->m_linkedPart
                                                               : nullptr;
    auto* joints = rt::NewObject<rt::List<Component*>>();
    for (int32_t i = 0; i < m_jointConnections->get_Count(); ++i)
    {
        JointConnectionStruct* j = m_jointConnections->get_Item(i);
        if (!BasePart::IsLive(j->joint) || !vehicle::physics::IsStandardJoint(j->joint))
            continue;
        if (j->partA == part || j->partB == part ||
            (partner != nullptr && (j->partA == partner || j->partB == partner)))
            joints->Add(j->joint);
    }
    return joints;
}

// Clears the records at once and starts no rebuild, so component numbers stay as they were until
// one runs.
void Contraption::DestroyAllJoints()
{
    for (int32_t i = 0; i < m_jointConnections->get_Count(); ++i)
        if (BasePart::IsLive(m_jointConnections->get_Item(i)->joint))
            Object::Destroy(m_jointConnections->get_Item(i)->joint);
    m_jointConnections->Clear();
}

rt::IEnumerator* Contraption::RemoveBrokenConnections(bool waitFrame)
{
    m_partsDetached = true;
    auto* routine = rt::New<RemoveBrokenConnectionsRoutine>();
    routine->m_vehicle = this;
    routine->m_waitFrame = waitFrame;
    return static_cast<rt::IEnumerator*>(static_cast<rt::Object*>(routine));
}

// Does the removal in this call but leaves the new component rebuild open: FinishComponentRebuild
// or further steps must complete it before the numbers reflect the loss.
void Contraption::RemoveBrokenConnectionsNow()
{
    m_partsDetached = true;
    auto* broken = rt::NewObject<rt::List<JointConnectionStruct*>>();
    for (int32_t i = 0; i < m_jointConnections->get_Count(); ++i)
    {
        JointConnectionStruct* j = m_jointConnections->get_Item(i);
        if (BasePart::IsLive(j->joint) && BasePart::IsLive(j->partA) && BasePart::IsLive(j->partB))
            continue;
        BasePart* sides[2][2] = {{j->partA, j->partB}, {j->partB, j->partA}};
        for (auto& side : sides)
        {
            BasePart* a = side[0];
            BasePart* b = side[1];
            if (BasePart::IsLive(a) && BasePart::IsLive(a->m_linkedBy) && a->m_linkedBy == b)
            {
                // The partner is reached through a->m_linkedBy, so that field is cleared only
                // after the partner has dropped its link and had its notice. a hears of it last,
                // when both sides are apart.
                a->m_linkedBy->set_LinkedPart(nullptr);
                a->m_linkedBy->BeforeRemoved();
                a->m_linkedBy = nullptr;
                a->OnRemoved();
            }
        }
        broken->Add(j);
    }
    // Removed after the scan, because taking items out during it would shift the indexes and skip
    // records.
    for (int32_t i = 0; i < broken->get_Count(); ++i)
        m_jointConnections->Remove(broken->get_Item(i));
    StartComponentRebuild();
}

void Contraption::OnComponentsCommitted()
{
    // Cleared before the parts are told, so that a rebuild one of them starts stays in the field.
    m_componentBuilder = nullptr;
    // Parts may add parts while notified: the count is read again on every pass.
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
        if (BasePart::IsLive(m_parts->get_Item(i)))
            m_parts->get_Item(i)->OnVehicleBuilt();
    // The activation buttons count what the parts answer now, as after the per-frame commit.
    CountActivatableParts();
    UpdateCoreComponents();
}

void Contraption::FinishComponentRebuild()
{
    ComponentBuilder* b = m_componentBuilder;
    if (b == nullptr)
        return;
    StepComponentRebuildInOneGo(b, 101);
    OnComponentsCommitted();
}

// The set holds the component numbers reachable from the driver over uncut ropes. When ropes link
// 0 to 1 and 1 to 2 and the driver is in 0, it ends as 0, 1, 2. After the early return it is
// empty, and IsAttachedToCore then says no whatever part is asked about.
void Contraption::UpdateCoreComponents()
{
    m_coreComponents->Clear();
    // Without ropes a destroyed driver leaves nothing attached; with ropes the search still starts at
    // the component the driver was last assigned to. A vehicle that never had a driver has none.
    if (m_driverPart == nullptr || (m_ropes->get_Count() == 0 && !BasePart::IsLive(m_driverPart)))
        return;
    ComponentSearch* s = m_componentSearch;
    s->m_queue->Clear();
    s->m_visited->Clear();
    s->m_queue->Enqueue(m_driverPart->m_assignedIndex);
    while (s->m_queue->get_Count() > 0)
    {
        const int32_t c = s->m_queue->Dequeue();
        m_coreComponents->Add(c);
        // Marked as visited before the ropes are followed; a rope with both ends in this component
        // would otherwise queue it again and the loop would not end.
        s->m_visited->Add(c);
        EnqueueRopeNeighbours(c, s->m_queue, s->m_visited);
    }
}

void Contraption::EnqueueRopeNeighbours(int32_t component, rt::Queue<int32_t>* queue,
                                        rt::HashSet<int32_t>* visited)
{
    auto enqueue = [&](BasePart* end)
    {
        if (!visited->Contains(end->m_assignedIndex))
            queue->Enqueue(end->m_assignedIndex);
    };
    for (int32_t i = 0; i < m_ropes->get_Count(); ++i)
    {
        Rope* rope = m_ropes->get_Item(i);
        if (!BasePart::IsLive(rope) || rope->get_IsCut())
            continue;
        BasePart* a = rope->get_StartPart();
        BasePart* b = rope->get_EndPart();
        const bool liveA = BasePart::IsLive(a), liveB = BasePart::IsLive(b);
        if (liveA && liveB)
        {
            if (a->m_assignedIndex == component)
                enqueue(b);
            else if (b->m_assignedIndex == component)
                enqueue(a);
            else if (rope->m_assignedIndex == component)
            {
                // Starting in the rope's own component, both ends are reached: for a rope in 5
                // with ends in 2 and 3, both are queued. From 2 only 3 is queued, not 5, and
                // ResolveRopeEnd avoids asking about 5 by answering with an end part.
                enqueue(b);
                enqueue(a);
            }
        }
        else if ((liveA || liveB) && rope->m_assignedIndex == component)
            enqueue(liveB ? b : a);
    }
}

// Parts in the same component are linked without a rope, as the first number taken from the queue
// matches at once. The queue and visited set are shared with UpdateCoreComponents, so the two
// searches must not run inside each other.
bool Contraption::AreComponentsRopeLinked(BasePart* from, BasePart* to)
{
    ComponentSearch* s = m_componentSearch;
    s->m_queue->Clear();
    s->m_visited->Clear();
    s->m_queue->Enqueue(from->m_assignedIndex);
    while (s->m_queue->get_Count() > 0)
    {
        const int32_t c = s->m_queue->Dequeue();
        if (c == to->m_assignedIndex)
            return true;
        s->m_visited->Add(c);
        EnqueueRopeNeighbours(c, s->m_queue, s->m_visited);
    }
    return false;
}

bool Contraption::IsLinkedTo(BasePart* part, Component* hitCollider, BasePart* other)
{
    if (!BasePart::IsLive(part) || !BasePart::IsLive(other))
        return false;
    BasePart* resolved = ResolveRopeEnd(part, hitCollider);
    return resolved != nullptr && AreComponentsRopeLinked(resolved, other);
}

// A lookup in the set UpdateCoreComponents left behind, so the answer is as current as its last
// run.
bool Contraption::IsAttachedToCore(BasePart* part, Component* hitCollider)
{
    if (!BasePart::IsLive(part))
        return false;
    BasePart* resolved = ResolveRopeEnd(part, hitCollider);
    return resolved != nullptr && m_coreComponents->Contains(resolved->m_assignedIndex);
}

// An index outside the list, such as the -1 of an unnumbered part, gives false instead of a
// failing access.
bool Contraption::ComponentHasEngine(int32_t index)
{
    return index >= 0 && index < m_connectedComponents->get_Count() &&
           m_connectedComponents->get_Item(index)->hasEngine;
}

// Counts the parts of the component, not the links: a part standing alone gives 1. An index out of
// range gives 0.
int32_t Contraption::GetPartLinkCount(int32_t index)
{
    if (index < 0 || index >= m_connectedComponents->get_Count())
        return 0;
    return m_connectedComponents->get_Item(index)->partCount;
}

void ContraptionController::RegisterClass(rt::Image* image)
{
    using K = ContraptionController;
    rt::ClassBuilder<K, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace, "ContraptionController",
                                                    rt::TypeAttr::Public)
        .TORVO_RT_FIELD(K, m_mode, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(K, m_state, rt::FieldAttr::Public)
        .constructor<&K::Ctor>();
}

void Contraption::RegisterClass(rt::Image* image)
{
    ContraptionController::RegisterClass(image);
    using C = Contraption;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    // m_dataset and m_controller are marked NotSerialized, so they are left out when the object is
    // serialized; AssembleForRun makes a new dataset on each run anyway.
    rt::ClassBuilder<C, GameBehaviour>(image, game::kGameNamespace, "Contraption",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_focusPart, P)
        .TORVO_RT_FIELD(C, m_driverPart, P)
        .TORVO_RT_FIELD(C, m_runningActionCount, P)
        .TORVO_RT_FIELD(C, m_parts, P)
        .TORVO_RT_FIELD(C, m_partGrid, P)
        .TORVO_RT_FIELD(C, m_listedParts, P)
        .TORVO_RT_FIELD(C, m_savedVelocities, P)
        .TORVO_RT_FIELD(C, m_camera, P)
        .TORVO_RT_FIELD(C, m_isRunning, P)
        .TORVO_RT_FIELD(C, m_jointConnections, P)
        .TORVO_RT_FIELD(C, m_glueEffect, P)
        .TORVO_RT_FIELD(C, m_powerFactor, P)
        .TORVO_RT_FIELD(C, m_dataset, P | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(C, m_ropes, P)
        .TORVO_RT_FIELD(C, m_totalPowerNeed, P)
        .TORVO_RT_FIELD(C, m_stillTime, P)
        .TORVO_RT_FIELD(C, m_connectedComponents, P)
        .TORVO_RT_FIELD(C, m_coreComponents, P)
        .TORVO_RT_FIELD(C, m_activeCounts, P)
        .TORVO_RT_FIELD(C, m_activatableCountsWithUnits, P)
        .TORVO_RT_FIELD(C, m_activatableCountsNoUnits, P)
        .TORVO_RT_FIELD(C, m_ignoreTouchLayer, P)
        .TORVO_RT_FIELD(C, m_partsDetached, P)
        .TORVO_RT_FIELD(C, m_partGroups, P)
        .TORVO_RT_FIELD(C, m_lostPartCount, P)
        .TORVO_RT_FIELD(C, m_componentBuilder, P)
        .TORVO_RT_FIELD(C, m_componentSearch, P)
        .TORVO_RT_FIELD(C, m_coreComponentEnabled, P)
        .TORVO_RT_FIELD(C, m_glueEnabled, P)
        .TORVO_RT_FIELD(C, m_boostEnabled, P)
        .TORVO_RT_FIELD(C, m_coreAttachmentEnabled, P)
        .TORVO_RT_FIELD(C, m_attachmentPrefab, P)
        .TORVO_RT_FIELD(C, m_attachmentInstance, P)
        .TORVO_RT_FIELD(C, m_attachedGroundContact, P)
        .TORVO_RT_FIELD(C, m_partFlags, P)
        .TORVO_RT_FIELD(C, m_sharedCounter, P)
        .TORVO_RT_FIELD(C, m_layoutHash, P)
        .TORVO_RT_FIELD(C, m_timeStamp, P)
        .TORVO_RT_FIELD(C, m_isValid, P)
        .TORVO_RT_FIELD(C, m_validityDirty, P)
        .TORVO_RT_FIELD(C, m_goalTarget, P)
        .TORVO_RT_FIELD(C, m_enginePartCount, P)
        .TORVO_RT_FIELD(C, m_secondFlag, P)
        .TORVO_RT_FIELD(C, m_controller, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Awake)
        .TORVO_RT_METHOD(C, get_SecondFlag)
        .TORVO_RT_METHOD(C, set_SecondFlag)
        .TORVO_RT_METHOD(C, IsControllerInState2)
        .TORVO_RT_METHOD(C, SetControllerMode)
        .TORVO_RT_METHOD(C, GetGroupFlag)
        .TORVO_RT_METHOD(C, RecountGroupPower)
        .TORVO_RT_METHOD(C, get_Parts)
        .TORVO_RT_METHOD(C, FindPartAt)
        .TORVO_RT_METHOD(C, PlacePart)
        .TORVO_RT_METHOD(C, RemovePartAt)
        .TORVO_RT_METHOD(C, CountPartsOfType)
        .TORVO_RT_METHOD(C, FindPartByType)
        .TORVO_RT_METHOD(C, FinishComponentRebuild)
        .TORVO_RT_METHOD(C, UpdateCoreComponents)
        .TORVO_RT_METHOD(C, RemoveBrokenConnections)
        .TORVO_RT_METHOD(C, RemoveBrokenConnectionsNow)
        .TORVO_RT_METHOD(C, ComputeLayoutHash)
        .TORVO_RT_METHOD(C, SaveLayout)
        .TORVO_RT_METHOD(C, RecordLayout)
        .TORVO_RT_METHOD(C, GetBreakForce, S)
        .TORVO_RT_METHOD(C, GetBoostFactor, S)
        .TORVO_RT_METHOD(C, Update)
        .TORVO_RT_METHOD(C, CheckValidity)
        .TORVO_RT_METHOD(C, Freeze)
        .TORVO_RT_METHOD(C, Unfreeze)
        .TORVO_RT_METHOD(C, Clone)
        .TORVO_RT_METHOD(C, SetHierarchyActive)
        .TORVO_RT_METHOD(C, SetTreeActive, S)
        .TORVO_RT_METHOD(C, CopyActiveStates, S)
        .TORVO_RT_METHOD(C, AttachBoostEffect, S)
        .TORVO_RT_METHOD(C, ApplyGlue)
        .TORVO_RT_METHOD(C, RemoveGlue)
        .TORVO_RT_METHOD(C, get_GlueEnabled)
        .TORVO_RT_METHOD(C, HasGlueKind2)
        .TORVO_RT_METHOD(C, HasGlueKind3)
        .TORVO_RT_METHOD(C, HasGluedPart)
        .TORVO_RT_METHOD(C, SetBoostEnabled)
        .TORVO_RT_METHOD(C, get_BoostEnabled)
        .TORVO_RT_METHOD(C, SetCoreComponentEnabled)
        .TORVO_RT_METHOD(C, get_CoreComponentEnabled)
        .TORVO_RT_METHOD(C, SetCoreAttachmentEnabled)
        .TORVO_RT_METHOD(C, get_CoreAttachmentEnabled)
        .TORVO_RT_METHOD(C, UpdateCoreAttachment)
        .TORVO_RT_METHOD(C, CountActivationGroups)
        .TORVO_RT_METHOD(C, IsAnyPoweredPartActive)
        .TORVO_RT_METHOD(C, ArePoweredPartsActive)
        .TORVO_RT_METHOD(C, IsGroupActive)
        .TORVO_RT_METHOD(C, IsKeyedGroupActive)
        .TORVO_RT_METHOD(C, ActivateGroup)
        .TORVO_RT_METHOD(C, ActivateFarthestOfType)
        .TORVO_RT_METHOD(C, ToggleAllPowerParts)
        .TORVO_RT_METHOD(C, ToggleComponentPowerParts)
        .TORVO_RT_METHOD(C, RefreshGroupState)
        .TORVO_RT_METHOD(C, SetEnginesPowered)
        .TORVO_RT_METHOD(C, get_EnginePartCount)
        .TORVO_RT_METHOD(C, AddEnginePartCount)
        .TORVO_RT_METHOD(C, ComponentHasActivePowerPart)
        .TORVO_RT_METHOD(C, SwitchOffAll);
}
