/*
 * Spaces items in a row, splits them into screen-wide pages when they do not fit, and lets the
 * player move between the pages. Layout measures the view, has ComputeLayout work out positions
 * without touching the scene, and stores the page count that clamping, dots and dragging depend
 * on. Page turns from keys, scrolling or a swipe change only the current page and the dots; Update
 * then eases the strip there and saves the page once it is close. GoToPage moves the strip at
 * once. Update also redoes the layout after a change of screen size and suspends the easing during
 * a drag.
 */
#include "game/scenery/PagedItemStrip.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/GameSession.h"
#include "game/liveops/DeviceInfo.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace
{
bool IsLiveStripObject(TE::Object* object)
{
    return TE::Object::op_Implicit(object);
}

int32_t ClampPage(int32_t page, int32_t pageCount)
{
    // The lower bound is applied last, so a page count of 0 gives page 0 and not -1.
    return std::max(0, std::min(page, pageCount - 1));
}

// The engine's rounding of a float to an integer: halves go to the even neighbour.
int32_t RoundHalfEven(float value)
{
    // nearbyint follows the current rounding mode, which by default sends 0.5 to 0, 1.5 to 2 and
    // 2.5 to 2.
    return static_cast<int32_t>(std::nearbyint(value));
}
} // namespace

void PagedItemStrip::Ctor()
{
    MonoBehaviour::Ctor();
    m_items = rt::NewList<TE::GameObject*>();
    // With equal limits a single row is spaced at exactly 6: a tighter fit switches to pages and a
    // looser one is cut back.
    m_minSpacing = 6.0f;
    m_maxSpacing = 6.0f;
    m_margin = 0.65f;
    m_edgeInset = 0.5f;
    m_itemWidth = 1.0f;
    m_showBackground = true;
    m_dots = rt::NewList<PageDot*>();
}

StripLayout PagedItemStrip::ComputeLayout(int32_t count, float viewWidth, float minSpacing, float maxSpacing,
                                          float margin, float edgeInset, float itemWidth, int32_t maxPerPage)
{
    StripLayout layout;
    layout.margin = margin;
    // Distance from the view's side to the centre of the outermost item; the defaults give 0.5 +
    // 0.65 + 0.5 = 1.65.
    float edge = edgeInset + (margin + itemWidth * 0.5f);
    float startX = -0.5f * viewWidth + edge;
    // One item has no neighbour to space from: it stands in the middle (n - 1 would divide by zero).
    const float spacing =
        count > 1 ? (viewWidth - 2.0f * edge) / static_cast<float>(count - 1) : std::max(minSpacing, maxSpacing);
    // Pages are used when the items would stand too close, or whenever a per-page limit is set,
    // even if one row would fit. With a view 35.3 wide and the default sizes, 32 units are usable:
    // five items get 8 each and stay in a row, seven get 5.33, below 6, and are paged.
    if (spacing < minSpacing || maxPerPage >= 1)
    {
        layout.paged = true;
        layout.margin = kPagedMargin;
        edge = edgeInset + (itemWidth * 0.5f + kPagedMargin);
        // The edge was recomputed with the paged margin, so this can differ from the fit tested
        // above. q counts whole gaps, and q gaps hold q + 1 items.
        const int32_t q = static_cast<int32_t>((viewWidth - 2.0f * edge) / minSpacing);
        // With q = 4 a page holds five items; a limit of 4 reduces that to four, while a limit of
        // 6 leaves five.
        int32_t perPage = maxPerPage >= 1 && q >= maxPerPage ? maxPerPage : q + 1;
        // A view too narrow for one spacing still shows one item a page (never a division by zero).
        layout.perPage = std::max(1, perPage);
        // Rounds up: seven items at five a page need two pages. No items give zero pages here,
        // while the unpaged path below reports one.
        layout.pageCount = count / layout.perPage + (count % layout.perPage != 0 ? 1 : 0);
        if (count == 1)
        {
            layout.x.push_back(0.0f);
            return layout;
        }
        if (layout.pageCount == 1)
        {
            // A lone page is laid out from the first slot of a full page, not centred on the items
            // present: three items with five slots and a spacing of 6 stand at -12, -6 and 0.
            const float x0 = -0.5f * minSpacing * static_cast<float>(layout.perPage - 1);
            for (int32_t i = 0; i < count; ++i)
                layout.x.push_back(x0 + minSpacing * static_cast<float>(i));
            return layout;
        }
        int32_t placed = 0;
        for (int32_t page = 0; page < layout.pageCount; ++page)
        {
            const int32_t k = std::min(layout.perPage, count - placed);
            // Here each page is centred on the items it really holds and shifted by whole view
            // widths. With seven items, five a page, spacing 6 and a view of 35.3, the last two
            // stand at 32.3 and 38.3.
            const float x0 = -0.5f * minSpacing * static_cast<float>(k - 1) + static_cast<float>(page) * viewWidth;
            for (int32_t j = 0; j < k; ++j)
                layout.x.push_back(x0 + static_cast<float>(j) * minSpacing);
            placed += k;
        }
        return layout;
    }
    layout.pageCount = 1;
    layout.perPage = count;
    if (count == 1)
    {
        layout.x.push_back(0.0f);
        return layout;
    }
    float step = spacing;
    if (step > maxSpacing)
    {
        // Capping the gap shortens the row, so its start moves in by half the length lost to keep
        // it centred. Five items at 8 start at -16; capped to 6 they lose 4 * 2 = 8, start at -12
        // and end at 12.
        startX += static_cast<float>(count - 1) * (step - maxSpacing) * 0.5f;
        step = maxSpacing;
    }
    for (int32_t i = 0; i < count; ++i)
        layout.x.push_back(startX + step * static_cast<float>(i));
    return layout;
}

