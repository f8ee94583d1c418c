/*
 * Scrolls a row of items sideways under one pivot and flips it between two lists laid out on the
 * same places. Awake replaces the prefabs with instances and calls Layout, which places them and
 * restores the saved selection. From then on Update turns the pointer into drags, lets the row
 * coast after release and glides the selected item to world x 0, the centre that selection and
 * scaling both measure from. Scroll is the one path for these movements, and SetFlip decides which
 * list is active. Dragging, coasting, gliding and flipping share the selection, the velocity and
 * the shown-list flag, so a change to one affects the others.
 */
#include "game/map/MapCarousel.h"

#include <cmath>
#include <cstdint>

#include "engine/scripting/api/animation/Animation.h"
#include "engine/scripting/api/animation/AnimationCurve.h"
#include "engine/scripting/api/animation/AnimationEvent.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/physics/Physics.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/core/Singleton.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/level/OverlayPanel.h"
#include "game/liveops/LootWheel.h"
#include "game/map/DailyChallengeDialog.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/ui/DialogWindow.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace map_carousel
{
TE::Transform* T(TE::GameObject* g)
{
    return TE::Deref(g)->get_transform();
}
float WorldX(TE::GameObject* g)
{
    return T(g)->get_position().x;
}
void PlaceLocal(TE::GameObject* g, float x)
{
    T(g)->set_localPosition(TE::Vector3{x, 0.0f, 0.0f});
}
rt::String* S(const char* text)
{
    return rt::StringNew(text);
}
// Each prefab of the list replaced by its instance under the pivot; the instance's button learns the
// carousel.
void InstantiateList(rt::List<TE::GameObject*>* list, TE::Transform* pivot, MapCarousel* carousel, bool active)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
    {
        auto* instance = rt::Cast<TE::GameObject>(TE::Object::Instantiate(list->get_Item(i)));
        TE::Deref(instance)->get_transform()->set_parent(pivot);
        if (auto* button = instance->GetComponent<MapCarouselButton>(); TE::Object::op_Implicit(button))
            button->m_carousel = carousel;
        if (!active)
            instance->SetActive(false);
        // The list is rewritten in place: it holds prefabs before the call and instances after it,
        // so a second call would clone the instances.
        list->set_Item(i, instance);
    }
}
// Truncation toward zero with defined results: NaN gives 0, values past the int range its ends.
int32_t Truncate(float v)
{
    if (std::isnan(v))
        return 0;
    // The literal rounds to 2147483648.0f, the first float past the int range, so the test must be
    // >= and not >. The cast below has no defined result for such values.
    if (v >= 2147483647.0f)
        return INT32_MAX;
    if (v <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(v);
}
// Gives -1 for an item that is not in the list. Layout and SwitchList turn that into 0, which is
// how a selected leading item counts as the start of the row.
int32_t IndexOf(rt::List<TE::GameObject*>* list, TE::GameObject* item)
{
    for (int32_t i = 0; i < list->get_Count(); ++i)
        if (TE::Object::op_Equality(list->get_Item(i), item))
            return i;
    return -1;
}
} // namespace map_carousel
using map_carousel::T;
using map_carousel::WorldX;

// Chooses the distance between neighbouring items. spacing and sideMargin are read as well as
// written: once the crowded values are stored, the next call starts its test from them.
// visibleCount is written in the crowded case alone.
float MapCarouselSpacing::Compute(float visibleWidth, int32_t shownCount, float itemWidth, float edgeMargin,
                                  float maxSpacing, int32_t levelCount, float* spacing, float* sideMargin,
                                  int32_t* visibleCount)
{
    // The width left after both margins is shared among the gaps, one fewer than the items. With
    // width 20, edge 0.5, side 0.65 and item width 2, the margins take 4.3: three items get 7.85
    // each, four get about 5.23. Against a spacing of 6 the first case fits and is capped by
    // maxSpacing, the second is crowded.
    const float fit = (visibleWidth - (edgeMargin + *sideMargin + itemWidth * 0.5f) * 2.0f) /
                      static_cast<float>(shownCount - 1);
    // A single item divides by zero. A positive width then gives infinity, which fmin cuts to
    // maxSpacing, and 0 / 0 gives NaN, which has its own way to maxSpacing because it would fail
    // the comparison.
    if (fit >= *spacing || std::isnan(fit))
        return std::isnan(fit) ? maxSpacing : std::fmin(fit, maxSpacing);
    // The items do not fit: a wider fixed spacing from now on, and only the ones that fit scroll in.
    *spacing = kCrowdedSpacing;
    *sideMargin = kCrowdedSideMargin;
    // Counts whole gaps, and there is one more item than gaps: room for 3.4 gaps shows 4 items.
    const float room = (visibleWidth - (edgeMargin + itemWidth * 0.5f + kCrowdedSideMargin) * 2.0f) / kCrowdedSpacing;
    *visibleCount = map_carousel::Truncate(room) + 1;
    // A negative levelCount means the number of levels is not known and sets no limit. With 6
    // items, 4 of them visible and 3 levels, the result is 3.
    if (*visibleCount < shownCount && levelCount >= 0 && levelCount < *visibleCount)
        *visibleCount = levelCount;
    return kCrowdedSpacing;
}

