/*
 * Shows where the glue-capable parts of a vehicle stick to their neighbours. Apply wipes the old
 * markers and masks, then visits the parts and lets UpdateSide decide each of the four sides from
 * the neighbour in that cell. CreateMarker and RemoveMarker change the child objects together with
 * the m_sides bits, and those bits tell a neighbour visited later that a joint is already shown.
 * Children are recognised as markers by name alone.
 */
#include "game/vehicle/parts/GlueEffect.h"

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/ui/GameData.h"
#include "game/vehicle/contraption/Contraption.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace glue_markers
{
GameData* Data()
{
    return rt::As<GameData>(GameBehaviour::get_GameData());
}

bool NameStartsWith(rt::String* name, GameObject* prefab)
{
    if (name == nullptr || !BasePart::IsLive(prefab))
        return false;
    rt::String* prefix = prefab->get_name();
    const int32_t n = prefix->Length();
    // An empty prefab name counts as no match; as a prefix it would fit every name, and removal
    // would then take all of a part's children for markers.
    if (n == 0 || name->Length() < n)
        return false;
    for (int32_t i = 0; i < n; ++i)
        if (name->Chars()[i] != prefix->Chars()[i])
            return false;
    return true;
}

// The child lies on the side: x < 0 left, x > 0 right, y > 0 up, y < 0 down.
bool OnSide(Vector3 local, int32_t side)
{
    // Takes one side at a time: 0 or a combination of bits fits no case and selects nothing.
    switch (side)
    {
    case GlueEffect::kLeft:
        return local.x < 0.0f;
    case GlueEffect::kRight:
        return local.x > 0.0f;
    case GlueEffect::kUp:
        return local.y > 0.0f;
    case GlueEffect::kDown:
        return local.y < 0.0f;
    default:
        return false;
    }
}
} // namespace glue_markers

bool GlueEffect::IsMarker(GameObject* child)
{
    GameData* data = glue_markers::Data();
    if (data == nullptr || !BasePart::IsLive(child))
        return false;
    rt::String* name = child->get_name();
    // Both prefabs are compared whatever the current kind, so markers made for the other kind are
    // still found. Only the start of the name is compared, so an ordinary child of a part must not
    // have a name beginning with either prefab's name.
    return glue_markers::NameStartsWith(name, data->m_glueMarkerA) ||
           glue_markers::NameStartsWith(name, data->m_glueMarkerB);
}

int32_t GlueEffect::OppositeSide(int32_t side)
{
    switch (side)
    {
    case kLeft:
        return kRight;
    case kRight:
        return kLeft;
    case kUp:
        return kDown;
    case kDown:
        return kUp;
    default:
        return 0;
    }
}

bool GlueEffect::FacesPart(BasePart* neighbour, int32_t side)
{
    // The grid direction from the neighbour toward the part: a neighbour on the part's left attaches
    // rightwards, one above attaches downwards.
    int32_t direction = 0;
    switch (side)
    {
    case kLeft:
        direction = vehicle::kDirRight;
        break;
    case kRight:
        direction = vehicle::kDirLeft;
        break;
    case kUp:
        direction = vehicle::kDirDown;
        break;
    case kDown:
        direction = vehicle::kDirUp;
        break;
    default:
        return false;
    }
    return neighbour->CanConnect(direction);
}

void GlueEffect::Apply(Contraption* vehicle, int32_t kind)
{
    if (kind == 0 || kind == 1)
        return;
    // The wipe is needed even when only the kind changes: UpdateSide does not redraw a side whose
    // bit is set, so old markers would keep the old prefab. Kinds 0 and 1 return before it and
    // leave existing markers standing.
    RemoveFrom(vehicle);
    m_kind = kind;
    rt::List<BasePart*>* parts = vehicle->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        if (!BasePart::IsLive(part) || !IsGlueCapable(part->m_partType))
            continue;
        const int32_t x = part->m_coordX, y = part->m_coordY;
        auto* mask = part->GetComponent<GlueVisual>();
        // A capable part gets a mask even if none of its sides ends up with a marker, and
        // AnyPartGlued counts such a part as well.
        if (!BasePart::IsLive(mask))
            mask = part->get_gameObject()->AddComponent<GlueVisual>();
        UpdateSide(part, mask, vehicle->FindPartAt(x - 1, y), kLeft, kind);
        UpdateSide(part, mask, vehicle->FindPartAt(x + 1, y), kRight, kind);
        UpdateSide(part, mask, vehicle->FindPartAt(x, y + 1), kUp, kind);
        UpdateSide(part, mask, vehicle->FindPartAt(x, y - 1), kDown, kind);
    }
}

