/*
 * Holds a vehicle's parts and answers questions about them, both while it is being built and while
 * it runs. The layout is kept in two places: m_parts lists the parts, stacked ones included, and
 * m_partGrid maps a cell's key to its occupant, so a stacked part is reached through its holder's
 * m_linkedPart. PlacePart and RemovePartAt change both and mark the validity check as out of date.
 * Questions about a connected group go from a part's assigned index into m_connectedComponents.
 * ComputeLayoutHash and RecordLayout turn the parts into a fingerprint and a dataset that can be
 * saved.
 */
#include "game/vehicle/contraption/Contraption.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_set>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/audio/AudioManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/SaveCipher.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameDataFiles.h"
#include "game/flow/GameSession.h"
#include "game/ui/GameData.h"
#include "game/vehicle/VehiclePhysics.h"
#include "game/vehicle/parts/BasePart.h"
#include "game/vehicle/parts/PartStubs.h"
#include "game/vehicle/parts/Rope.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/lib/Encoding.h"
#include "platform/runtime/lib/Files.h"

using namespace TorvoEngine;

namespace
{
bool Live(Object* o)
{
    // False for null and also for an engine object that has been destroyed while a pointer to it
    // remains, which a plain null test would let through.
    return Object::op_Implicit(o);
}

// Counter dictionaries: an array of eight ints per key, made on the first positive delta.
void AddCount(rt::Dictionary<int32_t, rt::Array<int32_t>*>* counts, int32_t key, int32_t index, int32_t delta)
{
    rt::Array<int32_t>* slots = nullptr;
    // An existing entry takes any delta and has no floor at 0, so additions and removals have to
    // balance; a count at or below 0 reads as absent in HasCount.
    if (counts->TryGetValue(key, &slots))
    {
        if (index < 0 || index >= slots->Length())
            rt::RaiseManagedException("System", "IndexOutOfRangeException",
                                      "Index was outside the bounds of the array.");
        (*slots)[index] += delta;
        return;
    }
    // Tested before the index, so taking away from a key that has no counters is ignored and makes
    // no entry.
    if (delta <= 0)
        return;
    if (index < 0 || index >= 8)
        rt::RaiseManagedException("System", "IndexOutOfRangeException",
                                  "Index was outside the bounds of the array.");
    slots = rt::NewArray<int32_t>(8);
    (*slots)[index] = delta;
    counts->Add(key, slots);
}

bool HasCount(rt::Dictionary<int32_t, rt::Array<int32_t>*>* counts, int32_t key, int32_t index)
{
    rt::Array<int32_t>* slots = nullptr;
    if (!counts->TryGetValue(key, &slots))
        return false;
    if (index < 0 || index >= slots->Length())
        rt::RaiseManagedException("System", "IndexOutOfRangeException",
                                  "Index was outside the bounds of the array.");
    return (*slots)[index] > 0;
}

// The part-group order: groups of key 1 compare equal to every group, the others go by ascending x.
// That relation is not a strict weak order, so the list is sorted by insertion, which reads only
// neighbouring pairs and never leaves the list.
int32_t CompareGroups(PartGroup* a, PartGroup* b)
{
    if (Contraption::GroupKeyOfType(a->m_typeKey) == 1 || Contraption::GroupKeyOfType(b->m_typeKey) == 1)
        return 0;
    if (a->m_position.x < b->m_position.x)
        return -1;
    return a->m_position.x > b->m_position.x ? 1 : 0;
}

} // namespace

int32_t Contraption::CellKey(int32_t x, int32_t y)
{
    // With the stride of 1000, cell (3, 2) gets key 2003 and (-3, 2) gets 1997. Keys are unique
    // just as long as |x| stays below 500.
    return x + kRowStride * y;
}

int32_t Contraption::GroupKeyOfType(int32_t type)
{
    const int32_t key = BasePart::GetBasePartType(type);
    // Base types 25 and 26 share key 16, so their parts fall into the same part group when they
    // also face the same way.
    return key == 25 || key == 26 ? 16 : key;
}

void Contraption::Ctor()
{
    m_parts = rt::NewObject<rt::List<BasePart*>>();
    m_partGrid = rt::NewObject<rt::Dictionary<int32_t, BasePart*>>();
    m_listedParts = rt::NewObject<rt::List<BasePart*>>();
    m_savedVelocities = rt::NewObject<rt::Dictionary<Component*, Vector3>>();
    m_jointConnections = rt::NewObject<rt::List<JointConnectionStruct*>>();
    // 1 is the neutral factor: PlacePart attaches the boost effect when the factor is above it.
    m_powerFactor = 1.0f;
    m_ropes = rt::NewObject<rt::List<Rope*>>();
    m_connectedComponents = rt::NewObject<rt::List<ConnectedComponent*>>();
    m_coreComponents = rt::NewObject<rt::List<int32_t>>();
    m_activeCounts = rt::NewObject<rt::Dictionary<int32_t, rt::Array<int32_t>*>>();
    m_activatableCountsWithUnits = rt::NewObject<rt::Dictionary<int32_t, rt::Array<int32_t>*>>();
    m_activatableCountsNoUnits = rt::NewObject<rt::Dictionary<int32_t, rt::Array<int32_t>*>>();
    m_partGroups = rt::NewObject<rt::List<PartGroup*>>();
    m_componentSearch = rt::NewObject<ComponentSearch>();
    m_partFlags = rt::NewObject<rt::Dictionary<int32_t, bool>>();
    m_layoutHash = rt::StringNew("");
    // A new vehicle has not been checked yet, so it starts out of date.
    m_validityDirty = true;
    GameBehaviour::Ctor();
}

void Contraption::Awake()
{
    m_dataset = rt::NewObject<ContraptionDataset>();
    m_camera = Camera::get_main();
    // Looked up once and kept; -1 means that no layer has the name.
    m_ignoreTouchLayer = vehicle::physics::NameToLayer(kIgnoreTouchLayer);
}