void MapCarousel::Ctor()
{
    m_leadingItems = rt::NewObject<rt::List<TE::GameObject*>>();
    m_firstItems = rt::NewObject<rt::List<TE::GameObject*>>();
    m_secondItems = rt::NewObject<rt::List<TE::GameObject*>>();
    // Starting values: ComputeSpacing replaces m_spacing and m_sideMargin when the row is crowded.
    m_spacing = 6.0f;
    m_maxSpacing = 6.0f;
    m_sideMargin = 0.65f;
    m_edgeMargin = 0.5f;
    m_damping = 10;
    m_overscroll = 3.0f;
    m_scaleCurve = TE::AnimationCurve::CreateLinear(0.0f, 0.0f, 1.0f, 1.0f);
    m_inputEnabled = true;
    // -1 is the first list lying flat, which matches m_secondListShown being false at the start.
    m_flipPosition = -1.0f;
    m_farDistance = 60.0f;
    MonoBehaviour::Ctor();
}

// Not a plain getter: it may change m_spacing, m_sideMargin and m_visibleCount, and its result
// depends on which list is shown. The visible width follows from the orthographic half height:
// size 5 on a 1920 x 1080 screen gives 10 * 1920 / 1080, about 17.8 units.
float MapCarousel::ComputeSpacing()
{
    const float visible = 2.0f * TE::Deref(m_camera)->get_orthographicSize() *
                          static_cast<float>(TE::Screen::get_width()) / static_cast<float>(TE::Screen::get_height());
    const int32_t levels =
        TE::Object::op_Implicit(m_data) && m_data->get_Levels() != nullptr ? m_data->get_Levels()->get_Count() : -1;
    return MapCarouselSpacing::Compute(visible, get_ShownCount(), m_itemWidth, m_edgeMargin, m_maxSpacing, levels,
                                       &m_spacing, &m_sideMargin, &m_visibleCount);
}

// Callers pass the first leading item for position 0 of either list. While the second list is
// shown it is exchanged here for that list's own first item, so they need not check which list is
// active.
void MapCarousel::SetSelected(TE::GameObject* item)
{
    if (HasLeadingItems() && TE::Object::op_Equality(item, m_leadingItems->get_Item(0)))
        m_selected = m_secondListShown ? m_secondItems->get_Item(0) : m_leadingItems->get_Item(0);
    else
        m_selected = item;
}

void MapCarousel::Awake()
{
    m_gizmoPosition1 = m_gizmoPosition2 = 0.0f;
    s_instance = this;
    if (GameSession* session = Singleton<GameSession>::get_Instance(); !TE::Object::RtIsNull(session))
        session->InstantiateStoredChoicePrefab();
    m_camera = TE::Deref(TE::GameObject::FindGameObjectWithTag(map_carousel::S(game::kMainCameraTag)))
                   ->GetComponent<TE::Camera>();
    m_pivot = TE::Deref(get_transform()->FindChild(map_carousel::S(kPivotName)))->get_gameObject();
    // Cleared while the lists still hold prefabs; Layout picks the start item once the instances
    // exist.
    SetSelected(nullptr);
    TE::Transform* pivot = m_pivot->get_transform();
    map_carousel::InstantiateList(m_firstItems, pivot, this, true);
    map_carousel::InstantiateList(m_secondItems, pivot, this, false);
    map_carousel::InstantiateList(m_leadingItems, pivot, this, true);
    // Recorded before Layout so that the first Update does not see a changed size and lay
    // everything out again.
    m_lastScreenWidth = TE::Screen::get_width();
    m_lastScreenHeight = TE::Screen::get_height();
    // Must be set before Layout: SetFlip returns at once without it, and a saved second list would
    // not be brought up.
    m_laidOut = true;
    Layout();
}