int32_t PagedItemStrip::ItemsPerPage(float viewWidth, float minSpacing, float margin, float edgeInset,
                                     float itemWidth, int32_t maxPerPage)
{
    // Must follow the same rule as the paged branch of ComputeLayout, or PageOfItem would name the
    // wrong page. It takes the margin as given, so callers pass the one Layout stored.
    int32_t per = static_cast<int32_t>((viewWidth - 2.0f * (edgeInset + margin + itemWidth * 0.5f)) / minSpacing);
    per = per < maxPerPage || maxPerPage <= 0 ? per + 1 : maxPerPage;
    // PageOfItem divides by this result, so it may not be zero.
    return std::max(1, per);
}

float PagedItemStrip::ViewWidth()
{
    TE::Camera* camera = TE::Deref(m_camera);
    // A height of 0 is raised to 1 to avoid dividing by zero. For size 10 at 1920 by 1080 the
    // width is 20 * 1920 / 1080, about 35.6 units.
    const float height = static_cast<float>(std::max(1, TE::Screen::get_height()));
    return camera->get_orthographicSize() * 2.0f * static_cast<float>(TE::Screen::get_width()) / height;
}

float PagedItemStrip::ScreenWorldX(float screenX)
{
    return TE::Deref(m_camera)->ScreenToWorldPoint(TE::Vector3{screenX, 0.0f, 0.0f}).x;
}

float PagedItemStrip::PageWorldX(int32_t page)
{
    const int32_t width = TE::Screen::get_width();
    // World x of the page's centre, with the pages side by side in pixels: page 1 on a 1080 pixel
    // screen is at 1080 + 540 = 1620. Moving the strip to the negative of this brings the page
    // into view.
    return ScreenWorldX(static_cast<float>(page * width) + static_cast<float>(width) / 2.0f);
}

rt::String* PagedItemStrip::PageKey()
{
    // The mode text is part of the key, so the page is remembered separately for different texts;
    // without a session the suffix alone is the key.
    std::string mode;
    if (GameSession::IsInstantiated())
        mode = rt::StringToUtf8(GameSession::get_Instance()->GetMode4TextOrRandom());
    return rt::StringNew((mode + kPageKeySuffix).c_str());
}

void PagedItemStrip::Start()
{
    // The camera comes first because Layout and CreateDots both dereference it.
    m_camera = GameBehaviour::get_MainCamera();
    TE::Transform* strip = get_transform()->Find(rt::StringNew(kStripName));
    m_strip = IsLiveStripObject(strip) ? strip->get_gameObject() : nullptr;
    m_screenWidth = TE::Screen::get_width();
    m_screenHeight = TE::Screen::get_height();
    // Layout has to run before the saved page is restored: it sets the page count GoToPage clamps
    // to, and it writes world positions reckoned with page 0 in view. A saved page 4 becomes page
    // 2 if only three pages remain.
    Layout();
    if (m_pageCount >= 2)
        CreateDots();
    GoToPage(UserSettings::GetInt(PageKey(), 0));
}