// --- part list and cell map ---------------------------------------------------------------------

BasePart* Contraption::FindPartAt(int32_t x, int32_t y)
{
    // The column is not checked here: (501, 0) has the key of (-499, 1), so callers must stay near
    // the grid. A neighbour lookup from the outermost columns is fine, since it reaches x = 500 or
    // -500, whose keys SetPartPosition never records.
    BasePart* part = nullptr;
    return m_partGrid->TryGetValue(CellKey(x, y), &part) ? part : nullptr;
}

void Contraption::SetPartPosition(int32_t x, int32_t y, BasePart* part)
{
    // Keys x + 1000 y alias once |x| reaches 500 ((500, 0) and (-500, 1) share a key): such a cell
    // is refused rather than written over another cell's entry.
    if (!IsInGrid(x, y))
    {
        Debug::LogError(rt::StringNew(("Contraption: cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                       ") is outside the grid (|x| < 500); the cell is not recorded.")
                                          .c_str()));
        return;
    }
    if (Live(part))
    {
        part->m_coordX = x;
        part->m_coordY = y;
        // The last term gives neighbouring cells slightly different depths, so parts that overlap
        // do not share one. Cell (1, 2) gets 5 / -100000 = -0.00005; cells with an equal x + 2y,
        // such as (2, 0) and (0, 1), get the same term.
        const float depth = part->m_depthOffset - 0.1f + static_cast<float>(x + 2 * y) / -100000.0f;
        part->get_transform()->set_localPosition(Vector3::get_right() * static_cast<float>(x) +
                                                 Vector3::get_up() * static_cast<float>(y) +
                                                 Vector3::get_forward() * depth);
        // A stacked part takes the coordinates and the position, but the cell's entry belongs to
        // its holder and must not be overwritten.
        if (Live(part->m_linkedBy))
            return;
    }
    // A null part leaves an entry holding null, which FindPartAt reports the same way as a missing
    // key.
    m_partGrid->set_Item(CellKey(x, y), part);
}

// Puts the part in the cell and returns what no longer fits: the former occupant, the part that
// was stacked on it, or null. A part refused for its cell is itself returned. What comes back has
// left the part list, but its object is not destroyed here, so the caller has to deal with it.
BasePart* Contraption::PlacePart(int32_t x, int32_t y, BasePart* part, bool autoOrient)
{
    // A cell the map cannot record is refused whole: the part would otherwise join the vehicle at
    // its prefab's cell (0, 0), over the driver, and the layout would record it there.
    if (!IsInGrid(x, y))
    {
        Debug::LogError(rt::StringNew(("Contraption: cell (" + std::to_string(x) + ", " + std::to_string(y) +
                                       ") is outside the grid; the part is not placed.")
                                          .c_str()));
        return part;
    }
    // Empties the cell and takes the old occupant and anything stacked on it off the list. The
    // branches below must add back whatever stays in the vehicle.
    BasePart* old = TakePartAt(x, y);
    part->get_transform()->set_parent(get_transform());
    part->m_contraption = this;
    SetPartPosition(x, y, part);
    m_parts->Add(part);
    // Every placement changes what the validity check sees.
    m_validityDirty = true;
    // A part placed while a power-up is on gets it too.
    if (part->m_partType == vehicle::kTypeDriver && m_coreComponentEnabled &&
        !Live(part->GetComponent<CorePowerUp>()))
        part->get_gameObject()->AddComponent<CorePowerUp>();
    if (part->ProvidesPower() && m_powerFactor > 1.0f)
        AttachBoostEffect(part->get_gameObject());
    if (part->m_partType == vehicle::kTypeDriver && m_coreAttachmentEnabled)
        UpdateCoreAttachment();

    BasePart* result = nullptr;
    BasePart* occupant = part;
    if (Live(old))
    {
        if (old->CanBeStacked() && part->AcceptsStackedPart())
        {
            // The new part becomes the holder of the old one, so both stay and nothing is
            // returned.
            part->set_LinkedPart(old);
            m_parts->Add(old);
        }
        else if (part->CanBeStacked() && old->AcceptsStackedPart())
        {
            // The old holder stays and the new part is stacked on it. The part stacked before has
            // to be read first, because the next line replaces the link.
            result = old->m_linkedPart;
            old->set_LinkedPart(part);
            m_parts->Add(old);
            // The cell was pointed at the new part above, before it was known to be stacked; this
            // points it back at the holder.
            SetPartPosition(x, y, old);
            occupant = old;
        }
        else if (Live(old->m_linkedPart) && part->AcceptsStackedPart())
        {
            // Neither part can be stacked on the other, but the new one can take over what the old
            // holder carried. The old holder is returned without it.
            BasePart* inner = old->m_linkedPart;
            part->set_LinkedPart(inner);
            old->set_LinkedPart(nullptr);
            m_parts->Add(inner);
            result = old;
        }
        else
            result = old;
    }
    if (autoOrient)
    {
        // The occupant may be the old holder instead of the new part, and it is the one that has
        // to react to the neighbours.
        occupant->OnRotated();
        RecheckNeighbours(x, y);
    }
    return result;
}