// Also runs when the screen size changes, and then the selection goes back to the saved or default
// start item, not to the one that was centred.
void MapCarousel::Layout()
{
    const float s = ComputeSpacing();
    TE::GameObject* first = m_firstItems->get_Item(0);
    // Without this component the earlier item size stays in use.
    if (auto* sprite = TE::Deref(first)->GetComponent<ScreenRelativeSprite>(); TE::Object::op_Implicit(sprite))
    {
        const TE::Vector2 size = sprite->GetWorldSize();
        m_itemWidth = size.x;
        m_itemHeight = size.y;
    }
    // Item i of both lists gets the same x, so a flip changes the items in place. With width 2 and
    // spacing 6 the centres are at 1, 7 and 13.
    for (auto* list : {m_firstItems, m_secondItems})
        for (int32_t i = 0; i < list->get_Count(); ++i)
            map_carousel::PlaceLocal(list->get_Item(i), m_itemWidth / 2.0f + s * static_cast<float>(i));
    for (int32_t k = 0; k < m_leadingItems->get_Count(); ++k)
    {
        // Leading items lie to the left of the pivot, each offset multiplied by its position:
        // offsets 3 and 3 give -3 and -6. An item with no entry in the array sits on the pivot
        // itself.
        const float offset = m_leadingOffsets != nullptr && k < m_leadingOffsets->Length() ? (*m_leadingOffsets)[k] : 0.0f;
        map_carousel::PlaceLocal(m_leadingItems->get_Item(k), -offset * static_cast<float>(k + 1));
    }
    const bool savedSecond = UserSettings::GetBool(map_carousel::S(kShownListKey), false);
    TE::GameObject* start;
    if (savedSecond)
    {
        const int32_t n = UserSettings::GetInt(map_carousel::S(kIndexKey), 1);
        // The saved index may come from a longer list, or from SaveIndex, which stores it
        // unclamped.
        const int32_t j = TE::Mathf::Clamp(n, 0, m_secondItems->get_Count() - 1);
        start = j == 0 && HasLeadingItems() ? m_leadingItems->get_Item(0) : m_secondItems->get_Item(j);
    }
    else
        start = m_leadingItems->get_Count() >= 2 ? m_leadingItems->get_Item(0) : first;
    SetSelected(start);
    if (TE::Object::op_Implicit(m_selected))
    {
        rt::List<TE::GameObject*>* restore = savedSecond ? m_secondItems : m_firstItems;
        // A leading item is found in neither list, so the row starts at index 0 and the glide
        // covers the remaining distance.
        int32_t l = map_carousel::IndexOf(restore, m_selected);
        l = l < 0 ? 0 : (l > restore->get_Count() - 1 ? restore->get_Count() - 1 : l);
        TE::Transform* pivot = m_pivot->get_transform();
        const TE::Vector3 p = pivot->get_localPosition();
        // The negative of the item's own local x, which brings it to the pivot's zero point: with
        // width 2, spacing 6 and index 2 the item is at 13 and the pivot goes to -13.
        pivot->set_localPosition(TE::Vector3{-m_itemWidth / 2.0f - s * static_cast<float>(l), p.y, 0.0f});
    }
    Scroll(false, 0.0f);
    m_snapping = true;
    // Comes after the selection, because the flip calls SwitchList, which carries the selected
    // index over to the second list.
    if (savedSecond)
        SetFlip(1.0f);
}

// Moves the pivot by dx unless the row is already past its end in that direction. With reselect
// the item nearest to world x 0 becomes the selection; the glide passes false so that its target
// stays fixed on the way.
void MapCarousel::Scroll(bool reselect, float dx)
{
    rt::List<TE::GameObject*>* shown = get_ShownList();
    const int32_t n = shown->get_Count();
    const float e = m_leadingItems->get_Count() > 1 ? 2.0f : 0.0f;
    TE::Transform* pivot = m_pivot->get_transform();
    const TE::Vector3 p = pivot->get_localPosition();
    // The position is tested before the move, so one step may still overshoot; after that the row
    // stops and the end item is selected. The sign of dx is part of the test, as otherwise the row
    // could not be pulled back. With an overscroll of 3 the limit is 3, or 5 with two or more
    // leading items.
    if (dx > 0.0f && p.x > e + m_overscroll)
    {
        SetSelected(m_leadingItems->get_Count() >= 2 ? m_leadingItems->get_Item(0) : shown->get_Item(0));
        m_velocity = 0.0f;
    }
    else if (dx < 0.0f &&
             p.x < -(ComputeSpacing() * static_cast<float>(n) - m_itemWidth * 0.5f) - m_overscroll)
    {
        // Dragging does not select the last item of a list: this end, the search below and a press
        // in Update all stop at n - 2. SelectIndex, by contrast, accepts the last index.
        SetSelected(shown->get_Item(n - 2));
        m_velocity = 0.0f;
    }
    else
        pivot->set_localPosition(TE::Vector3{p.x + dx, p.y, p.z});
    if (!reselect)
        return;
    for (int32_t i = 0; i < n; ++i)
    {
        TE::GameObject* item = shown->get_Item(i);
        // m_selected is itself the best match so far, since SetSelected changes it during the
        // loop. On equal distances the earlier choice stays.
        if (!TE::Object::op_Implicit(m_selected) || std::fabs(WorldX(m_selected)) > std::fabs(WorldX(item)))
        {
            const int32_t c = TE::Mathf::Clamp(i, 0, n - 2);
            SetSelected(c == 0 && HasLeadingItems() ? m_leadingItems->get_Item(0) : shown->get_Item(c));
        }
    }
}

