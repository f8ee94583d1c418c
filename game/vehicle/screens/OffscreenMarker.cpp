/*
 * Gives each tracked item a marker and moves it along the border of the view. The set builds the
 * markers once, then each frame hides those whose item is in view and asks the rest to show
 * themselves. A shown marker's own update places it and then draws its arc, in that order, because
 * placing computes the distance fraction the arc uses. Retiring is one-way: the set skips a marker
 * once its retired flag is up.
 */
#include "game/vehicle/screens/OffscreenMarker.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/core/GameConstants.h"
#include "game/flow/ViewportController.h"
#include "game/level/creatures/BirdIndicator.h"
#include "game/liveops/ItemIconFactory.h"
#include "game/ui/LayerUtil.h"
#include "game/ui/TrackedItem.h"
#include "platform/runtime/ClassBuilder.h"

using namespace TorvoEngine;

namespace
{
float Aspect()
{
    // The casts come before the division: as integers, 1024 / 768 would give 1 instead of 1.333.
    return static_cast<float>(Screen::get_width()) / static_cast<float>(Screen::get_height());
}
} // namespace

void OffscreenMarker::Start()
{
    const float width = static_cast<float>(Screen::get_width());
    const float height = static_cast<float>(Screen::get_height());
    // The half height always works out to 10 and the half width follows the screen's shape: 1024 x
    // 768 gives 13.33 by 10.
    m_halfWidth = width * 10.0f / height;
    m_halfHeight = m_halfWidth * height / width;
    Transform* arc = get_transform()->Find(rt::StringNew(kArcChild));
    m_arc = Object::op_Implicit(arc) ? arc->GetComponent<LineRenderer>() : nullptr;
}

bool OffscreenMarker::ItemGone()
{
    return !Object::op_Implicit(m_item);
}

void OffscreenMarker::Update()
{
    // The gone check must come first, since the later tests call into the item. An item at exactly
    // kFallenY still keeps its marker.
    if (!ItemGone() && !m_item->get_IsCollected() && m_item->get_transform()->get_position().y >= kFallenY)
    {
        PlaceAtEdge();
        DrawArc(m_distanceFraction);
    }
    else
        Retire();
}

bool OffscreenMarker::IsItemOnScreen()
{
    Camera* camera = Deref(Camera::get_main());
    const Vector3 c = camera->get_transform()->get_position();
    const float s = camera->get_orthographicSize();
    const Vector3 item = Deref(m_item)->get_transform()->get_position();
    return std::fabs(item.y - c.y) < s && std::fabs(item.x - c.x) < s * Aspect();
}

void OffscreenMarker::Hide()
{
    if (get_gameObject()->get_activeInHierarchy())
        get_gameObject()->SetActive(false);
}

// Called by the set each frame while the item is out of view. It tests only for a gone or
// collected item, not a fallen one, so the retired flag is what keeps a fallen item's marker from
// being switched on again.
void OffscreenMarker::ShowIfNeeded()
{
    if (ItemGone() || m_item->get_IsCollected())
    {
        Retire();
        return;
    }
    if (get_gameObject()->get_activeSelf())
        return;
    RefreshIcon();
    // Placed before it is activated, so that it does not appear at its old position.
    PlaceAtEdge();
    get_gameObject()->SetActive(true);
}

void OffscreenMarker::Retire()
{
    m_retired = true;
    get_gameObject()->SetActive(false);
}

void OffscreenMarker::RefreshIcon()
{
    // Runs on every showing, but makes an icon only while there is no live one.
    if (ItemGone() || Object::op_Implicit(m_icon))
        return;
    m_icon = ItemIconFactory::Create(m_item->get_Kind(), m_iconParent, Vector3{}, Vector3{1.0f, 1.0f, 1.0f},
                                     Quaternion::get_identity());
    // The new icon and its children take the marker's layer.
    if (Object::op_Implicit(m_icon))
        LayerUtil::SetLayerRecursive(m_icon, get_gameObject()->get_layer(), true);
}

void OffscreenMarker::PlaceAtEdge()
{
    if (ItemGone())
        return;
    Vector3 h{};
    if (Camera* main = get_MainCamera(); Object::op_Implicit(main))
        h = main->get_transform()->get_position();
    // Direction and distance are measured from the world camera, while the marker is placed round
    // the main camera, so the two cameras may stand in different places.
    Camera* world = Deref(ViewportController::get_WorldCamera());
    const Vector3 w = world->get_transform()->get_position();
    const Vector3 item = m_item->get_transform()->get_position();
    Vector3 d{item.x - w.x, item.y - w.y, 0.0f};
    const float length = d.get_magnitude();
    // An item practically at the camera's centre has no direction; the zero vector avoids dividing
    // by almost nothing.
    d = length > 1e-5f ? d / length : Vector3{};
    const Vector3 offset = BirdIndicator::EdgeOffset(d, m_halfWidth, m_halfHeight, m_edgeMargin);
    const float s = world->get_orthographicSize();
    const float a = Aspect();
    // The distance beyond the screen edge on each axis, counted up to 50: an item 50 or more beyond
    // draws the full circle.
    const float ex = Mathf::Clamp(std::fabs(item.x - w.x) - s * a, 0.0f, kFarDistance);
    // With a half height of 5 and an aspect of 4:3, an item 20 to the right and level with the
    // camera is 20 - 6.67 = 13.33 beyond the side and 0 beyond the top, so the fraction is 0.27.
    // Both axes at 50 would give 1.41, hence the second clamp.
    const float ey = Mathf::Clamp(std::fabs(item.y - w.y) - s, 0.0f, kFarDistance);
    m_distanceFraction = Mathf::Clamp01(std::sqrt(ex * ex + ey * ey) / kFarDistance);
    Transform* own = get_transform();
    // Only x and y follow the item; the marker keeps its own z, which the set made different for
    // each marker.
    own->set_position(Vector3{h.x + offset.x, h.y + offset.y, own->get_position().z});
    if (own->get_childCount() > 0)
    {
        Transform* arrow = own->GetChild(0);
        // The item's direction is passed as the up vector, so the arrow turns its up side to the
        // item and keeps its facing.
        arrow->set_localRotation(Quaternion::LookRotation(arrow->get_forward(), Vector3{d.x, d.y, 0.0f}));
    }
}

