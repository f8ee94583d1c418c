/*
 * Divides the work between a manager and its indicators. The manager makes one indicator per item
 * in Start and afterwards switches each between hidden and shown, according to whether the item is
 * in the main camera's view; a shown indicator places and draws itself in its own Update. Two
 * frames of reference meet here: the item's direction and distance are measured around the main
 * camera, and the resulting offset is applied around the HUD anchor.
 */
#include "game/level/OffscreenIndicators.h"

#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/core/GameConstants.h"
#include "game/core/GameTags.h"
#include "game/level/creatures/BirdIndicator.h"
#include "game/level/pickups/Collectibles.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
float Aspect()
{
    return static_cast<float>(TE::Screen::get_width()) / static_cast<float>(TE::Screen::get_height());
}
} // namespace

void OffscreenIndicatorManager::Start()
{
    TE::Transform* own = get_transform();
    // The old children have to go before the new indicators are made, because those are parented
    // to the same transform and would be destroyed along with them.
    for (int32_t i = own->get_childCount() - 1; i >= 0; --i)
        TE::Object::Destroy(own->GetChild(i)->get_gameObject());
    m_targets = TE::Object::FindObjectsOfType<SecondaryCollectible>();
    m_indicators = rt::NewArray<OffscreenIndicator*>(m_targets->Length());
    for (int32_t i = 0; i < m_targets->Length(); ++i)
    {
        // The depths run -98, -97.9, -97.8 and so on; UpdatePlacement keeps each indicator's z, so
        // they stay apart.
        TE::Object* made = TE::Object::Instantiate(
            m_indicatorPrefab, TE::Vector3{0.0f, 15.0f, 0.1f * static_cast<float>(i) - 98.0f},
            TE::Quaternion::get_identity());
        auto* indicator = rt::As<OffscreenIndicator>(made);
        if (indicator == nullptr)
            if (auto* object = rt::As<TE::GameObject>(made); object != nullptr)
                indicator = object->GetComponent<OffscreenIndicator>();
        TE::Deref(indicator)->m_target = (*m_targets)[i];
        indicator->get_transform()->set_parent(own);
        (*m_indicators)[i] = indicator;
    }
}

void OffscreenIndicatorManager::Update()
{
    for (int32_t i = 0; m_indicators != nullptr && i < m_indicators->Length(); ++i)
    {
        OffscreenIndicator* indicator = (*m_indicators)[i];
        // Without the retired check, an item that fell out of the level but still exists would
        // have its indicator shown again here, only for the indicator's own Update to retire it
        // once more.
        if (!TE::Object::op_Implicit(indicator) || indicator->m_retired)
            continue;
        if (indicator->IsTargetVisible())
            indicator->Hide();
        else
            indicator->Show();
    }
}

void OffscreenIndicatorManager::RegisterClass(rt::Image* image)
{
    using M = OffscreenIndicatorManager;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<M, GameBehaviour>(image, game::kGameNamespace, "OffscreenIndicatorManager",
                                       rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_indicatorPrefab, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(M, m_targets, P)
        .TORVO_RT_FIELD(M, m_indicators, P)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Start)
        .TORVO_RT_METHOD(M, Update);
}

void OffscreenIndicator::Awake()
{
    const float width = static_cast<float>(TE::Screen::get_width());
    const float height = static_cast<float>(TE::Screen::get_height());
    // A 1920 by 1080 screen gives a half width of about 17.78, and the next line turns that back
    // into 10.
    m_halfWidth = width * 10.0f / height;
    m_halfHeight = m_halfWidth * height / width;
    TE::Transform* ring = get_transform()->Find(rt::StringNew(kRingChild));
    m_ring = TE::Object::op_Implicit(ring) ? ring->GetComponent<TE::LineRenderer>() : nullptr;
}

bool OffscreenIndicator::TargetGone()
{
    return !TE::Object::op_Implicit(m_target) || m_target->get_IsCollected();
}

bool OffscreenIndicator::IsTargetVisible()
{
    TE::Camera* camera = TE::Deref(TE::Camera::get_main());
    const float s = camera->get_orthographicSize();
    const TE::Vector3 c = camera->get_transform()->get_position();
    const TE::Vector3 t = TE::Deref(m_target)->get_transform()->get_position();
    // The orthographic size is half the view's height. Both comparisons are strict and use the
    // item's position, not its extent, so an item exactly on the edge counts as outside.
    if (!(s > std::fabs(t.y - c.y)))
        return false;
    return std::fabs(t.x - c.x) < s * Aspect();
}

void OffscreenIndicator::Hide()
{
    if (get_gameObject()->get_activeSelf())
        get_gameObject()->SetActive(false);
}