// Goes through the hidden list too, so its items already have the right size when a flip shows
// them. The distance is taken from world x, so this has to follow any movement of the pivot in the
// same frame.
void MapCarousel::UpdateItemScales()
{
    for (auto* list : {m_firstItems, m_secondItems, m_leadingItems})
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            TE::GameObject* item = list->get_Item(i);
            const float t = MapCarouselSpacing::Normalised(std::fabs(WorldX(item)), m_nearDistance, m_farDistance);
            const float s = MapCarouselSpacing::ScaleAt(TE::Deref(m_scaleCurve)->Evaluate(t));
            // Items scaled below the touch limit lose their collider, so the press ray in Update
            // passes them by.
            if (auto* collider = item->GetComponent<TE::Collider>(); TE::Object::op_Implicit(collider))
                collider->set_enabled(s >= MapCarouselSpacing::kTouchScale);
            T(item)->set_localScale(TE::Vector3{s, s, 1.0f});
        }
}

void MapCarousel::Update()
{
    if (TE::Screen::get_width() != m_lastScreenWidth || TE::Screen::get_height() != m_lastScreenHeight)
    {
        m_lastScreenWidth = TE::Screen::get_width();
        m_lastScreenHeight = TE::Screen::get_height();
        Layout();
    }
    InputLockRegistry* input = TE::Deref(Singleton<InputLockRegistry>::get_Instance());
    PointerRecord* p = TE::Deref(input->GetActiveTarget());
    rt::List<TE::GameObject*>* shown = get_ShownList();
    const int32_t n = shown->get_Count();
    if (p->wentDown)
    {
        // Both positions start equal, so the first drag step has no length. A press that hits
        // nothing still starts a drag.
        m_pressPosition = m_lastPosition = p->position;
        m_dragging = true;
        TE::RaycastHit hit{};
        const TE::Ray ray = TE::Deref(m_camera)->ScreenPointToRay(TE::Vector3{p->position.x, p->position.y, 0.0f});
        constexpr int32_t kAllButIgnoreRaycast = ~(1 << 2);
        if (TE::Physics::Raycast(ray, hit, 3.4028235e38f, kAllButIgnoreRaycast))
        {
            TE::Transform* h = hit.get_transform();
            if (rt::StringToUtf8(h->get_gameObject()->get_name()) == kNoDragName)
                m_dragging = false;
            TE::Transform* candidate = nullptr;
            // The tag may be on the hit object or on its direct parent. A CarouselInputBlocker on
            // the hit object stops the parent from being tried, so a press there selects nothing,
            // though it can still drag the row.
            if (TE::Object::op_Implicit(h->get_gameObject()->GetComponent<CarouselItemTag>()))
                candidate = h;
            else if (!TE::Object::op_Implicit(h->get_gameObject()->GetComponent<CarouselInputBlocker>()))
            {
                TE::Transform* parent = h->get_parent();
                if (TE::Object::op_Implicit(parent) && TE::Object::op_Implicit(parent->get_gameObject()->GetComponent<CarouselItemTag>()))
                    candidate = parent;
            }
            if (candidate != nullptr)
            {
                SetSelected(candidate->get_gameObject());
                if (TE::Object::op_Equality(m_selected, shown->get_Item(0)) && HasLeadingItems())
                    SetSelected(m_leadingItems->get_Item(0));
                else if (TE::Object::op_Equality(m_selected, shown->get_Item(n - 1)))
                    SetSelected(shown->get_Item(n - 2));
                // Stored at the press; a later change of selection by scrolling is not saved.
                // Index 0 is read back by Layout as the first leading item, if there is one.
                if (m_secondListShown)
                    for (int32_t i = 0; i < m_secondItems->get_Count(); ++i)
                        if (TE::Object::op_Equality(m_secondItems->get_Item(i), m_selected))
                            UserSettings::SetInt(map_carousel::S(kIndexKey),
                                                 TE::Mathf::Clamp(i, 0, m_secondItems->get_Count() - 1));
            }
        }
    }
    const bool blocked = DialogWindow::get_IsModalOpen() || DailyChallengeDialog::get_IsOpen() ||
                         OverlayPanel::get_IsOpen() || LootWheel::get_IsShown();
    if (p->held && !blocked && m_dragging && m_inputEnabled)
    {
        // Both points are converted with the camera as it is now, which makes m_velocity a
        // distance in world units per frame, not per second.
        const TE::Vector3 previous = m_camera->ScreenToWorldPoint(TE::Vector3{m_lastPosition.x, m_lastPosition.y, 0.0f});
        const TE::Vector3 current = m_camera->ScreenToWorldPoint(TE::Vector3{p->position.x, p->position.y, 0.0f});
        m_lastPosition = p->position;
        m_velocity = current.x - previous.x;
        if (!std::isnan(m_velocity) && m_velocity != 0.0f)
            Scroll(true, m_velocity);
        if (!m_moved)
        {
            const TE::Vector3 press =
                m_camera->ScreenToWorldPoint(TE::Vector3{m_pressPosition.x, m_pressPosition.y, 0.0f});
            // Less than 0.1 world units from the press still counts as a tap. Once passed, the
            // flag holds until release, even if the finger returns to its starting point.
            if (std::fabs(current.x - press.x) > 0.1f)
                m_moved = true;
        }
        // A drag, not a tap: the button under the finger must not take the press.
        if (m_moved)
            input->CancelPointerTargets();
    }
    if (p->released)
    {
        if (m_dragging)
        {
            m_moved = false;
            m_dragging = false;
            m_snapping = true;
        }
    }
    else if (m_dragging)
    {
        // While the row is held it neither coasts nor glides, but the sizes must still follow the
        // drag.
        UpdateItemScales();
        return;
    }
    // The test on m_damping also protects the division below from zero.
    if (m_inputEnabled && m_damping > 0 && TE::Object::op_Implicit(m_selected))
    {
        // Coasting comes first, and the glide waits until the speed is down to 0.1. With a damping
        // of 10 each frame keeps nine tenths: a speed of 1 goes to 0.9, then 0.81, and drops below
        // 0.1 after 22 frames. The selection follows the centre meanwhile.
        if (std::fabs(m_velocity) > 0.1f)
        {
            Scroll(true, m_velocity);
            m_velocity -= m_velocity / static_cast<float>(m_damping);
        }
        else if (m_snapping)
        {
            const float x = WorldX(m_selected);
            // SmoothDamp works on the selected item's x, but the step it yields is applied to the
            // pivot, so the whole row moves along. m_glideVelocity must persist between frames for
            // the motion to stay smooth.
            const float next = TE::Mathf::SmoothDamp(x, 0.0f, &m_glideVelocity, 0.2f);
            Scroll(false, next - x);
        }
    }
    UpdateItemScales();
}

