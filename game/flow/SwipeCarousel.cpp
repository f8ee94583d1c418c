/*
 * Moves a row of items sideways under the pointer, lets it coast and then snaps the item nearest
 * the centre into place. Layout spaces the items and sets the wrap bounds, MoveItems shifts them
 * and picks m_selected, and ScaleItems shrinks distant ones. Update ties these together each
 * frame: resize check, scaling, drag, then coasting or snapping. Local x = 0 is the centre that
 * selection, scaling and snapping measure from. Awake must fill m_items with instances before
 * Layout can measure them.
 */
#include "game/flow/SwipeCarousel.h"

#include <algorithm>
#include <cmath>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/flow/ScreenConstants.h"
#include "game/flow/SelectionRow.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace swipe_carousel
{
TE::Transform* T(TE::GameObject* g)
{
    return TE::Deref(g)->get_transform();
}
float LocalX(TE::GameObject* g)
{
    return T(g)->get_localPosition().x;
}
void AddLocalX(TE::GameObject* g, float dx)
{
    // The position is a copy and has to be written back to take effect.
    TE::Vector3 p = T(g)->get_localPosition();
    p.x += dx;
    T(g)->set_localPosition(p);
}
} // namespace swipe_carousel
using swipe_carousel::LocalX;

void SwipeCarousel::Ctor()
{
    m_items = rt::NewObject<rt::List<TE::GameObject*>>();
    // Only a placeholder until Layout computes the spacing from the screen.
    m_spacing = 6.0f;
    m_damping = 10;
    m_scaleDistance = 20.0f;
    m_snapSpeed = 10.0f;
    m_wrap = true;
    m_interactive = true;
    MonoBehaviour::Ctor();
}

void SwipeCarousel::Awake()
{
    // A missing session is tolerated here, whereas Back needs one.
    if (GameSession* session = Singleton<GameSession>::get_Instance(); !TE::Object::RtIsNull(session))
        session->InstantiateStoredChoicePrefab();
    m_camera = GameBehaviour::get_MainCamera();
    m_container = selection_row::InstantiateItems(get_transform(), game::kCarouselContainerName, m_items);
    // Remembered so that Update can notice a changed screen size and lay the row out again.
    m_screenWidth = TE::Screen::get_width();
    m_screenHeight = TE::Screen::get_height();
    Layout();
}

void SwipeCarousel::Start()
{
    selection_row::ShowNoticeOnce(game::kCarouselNoticeKey);
}

void SwipeCarousel::OnEnable()
{
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &SwipeCarousel::OnKey>(this));
    InputListenerHub::add_DragBandTest(rt::NewDelegate<ScreenPointTest, &SwipeCarousel::IsInDragBand>());
}

void SwipeCarousel::OnDisable()
{
    // Mirrors OnEnable, so a disabled carousel no longer reacts to keys or answers the drag test.
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &SwipeCarousel::OnKey>(this));
    InputListenerHub::remove_DragBandTest(rt::NewDelegate<ScreenPointTest, &SwipeCarousel::IsInDragBand>());
}

void SwipeCarousel::Layout()
{
    const float size = TE::Deref(m_camera)->get_orthographicSize();
    // The first item stands for the size of all, so the list must not be empty and the items
    // should be equally wide.
    TE::GameObject* first = m_items->get_Item(0);
    const TE::Vector2 world = TE::Deref(first->GetComponent<ScreenRelativeSprite>())->GetWorldSize();
    m_itemWidth = world.x;
    m_itemHeight = world.y;
    // World width seen by the orthographic camera: size 5 on a 1600 by 800 screen gives 2 * 5 * 2
    // = 20.
    const float visible = 2.0f * size * static_cast<float>(TE::Screen::get_width()) /
                          static_cast<float>(TE::Screen::get_height());
    // Five items and four gaps fill that width. With items 3 wide: (20 - 15) / 4 = 1.25. Items
    // wider than a fifth of the view give a negative spacing and overlap.
    m_spacing = (visible - 5.0f * m_itemWidth) / 4.0f;
    const int32_t count = m_items->get_Count();
    for (int32_t i = 0; i < count; ++i)
        swipe_carousel::T(m_items->get_Item(i))
            ->set_position(TE::Vector3{static_cast<float>(i) * (m_itemWidth + m_spacing), 0.0f, 0.0f});
    // The first item was just placed at x = 0, so a new layout also resets the selection to it.
    m_selected = first;
    // The halving is an integer division. Six items at a pitch of 4.25 give (5 / 2 + 1) * 4.25 =
    // 12.75, so the band runs from -12.75 to 12.75.
    const float d = static_cast<float>((count - 1) / 2 + 1) * (m_itemWidth + m_spacing);
    m_maxX = d;
    m_minX = -d;
    // A move by zero still wraps: of those six items, the ones at 17 and 21.25 go to -8.5 and
    // -4.25, left of the first.
    MoveItems(true, 0.0f);
}

