// The custom part picker's scrolling: the scroll range from the visible width, the snap onto columns,
// the drag, the glide after a release and the easing onto the nearest column.
#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameBehaviour.h"
#include "game/flow/AssetBundleRecords.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/picker/PartListScreen.h"
#include "game/ui/picker/PartListScrollBar.h"

namespace TE = TorvoEngine;

float PartListScreen::VisibleHalfWidth()
{
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    const float size = TE::Object::op_Implicit(camera) ? camera->get_orthographicSize() : 5.0f;
    const int32_t height = TE::Screen::get_height();
    const float aspect =
        height > 0 ? static_cast<float>(TE::Screen::get_width()) / static_cast<float>(height) : 1.0f;
    return size * aspect - m_edgeInset;
}

float PartListScreen::MinScrollXFor(float a)
{
    // Content narrower than the view gives -a, which collapses the range to one position. The
    // result thus never exceeds -a, the order std::clamp needs in SnapTargetFor.
    return a > m_contentWidth - a ? -a : a - m_contentWidth;
}

float PartListScreen::ScrollRatioFor(float a, float x)
{
    const float m = MinScrollXFor(a);
    // An empty range would divide by zero below, so the ratio is the middle instead.
    if (m + a == 0.0f)
        return 0.5f;
    float r = std::fabs(a + x) / std::fabs(m + a);
    // The absolute value hides that the content was pulled right of its left end; the flipped sign
    // lets the clamp bring it to 0.
    if (x > -a)
        r = -r;
    return std::clamp(r, 0.0f, 1.0f);
}

// Walks the columns, which must ascend, and stops at the first one no nearer than its predecessor,
// so a tie keeps the earlier. With a = 4, x = -8.5 and columns 0, 3 and 6 the distances are 4.5,
// 1.5 and 1.5: column 3 is taken.
float PartListScreen::SnapTargetFor(float a, float x)
{
    float best = std::numeric_limits<float>::max();
    int32_t index = -1;
    const int32_t count = m_snapPositions != nullptr ? m_snapPositions->get_Count() : 0;
    int32_t i = 0;
    for (; i < count; ++i)
    {
        const float distance = std::fabs(m_snapPositions->get_Item(i) + x + a);
        if (!(distance < best))
            break;
        best = distance;
        index = i;
    }
    float result;
    if (i == count) // every entry nearer than the one before (or none at all)
        result = -best;
    else if (index == 0)
        result = -a - m_snapPositions->get_Item(0);
    else
        result = -a - m_snapPositions->get_Item(index) - m_edgeInset + m_iconScale;
    return std::clamp(result, MinScrollXFor(a), -a);
}

float PartListScreen::ContentX()
{
    return TE::Object::op_Implicit(m_content) ? m_content->get_localPosition().x : 0.0f;
}

float PartListScreen::NearestSnapX()
{
    return SnapTarget(ContentX());
}

// Shifts the content and reports the new ratio. With clamp (drags and glides) a step further out
// past the overscroll is refused and the snap target is chosen anew; without it the target stays,
// as the easing and ScrollToIcon need.
void PartListScreen::Move(bool clamp, float dx)
{
    if (!TE::Object::op_Implicit(m_content))
        return;
    const float a = VisibleHalfWidth();
    TE::Vector3 p = m_content->get_localPosition();
    if (clamp && ((dx < 0.0f && p.x < MinScrollXFor(a) - m_overscroll) || (dx > 0.0f && p.x > m_overscroll - a)))
    {
        // With no speed left the glide ends, and the next GlideOrSnap eases the board back.
        m_velocity = 0.0f;
        m_targetX = NearestSnapX();
        return;
    }
    p.x += dx;
    m_content->set_localPosition(p);
    if (ScrollPositionChanged != nullptr)
        ScrollPositionChanged->Invoke(ScrollRatioFor(a, p.x));
    if (clamp)
        m_targetX = NearestSnapX();
}

// Sets the target and leaves the movement to GlideOrSnap. Leftover speed would go on gliding, and
// that glide's Move would replace the target.
void PartListScreen::ScrollTo(float ratio)
{
    const float a = VisibleHalfWidth();
    m_velocity = 0.0f;
    m_targetX = SnapTargetFor(a, -a - std::fabs(MinScrollXFor(a) + a) * ratio);
}

// Unlike ScrollTo this jumps within the call: the step is exactly the distance from the content to
// its target.
void PartListScreen::ScrollToIcon(TE::Transform* icon)
{
    if (!TE::Object::op_Implicit(icon))
        return;
    m_targetX = SnapTarget(-icon->get_localPosition().x);
    m_velocity = 0.0f;
    Move(false, m_targetX - ContentX());
}