void GlueEffect::UpdateSide(BasePart*, GlueVisual* mask, BasePart* neighbour, int32_t side, int32_t kind)
{
    if (!BasePart::IsLive(neighbour))
    {
        if ((mask->m_sides & side) != 0)
            RemoveMarker(mask, side);
        return;
    }
    const bool faces = FacesPart(neighbour, side);
    const bool capable = IsGlueCapable(neighbour->m_partType);
    if ((mask->m_sides & side) != 0)
    {
        // A marked side loses its marker only when the neighbour neither faces the part nor is
        // glue-capable; one of the two is enough to keep it.
        if (!faces && !capable)
            RemoveMarker(mask, side);
        return;
    }
    auto* other = neighbour->GetComponent<GlueVisual>();
    const bool hasMask = BasePart::IsLive(other);
    // Take glue parts at x = 3 and x = 4, the left one visited first. It sets right (2) in its
    // mask. The other then handles its left (1), whose opposite is 2, finds that bit in its
    // neighbour and makes no second marker.
    if (hasMask && (other->m_sides & OppositeSide(side)) != 0)
        return; // the neighbour shows this joint already
    if (!hasMask && !faces && !capable)
    {
        RemoveMarker(mask, side);
        return;
    }
    CreateMarker(mask, side, kind);
}

void GlueEffect::CreateMarker(GlueVisual* mask, int32_t side, int32_t kind)
{
    GameData* data = glue_markers::Data();
    GameObject* prefab = data == nullptr ? nullptr : (kind == 3 ? data->m_glueMarkerB : data->m_glueMarkerA);
    if (BasePart::IsLive(prefab))
    {
        Vector3 offset{0.0f, 0.0f, kMarkerDepth};
        if (side == kLeft)
            offset.x = -kMarkerOffset;
        else if (side == kRight)
            offset.x = kMarkerOffset;
        else if (side == kUp)
            offset.y = kMarkerOffset;
        else if (side == kDown)
            offset.y = -kMarkerOffset;
        const Quaternion turn = side == kUp || side == kDown ? Quaternion::AngleAxis(90.0f, Vector3{0, 0, -1})
                                                             : Quaternion::get_identity();
        Transform* at = mask->get_transform();
        // The offset is added to the world position before parenting, so it follows the grid and
        // not the part's own rotation.
        auto* marker = rt::As<GameObject>(Object::Instantiate(prefab, at->get_position() + offset, turn));
        if (BasePart::IsLive(marker))
            marker->get_transform()->set_parent(at);
    }
    // Set even when no prefab was available, so the bit means that the side is dealt with, not
    // that a marker object exists.
    mask->m_sides |= side;
}

void GlueEffect::RemoveMarker(GlueVisual* mask, int32_t side)
{
    m_kind = 1;
    if (!BasePart::IsLive(mask) || (mask->m_sides & side) == 0)
        return;
    Transform* t = mask->get_transform();
    // Runs backwards because DestroyImmediate takes the child out at once and moves later indices
    // down.
    for (int32_t i = t->get_childCount() - 1; i >= 0; --i)
    {
        Transform* child = t->GetChild(i);
        if (IsMarker(child->get_gameObject()) && glue_markers::OnSide(child->get_localPosition(), side))
            Object::DestroyImmediate(child->get_gameObject());
    }
    // Clears this side alone: 5 (left and up) without left gives 4.
    mask->m_sides &= ~side;
}

void GlueEffect::RemoveFrom(Contraption* vehicle)
{
    rt::List<BasePart*>* parts = vehicle->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        if (!BasePart::IsLive(part) || !IsGlueCapable(part->m_partType))
            continue;
        auto* mask = part->GetComponent<GlueVisual>();
        if (!BasePart::IsLive(mask))
            continue;
        Transform* t = part->get_transform();
        for (int32_t c = t->get_childCount() - 1; c >= 0; --c)
            if (GameObject* child = t->GetChild(c)->get_gameObject(); IsMarker(child))
                Object::DestroyImmediate(child);
        // Destroyed at once and not deferred, because Apply looks for a GlueVisual on the same
        // parts right afterwards and would otherwise pick up the old mask with its bits.
        Object::DestroyImmediate(mask);
    }
}

bool GlueEffect::AnyPartGlued(Contraption* vehicle)
{
    rt::List<BasePart*>* parts = vehicle->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* part = parts->get_Item(i);
        if (BasePart::IsLive(part) && BasePart::IsLive(part->GetComponent<GlueVisual>()))
            return true;
    }
    return false;
}

void GlueEffect::RegisterClass(rt::Image* image)
{
    using G = GlueEffect;
    constexpr uint32_t P = rt::FieldAttr::Public;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<G, MonoBehaviour>(image, game::kGameNamespace, "GlueEffect",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(G, m_kind, P)
        .TORVO_RT_METHOD(G, get_Kind)
        .TORVO_RT_METHOD(G, IsGlueCapable, S)
        .TORVO_RT_METHOD(G, Apply)
        .TORVO_RT_METHOD(G, UpdateSide)
        .TORVO_RT_METHOD(G, FacesPart, S)
        .TORVO_RT_METHOD(G, RemoveFrom, S)
        .TORVO_RT_METHOD(G, AnyPartGlued, S)
        .TORVO_RT_METHOD(G, CreateMarker, S)
        .TORVO_RT_METHOD(G, RemoveMarker);
}

void GlueVisual::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<GlueVisual, MonoBehaviour>(image, game::kGameNamespace, "GlueVisual",
                                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(GlueVisual, m_sides, rt::FieldAttr::Public);
}

void RegisterGlueClasses(rt::Image* image)
{
    // The mask class is registered as well because Apply adds it to parts at run time.
    GlueVisual::RegisterClass(image);
    GlueEffect::RegisterClass(image);
}