void PagedItemStrip::OnEnable()
{
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &PagedItemStrip::OnKey>(this));
}

void PagedItemStrip::OnDisable()
{
    // No reference to the delegate from OnEnable is kept; a new one over the same object and
    // method identifies the handler to remove.
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &PagedItemStrip::OnKey>(this));
}

void PagedItemStrip::Layout()
{
    // A missing list counts as empty, and the loop below then never touches it.
    const int32_t count = m_items != nullptr ? m_items->get_Count() : 0;
    const StripLayout layout = ComputeLayout(count, ViewWidth(), m_minSpacing, m_maxSpacing, m_margin, m_edgeInset,
                                             m_itemWidth, m_maxPerPage);
    // The margin is both input and result: a paged layout replaces the configured value, and later
    // layouts and PageOfItem start from the replacement.
    m_margin = layout.margin;
    m_perPage = layout.perPage;
    m_pageCount = layout.pageCount;
    // A dead item is skipped but keeps its slot, since one index runs through both the items and
    // the positions.
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(layout.x.size()); ++i)
        if (TE::GameObject* item = m_items->get_Item(i); IsLiveStripObject(item))
            item->get_transform()->set_position(TE::Vector3{layout.x[static_cast<size_t>(i)], 0.0f, 0.0f});
    const int32_t width = TE::Screen::get_width();
    // Limits for dragging, about half a screen beyond the first and last pages. For three pages of
    // world width W and a camera at x = 0 they are near -2.5 W and 0.5 W, while the pages
    // themselves rest at 0, -W and -2 W.
    m_stripMinX = -ScreenWorldX(static_cast<float>(m_pageCount * width) - m_margin);
    m_stripMaxX = -ScreenWorldX(m_margin);
    // Nothing in this class shows the arrows again outside the editor. OnKey and OnScroll require
    // an active arrow, so they turn no pages while these stay hidden.
    if (!TE::Application::get_isEditor() || m_pageCount <= 1)
    {
        if (IsLiveStripObject(m_previousArrow))
            m_previousArrow->SetActive(false);
        if (IsLiveStripObject(m_nextArrow))
            m_nextArrow->SetActive(false);
    }
}

void PagedItemStrip::CreateDots()
{
    auto* container = rt::NewObject<TE::GameObject>(rt::StringNew(kDotsName));
    TE::Transform* row = container->get_transform();
    // The height is four fifths of the way from the centre to the bottom edge: -8 for a camera
    // size of 10. It is set before parenting, and the parenting call asks to keep the world
    // position.
    row->set_position(TE::Vector3{0.0f, -TE::Deref(m_camera)->get_orthographicSize() / 1.25f, 0.0f});
    row->SetParent(get_transform(), true);
    m_dots->Clear();
    for (int32_t i = 0; i < m_pageCount && IsLiveStripObject(m_dotPrefab); ++i)
    {
        auto* dot = rt::As<TE::GameObject>(TE::Object::Instantiate(m_dotPrefab));
        TE::Transform* t = TE::Deref(dot)->get_transform();
        t->SetParent(row, false);
        t->set_localPosition(TE::Vector3{-0.5f * static_cast<float>(m_pageCount) * kDotSpacing +
                                             static_cast<float>(i) * kDotSpacing,
                                         0.0f, kDotDepth});
        dot->set_name(rt::StringNew((std::string(kDotPrefix) + std::to_string(i) + "1").c_str()));
        PageDot* indicator = dot->GetComponent<PageDot>();
        // The entry is added even if the prefab has no PageDot, so that list index and page number
        // stay equal; RefreshDots skips such entries.
        m_dots->Add(indicator);
        if (IsLiveStripObject(indicator))
        {
            if (i == m_currentPage)
                indicator->SetOn();
            else
                indicator->SetOff();
        }
    }
}