void Contraption::AutoOrientPart(BasePart* part)
{
    if (Live(part->m_linkedBy))
        return;
    const int32_t x = part->m_coordX, y = part->m_coordY;
    // A part with this tap action is mirrored, not turned: it faces a supporting neighbour on the
    // right, else one on the left, and otherwise stays as it is.
    if (part->m_tapAction == 2)
    {
        BasePart* right = FindPartAt(x + 1, y);
        BasePart* left = FindPartAt(x - 1, y);
        if (Live(right) && right->GetNeighbourSupport() != 0)
            part->set_Flipped(false);
        else if (Live(left) && left->GetNeighbourSupport() != 0)
            part->set_Flipped(true);
        return;
    }
    if (part->m_tapAction != 1)
        return;
    struct Probe
    {
        // dx and dy lead to the neighbour's cell. back is the direction from that neighbour to
        // this part, in the numbering of GetNeighbour, and code is what GetTurnsToFace takes for
        // the side the neighbour is on.
        int32_t dx, dy, back, code;
    };
    // The order is the priority: left, right, above, below, and the first neighbour that can
    // connect back wins.
    static constexpr Probe kProbes[4] = {{-1, 0, 0, 3}, {1, 0, 2, 1}, {0, 1, 3, 2}, {0, -1, 1, 4}};
    int32_t code = 0;
    for (const Probe& p : kProbes)
    {
        BasePart* n = FindPartAt(x + p.dx, y + p.dy);
        if (Live(n) && n->m_connectionRule == 1 && (n->CanConnect(p.back) || n->CanConnectSecondary(p.back)))
        {
            code = p.code;
            break;
        }
    }
    const bool isRope = Live(part->GetComponent<Rope>());
    if (isRope)
    {
        // Here back holds the rotation the neighbouring rope must have, not a direction: 0 for
        // ropes to the sides, 3 for ropes above and below. A match replaces the code found in the
        // first pass; without one that code stands.
        static constexpr Probe kRopes[4] = {{-1, 0, 0, 3}, {1, 0, 0, 1}, {0, 1, 3, 2}, {0, -1, 3, 4}};
        for (const Probe& p : kRopes)
            if (IsPartAt(x + p.dx, y + p.dy, vehicle::kTypeRope, p.back))
            {
                code = p.code;
                break;
            }
    }
    if (code == 0)
        return;
    // For a rope, 1 and 2 turns are folded into 3 and 0, so that ropes end up in the two rotations
    // that kRopes looks for.
    int32_t turns = part->GetTurnsToFace(code);
    if (isRope && turns == 1)
        turns = 3;
    else if (isRope && turns == 2)
        turns = 0;
    part->SetRotation(turns);
    part->OnRotated();
    // The neighbours hear that a connection changed but are not sent OnRotated, which was meant
    // for the part that turned.
    NotifyNeighboursConnectionChanged(x, y);
}

void Contraption::RemoveAllParts()
{
    // Collected first, because RemovePartAt shortens m_parts and would upset the index of this
    // loop. Parts that own their cell exclusively stay in the vehicle.
    auto* removed = rt::NewObject<rt::List<BasePart*>>();
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (part->m_exclusiveCell)
            continue;
        Object::Destroy(part->get_gameObject());
        removed->Add(part);
    }
    // When both parts of a stacked pair are removed, their cell is visited once for each.
    for (int32_t i = 0; i < removed->get_Count(); ++i)
        RemovePartAt(removed->get_Item(i)->m_coordX, removed->get_Item(i)->m_coordY);
}

void Contraption::RecheckAllConnections()
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
        m_parts->get_Item(i)->OnRotated();
}

BasePart* Contraption::GetNeighbour(BasePart* part, int32_t direction)
{
    // Directions run counter-clockwise from the right: 0 right, 1 up, 2 left, 3 down. Other values
    // give null, as an empty cell does.
    const int32_t x = part->m_coordX, y = part->m_coordY;
    switch (direction)
    {
    case 0:
        return FindPartAt(x + 1, y);
    case 1:
        return FindPartAt(x, y + 1);
    case 2:
        return FindPartAt(x - 1, y);
    case 3:
        return FindPartAt(x, y - 1);
    default:
        return nullptr;
    }
}

// Takes the occupant and its stacked part off the list together and leaves them linked, whereas
// RemovePartAt takes one part per call. The neighbours are not told.
BasePart* Contraption::TakePartAt(int32_t x, int32_t y)
{
    BasePart* old = FindPartAt(x, y);
    SetPartPosition(x, y, nullptr);
    if (Live(old))
    {
        m_parts->Remove(old);
        if (Live(old->m_linkedPart))
            m_parts->Remove(old->m_linkedPart);
    }
    return old;
}

BasePart* Contraption::RemovePartAt(int32_t x, int32_t y)
{
    BasePart* holder = FindPartAt(x, y);
    BasePart* removed = nullptr;
    if (holder != nullptr && Live(holder->m_linkedPart))
    {
        // Just the stacked part goes; the holder keeps the cell, and a second call would remove
        // it.
        removed = holder->m_linkedPart;
        // A part whose m_linkedBy is still set counts as stacked, and SetPartPosition would not
        // enter it in the map when it is placed again.
        removed->m_linkedBy = nullptr;
        holder->set_LinkedPart(nullptr);
    }
    else
    {
        removed = holder;
        SetPartPosition(x, y, nullptr);
    }
    if (removed != nullptr)
        m_parts->Remove(removed);
    // Comes after the map and the links are up to date, since the neighbours look at the cell as
    // it now is.
    RecheckNeighbours(x, y);
    return removed;
}

// Takes the part off the list and unlinks what is stacked on it, which stays listed. The cell map
// and the neighbours are left as they were, unlike in RemovePartAt.
void Contraption::RemovePart(BasePart* part)
{
    if (!Live(part))
        return;
    if (Live(part->m_linkedPart))
    {
        part->m_linkedPart->m_linkedBy = nullptr;
        part->set_LinkedPart(nullptr);
    }
    m_parts->Remove(part);
}