void OffscreenMarker::DrawArc(float fraction)
{
    BirdIndicator::DrawArc(Deref(m_arc), fraction);
}

Quaternion OffscreenMarkerSet::UsableRotation(Quaternion q)
{
    const float length = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    // Written as a negated comparison so that a NaN length is caught too. Otherwise (0, 0, 0, 2)
    // becomes (0, 0, 0, 1).
    if (!(length > 0.0f) || !std::isfinite(length))
        return Quaternion::get_identity();
    return Quaternion{q.x / length, q.y / length, q.z / length, q.w / length};
}

void OffscreenMarkerSet::Start()
{
    Transform* own = get_transform();
    // Counting down keeps the remaining indices valid even if a child leaves the list at once.
    for (int32_t i = own->get_childCount() - 1; i >= 0; --i)
        Object::Destroy(own->GetChild(i)->get_gameObject());
    m_items = Object::FindObjectsOfType<TrackedItem>();
    m_markers = rt::NewArray<OffscreenMarker*>(m_items->Length());
    // The markers are made with the all-zero rotation, which a transform cannot take: the identity.
    const Quaternion rotation = UsableRotation(Quaternion{0.0f, 0.0f, 0.0f, 0.0f});
    for (int32_t i = 0; i < m_items->Length(); ++i)
    {
        // Each marker gets its own depth, 0.1 apart: -98, -97.9, -97.8 and so on.
        Object* made = Object::Instantiate(m_markerPrefab, Vector3{0.0f, 15.0f, static_cast<float>(i) * 0.1f - 98.0f},
                                           rotation);
        // The prefab field is a plain object, so the copy may be the marker component itself or
        // the game object that carries it.
        auto* marker = rt::As<OffscreenMarker>(made);
        if (marker == nullptr)
            if (auto* object = rt::As<GameObject>(made); object != nullptr)
                marker = object->GetComponent<OffscreenMarker>();
        // The slot stays null here, and the set's update passes over it.
        if (!Object::op_Implicit(marker))
            continue;
        // The item must be set before the icon is made, because its kind selects the icon.
        marker->SetItem((*m_items)[i]);
        marker->RefreshIcon();
        marker->get_transform()->set_parent(own);
        (*m_markers)[i] = marker;
    }
}

void OffscreenMarkerSet::Update()
{
    for (int32_t i = 0; m_markers != nullptr && i < m_markers->Length(); ++i)
    {
        OffscreenMarker* marker = (*m_markers)[i];
        if (!Object::op_Implicit(marker) || marker->m_retired)
            continue;
        if (marker->IsItemOnScreen())
            marker->Hide();
        else
            marker->ShowIfNeeded();
    }
}

void OffscreenMarker::RegisterClass(rt::Image* image)
{
    using S = OffscreenMarker;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, GameBehaviour>(image, game::kGameNamespace, "OffscreenMarker",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_edgeMargin, F)
        .TORVO_RT_FIELD(S, m_iconParent, F)
        .TORVO_RT_FIELD(S, m_item, F)
        .TORVO_RT_FIELD(S, m_icon, F)
        .TORVO_RT_FIELD(S, m_halfWidth, F)
        .TORVO_RT_FIELD(S, m_halfHeight, F)
        .TORVO_RT_FIELD(S, m_retired, F)
        .TORVO_RT_FIELD(S, m_arc, F)
        .TORVO_RT_FIELD(S, m_distanceFraction, F)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, SetItem)
        .TORVO_RT_METHOD(S, IsItemOnScreen)
        .TORVO_RT_METHOD(S, Hide)
        .TORVO_RT_METHOD(S, ShowIfNeeded)
        .TORVO_RT_METHOD(S, Retire)
        .TORVO_RT_METHOD(S, RefreshIcon)
        .TORVO_RT_METHOD(S, PlaceAtEdge)
        .TORVO_RT_METHOD(S, DrawArc);
}

void OffscreenMarkerSet::RegisterClass(rt::Image* image)
{
    using S = OffscreenMarkerSet;
    constexpr uint32_t F = rt::FieldAttr::Public;
    rt::ClassBuilder<S, MonoBehaviour>(image, game::kGameNamespace, "OffscreenMarkerSet",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_markerPrefab, F)
        .TORVO_RT_FIELD(S, m_items, F)
        .TORVO_RT_FIELD(S, m_markers, F)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, Update)
        .TORVO_RT_METHOD(S, UsableRotation, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void RegisterOffscreenMarkerClasses(rt::Image* image)
{
    OffscreenMarker::RegisterClass(image);
    OffscreenMarkerSet::RegisterClass(image);
}