void PagedItemStrip::RefreshDots()
{
    for (int32_t i = 0; i < m_dots->get_Count(); ++i)
    {
        PageDot* dot = m_dots->get_Item(i);
        if (!IsLiveStripObject(dot))
            continue;
        if (i == m_currentPage)
            dot->SetOn();
        else
            dot->SetOff();
    }
}

void PagedItemStrip::GoToPage(int32_t page)
{
    // The page is stored and the dots updated even when there is no strip to move.
    m_currentPage = ClampPage(page, m_pageCount);
    if (IsLiveStripObject(m_strip))
    {
        TE::Transform* strip = m_strip->get_transform();
        const TE::Vector3 local = strip->get_localPosition();
        strip->set_position(TE::Vector3{-PageWorldX(m_currentPage), local.y, local.z});
    }
    RefreshDots();
}

void PagedItemStrip::NextPage()
{
    // Only the index changes here, and Update eases the strip to it. On the last page the clamp
    // leaves the index as it is.
    m_currentPage = ClampPage(m_currentPage + 1, m_pageCount);
    RefreshDots();
}

void PagedItemStrip::PreviousPage()
{
    m_currentPage = ClampPage(m_currentPage - 1, m_pageCount);
    RefreshDots();
}

int32_t PagedItemStrip::PageOfStrip()
{
    const float x1 = ScreenWorldX(static_cast<float>(TE::Screen::get_width()));
    const float local = TE::Deref(m_strip)->get_transform()->get_localPosition().x;
    return ClampPage(RoundHalfEven(local / -x1), m_pageCount);
}

int32_t PagedItemStrip::PageOfItem(TE::GameObject* item)
{
    // Uses the stored margin so the split matches the one Layout made. With five a page, index 7
    // is on page 1; an item not in the list reports page 0.
    const int32_t per = ItemsPerPage(ViewWidth(), m_minSpacing, m_margin, m_edgeInset, m_itemWidth, m_maxPerPage);
    const int32_t index = m_items != nullptr ? m_items->IndexOf(item) : -1;
    return index < 0 ? 0 : index / per;
}

bool PagedItemStrip::IsInSwipeBand(TE::Vector2 point)
{
    const float height = static_cast<float>(TE::Screen::get_height());
    // Both ends are excluded: on a screen 1000 pixels high the band runs between y = 100 and y =
    // 800.
    return point.y > 0.1f * height && point.y < 0.8f * height;
}

void PagedItemStrip::OnKey(int32_t keyCode)
{
    if (DeviceInfo::get_ActivePlatform() == 1)
        return;
    // An arrow object acts as the permission for its key: hidden or missing, it disables the key
    // as well.
    if (keyCode == kRightArrowKey && IsLiveStripObject(m_nextArrow) && m_nextArrow->get_activeInHierarchy())
        NextPage();
    else if (keyCode == kLeftArrowKey && IsLiveStripObject(m_previousArrow) &&
             m_previousArrow->get_activeInHierarchy())
        PreviousPage();
}

void PagedItemStrip::OnScroll(float delta)
{
    // A turn in mid-drag would add to the one the release may make. Otherwise a negative delta
    // goes forward and a positive one back.
    if (m_dragging)
        return;
    if (delta < 0.0f && IsLiveStripObject(m_nextArrow) && m_nextArrow->get_activeInHierarchy())
        NextPage();
    else if (delta > 0.0f && IsLiveStripObject(m_previousArrow) && m_previousArrow->get_activeInHierarchy())
        PreviousPage();
}