void Contraption::RecheckNeighbours(int32_t x, int32_t y)
{
    m_validityDirty = true;
    const int32_t cells[4][2] = {{x - 1, y}, {x + 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& c : cells)
    {
        BasePart* n = FindPartAt(c[0], c[1]);
        if (Live(n))
            n->OnRotated();
    }
    // The neighbourhood has changed, so glue that is switched on is applied again with the kind it
    // already has.
    if (m_glueEnabled && Live(get_GlueEffect()))
        get_GlueEffect()->Apply(this, get_GlueEffect()->get_Kind());
}

// The lighter companion of RecheckNeighbours: it sends OnConnectionChanged instead of OnRotated
// and leaves m_validityDirty alone.
void Contraption::NotifyNeighboursConnectionChanged(int32_t x, int32_t y)
{
    const int32_t cells[4][2] = {{x - 1, y}, {x + 1, y}, {x, y + 1}, {x, y - 1}};
    for (const auto& c : cells)
    {
        BasePart* n = FindPartAt(c[0], c[1]);
        if (Live(n))
            n->OnConnectionChanged();
    }
    if (m_glueEnabled && Live(get_GlueEffect()))
        get_GlueEffect()->Apply(this, get_GlueEffect()->get_Kind());
}

// Destroys the objects but keeps the list and the map, so their entries fail the Live test once
// the objects are gone.
void Contraption::DestroyAllPartObjects()
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (Live(part) && Live(part->get_gameObject()))
            Object::Destroy(part->get_gameObject());
    }
    m_isRunning = false;
}

// --- building-screen operations -------------------------------------------------------------------

bool Contraption::CanPlacePartAt(int32_t x, int32_t y, BasePart* part)
{
    if (!IsInGrid(x, y))
        return false;
    BasePart* occupant = FindPartAt(x, y);
    if (!Live(occupant))
        return true;
    // An ordinary occupant is no obstacle, since PlacePart hands back what it replaces. An
    // exclusive one stays, so the new part must be able to stack on it.
    if (!occupant->m_exclusiveCell)
        return true;
    return occupant->AcceptsStackedPart() && part->CanBeStacked();
}

bool Contraption::CanShiftParts(int32_t dx, int32_t dy)
{
    // With no parts there is nothing to shift, and the answer is false.
    if (m_parts->get_Count() == 0)
        return false;
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        const int32_t x = m_parts->get_Item(i)->m_coordX + dx;
        // Just the columns are limited, because the cell key can take any row but a narrow range
        // of x; dy therefore plays no part in the answer.
        if (x <= -kColumnLimit || x >= kColumnLimit)
            return false;
        (void)dy;
    }
    return true;
}

void Contraption::ShiftParts(int32_t dx, int32_t dy)
{
    // Cleared as a whole before the parts are entered at their new cells. Moving entries one at a
    // time could overwrite the cell of a part not yet moved: with dx = 1, the part at x = 0 would
    // land on the one at x = 1.
    m_partGrid->Clear();
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        const int32_t x = part->m_coordX + dx;
        // Such a part keeps its old coordinates and its place in the list but gets no map entry.
        // CanShiftParts tells beforehand whether this would happen.
        if (x <= -kColumnLimit || x >= kColumnLimit)
            continue;
        SetPartPosition(x, part->m_coordY + dy, part);
    }
    m_validityDirty = true;
}

bool Contraption::TapPartAt(int32_t x, int32_t y)
{
    BasePart* part = FindPartAt(x, y);
    if (!Live(part))
        return false;
    bool changed = false;
    if (part->m_tapAction == 1)
    {
        // Turns until the part connects, and at most four times, which brings it back to where it
        // began. The result is still true then, because turns were made.
        for (int32_t attempt = 0; attempt < 4; ++attempt)
        {
            part->RotateClockwise();
            changed = true;
            // For a part that connects on all sides or on none, a further turn cannot improve
            // anything, so one turn per tap is enough.
            if (part->m_connections == vehicle::kConnectAll || part->m_connections == vehicle::kConnectNone ||
                IsConnectedForCode(part, part->GetConnections()))
                break;
        }
    }
    else if (part->m_tapAction == 2)
    {
        // Two flips are a full round: when neither side connects, the part ends up facing as it
        // did before the tap.
        for (int32_t attempt = 0; attempt < 2; ++attempt)
        {
            part->set_Flipped(!part->m_flipped);
            changed = true;
            if (IsConnectedForCode(part, part->GetConnections()))
                break;
        }
    }
    if (changed)
        RecheckNeighbours(x, y);
    return changed;
}

rt::String* Contraption::GetSummaryText()
{
    std::string text = std::to_string(m_parts->get_Count()) + " parts";
    auto* seen = rt::NewObject<rt::List<int32_t>>();
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        const int32_t type = m_parts->get_Item(i)->m_partType;
        if (seen->Contains(type))
            continue;
        seen->Add(type);
        const char* name = vehicle::PartTypeName(type);
        // The text behind to_string(type).c_str() lives until the end of this statement, so the
        // pointer must be used up here and not kept in a variable.
        text += std::string(", ") + (name ? name : std::to_string(type).c_str()) + " " +
                std::to_string(CountPartsOfType(type));
    }
    return rt::StringNew(text.c_str());
}

void Contraption::PrepareForEditing()
{
    // Drops what belongs to a run, the joint list and the component builder, while the parts and
    // their cells stay for the building screen.
    m_isRunning = false;
    m_componentBuilder = nullptr;
    m_jointConnections->Clear();
    m_validityDirty = true;
}

// --- grid queries -----------------------------------------------------------------------------------

rt::List<BasePart*>* Contraption::FindNeighbours(int32_t x, int32_t y)
{
    auto* list = rt::NewObject<rt::List<BasePart*>>();
    const int32_t cells[4][2] = {{x - 1, y}, {x + 1, y}, {x, y - 1}, {x, y + 1}};
    for (const auto& c : cells)
    {
        BasePart* n = FindPartAt(c[0], c[1]);
        if (Live(n))
            list->Add(n);
    }
    return list;
}