bool PartListScreen::IsInsideTouchArea(TE::Vector3 screen)
{
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (!TE::Object::op_Implicit(camera))
        return false;
    const TE::Vector3 local = get_transform()->InverseTransformPoint(camera->ScreenToWorldPoint(screen));
    return local.y > kTouchAreaBottom && local.y < kTouchAreaTop;
}

void PartListScreen::Update()
{
    InputLockRegistry* input = Singleton<InputLockRegistry>::get_Instance();
    PointerRecord* p = !TE::Object::RtIsNull(input) ? input->GetActiveTarget() : nullptr;
    if (p != nullptr && p->held)
    {
        const TE::Vector3 screen{p->position.x, p->position.y, 0.0f};
        if (!m_dragging && IsInsideTouchArea(screen))
        {
            // Starting from the current pointer makes the first step 0, so the board does not jump
            // as a drag begins.
            m_pressPosition = p->position;
            m_dragging = true;
            if (ListDragStarted != nullptr)
                ListDragStarted->Invoke();
        }
        if (m_dragging)
        {
            TE::Camera* camera = GameBehaviour::get_MainCamera();
            float dx = 0.0f;
            if (TE::Object::op_Implicit(camera))
                dx = camera->ScreenToWorldPoint(screen).x -
                     camera->ScreenToWorldPoint(TE::Vector3{m_pressPosition.x, m_pressPosition.y, 0.0f}).x;
            // Moved on each held frame, so dx is one frame's travel and the glide starts with the
            // last frame's speed.
            m_pressPosition = p->position;
            m_velocity = dx;
            m_dragDistance += std::fabs(dx);
            // A NaN step would spoil the content's position for good.
            if (dx != 0.0f && !std::isnan(dx))
                Move(true, dx);
        }
    }
    if (p != nullptr && p->released)
    {
        if (m_dragging)
        {
            m_dragging = false;
            m_dragDistance = 0.0f;
        }
    }
    else if (m_dragging)
        return; // no glide or snap while a drag runs
    GlideOrSnap();
}

void PartListScreen::GlideOrSnap()
{
    if (std::fabs(m_velocity) > kGlideStop)
    {
        Move(true, m_velocity);
        // A damping below 1 (a prefab without one) stops the glide after this step: dividing by 0 would
        // make the speed endless.
        const float damping = m_glideDamping >= 1 ? static_cast<float>(m_glideDamping) : 1.0f;
        m_velocity -= m_velocity / damping;
        return;
    }
    // Eases the distance to the target rather than the position, then moves by the difference;
    // Move without clamp leaves the target alone.
    const float d = ContentX() - m_targetX;
    const float eased = TE::Mathf::SmoothDamp(d, 0.0f, &m_snapVelocity, kSnapTime);
    Move(false, eased - d);
}

void PartListScreen::ClearMarkers()
{
    if (m_markerByIcon != nullptr)
        m_markerByIcon->Clear();
    if (auto* bar = rt::As<PartListScrollBar>(m_scrollBar); TE::Object::op_Implicit(bar))
        bar->ClearMarkers();
}

// Adds markers without clearing earlier ones, so a second run needs ClearMarkers first or frames
// get two.
void PartListScreen::RebuildMarkers()
{
    auto* bar = rt::As<PartListScrollBar>(m_scrollBar);
    if (m_newBadges == nullptr || m_markerByIcon == nullptr)
        return;
    const float a = VisibleHalfWidth();
    for (int32_t i = 0; i < m_newBadges->get_Count();)
    {
        TE::GameObject* badge = m_newBadges->get_Item(i);
        if (!TE::Object::op_Implicit(badge))
        {
            m_newBadges->RemoveAt(i); // the same index holds the next badge
            continue;
        }
        ++i;
        if (!badge->get_activeInHierarchy() || !TE::Object::op_Implicit(bar))
            continue;
        TE::Transform* holder = badge->get_transform()->get_parent();
        TE::Transform* frame = TE::Object::op_Implicit(holder) ? holder->get_parent() : nullptr;
        if (!TE::Object::op_Implicit(frame))
            continue;
        // The ratio belongs to the content position that puts the frame at the left limit: with a
        // = 4, a width of 30 and a frame at 11, x is -15 and the ratio 11 / 22 = 0.5.
        TE::GameObject* marker = bar->AddMarker(ScrollRatioFor(a, -a - frame->get_localPosition().x));
        if (marker != nullptr && !m_markerByIcon->ContainsKey(frame->get_gameObject()))
            m_markerByIcon->set_Item(frame->get_gameObject(), marker);
    }
}