void PagedItemStrip::Update()
{
    if (TE::Screen::get_width() != m_screenWidth || TE::Screen::get_height() != m_screenHeight)
    {
        m_screenWidth = TE::Screen::get_width();
        m_screenHeight = TE::Screen::get_height();
        // The strip goes back to page 0 before Layout, because the item positions are world
        // coordinates counted from that page. A change of screen size therefore also loses the
        // current page.
        GoToPage(0);
        Layout();
        TE::Transform* container = get_transform()->Find(rt::StringNew(kDotsName));
        int32_t dots = IsLiveStripObject(container) ? container->get_childCount() : 0;
        if (m_pageCount >= 2)
        {
            // A row made for another page count is made anew (refreshing it would leave dots without
            // pages, or pages without dots).
            if (dots >= 2 && dots != m_pageCount)
            {
                TE::Object::Destroy(container->get_gameObject());
                // Detaching takes the old row out of this object's children whenever the
                // destruction itself takes effect, so the next search by name cannot find it in
                // place of the new row.
                container->set_parent(nullptr);
                dots = 0;
            }
            if (dots < 2)
                CreateDots();
            else
                RefreshDots();
        }
        else if (dots > 1)
            container->get_gameObject()->SetActive(false);
        else
            CreateDots();
    }
    if (m_pageCount < 2 || !IsLiveStripObject(m_strip))
        return;
    TE::Transform* strip = m_strip->get_transform();
    const bool editor = TE::Application::get_isEditor();
    // During a drag the strip belongs to the pointer; easing at the same time would pull it back.
    if (!m_dragging)
    {
        const TE::Vector3 position = strip->get_position();
        const TE::Vector3 local = strip->get_localPosition();
        const TE::Vector3 target{-PageWorldX(m_currentPage), local.y, local.z};
        // Covers a share of the remaining distance each frame, so it slows as it nears the page.
        // This uses scaled time and stands still while the time scale is 0.
        strip->set_position(position + (target - position) * (TE::Time::get_deltaTime() * kEaseRate));
        const bool settled = (target - strip->get_position()).get_magnitude() < 1.0f;
        // Saving waits until the strip is within one unit, so pages merely passed through are not
        // stored, and the comparison avoids a write every frame. The default of -1 matches no
        // page, so even page 0 is saved the first time.
        if (settled && UserSettings::GetInt(PageKey(), -1) != m_currentPage)
            UserSettings::SetInt(PageKey(), m_currentPage);
        if (editor && IsLiveStripObject(m_previousArrow) && IsLiveStripObject(m_nextArrow))
        {
            m_previousArrow->SetActive(settled);
            m_nextArrow->SetActive(settled);
            const int32_t shown = PageOfStrip();
            if (shown == 0)
                m_previousArrow->SetActive(false);
            if (m_pageCount == 1 || m_pageCount == shown + 1)
                m_nextArrow->SetActive(false);
        }
    }
    // Tested after the easing, so a strip with input disabled can still finish its way to the
    // page.
    if (m_inputDisabled)
        return;
    InputLockRegistry* input = TE::Deref(Singleton<InputLockRegistry>::get_Instance());
    PointerRecord* pointer = input->GetActiveTarget();
    // A press on an arrow starts no drag, which leaves the held and release branches below without
    // effect for that press.
    const bool onArrow = pointer->hitObject != nullptr &&
                         ((IsLiveStripObject(m_previousArrow) && pointer->hitObject == m_previousArrow) ||
                          (IsLiveStripObject(m_nextArrow) && pointer->hitObject == m_nextArrow));
    if (pointer->wentDown && !onArrow)
    {
        // Both points start equal, so the first held frame moves nothing and a plain tap measures
        // a swipe of zero.
        m_dragStart = m_dragLast = pointer->position;
        m_dragging = true;
    }
    else if (pointer->held && m_dragging)
    {
        TE::Camera* camera = TE::Deref(m_camera);
        const TE::Vector3 a = camera->ScreenToWorldPoint(TE::Vector3{pointer->position.x, pointer->position.y, 0});
        const TE::Vector3 b = camera->ScreenToWorldPoint(TE::Vector3{m_dragLast.x, m_dragLast.y, 0});
        m_dragLast = pointer->position;
        TE::Vector3 local = strip->get_localPosition();
        // The frame's world movement is added to the strip and the sum is held within the limits
        // from Layout, so a long drag stops at them.
        local.x = std::max(m_stripMinX, std::min(a.x - b.x + local.x, m_stripMaxX));
        strip->set_localPosition(local);
        // Measured from the press, not from the previous frame, so a slow drag also adds up to a
        // swipe.
        const float distance =
            std::fabs(a.x - camera->ScreenToWorldPoint(TE::Vector3{m_dragStart.x, m_dragStart.y, 0}).x);
        if (editor && distance > 0.2f && IsLiveStripObject(m_previousArrow) && IsLiveStripObject(m_nextArrow))
        {
            m_previousArrow->SetActive(false);
            m_nextArrow->SetActive(false);
        }
        // A real swipe: the item under the finger must not take it as a click.
        if (distance > 1.0f)
            input->CancelPointerTargets();
    }
    else if (pointer->released && m_dragging)
    {
        // Uses the last position taken while held. At 1080 pixels the threshold is 67: -80 turns
        // to the next page, and exactly 67 in either direction turns none, so the strip eases
        // back.
        const float swipe = m_dragLast.x - m_dragStart.x;
        const float sixteenth = static_cast<float>(TE::Screen::get_width() / 16);
        if (swipe < -sixteenth)
            NextPage();
        else if (swipe > sixteenth)
            PreviousPage();
        m_currentPage = ClampPage(m_currentPage, m_pageCount);
        m_dragging = false;
    }
    else if (m_dragging && !pointer->held && !pointer->wentDown)
    {
        // The pointer went away without a release (an input lock taken mid-press empties its state): the
        // drag ends where it is, without a page turn, so the strip eases back to its page.
        m_dragging = false;
    }
}

