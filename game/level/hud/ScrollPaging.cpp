/*
 * Does the measuring and the arithmetic of a horizontally scrolling bar without keeping state of
 * its own: scroll, velocity, flags and samples belong to the caller and come in as arguments or
 * references. A drag feeds SampleVelocity, whose last velocity Coast then runs down frame by
 * frame. An arrow press takes its goal from PageTarget and is played by TweenScroll. None of these
 * hold the scroll within its ends; KeepWithinEnds has to run after them.
 */
#include "game/level/hud/ScrollPaging.h"

#include <algorithm>

#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "game/level/TaggedObjectLookup.h"
#include "game/level/hud/ScrollingItemGrid.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/ScreenRelativeSprite.h"

namespace TE = TorvoEngine;
using TE::Vector3;

namespace scroll_paging
{
namespace
{
// The renderer and the collider of the object, then those of each child in order, depth first.
void SetRenderersAndColliders(TE::Transform* at, bool on)
{
    if (TE::Renderer* renderer = at->GetComponent<TE::Renderer>(); Live(renderer))
        renderer->set_enabled(on);
    if (TE::Collider* collider = at->GetComponent<TE::Collider>(); Live(collider))
        collider->set_enabled(on);
    for (int32_t i = 0; i < at->get_childCount(); ++i)
        SetRenderersAndColliders(at->GetChild(i), on);
}

void SetLocalX(TE::GameObject* object, float x)
{
    if (!Live(object))
        return;
    Vector3 at = object->get_transform()->get_localPosition();
    at.x = x;
    object->get_transform()->set_localPosition(at);
}
} // namespace

// Accepts null, which callers pass for a missing child or component.
bool Live(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

TE::Transform* ArrowChild(TE::GameObject* arrow)
{
    if (!Live(arrow))
        return nullptr;
    TE::Transform* child = arrow->get_transform()->Find(rt::StringNew(kArrowChildName));
    return Live(child) ? child : nullptr;
}

float MeasureArrowWidth(TE::GameObject* leftArrow)
{
    TE::Transform* child = ArrowChild(leftArrow);
    if (child == nullptr)
        return 0.0f;
    ScreenRelativeSprite* sprite = child->GetComponent<ScreenRelativeSprite>();
    if (!Live(sprite))
        return 0.0f;
    const TE::Vector2 size = sprite->GetWorldSize();
    // The size is turned by the child's rotation first, so a sprite of 2 by 3 turned a quarter
    // about z counts as 3 wide; the absolute value drops the direction.
    return std::fabs((child->get_rotation() * Vector3{size.x, size.y, 0.0f}).x);
}

float ArrowSpan(TE::GameObject* leftArrow, TE::GameObject* rightArrow)
{
    TE::Transform* left = ArrowChild(leftArrow);
    TE::Transform* right = ArrowChild(rightArrow);
    TE::Collider* leftCollider = left != nullptr ? left->GetComponent<TE::Collider>() : nullptr;
    TE::Collider* rightCollider = right != nullptr ? right->GetComponent<TE::Collider>() : nullptr;
    if (!Live(leftCollider) || !Live(rightCollider))
        return 0.0f;
    // Measured between the outer edges: colliders from -9 to -7 and from 7 to 9 give 18.
    return std::fabs(leftCollider->get_bounds().get_min().x - rightCollider->get_bounds().get_max().x);
}

void PlaceFrameAndArrows(TE::GameObject* frame, TE::GameObject* leftArrow, TE::GameObject* rightArrow,
                         int32_t rows, float cellHeight, float arrowWidth, float viewWidth)
{
    if (Live(frame))
    {
        Vector3 at = frame->get_transform()->get_localPosition();
        at.y = rows > 1 ? static_cast<float>(rows - 1) * 0.5f * cellHeight : 0.0f;
        frame->get_transform()->set_localPosition(at);
    }
    // The view is centred on local x 0 and an arrow on its own position, hence the half width: a
    // view of 20 with arrows of 2 puts them at -9 and 9.
    SetLocalX(leftArrow, arrowWidth / 2.0f - viewWidth / 2.0f);
    SetLocalX(rightArrow, viewWidth / 2.0f - arrowWidth / 2.0f);
}

void SetArrowsActive(TE::GameObject* leftArrow, TE::GameObject* rightArrow, bool active)
{
    if (Live(leftArrow))
        leftArrow->SetActive(active);
    if (Live(rightArrow))
        rightArrow->SetActive(active);
}

void ShowArrow(TE::GameObject* arrow, bool& shown, bool on)
{
    // The hierarchy is walked only on a change, so this can be called every frame.
    if (on == shown)
        return;
    shown = on;
    if (Live(arrow))
        SetRenderersAndColliders(arrow->get_transform(), on);
}

void HideArrows(Arrows a)
{
    // Set to true first, or ShowArrow would return early for an arrow already flagged as hidden.
    a.leftShown = a.rightShown = true;
    ShowArrow(a.left, a.leftShown, false);
    ShowArrow(a.right, a.rightShown, false);
}

Vector3 PointerWorldPoint(const char* who)
{
    TE::Camera* camera = TaggedObjectLookup::FindHudCamera();
    InputLockRegistry* input = InputLockRegistry::get_Instance();
    if (!Live(camera) || !Live(input))
        rt::RaiseNullReferenceException("%s: no HUD camera or input manager", who);
    const PointerRecord* record = input->GetActiveTarget();
    return camera->ScreenToWorldPoint(Vector3{record->position.x, record->position.y, 0.0f});
}

float PageTarget(float scroll, float pageWidth, float end, bool towardsStart, Overshoot overshoot)
{
    const float sign = towardsStart ? -1.0f : 1.0f;
    const float step = scroll + sign * pageWidth * 0.5f;
    float target = step;
    if (std::fabs(end - target) < kEndSnap)
        target += sign * kEndSnap;
    // With scroll 0, page 10 and end 7 the step is 5, within 3 of the end, so the target becomes
    // 8. KeptUntilArrival judges the 5 and keeps 8; CutAtOnce judges the 8 and returns 7.01.
    const float judged = overshoot == Overshoot::CutAtOnce ? target : step;
    if (towardsStart ? judged < end : judged > end)
        target = end + sign * 0.01f;
    return target;
}

float TweenScroll(float now, float startTime, float from, float to, float pageWidth, bool& going)
{
    // The duration grows with the distance: half a page takes 0.25 s, a whole one 0.5 s. The floor
    // of 0.1 keeps the division below valid when from equals to.
    const float d = std::max(std::fabs(from - to) / (pageWidth * 0.5f), 0.1f);
    float f = (now - startTime) * 4.0f / d;
    if (f > 1.0f)
    {
        f = 1.0f;
        going = false;
    }
    return from + (to - from) * f;
}

void SampleVelocity(rt::List<ScrollSample*>* samples, float now, float scroll, float& velocity)
{
    while (samples->get_Count() > 0 && samples->get_Item(0)->m_time < now - 0.1f)
        samples->RemoveAt(0);
    // The velocity is taken before this frame's sample is added, so the scroll is compared with an
    // earlier one. With no sample left, or no time passed, the velocity keeps its value. From
    // scroll 2 to 3 in 0.05 s gives 20 per second.
    if (samples->get_Count() > 0)
    {
        ScrollSample* oldest = samples->get_Item(0);
        if (now - oldest->m_time > 0.0f)
            velocity = (scroll - oldest->m_scroll) / (now - oldest->m_time);
    }
    auto* sample = rt::NewObject<ScrollSample>();
    sample->m_time = now;
    sample->m_scroll = scroll;
    samples->Add(sample);
}

bool Coast(float& scroll, float& velocity, float dt)
{
    const float step = velocity * dt;
    scroll += step;
    // The exponent makes the slowing independent of the frame rate: 0.9 for a frame of 1/60 s,
    // 0.81 for one of 1/30 s.
    velocity *= std::pow(0.9f, dt / 0.016666668f);
    return step != 0.0f;
}
} // namespace scroll_paging