void OffscreenIndicator::Show()
{
    if (TargetGone())
    {
        Retire();
        return;
    }
    if (get_gameObject()->get_activeSelf())
        return;
    // Placed before it is activated, so that it does not appear where it was last hidden.
    UpdatePlacement();
    get_gameObject()->SetActive(true);
}

void OffscreenIndicator::Retire()
{
    m_retired = true;
    get_gameObject()->SetActive(false);
}

void OffscreenIndicator::Update()
{
    if (TargetGone() || m_target->get_transform()->get_position().y < kFallenY)
    {
        Retire();
        return;
    }
    // UpdatePlacement works out m_ringFraction, so it has to come before the ring is drawn.
    UpdatePlacement();
    DrawRing(m_ringFraction);
}

void OffscreenIndicator::UpdatePlacement()
{
    m_anchor = game::FindTagged(kAnchorTag);
    const TE::Vector3 a =
        TE::Object::op_Implicit(m_anchor) ? m_anchor->get_transform()->get_position() : TE::Vector3{};
    TE::Camera* camera = TE::Deref(TE::Camera::get_main());
    const TE::Vector3 c = camera->get_transform()->get_position();
    const TE::Vector3 t = TE::Deref(m_target)->get_transform()->get_position();
    TE::Vector3 d{t.x - c.x, t.y - c.y, 0.0f};
    const float length = d.get_magnitude();
    // An item at the camera's centre has no direction; the zero vector avoids dividing by a length
    // near zero.
    d = length > 1e-5f ? d / length : TE::Vector3{};
    const TE::Vector3 e = BirdIndicator::EdgeOffset(d, m_halfWidth, m_halfHeight, m_edgeOffset);
    // The distance beyond the view edge on each axis, counted up to the farthest distance: a target that
    // far or farther beyond the edge draws the full ring.
    const float s = camera->get_orthographicSize();
    const float halfView = s * Aspect();
    // With size 10 and a 16:9 screen, an item level with the camera and 42.78 units to its right
    // is 25 beyond the edge, which gives 0.5 at the default m_maxDistance of 50; 30 beyond on one
    // axis and 40 on the other gives 1.
    const float bx = TE::Mathf::Clamp(std::fabs(t.x - c.x) - halfView, 0.0f, m_maxDistance);
    const float by = TE::Mathf::Clamp(std::fabs(t.y - c.y) - s, 0.0f, m_maxDistance);
    // The outer clamp is needed at the corners: 50 on both axes makes about 70.7, or 1.41 of the
    // farthest distance.
    m_ringFraction = TE::Mathf::Clamp01(std::sqrt(bx * bx + by * by) / m_maxDistance);
    TE::Transform* own = get_transform();
    own->set_position(TE::Vector3{a.x + e.x, a.y + e.y, own->get_position().z});
    if (own->get_childCount() > 0)
    {
        TE::Transform* arrow = own->GetChild(0);
        // Keeps the arrow's facing and turns its up axis toward the edge offset; the first child
        // therefore has to be the arrow.
        arrow->set_rotation(TE::Quaternion::LookRotation(arrow->get_forward(), TE::Vector3{e.x, e.y, 0.0f}));
    }
}

void OffscreenIndicator::DrawRing(float fraction)
{
    BirdIndicator::DrawArc(TE::Deref(m_ring), fraction);
}

void OffscreenIndicator::RegisterClass(rt::Image* image)
{
    using I = OffscreenIndicator;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassBuilder<I, TE::MonoBehaviour>(image, game::kGameNamespace, "OffscreenIndicator",
                                           rt::TypeAttr::Public)
        .TORVO_RT_FIELD(I, m_target, P)
        .TORVO_RT_FIELD(I, m_anchor, P)
        .TORVO_RT_FIELD(I, m_edgeOffset, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(I, m_halfWidth, P)
        .TORVO_RT_FIELD(I, m_halfHeight, P)
        .TORVO_RT_FIELD(I, m_retired, P)
        .TORVO_RT_FIELD(I, m_ring, P)
        .TORVO_RT_FIELD(I, m_ringFraction, P)
        .TORVO_RT_FIELD(I, m_maxDistance, P)
        .constructor<&I::Ctor>()
        .TORVO_RT_METHOD(I, Awake)
        .TORVO_RT_METHOD(I, Update)
        .TORVO_RT_METHOD(I, IsTargetVisible)
        .TORVO_RT_METHOD(I, Hide)
        .TORVO_RT_METHOD(I, Show)
        .TORVO_RT_METHOD(I, Retire)
        .TORVO_RT_METHOD(I, UpdatePlacement)
        .TORVO_RT_METHOD(I, DrawRing);
}