void SwipeCarousel::MoveItems(bool select, float dx)
{
    const int32_t count = m_items->get_Count();
    if (count == 0)
        return;
    const bool atEnd = m_selected == m_items->get_Item(0) || m_selected == m_items->get_Item(count - 1);
    if (atEnd && std::fabs(get_transform()->get_localPosition().x - LocalX(m_selected)) < 0.5f && !m_wrap &&
        m_velocity > 0.0f)
    {
        m_velocity = 0.0f;
        return;
    }
    for (int32_t i = 0; i < count; ++i)
    {
        TE::GameObject* item = m_items->get_Item(i);
        if (m_wrap)
        {
            // The bounds are tested in world x but the shift is applied in local x; the two agree
            // as long as the container sits unscaled and unrotated at the world origin.
            const float x = swipe_carousel::T(item)->get_position().x;
            if (x > m_maxX)
                swipe_carousel::AddLocalX(item, -2.0f * m_maxX);
            else if (x < m_minX)
                swipe_carousel::AddLocalX(item, 2.0f * m_maxX);
        }
        swipe_carousel::AddLocalX(item, dx);
        // The strict comparison keeps the current selection on a tie. Snapping passes select as
        // false, so its target can't change on the way.
        if (select && (m_selected == nullptr || std::fabs(LocalX(item)) < std::fabs(LocalX(m_selected))))
            m_selected = item;
    }
}

void SwipeCarousel::ScaleItems()
{
    for (int32_t i = 0; i < m_items->get_Count(); ++i)
    {
        TE::GameObject* item = m_items->get_Item(i);
        const float q = std::fabs(LocalX(item)) / m_scaleDistance;
        // An item exactly at the centre would divide by zero below; it keeps the scale and
        // collider state it had.
        if (q <= 0.0f)
            continue;
        // Full size up to m_scaleDistance, then shrinking with distance: at the default 20, x = 10
        // gives 2, clamped to 1, while x = 25 gives 0.8.
        const float f = std::clamp(1.0f / q, 0.0f, 1.0f);
        // Only full-size items can be hit; anything already shrunk loses its collider until it
        // comes back.
        if (auto* collider = item->GetComponent<TE::Collider>(); TE::Object::op_Implicit(collider))
            collider->set_enabled(f >= 1.0f);
        swipe_carousel::T(item)->set_localScale(TE::Vector3{f, f, 1.0f});
    }
}

void SwipeCarousel::Update()
{
    if (TE::Screen::get_width() != m_screenWidth || TE::Screen::get_height() != m_screenHeight)
    {
        m_screenWidth = TE::Screen::get_width();
        m_screenHeight = TE::Screen::get_height();
        Layout();
    }
    ScaleItems();
    InputLockRegistry* input = TE::Deref(Singleton<InputLockRegistry>::get_Instance());
    PointerRecord* r = input->GetActiveTarget();
    if (r->wentDown)
    {
        // Both points start equal, so the first held frame yields no jump from an earlier drag.
        m_pressPosition = m_lastPosition = r->position;
        m_pressed = true;
    }
    if (r->held && m_pressed && m_interactive)
    {
        const TE::Vector3 b =
            m_camera->ScreenToWorldPoint(TE::Vector3{m_lastPosition.x, m_lastPosition.y, 0.0f});
        const TE::Vector3 c = m_camera->ScreenToWorldPoint(TE::Vector3{r->position.x, r->position.y, 0.0f});
        m_lastPosition = r->position;
        // A world distance per frame, not per second. If the finger rests before letting go, this
        // is 0 and the release leads straight to snapping.
        m_velocity = c.x - b.x;
        // A NaN step would be added to every item's position and spoil the row for good.
        if (m_velocity != 0.0f && !std::isnan(m_velocity))
            MoveItems(true, m_velocity);
        const TE::Vector3 press =
            m_camera->ScreenToWorldPoint(TE::Vector3{m_pressPosition.x, m_pressPosition.y, 0.0f});
        // A real swipe: the button under the finger must not take it as a click.
        if (std::fabs(c.x - press.x) > 1.0f)
            input->CancelPointerTargets();
    }
    // The release frame goes on to the coasting code below; while the pointer is still down, the
    // row follows the finger only.
    if (r->released && m_pressed)
    {
        m_pressed = false;
        m_coasting = true;
    }
    else if (m_pressed)
        return;
    // The damping is a divisor further down, so zero or less turns off coasting and snapping
    // altogether.
    if (!m_interactive || m_damping <= 0)
        return;
    // Read before this frame's move, so the tests below see where the selected item stood at the
    // start of it.
    const float x = LocalX(m_selected);
    const float v = m_velocity;
    if (std::fabs(v) > 0.1f)
    {
        MoveItems(true, v);
        // Each frame takes off one part in m_damping: with 10, a speed of 1 becomes 0.9, then
        // 0.81. The loss is per frame and so depends on the frame rate.
        m_velocity = v - v / static_cast<float>(m_damping);
        m_coasting = true;
        if (std::fabs(x) < 0.2f && m_velocity < 0.15f)
            m_velocity = 0.0f;
    }
    else if (m_coasting)
    {
        // Steps the row towards the centre at m_snapSpeed units a second. At 10 and 0.02 seconds a
        // frame, x = 1.5 shrinks by 0.2 a frame to about 0.1 and stops; the item may rest up to
        // 0.2 off centre.
        if (std::fabs(x) > 0.2f)
            MoveItems(false, -(x > 0.0f ? 1.0f : -1.0f) * TE::Time::get_deltaTime() * m_snapSpeed);
        else
            m_coasting = false;
    }
}