void PagedItemStrip::RegisterClass(rt::Image* image)
{
    using S = PagedItemStrip;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // The settings for spacing, arrows and dots are registered as public, and the state derived by
    // Layout and Update as private. The calculation helpers, such as ComputeLayout and
    // ItemsPerPage, are not registered.
    rt::ClassBuilder<S, TE::MonoBehaviour>(image, game::kGameNamespace, "PagedItemStrip",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(S, m_items, F)
        .TORVO_RT_FIELD(S, m_minSpacing, F)
        .TORVO_RT_FIELD(S, m_maxSpacing, F)
        .TORVO_RT_FIELD(S, m_margin, F)
        .TORVO_RT_FIELD(S, m_dotPrefab, F)
        .TORVO_RT_FIELD(S, m_previousArrow, F)
        .TORVO_RT_FIELD(S, m_nextArrow, F)
        .TORVO_RT_FIELD(S, m_edgeInset, F)
        .TORVO_RT_FIELD(S, m_itemWidth, F)
        .TORVO_RT_FIELD(S, m_showBackground, F)
        .TORVO_RT_FIELD(S, m_maxPerPage, F)
        .TORVO_RT_FIELD(S, m_screenWidth, P)
        .TORVO_RT_FIELD(S, m_screenHeight, P)
        .TORVO_RT_FIELD(S, m_camera, P)
        .TORVO_RT_FIELD(S, m_perPage, P)
        .TORVO_RT_FIELD(S, m_pageCount, P)
        .TORVO_RT_FIELD(S, m_currentPage, P)
        .TORVO_RT_FIELD(S, m_dots, P)
        .TORVO_RT_FIELD(S, m_dragging, P)
        .TORVO_RT_FIELD(S, m_dragStart, P)
        .TORVO_RT_FIELD(S, m_dragLast, P)
        .TORVO_RT_FIELD(S, m_stripMaxX, P)
        .TORVO_RT_FIELD(S, m_stripMinX, P)
        .TORVO_RT_FIELD(S, m_strip, P)
        .TORVO_RT_FIELD(S, m_inputDisabled, P)
        .constructor<&S::Ctor>()
        .TORVO_RT_METHOD(S, get_Items)
        .TORVO_RT_METHOD(S, get_InputDisabled)
        .TORVO_RT_METHOD(S, set_InputDisabled)
        .TORVO_RT_METHOD(S, Start)
        .TORVO_RT_METHOD(S, OnEnable)
        .TORVO_RT_METHOD(S, OnDisable)
        .TORVO_RT_METHOD(S, Layout)
        .TORVO_RT_METHOD(S, CreateDots)
        .TORVO_RT_METHOD(S, RefreshDots)
        .TORVO_RT_METHOD(S, GoToPage)
        .TORVO_RT_METHOD(S, NextPage)
        .TORVO_RT_METHOD(S, PreviousPage)
        .TORVO_RT_METHOD(S, PageOfStrip)
        .TORVO_RT_METHOD(S, PageOfItem)
        .TORVO_RT_METHOD(S, IsInSwipeBand)
        .TORVO_RT_METHOD(S, OnKey)
        .TORVO_RT_METHOD(S, OnScroll)
        .TORVO_RT_METHOD(S, Update);
}