// position runs from -1, first list flat, to 1, second list flat. At 0 the shown list stands at 90
// degrees, edge-on to a camera facing the row, so the change of lists there is hardly seen.
void MapCarousel::SetFlip(float position)
{
    // Before Awake has finished, the lists may still hold prefabs, which must not be turned or
    // switched.
    if (!m_laidOut)
        return;
    m_flipPosition = position;
    const bool was = m_secondListShown;
    m_secondListShown = position >= 0.0f;
    if (was != m_secondListShown)
    {
        // m_secondListShown has to be changed before this call, because SwitchList asks for the
        // shown list and its count.
        SwitchList();
        UserSettings::SetBool(map_carousel::S(kShownListKey), m_secondListShown);
    }
    const TE::Vector3 turned{0.0f, 90.0f, 0.0f}, flat{0.0f, 0.0f, 0.0f};
    const TE::Vector3 a = m_secondListShown ? turned : flat;
    const TE::Vector3 b = m_secondListShown ? flat : turned;
    // Gives 0 when the shown list lies flat and 1 when it is edge-on. Position -0.5 gives 0.5 and
    // turns the first list by 45 degrees; position 0.5 does the same for the second.
    const float t = m_secondListShown ? 1.0f - position : 1.0f + position;
    for (int32_t i = 0; i < m_firstItems->get_Count(); ++i)
    {
        TE::GameObject* item = m_firstItems->get_Item(i);
        T(item)->set_localEulerAngles(TE::Vector3::Lerp(a, b, t));
        if (item->get_activeInHierarchy() && m_secondListShown)
            item->SetActive(false);
        else if (!item->get_activeInHierarchy() && !m_secondListShown)
            item->SetActive(true);
    }
    for (int32_t i = 0; i < m_secondItems->get_Count(); ++i)
    {
        TE::GameObject* item = m_secondItems->get_Item(i);
        T(item)->set_localEulerAngles(TE::Vector3::Lerp(b, a, t));
        if (!item->get_activeInHierarchy() && m_secondListShown)
            item->SetActive(true);
        else if (item->get_activeInHierarchy() && !m_secondListShown)
            item->SetActive(false);
    }
}