bool Contraption::IsPartAt(int32_t x, int32_t y, int32_t partType, int32_t rotation)
{
    BasePart* part = FindPartAt(x, y);
    return Live(part) && part->m_partType == partType && part->m_rotation == rotation;
}

BasePart* Contraption::FindAnyPartOfType(int32_t partType)
{
    // Reads each entry without testing whether it is alive, so it suits a list whose parts still
    // exist; FindPartByType skips destroyed ones.
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
        if (m_parts->get_Item(i)->m_partType == partType)
            return m_parts->get_Item(i);
    return nullptr;
}

bool Contraption::CanConnectToward(int32_t x, int32_t y, int32_t direction)
{
    BasePart* part = FindPartAt(x, y);
    // A part with another connection rule counts as not connecting, whatever its sides allow.
    if (!Live(part) || part->m_connectionRule != 1)
        return false;
    return part->CanConnect(direction) || part->CanConnectSecondary(direction);
}

int32_t Contraption::GetNeighbourSupportAt(int32_t x, int32_t y)
{
    BasePart* part = FindPartAt(x, y);
    return Live(part) ? part->GetNeighbourSupport() : 0;
}

// --- queries ----------------------------------------------------------------------------------------

BasePart* Contraption::FindPartByType(int32_t partType)
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* part = m_parts->get_Item(i);
        if (Live(part) && part->m_partType == partType)
            return part;
    }
    return nullptr;
}

bool Contraption::HasPartOfType(int32_t partType)
{
    return FindAnyPartOfType(partType) != nullptr;
}

bool Contraption::HasPartOfTypeWithKey(int32_t partType, int32_t key)
{
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
        if (m_parts->get_Item(i)->m_partType == partType && m_parts->get_Item(i)->m_groupKey == key)
            return true;
    return false;
}

int32_t Contraption::CountPartsOfType(int32_t partType)
{
    int32_t count = 0;
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
        count += m_parts->get_Item(i)->m_partType == partType ? 1 : 0;
    return count;
}

// --- counters, components and measures ----------------------------------------------------------------

void Contraption::AddActiveCount(int32_t key, int32_t index, int32_t delta)
{
    AddCount(m_activeCounts, key, index, delta);
}
void Contraption::AddActivatableCountWithUnits(int32_t key, int32_t index, int32_t delta)
{
    AddCount(m_activatableCountsWithUnits, key, index, delta);
}
void Contraption::AddActivatableCountNoUnits(int32_t key, int32_t index, int32_t delta)
{
    AddCount(m_activatableCountsNoUnits, key, index, delta);
}
bool Contraption::HasActiveCount(int32_t key, int32_t index)
{
    return HasCount(m_activeCounts, key, index);
}
bool Contraption::HasActivatableCountWithUnits(int32_t key, int32_t index)
{
    return HasCount(m_activatableCountsWithUnits, key, index);
}
bool Contraption::HasActivatableCountNoUnits(int32_t key, int32_t index)
{
    return HasCount(m_activatableCountsNoUnits, key, index);
}
bool Contraption::HasAnyCount(int32_t key, int32_t index)
{
    return HasActiveCount(key, index) || HasActivatableCountWithUnits(key, index) ||
           HasActivatableCountNoUnits(key, index);
}

void Contraption::StampComponentContact(BasePart* part)
{
    const int32_t i = part->get_AssignedIndex();
    // An index outside the list means that the part belongs to no known component, and the stamp
    // is skipped. The queries below make the same test.
    if (i >= 0 && i < m_connectedComponents->get_Count())
        m_connectedComponents->get_Item(i)->lastContactTime = Time::get_time();
}

bool Contraption::ComponentHasGearbox(BasePart* part)
{
    const int32_t i = part->get_AssignedIndex();
    return i >= 0 && i < m_connectedComponents->get_Count() && m_connectedComponents->get_Item(i)->hasGearbox;
}

BasePart* Contraption::GetComponentGearbox(BasePart* part)
{
    const int32_t i = part->get_AssignedIndex();
    return i >= 0 && i < m_connectedComponents->get_Count() ? m_connectedComponents->get_Item(i)->gearbox
                                                            : nullptr;
}

float Contraption::GetComponentContactTime(int32_t index)
{
    if (index < 0 || index >= m_connectedComponents->get_Count())
        return 0.0f;
    return m_connectedComponents->get_Item(index)->lastContactTime;
}

// Turns the power and demand of the part's component into a factor. Power 40 against demand 10
// gives a ratio of 4 and a factor of about 2.25; power 5 gives 0.5 and about 0.59. A part without
// a component gets 0.
float Contraption::GetPowerFactor(BasePart* part)
{
    const int32_t i = part->m_assignedIndex;
    if (i < 0 || i >= m_connectedComponents->get_Count())
        return 0.0f;
    ConnectedComponent* c = m_connectedComponents->get_Item(i);
    const float p = c->enginePower;
    float w = c->powerDemand;
    for (int32_t k = 0; c->partsOfType23 != nullptr && k < c->partsOfType23->get_Count(); ++k)
    {
        BasePart* companion = c->partsOfType23->get_Item(k);
        // An inactive companion gives back nine tenths of its need: one that needs 10 takes 9 off
        // the demand and so still weighs 1.
        if (Live(companion) && !companion->IsActive())
            w += companion->m_powerNeed * -0.9f;
    }
    if (w > 1.0f)
    {
        float r = p / w;
        // The cap holds the factor to about 3.85, however much power there is to spare.
        if (r > 10.0f)
            r = 10.0f;
        // The two exponents meet at a ratio of 1, where both give 1, so the factor does not jump
        // there.
        return r > 1.0f ? std::pow(r, 0.585f) : std::pow(r, 0.75f);
    }
    // At a demand of 1 or less no ratio is taken, which also avoids dividing by 0. The result is 1
    // when there is any power and 0 when there is none.
    return std::pow(p > 0.0f ? 1.0f : 0.0f, 0.75f);
}