void SwipeCarousel::OnDrawGizmos()
{
    // Nothing is selected until Layout has run, so the marker is drawn only once an item exists.
    if (TE::Object::op_Implicit(m_selected))
        TE::Gizmos::DrawWireSphere(swipe_carousel::T(m_selected)->get_position(), 0.5f);
    TE::Gizmos::DrawWireSphere(TE::Vector3{m_minX, 0.0f, 0.0f}, 0.5f);
    TE::Gizmos::DrawWireSphere(TE::Vector3{m_maxX, 0.0f, 0.0f}, 0.5f);
}

void SwipeCarousel::OnKey(int32_t key)
{
    // Other key codes are ignored.
    if (key == 27)
        Back();
}

bool SwipeCarousel::IsInDragBand(TE::Vector2 position)
{
    const float height = static_cast<float>(TE::Screen::get_height());
    // Both limits are excluded: on a screen 1000 high, y must lie above 100 and below 800.
    return position.y > 0.1f * height && position.y < 0.8f * height;
}

void SwipeCarousel::Back()
{
    // Reported before the scene change is requested.
    SendBackAnalytics();
    TE::Deref(Singleton<GameSession>::get_Instance())->LoadMode1Scene(false);
}

void SwipeCarousel::SendBackAnalytics()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    // Without a BuildConfig nothing is reported, the same as with analytics switched off.
    if (!TE::Object::RtIsNull(config) && config->get_IsAnalyticsEnabled())
        AnalyticsEvents::ReportAnalyticsEvent(rt::StringNew(game::kCarouselBackEvent));
}

void SwipeCarousel::RegisterClass(rt::Image* image)
{
    using C = SwipeCarousel;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // For IsInDragBand, whose delegate OnEnable makes without a target object.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<C, TE::MonoBehaviour>(image, game::kGameNamespace, "SwipeCarousel",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(C, m_items, P)
        .TORVO_RT_FIELD(C, m_spacing, P)
        .TORVO_RT_FIELD(C, m_damping, P)
        .TORVO_RT_FIELD(C, m_scaleDistance, P)
        .TORVO_RT_FIELD(C, m_snapSpeed, P)
        .TORVO_RT_FIELD(C, m_wrap, P)
        .TORVO_RT_FIELD(C, m_screenWidth, P)
        .TORVO_RT_FIELD(C, m_screenHeight, P)
        .TORVO_RT_FIELD(C, m_camera, P)
        .TORVO_RT_FIELD(C, m_pressed, P)
        .TORVO_RT_FIELD(C, m_pressPosition, P)
        .TORVO_RT_FIELD(C, m_lastPosition, P)
        .TORVO_RT_FIELD(C, m_minX, P)
        .TORVO_RT_FIELD(C, m_maxX, P)
        .TORVO_RT_FIELD(C, m_container, P)
        .TORVO_RT_FIELD(C, m_itemWidth, P)
        .TORVO_RT_FIELD(C, m_itemHeight, P)
        .TORVO_RT_FIELD(C, m_velocity, P)
        .TORVO_RT_FIELD(C, m_coasting, P)
        .TORVO_RT_FIELD(C, m_interactive, P)
        .TORVO_RT_FIELD(C, m_selected, P)
        .constructor<&C::Ctor>()
        .TORVO_RT_METHOD(C, Awake)
        .TORVO_RT_METHOD(C, Start)
        .TORVO_RT_METHOD(C, OnEnable)
        .TORVO_RT_METHOD(C, OnDisable)
        .TORVO_RT_METHOD(C, Update)
        .TORVO_RT_METHOD(C, OnDrawGizmos)
        .TORVO_RT_METHOD(C, get_Items)
        .TORVO_RT_METHOD(C, Layout)
        .TORVO_RT_METHOD(C, MoveItems)
        .TORVO_RT_METHOD(C, ScaleItems)
        .TORVO_RT_METHOD(C, OnKey)
        .TORVO_RT_METHOD(C, IsInDragBand, S)
        .TORVO_RT_METHOD(C, Back)
        .TORVO_RT_METHOD(C, SendBackAnalytics);
}