// Keeps the selected place across a flip. Index 3 of the first list, moved to a second list of
// four items, is clamped to 2. A leading item is in neither list and becomes 0.
void MapCarousel::SwitchList()
{
    int32_t a = map_carousel::IndexOf(m_firstItems, m_selected);
    if (a < 0)
        a = map_carousel::IndexOf(m_secondItems, m_selected);
    const int32_t c = TE::Mathf::Clamp(a, 0, get_ShownCount() - 2);
    SetSelected(c == 0 && HasLeadingItems() ? m_leadingItems->get_Item(0) : get_ShownList()->get_Item(c));
}

void MapCarousel::OnItemPressed(TE::Component* component)
{
    SetSelected(TE::Deref(component)->get_gameObject());
    m_snapping = true;
    // Ends the drag so that Update does not return early and the glide can begin.
    m_dragging = false;
}

// Selects by index and stores the choice: the second list by index, the first by the item's name.
// Layout reads back the index alone. An index outside the list is clamped, so 9 in a list of five
// selects item 4.
void MapCarousel::SelectIndex(int32_t index, bool secondList)
{
    rt::List<TE::GameObject*>* list = secondList ? m_secondItems : m_firstItems;
    const int32_t b = TE::Mathf::Clamp(index, 0, list->get_Count() - 1);
    if (secondList)
        UserSettings::SetInt(map_carousel::S(kIndexKey), b);
    else
        UserSettings::SetString(map_carousel::S(kFirstListKey), TE::Deref(list->get_Item(b))->get_name());
    SetSelected(b == 0 && HasLeadingItems() ? m_leadingItems->get_Item(0) : list->get_Item(b));
    m_snapping = true;
    m_dragging = false;
}

// Both limits are excluded: on a screen 1080 high the band lies between 108 and 864.
bool MapCarousel::IsInTouchBand(float y)
{
    const float h = static_cast<float>(TE::Screen::get_height());
    return y > h * 0.1f && y < h * 0.8f;
}

void MapCarousel::OnKey(int32_t key)
{
    if (key == 27)
        GoBack();
}

void MapCarousel::GoBack()
{
    ReportBack();
    TE::Deref(Singleton<GameSession>::get_Instance())->LoadMode1Scene(false);
}

void MapCarousel::ReportBack()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    // With no BuildConfig or with analytics off nothing is sent, and GoBack goes on to load the
    // scene either way.
    if (!TE::Object::RtIsNull(config) && config->get_IsAnalyticsEnabled())
        AnalyticsEvents::ReportAnalyticsEvent(map_carousel::S(kBackEvent));
}

void MapCarousel::StartFlip(int32_t complete)
{
    if (!m_flipping)
        StartCoroutine(FlipRoutine(complete));
}

rt::Iterator MapCarousel::FlipRoutine(int32_t complete)
{
    // Checked again because the routine can also be started without StartFlip.
    if (m_flipping)
        co_return;
    m_flipping = true;
    const bool toSecond = !m_secondListShown;
    // This is the side already shown, so complete 0 lets the row settle where it is. Any other
    // value reverses the sign: from the first list, at -1, the target becomes 1.
    float target = toSecond ? -1.0f : 1.0f;
    if (complete != 0)
        target = -target;
    float current = m_flipPosition;
    const float from = toSecond ? 0.5f : 0.0f;
    const float to = toSecond ? 1.0f : 0.5f;
    TE::AnimationState* state = nullptr;
    rt::String* clipName = map_carousel::S(kFlipClipName);
    if (TE::Object::op_Implicit(m_animation) && m_animation->GetStateClip(clipName) != nullptr)
    {
        m_animation->set_clip(m_animation->GetStateClip(clipName));
        state = m_animation->get_Item(clipName);
        state->set_enabled(true);
        // At speed 0 the clip does not advance by itself; the loop sets its time and Sample
        // applies the pose.
        state->set_speed(0.0f);
        state->set_normalizedTime(0.0f);
        m_animation->Play();
    }
    float progress = 0.0f;
    while (progress < 1.0f)
    {
        if (TE::Object::op_Implicit(m_animation) && state != nullptr)
        {
            state->set_time(TE::Mathf::Lerp(from, to, progress));
            m_animation->Sample();
        }
        // Starts from the last value and not from the beginning, so the turn speeds up towards its
        // end. With frames of 0.1 seconds, progress 0 leaves -1 unchanged and progress 0.5 moves
        // it to 0, where the lists change.
        current = TE::Mathf::Lerp(current, target, progress);
        SetFlip(current);
        // Five per second, so the flip takes about 0.2 seconds whatever the frame rate.
        progress += TE::Time::get_deltaTime() * 5.0f;
        co_yield nullptr;
    }
    if (TE::Object::op_Implicit(m_animation) && state != nullptr)
    {
        state->set_normalizedTime(to);
        m_animation->Sample();
        m_animation->Stop();
    }
    // The loop ends before progress 1 is applied, so the exact end position is set here.
    // m_flipping is cleared afterwards, which keeps a new flip out until then.
    SetFlip(target);
    m_flipping = false;
}