Rect Contraption::GetBoundingRect()
{
    if (Live(m_driverPart) && m_focusPart == m_driverPart)
    {
        const Vector3 d = m_driverPart->get_Position();
        // Starts as an empty rectangle at the driver and grows by a unit square around each part
        // of the core components. Ropes and elastic links are left out, so a long one does not
        // stretch the result.
        Rect rect{d.x, d.y, 0.0f, 0.0f};
        for (int32_t i = 0; i < m_parts->get_Count(); ++i)
        {
            BasePart* part = m_parts->get_Item(i);
            if (!Live(part) || part->m_partType == vehicle::kTypeRope ||
                part->m_partType == vehicle::kTypeElasticLink ||
                !m_coreComponents->Contains(part->m_assignedIndex))
                continue;
            const Vector3 p = part->get_Position();
            EncapsulateRect(&rect, p.x - 0.5f, p.y - 0.5f, p.x + 0.5f, p.y + 0.5f);
        }
        return rect;
    }
    if (Live(m_focusPart))
    {
        // With another part in focus, the result is the unit square centred on it.
        const Vector3 p = m_focusPart->get_Position();
        return Rect{p.x - 0.5f, p.y - 0.5f, 1.0f, 1.0f};
    }
    return Rect{0.0f, 0.0f, 0.0f, 0.0f};
}

void Contraption::EncapsulateRect(Rect* rect, float xMin, float yMin, float xMax, float yMax)
{
    // The far edges are worked out before the rectangle is replaced, as they depend on its old
    // origin. An empty one at (2, 1) joined with x 2.5 to 3.5 and y 0.5 to 1.5 becomes origin (2,
    // 0.5), width 1.5, height 1.
    const float oldXMax = rect->x + rect->width, oldYMax = rect->y + rect->height;
    const float nxMin = xMin < rect->x ? xMin : rect->x;
    const float nyMin = yMin < rect->y ? yMin : rect->y;
    const float nxMax = xMax > oldXMax ? xMax : oldXMax;
    const float nyMax = yMax > oldYMax ? yMax : oldYMax;
    *rect = Rect::MinMaxRect(nxMin, nyMin, nxMax, nyMax);
}

void Contraption::ComputePartGroups()
{
    m_partGroups->Clear();
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
        AddToPartGroup(m_parts->get_Item(i));
    for (int32_t i = 0; i < m_partGroups->get_Count(); ++i)
    {
        PartGroup* g = m_partGroups->get_Item(i);
        // Until here m_position is a sum; dividing makes it the mean, so parts at x = 1 and x = 4
        // put their group at 2.5. A group is made with a count of 1, so the divisor is never 0.
        g->m_position = g->m_position / static_cast<float>(g->m_count);
    }
    // Stable insertion sort: a group moves left only past groups that compare greater.
    for (int32_t i = 1; i < m_partGroups->get_Count(); ++i)
    {
        PartGroup* g = m_partGroups->get_Item(i);
        int32_t j = i;
        // A group of key 1 compares equal to its neighbours, so it stays put and no group moves
        // past it. The x values 3, 1, (key 1), 0 become 1, 3, (key 1), 0.
        while (j > 0 && CompareGroups(m_partGroups->get_Item(j - 1), g) > 0)
        {
            m_partGroups->set_Item(j, m_partGroups->get_Item(j - 1));
            --j;
        }
        m_partGroups->set_Item(j, g);
    }
}

void Contraption::AddToPartGroup(BasePart* part)
{
    const int32_t key = GroupKeyOfType(part->m_partType);
    const int32_t facing = part->GetFacingDirection();
    const Vector3 position = part->get_Position();
    for (int32_t i = 0; i < m_partGroups->get_Count(); ++i)
    {
        PartGroup* g = m_partGroups->get_Item(i);
        // Type key and facing must both match, so parts of one type that face different ways form
        // separate groups.
        if (g->m_typeKey == key && g->m_facing == facing)
        {
            g->m_position = g->m_position + position;
            g->m_count += 1;
            return;
        }
    }
    m_partGroups->Add(PartGroup::Make(key, facing, 1, position));
}

namespace
{
// The fingerprint's text is ASCII (digits, signs, the separator, type names, True/False), so its
// UTF-16LE bytes (StringToBytes of the text) are each character followed by a zero byte. They are
// written straight into one byte array kept between calls, without the text in between.
[[gnu::always_inline]] inline uint8_t* PutWide(uint8_t* out, char c)
{
    out[0] = static_cast<uint8_t>(c);
    out[1] = 0;
    return out + 2;
}

[[gnu::noinline]] uint8_t* PutWideDigits(uint8_t* out, int32_t value)
{
    // The longest value, -2147483648, takes 11 characters, and to_chars writes no terminator.
    char digits[12];
    const char* end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    for (const char* c = digits; c != end; ++c)
        out = PutWide(out, *c);
    return out;
}

[[gnu::always_inline]] inline uint8_t* PutWideInt(uint8_t* out, int32_t value)
{
    // As an unsigned number a negative value is huge, so this one comparison tests for 0 to 9.
    if (static_cast<uint32_t>(value) < 10u)
        return PutWide(out, static_cast<char>('0' + value));
    // Subtracting the negative digit from '0' gives its character: for -3, '0' + 3.
    if (value < 0 && value > -10)
        return PutWide(PutWide(out, '-'), static_cast<char>('0' - value));
    return PutWideDigits(out, value);
}

// The UTF-16LE bytes of every part type's text, widened once, each in a slot of kSlot bytes so a
// name is copied with one fixed-size move (the bytes after the name are overwritten next).
constexpr size_t kSlot = 32;

struct WideTypeNames
{
    alignas(16) uint8_t slots[50][kSlot] = {};
    uint8_t size[50] = {}; // bytes; 0 for a name that does not fit a slot (copied from the text)
    size_t longest = 0;    // characters
};

const WideTypeNames& TypeNamesWide()
{
    // Built on the first call and shared from then on; the initialisation of a local static runs
    // once even when threads race for it.
    static const WideTypeNames names = []
    {
        WideTypeNames n;
        for (int32_t type = 0; type < 50; ++type)
        {
            const std::string_view name = vehicle::PartTypeNameView(type);
            // Taken before names that do not fit are skipped, because ComputeLayoutHash sizes its
            // buffer by the longest name of them all.
            n.longest = std::max(n.longest, name.size());
            // A slot holds 16 characters. A longer name keeps size 0, which sends the writer to
            // the character-by-character path.
            if (2 * name.size() > kSlot)
                continue;
            for (size_t c = 0; c < name.size(); ++c)
                PutWide(n.slots[type] + 2 * c, name[c]);
            n.size[type] = static_cast<uint8_t>(2 * name.size());
        }
        return n;
    }();
    return names;
}

// "|True" and "|False", padded to one fixed-size move.
constexpr uint8_t kWideFlag[2][16] = {{'|', 0, 'F', 0, 'a', 0, 'l', 0, 's', 0, 'e', 0},
                                      {'|', 0, 'T', 0, 'r', 0, 'u', 0, 'e', 0}};
// Sizes in bytes, indexed by the flag: "|False" is 6 characters or 12 bytes, "|True" is 5 or 10.
constexpr uint8_t kWideFlagSize[2] = {12, 10};
} // namespace