void MapCarousel::Start()
{
    if (TE::Transform* child = get_transform()->FindChild(map_carousel::S(kAnimationChildName));
        TE::Object::op_Implicit(child))
        m_animation = child->get_gameObject()->GetComponent<TE::Animation>();
    rt::String* clipName = map_carousel::S(kFlipClipName);
    if (!TE::Object::op_Implicit(m_animation) || m_animation->GetStateClip(clipName) == nullptr)
        return;
    m_animation->set_clip(m_animation->GetStateClip(clipName));
    TE::AnimationState* state = m_animation->get_Item(clipName);
    state->set_enabled(true);
    state->set_speed(0.0f);
    // The rest poses are 0.5 for the first list and 1 for the second, the same ones FlipRoutine
    // ends on. Awake has already run and may have restored the second list.
    state->set_normalizedTime(m_secondListShown ? 1.0f : 0.5f);
    m_animation->Play();
    m_animation->Sample();
    m_animation->Stop();
}

void MapCarousel::OnEnable()
{
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &MapCarousel::OnKey>(this));
    InputListenerHub::add_Event4(rt::NewDelegate<ComponentPressHandler, &MapCarousel::OnItemPressed>(this));
}

// Pairs with OnEnable: each delegate is built again from the same object and method, so a handler
// changed in one place must be changed in the other.
void MapCarousel::OnDisable()
{
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &MapCarousel::OnKey>(this));
    InputListenerHub::remove_Event4(rt::NewDelegate<ComponentPressHandler, &MapCarousel::OnItemPressed>(this));
}

void MapCarousel::OnDestroy()
{
    // A newer carousel may have put itself here in its Awake, and its entry must stay.
    if (s_instance == this)
        s_instance = nullptr;
    // The scale curve's native part goes with the carousel (it stayed until exit otherwise).
    if (m_scaleCurve != nullptr)
        m_scaleCurve->Cleanup();
}

void MapCarousel::OnDrawGizmos()
{
    if (TE::Object::op_Implicit(m_selected))
    {
        // Blue marks the selected item and yellow the carousel itself.
        TE::Gizmos::set_color(TE::Color{0.0f, 0.0f, 1.0f, 1.0f});
        TE::Gizmos::DrawSphere(T(m_selected)->get_position(), 0.5f);
        TE::Gizmos::set_color(TE::Color{1.0f, 235.0f / 255.0f, 4.0f / 255.0f, 1.0f});
        TE::Gizmos::DrawSphere(get_transform()->get_position(), 0.5f);
    }
    TE::Gizmos::set_color(TE::Color{0.0f, 1.0f, 0.0f, 1.0f});
    TE::Gizmos::DrawSphere(TE::Vector3{m_gizmoPosition1, 0.0f, 0.0f}, 0.5f);
    TE::Gizmos::DrawSphere(TE::Vector3{m_gizmoPosition2, 0.0f, 0.0f}, 0.5f);
}

void MapCarouselButton::Press()
{
    // InstantiateList sets m_carousel on the instances it makes; a button without one ignores the
    // press.
    if (TE::Object::op_Implicit(m_carousel))
        m_carousel->SelectIndex(m_index, m_secondList);
}

// Writes the key of the second list's index, whatever m_secondList says, and does not move the
// row.
void MapCarouselButton::SaveIndex()
{
    UserSettings::SetInt(map_carousel::S(MapCarousel::kIndexKey), m_index);
}

void MapCarousel::RegisterClass(rt::Image* image)
{
    constexpr uint32_t P = rt::FieldAttr::Private;
    // Settings and item lists are registered as public, running state such as the velocity and the
    // drag flags as private.
    constexpr uint32_t Stored = rt::FieldAttr::Public;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    constexpr uint32_t V = rt::MethodAttr::Public | rt::MethodAttr::Virtual;
    constexpr uint32_t Serial = rt::TypeAttr::Public | rt::TypeAttr::Serializable;
    // The two marker components have no fields or methods to register: Update just asks whether
    // they are present.
    rt::ClassBuilder<CarouselItemTag, TE::MonoBehaviour>(image, game::kGameNamespace, "CarouselItemTag", Serial)
        .constructor<&CarouselItemTag::Ctor>();
    rt::ClassBuilder<CarouselInputBlocker, TE::MonoBehaviour>(image, game::kGameNamespace, "CarouselInputBlocker",
                                                              Serial)
        .constructor<&CarouselInputBlocker::Ctor>();
    using C = MapCarousel;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "MapCarousel", Serial)
        .TORVO_RT_FIELD(C, m_data, Stored)
        .TORVO_RT_FIELD(C, m_leadingItems, Stored)
        .TORVO_RT_FIELD(C, m_firstItems, Stored)
        .TORVO_RT_FIELD(C, m_secondItems, Stored)
        .TORVO_RT_FIELD(C, m_spacing, Stored)
        .TORVO_RT_FIELD(C, m_maxSpacing, Stored)
        .TORVO_RT_FIELD(C, m_sideMargin, Stored)
        .TORVO_RT_FIELD(C, m_edgeMargin, Stored)
        .TORVO_RT_FIELD(C, m_damping, Stored)
        .TORVO_RT_FIELD(C, m_overscroll, Stored)
        .TORVO_RT_FIELD(C, m_scaleCurve, Stored)
        .TORVO_RT_FIELD(C, m_leadingOffsets, Stored)
        .TORVO_RT_FIELD(C, m_visibleCount, P)
        .TORVO_RT_FIELD(C, m_lastScreenWidth, P)
        .TORVO_RT_FIELD(C, m_lastScreenHeight, P)
        .TORVO_RT_FIELD(C, m_camera, P)
        .TORVO_RT_FIELD(C, m_dragging, P)
        .TORVO_RT_FIELD(C, m_pressPosition, P)
        .TORVO_RT_FIELD(C, m_lastPosition, P)
        .TORVO_RT_FIELD(C, m_gizmoPosition1, P)
        .TORVO_RT_FIELD(C, m_gizmoPosition2, P)
        .TORVO_RT_FIELD(C, m_pivot, P)
        .TORVO_RT_FIELD(C, m_itemWidth, P)
        .TORVO_RT_FIELD(C, m_itemHeight, P)
        .TORVO_RT_FIELD(C, m_velocity, P)
        .TORVO_RT_FIELD(C, m_snapping, P)
        .TORVO_RT_FIELD(C, m_inputEnabled, Stored)
        .TORVO_RT_FIELD(C, m_selected, P)
        .TORVO_RT_FIELD(C, m_moved, P)
        .TORVO_RT_FIELD(C, m_secondListShown, P)
        .TORVO_RT_FIELD(C, m_flipping, P)
        .TORVO_RT_FIELD(C, m_flipPosition, P)
        .TORVO_RT_FIELD(C, m_laidOut, P)
        .TORVO_RT_FIELD(C, m_animation, P)
        .TORVO_RT_FIELD(C, m_glideVelocity, P)
        .TORVO_RT_FIELD(C, m_nearDistance, Stored)
        .TORVO_RT_FIELD(C, m_farDistance, Stored)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, get_Instance, S)
        .TORVO_RT_METHOD(C, get_IsSecondListShown)
        .TORVO_RT_METHOD(C, get_IsFlipping)
        .TORVO_RT_METHOD(C, get_FirstList)
        .TORVO_RT_METHOD(C, get_ShownList)
        .TORVO_RT_METHOD(C, get_ShownCount)
        .TORVO_RT_METHOD(C, ComputeSpacing)
        .TORVO_RT_METHOD(C, GetContentEnd)
        .TORVO_RT_METHOD(C, SetSelected)
        .TORVO_RT_METHOD(C, Layout)
        .TORVO_RT_METHOD(C, Scroll)
        .TORVO_RT_METHOD(C, UpdateItemScales)
        .TORVO_RT_METHOD(C, SetFlip)
        .TORVO_RT_METHOD(C, SwitchList)
        .TORVO_RT_METHOD(C, OnItemPressed)
        .TORVO_RT_METHOD(C, SelectIndex)
        .TORVO_RT_METHOD(C, IsInTouchBand, S)
        .TORVO_RT_METHOD(C, OnKey)
        .TORVO_RT_METHOD(C, GoBack)
        .TORVO_RT_METHOD(C, ReportBack, S)
        .TORVO_RT_METHOD(C, BeginDrag)
        .TORVO_RT_METHOD(C, StartFlip)
        .TORVO_RT_METHOD(C, FlipRoutine)
        .TORVO_RT_METHOD(C, Awake)
        .TORVO_RT_METHOD(C, OnEnable)
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, OnDisable)
        .TORVO_RT_METHOD(C, OnDestroy)
        .TORVO_RT_METHOD(C, Update)
        .TORVO_RT_METHOD(C, OnDrawGizmos);
    using B = MapCarouselButton;
    rt::ClassBuilder<B, HudElement>(image, game::kGameNamespace, "MapCarouselButton", Serial)
        .TORVO_RT_FIELD(B, m_index, Stored)
        .TORVO_RT_FIELD(B, m_secondList, Stored)
        .TORVO_RT_FIELD(B, m_carousel, P)
        .constructor<&B::Ctor>()
        .TORVO_RT_METHOD(B, Press)
        .TORVO_RT_METHOD(B, OnRefresh, V)
        .TORVO_RT_METHOD(B, SaveIndex);
}