// Hashes x, y, type and flip of each part, in list order, and stores the result as Base64. An
// unflipped part at (-1, 2) whose type 60 has no name adds "-1|2|60|False", with nothing between
// one part and the next. Rotation is not included, and the same parts listed in another order give
// another hash.
rt::String* Contraption::ComputeLayoutHash()
{
    const WideTypeNames& names = TypeNamesWide();
    const int32_t count = m_parts->get_Count();
    // At most: two coordinates and a type written as numbers (eleven characters each) or a longer
    // type name, three separators and "|False"; then room for the last fixed-size move.
    const size_t perPart = 2 * (11 + 1 + 11 + 1 + std::max<size_t>(11, names.longest) + 6);
    // With no name longer than 11 characters this is 82 bytes a part, so ten parts need 820 + 32 =
    // 852.
    const size_t need = perPart * static_cast<size_t>(count) + kSlot;
    // The array length is an int32, so a larger need could not be allocated.
    if (need > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        rt::RaiseOutOfMemoryException();
    // One buffer per thread, held through a handle so that it outlives the call without being
    // reallocated; 0 means that this thread has no handle yet.
    thread_local uint32_t bufferHandle = 0;
    auto* buffer = static_cast<rt::Array<uint8_t>*>(rt::GCHandleGetTarget(bufferHandle));
    if (buffer == nullptr || static_cast<size_t>(buffer->Length()) < need)
    {
        // Grows to at least double the old length, so a vehicle that gains one part at a time does
        // not need a new array at each call.
        const size_t grown = std::max<size_t>(need, buffer ? 2 * static_cast<size_t>(buffer->Length()) : 0);
        buffer = rt::NewArray<uint8_t>(static_cast<int32_t>(
            std::min<size_t>(grown, static_cast<size_t>(std::numeric_limits<int32_t>::max()))));
        if (bufferHandle == 0)
            bufferHandle = rt::GCHandleNew(buffer);
        else
            rt::GCHandleSetTarget(bufferHandle, buffer);
    }
    // The list's items are read through a local pointer: the byte stores below may alias anything,
    // and the list's fields would otherwise be loaded again for every part.
    BasePart* const* const parts = count > 0 ? &(*m_parts)[0] : nullptr;
    uint8_t* const begin = buffer->Data();
    uint8_t* out = begin;
    for (int32_t i = 0; i < count; ++i)
    {
        const BasePart* part = parts[i];
        const int32_t x = part->m_coordX, y = part->m_coordY, type = part->m_partType;
        const bool flipped = part->m_flipped;
        out = PutWide(PutWideInt(out, x), '|');
        out = PutWide(PutWideInt(out, y), '|');
        // The range test comes first, because the type indexes a table of 50. Types outside it and
        // names without a slot share the slower path.
        const size_t nameSize = type >= 0 && type < 50 ? names.size[type] : 0;
        if (nameSize != 0)
        {
            std::memcpy(out, names.slots[type], kSlot);
            out += nameSize;
        }
        else
        {
            const std::string_view name = vehicle::PartTypeNameView(type);
            // A type without a name is written as its number, so unnamed types still differ in the
            // hash.
            if (name.empty())
                out = PutWideDigits(out, type);
            for (char c : name)
                out = PutWide(out, c);
        }
        std::memcpy(out, kWideFlag[flipped], sizeof kWideFlag[0]);
        out += kWideFlagSize[flipped];
    }
    // Hashes just the bytes written in this call; the rest of the buffer may hold text from a
    // longer layout.
    m_layoutHash = rt::Convert::ToBase64String(
        SaveCipher::ComputeHashRange(buffer, 0, static_cast<int32_t>(out - begin)));
    return m_layoutHash;
}

rt::Array<uint8_t>* Contraption::StringToBytes(rt::String* text)
{
    const int32_t n = text->Length();
    rt::Array<uint8_t>* bytes = rt::NewArray<uint8_t>(2 * n);
    for (int32_t i = 0; i < n; ++i)
    {
        // Low byte first: the unit 0x20AC becomes the bytes AC and 20.
        const char16_t unit = text->Chars()[i];
        (*bytes)[2 * i] = static_cast<uint8_t>(unit & 0xff);
        (*bytes)[2 * i + 1] = static_cast<uint8_t>(unit >> 8);
    }
    return bytes;
}

// --- shared run state -----------------------------------------------------------------------------------

namespace
{
// The game data that holds the vehicle's tuning, or null. Assembly asks for two break forces per
// joint: a vehicle built where no session has started (tools, tests) does not search the scene for
// one each time.
GameData* TuningData()
{
    if (Object::RtIsNull(GameBehaviour::s_gameData) && !GameSession::IsInstantiated())
        return nullptr;
    // Game data of another class gives null as well, and the callers then fall back on their
    // defaults.
    return rt::As<GameData>(GameBehaviour::get_GameData());
}
} // namespace

float Contraption::GetBreakForce(int32_t strengthClass)
{
    // Classes run from 0 to 4; another value yields 0 and never reaches the tables below.
    if (strengthClass < 0 || strengthClass > 4)
        return 0.0f;
    // Pointers to members, so the strength class picks the field directly. Their order must match
    // that of kDefaultBreakForces.
    static constexpr float GameData::*kForces[5] = {
        &GameData::m_breakForceClass0, &GameData::m_breakForceClass1, &GameData::m_breakForceClass2,
        &GameData::m_breakForceClass3, &GameData::m_breakForceClass4};
    GameData* data = TuningData();
    return data != nullptr ? data->*kForces[strengthClass] : GameData::kDefaultBreakForces[strengthClass];
}

float Contraption::GetBoostFactor()
{
    GameData* data = TuningData();
    return data != nullptr ? data->m_boostFactor : GameData::kDefaultBoostFactor;
}

GameObject* Contraption::GetBoostEffectPrefab()
{
    GameData* data = TuningData();
    if (data != nullptr && Object::op_Implicit(data->m_boostEffectPrefab))
        return data->m_boostEffectPrefab;
    // The second source, for when the game data is absent or has no prefab set. A destroyed prefab
    // is reported as null.
    return Object::op_Implicit(s_boostEffectPrefab) ? s_boostEffectPrefab : nullptr;
}

void Contraption::PlayPowerUpSound(Object* GameData::*clip)
{
    GameData* data = TuningData();
    // The clip is named by a pointer to a GameData member, so the data has to exist before it can
    // be read.
    if (data == nullptr || !Live(data->*clip))
        return;
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (!Object::RtIsNull(audio))
        audio->Play(rt::As<AudioClip>(data->*clip));
}

bool Contraption::AnyPartFlagSet()
{
    for (auto kv : *m_partFlags)
        if (kv.Value)
            return true;
    return false;
}

bool Contraption::IsTimeStampRecent()
{
    // A stamp that lies ahead of the clock gives a negative difference and counts as recent too.
    return Time::get_time() - m_timeStamp < 0.3f;
}

void Contraption::RemoveGlue()
{
    if (Live(get_GlueEffect()))
        GlueEffect::RemoveFrom(this);
    // Cleared even when no effect was alive; otherwise later neighbour checks could apply glue
    // again.
    m_glueEnabled = false;
}

bool Contraption::HasGlueKind(int32_t kind)
{
    GlueEffect* effect = get_GlueEffect();
    return m_glueEnabled && Live(effect) && effect->get_Kind() == kind;
}

// --- layout ---------------------------------------------------------------------------------------------

void Contraption::SaveLayout(rt::String* flagKey, rt::String* fileKey)
{
    GameProgress::SetInt(flagKey, 1, 1);
    // The run starts whatever the disk says (a file where the layout folder should be, a folder
    // shared with another player): the layout is only what the next visit starts from.
    try
    {
        // Writes the dataset as it stands, so the layout must have been recorded beforehand.
        GameDataFiles::SaveLayout(fileKey, m_dataset);
    }
    catch (const rt::ManagedException& e)
    {
        Debug::LogWarning(
            rt::StringNew(("Contraption: the layout \"" + rt::StringToUtf8(fileKey) + "\" was not saved (" +
                           rt::ClassGetName(e.GetClass()) + ": " + e.Message() + ").")
                              .c_str()));
    }
    // Reached after a failed write as well, so the flag set above is saved even when the layout is
    // not.
    GameProgress::Save();
}

void Contraption::RecordLayout()
{
    // The units come in the order assembly would record them: the hierarchy's pre-order, not the
    // part list's placement order, which differs once parts are stacked (a stacked part goes to the
    // end of the list again). Only parts of the list are recorded; a listed part outside the
    // hierarchy follows the others in list order.
    m_dataset = rt::NewObject<ContraptionDataset>();
    auto add = [this](BasePart* p)
    {
        m_dataset->AddUnit(p->m_coordX, p->m_coordY, p->m_partType, p->m_customPartIndex, p->m_rotation,
                           p->m_flipped);
    };
    // Every part recorded is held by the part list as well.
    std::unordered_set<BasePart*> recorded;
    rt::Array<BasePart*>* tree = GetComponentsInChildren<BasePart>(true);
    for (int32_t i = 0; tree != nullptr && i < tree->Length(); ++i)
    {
        BasePart* p = (*tree)[i];
        // The list test stands before the insert, so a child that is not listed is never marked as
        // recorded. The insert then keeps a part from being added twice.
        if (Live(p) && m_parts->Contains(p) && recorded.insert(p).second)
            add(p);
    }
    // Picks up the listed parts that the hierarchy pass did not reach; those already recorded fail
    // the insert and are passed over.
    for (int32_t i = 0; i < m_parts->get_Count(); ++i)
    {
        BasePart* p = m_parts->get_Item(i);
        if (Live(p) && recorded.insert(p).second)
            add(p);
    }
}

ContraptionDataset* Contraption::LoadLayoutFile(rt::String* fileKey)
{
    return GameDataFiles::LoadLayout(fileKey);
}
