/*
 * Lays out a row of buttons in world units, splits it into screen-wide pages and slides one
 * container sideways to show the current page. Awake fills the item list and the container, and
 * Layout then derives the page count and the drag limits that the other methods depend on.
 * GoToPage moves the container at once, while NextPage and PreviousPage change only m_currentPage
 * and leave the glide to Update. Update also handles resizing and dragging, and saves the page
 * once the container is near its target. Container positions are negated world x values, so a
 * later page lies further to the left.
 */
#include "game/flow/PagedSelectionView.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/physics/Colliders.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/GameSession.h"
#include "game/flow/ScreenConstants.h"
#include "game/flow/SelectionRow.h"
#include "game/services/AnalyticsEvents.h"
#include "game/services/InputLockRegistry.h"
#include "game/sprites/ScreenRelativeSprite.h"
#include "game/ui/GameData.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"

namespace TE = TorvoEngine;

namespace paged_view
{
// A button that is not set counts as inactive here, so callers need no null test of their own.
bool ActiveInHierarchy(TE::GameObject* g)
{
    return TE::Object::op_Implicit(g) && g->get_activeInHierarchy();
}
void SetActive(TE::GameObject* g, bool on)
{
    if (TE::Object::op_Implicit(g))
        g->SetActive(on);
}
} // namespace paged_view

// m_spacing and m_margin are only starting values: Layout replaces them with 6.5 and 2 when it has
// to cut the row into pages. m_maxSpacing stays the widest step allowed for a row that fits on one
// page.
void PagedSelectionView::Ctor()
{
    m_items = rt::NewObject<rt::List<TE::GameObject*>>();
    m_spacing = 6.0f;
    m_maxSpacing = 6.0f;
    m_margin = 0.65f;
    m_extraMargin = 0.5f;
    m_dots = rt::NewObject<rt::List<PageDot*>>();
    MonoBehaviour::Ctor();
}

// Callers also pass pixels beyond the screen edge. With 1000 pixels showing 20 world units around
// x 0, pixel 500 gives 0 and pixel 2500, the middle of the third page, gives 40.
float PagedSelectionView::WorldX(float screenX)
{
    return TE::Deref(m_camera)->ScreenToWorldPoint(TE::Vector3{screenX, 0.0f, 0.0f}).x;
}

// The key is the session's current level name plus a fixed suffix, so each name remembers its own
// page. Without a session the suffix alone is the key, and a key with no stored value gives page
// 0.
int32_t PagedSelectionView::GetSavedPage()
{
    GameSession* session = Singleton<GameSession>::get_Instance();
    std::string key =
        TE::Object::RtIsNull(session) ? std::string() : rt::StringToUtf8(session->GetCurrentLevelName());
    return UserSettings::GetInt(rt::StringNew((key + game::kSavedPageSuffix).c_str()), 0);
}

// Must build its key exactly as GetSavedPage does, or Update would find the saved page different
// on each frame and write it again.
void PagedSelectionView::SavePage(int32_t page)
{
    GameSession* session = Singleton<GameSession>::get_Instance();
    std::string key =
        TE::Object::RtIsNull(session) ? std::string() : rt::StringToUtf8(session->GetCurrentLevelName());
    UserSettings::SetInt(rt::StringNew((key + game::kSavedPageSuffix).c_str()), page);
}

// The order matters: Layout measures through the camera and places the items collected into
// m_items, and both the dots and the page clamp need the m_pageCount it computes.
void PagedSelectionView::Awake()
{
    if (GameSession* session = Singleton<GameSession>::get_Instance(); !TE::Object::RtIsNull(session))
        session->InstantiateStoredChoicePrefab();
    m_camera = GameBehaviour::get_MainCamera();
    m_container = selection_row::InstantiateItems(get_transform(), game::kPagedContainerName, m_items);
    m_screenWidth = TE::Screen::get_width();
    m_screenHeight = TE::Screen::get_height();
    Layout();
    if (m_pageCount > 1)
        CreateDots();
    // The saved page is clamped to the present layout, so a saved 4 becomes 2 when there are three
    // pages. This also corrects the dots, which CreateDots marked before the saved page was read.
    GoToPage(GetSavedPage());
}

void PagedSelectionView::Start()
{
    selection_row::ShowNoticeOnce(game::kPagedNoticeKey);
}

// GoToPage needs the container and camera set by Awake. A page turn that was cut short by
// disabling is dropped here, because Update saves a page only when the container has nearly
// reached it.
void PagedSelectionView::OnEnable()
{
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &PagedSelectionView::OnKey>(this));
    InputListenerHub::add_AxisEvent(rt::NewDelegate<AxisHandler, &PagedSelectionView::OnAxis>(this));
    GoToPage(GetSavedPage());
}

// The delegates must name the same methods and receiver as those added in OnEnable, so change both
// places together.
void PagedSelectionView::OnDisable()
{
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &PagedSelectionView::OnKey>(this));
    InputListenerHub::remove_AxisEvent(rt::NewDelegate<AxisHandler, &PagedSelectionView::OnAxis>(this));
}

// Chooses between three cases: one centred item, a row cut into pages, or a single row that fits.
// With no items it returns early and leaves the page count and drag limits as they were.
void PagedSelectionView::Layout()
{
    const int32_t n = m_items->get_Count();
    if (n == 0)
        return;
    // The orthographic size is half the visible height, so size 5 on a 1600 by 800 screen gives a
    // width of 20.
    const float size = TE::Deref(m_camera)->get_orthographicSize();
    const float width = 2.0f * size * static_cast<float>(TE::Screen::get_width()) /
                        static_cast<float>(TE::Screen::get_height());
    // The first item stands for the whole row: it must carry a ScreenRelativeSprite, and the
    // spacing treats the items as equally wide.
    const TE::Vector2 itemSize =
        TE::Deref(m_items->get_Item(0)->GetComponent<ScreenRelativeSprite>())->GetWorldSize();
    const float h = itemSize.x / 2.0f;
    float side = m_extraMargin + m_margin + h;
    TE::Vector3 start{-width / 2.0f + side, 1.0f, 0.0f};
    // The step that would spread the row evenly between the side margins. With width 20, items 4
    // wide and the starting margins, side is 3.15 and three items get a gap of 6.85.
    const float gap = n > 1 ? (width - 2.0f * side) / static_cast<float>(n - 1) : 0.0f;
    float a = gap;
    if (n == 1)
    {
        // One item: the centred row of one (the gap formula has nothing to divide).
        m_pageCount = 1;
        start.x = 0.0f;
    }
    else if (m_spacing > gap)
    {
        // The even gap is too tight, so the row is paged with fixed spacing. For five items 4 wide
        // on a width of 20, side becomes 4.5, two items fit on a page and three pages are needed.
        // The new m_margin also enters the drag limits below.
        m_spacing = 6.5f;
        m_margin = 2.0f;
        side = h + 2.0f + m_extraMargin;
        m_itemsPerPage = static_cast<int32_t>((width - 2.0f * side) / m_spacing) + 1;
        if (m_itemsPerPage < n && m_gameData != nullptr && m_gameData->m_episodes != nullptr)
            m_itemsPerPage = std::min(m_itemsPerPage, m_gameData->m_episodes->get_Count());
        // A very narrow screen or an empty episode list could give zero or less, and the page
        // count divides by this value.
        m_itemsPerPage = std::max(m_itemsPerPage, 1);
        start.x = m_spacing * static_cast<float>(m_itemsPerPage - 1) * -0.5f;
        m_pageCount = (n + m_itemsPerPage - 1) / m_itemsPerPage;
        a = m_spacing;
    }
    else
    {
        m_pageCount = 1;
        if (gap > m_maxSpacing)
        {
            // Half of the surplus width goes to each side, which keeps the row centred. With a gap
            // of 6.85 and a limit of 6, the start moves from -6.85 to -6 and three items stand at
            // -6, 0 and 6.
            start.x += static_cast<float>(n - 1) * (gap - m_maxSpacing) / 2.0f;
            a = m_maxSpacing;
        }
    }
    if (m_pageCount == 1)
    {
        for (int32_t i = 0; i < n; ++i)
            m_items->get_Item(i)->get_transform()->set_localPosition(
                start + TE::Vector3{a * static_cast<float>(i), 0.0f, 0.0f});
    }
    else
    {
        for (int32_t page = 0; page < m_pageCount; ++page)
        {
            const int32_t first = page * m_itemsPerPage;
            // The last page may be short and is centred by its own count. With five items, two per
            // page and width 20, the first page has items at -3.25 and 3.25, and the fifth item
            // stands alone at 40.
            const int32_t k = std::min(m_itemsPerPage, n - first);
            const TE::Vector3 row{a * static_cast<float>(k - 1) * -0.5f + width * static_cast<float>(page),
                                  1.0f, 0.0f};
            for (int32_t j = 0; j < k; ++j)
                m_items->get_Item(first + j)->get_transform()->set_localPosition(
                    row + TE::Vector3{a * static_cast<float>(j), 0.0f, 0.0f});
        }
    }
    const float screenWidth = static_cast<float>(TE::Screen::get_width());
    // Drag limits for the container, about half a page beyond the outer pages. With pages 20 wide
    // and the camera at x 0, three pages rest at 0, -20 and -40, and the container can be pulled
    // from about 10 to about -50.
    m_minX = -WorldX(static_cast<float>(m_pageCount) * screenWidth - m_margin);
    m_maxX = -WorldX(m_margin);
    // OnKey and OnAxis turn pages only while the matching arrow button is active, so hiding the
    // buttons here also switches off those two ways of turning.
    if (!(TE::Application::get_isEditor() && m_pageCount > 1))
    {
        paged_view::SetActive(m_previousButton, false);
        paged_view::SetActive(m_nextButton, false);
    }
}

void PagedSelectionView::CreateDots()
{
    const float size = TE::Deref(m_camera)->get_orthographicSize();
    auto* dots = rt::NewObject<TE::GameObject>(rt::StringNew(game::kPageDotsName));
    dots->get_transform()->set_parent(get_transform());
    // Four fifths of the way from the centre to the bottom edge: size 5 gives a local y of -4.
    dots->get_transform()->set_localPosition(TE::Vector3{0.0f, -size / 1.25f, 0.0f});
    m_dots->Clear();
    for (int32_t i = 0; i < m_pageCount; ++i)
    {
        auto* dot = rt::Cast<TE::GameObject>(TE::Object::Instantiate(m_dotPrefab));
        TE::Deref(dot)->get_transform()->set_parent(dots->get_transform());
        dot->get_transform()->set_localPosition(TE::Vector3{
            static_cast<float>(m_pageCount) * -0.5f * 1.2f + static_cast<float>(i) * 1.2f, 0.0f, -95.0f});
        dot->set_name(rt::StringNew((std::string(game::kPageDotPrefix) + std::to_string(i + 1)).c_str()));
        PageDot* component = dot->GetComponent<PageDot>();
        // Added even when the prefab has no PageDot, so that an index in m_dots stays equal to the
        // page number. RefreshDots skips such entries.
        m_dots->Add(component);
        if (TE::Object::op_Implicit(component))
        {
            if (i == m_currentPage)
                component->SetSelected();
            else
                component->SetUnselected();
        }
    }
}

void PagedSelectionView::RefreshDots()
{
    for (int32_t i = 0; i < m_dots->get_Count(); ++i)
    {
        PageDot* dot = m_dots->get_Item(i);
        if (!TE::Object::op_Implicit(dot))
            continue;
        if (i == m_currentPage)
            dot->SetSelected();
        else
            dot->SetUnselected();
    }
}

// Moves only the page number and the dots; Update then glides the container there. The inner max
// keeps the clamp range valid when the page count is 0.
void PagedSelectionView::NextPage()
{
    m_currentPage = std::clamp(m_currentPage + 1, 0, std::max(m_pageCount - 1, 0));
    RefreshDots();
}

void PagedSelectionView::PreviousPage()
{
    m_currentPage = std::clamp(m_currentPage - 1, 0, std::max(m_pageCount - 1, 0));
    RefreshDots();
}

// Jumps without a glide and does not save the page. Only x is replaced, so the container keeps its
// y and z.
void PagedSelectionView::GoToPage(int32_t page)
{
    m_currentPage = std::clamp(page, 0, std::max(m_pageCount - 1, 0));
    const float screenWidth = static_cast<float>(TE::Screen::get_width());
    TE::Transform* container = TE::Deref(m_container)->get_transform();
    TE::Vector3 at = container->get_localPosition();
    at.x = -WorldX(static_cast<float>(m_currentPage) * screenWidth + screenWidth / 2.0f);
    container->set_localPosition(at);
    RefreshDots();
}

int32_t PagedSelectionView::GetPageAtPosition()
{
    // A page is one screen width of world (the layout puts page w at W * w).
    const float pageWidth = WorldX(static_cast<float>(TE::Screen::get_width())) - WorldX(0.0f);
    const float x = TE::Deref(m_container)->get_transform()->get_localPosition().x;
    // Gives the page nearest to the container, which during a glide can differ from m_currentPage.
    // With pages 20 wide, x -27 gives 1.35 and so page 1, while x -33 gives 1.65 and page 2.
    const int32_t page = static_cast<int32_t>(std::nearbyint(x / -pageWidth)); // halves to even
    return std::clamp(page, 0, std::max(m_pageCount - 1, 0));
}

void PagedSelectionView::GoBack()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    // With no configuration or with analytics off, only the report is skipped; the scene change
    // below still happens.
    if (!TE::Object::RtIsNull(config) && config->get_IsAnalyticsEnabled())
        AnalyticsEvents::ReportAnalyticsEvent(rt::StringNew(game::kPagedBackEvent));
    TE::Deref(Singleton<GameSession>::get_Instance())->LoadMode1Scene(false);
}

// Both bounds are exclusive: on a screen 1000 pixels high, y must lie above 100 and below 800.
bool PagedSelectionView::IsInSwipeBand(TE::Vector2 position)
{
    const float height = static_cast<float>(TE::Screen::get_height());
    return position.y > 0.1f * height && position.y < 0.8f * height;
}

// Keys 276 and 275 turn the page back and forward only while their button is shown, but key 27
// leaves the screen in either case.
void PagedSelectionView::OnKey(int32_t key)
{
    if (key == 276 && paged_view::ActiveInHierarchy(m_previousButton))
        PreviousPage();
    else if (key == 275 && paged_view::ActiveInHierarchy(m_nextButton))
        NextPage();
    else if (key == 27)
        GoBack();
}

// A negative value goes forward and a positive one back. Nothing happens during a press, so the
// axis cannot change the page under a drag.
void PagedSelectionView::OnAxis(float x)
{
    if (x < 0.0f && paged_view::ActiveInHierarchy(m_nextButton) && !m_pressed)
        NextPage();
    else if (x > 0.0f && paged_view::ActiveInHierarchy(m_previousButton) && !m_pressed)
        PreviousPage();
}

void PagedSelectionView::Update()
{
    const bool editor = TE::Application::get_isEditor();
    if (TE::Screen::get_width() != m_screenWidth || TE::Screen::get_height() != m_screenHeight)
    {
        m_screenWidth = TE::Screen::get_width();
        m_screenHeight = TE::Screen::get_height();
        // Page 0 is valid whatever page count the new size brings, so it is chosen before Layout
        // computes that count.
        GoToPage(0);
        Layout();
        TE::Transform* dots = selection_row::ChildNamed(get_transform(), game::kPageDotsName);
        if (m_pageCount > 1)
        {
            if (dots == nullptr || dots->get_childCount() <= 1)
                CreateDots();
            else
                RefreshDots();
        }
        else if (dots != nullptr && dots->get_childCount() > 0)
            dots->get_gameObject()->SetActive(false);
        else
            CreateDots();
    }
    // A single page has nothing to glide or drag. The return also guarantees a valid range for the
    // clamp after a release.
    if (m_pageCount < 2)
        return;
    const float screenWidth = static_cast<float>(TE::Screen::get_width());
    TE::Transform* container = TE::Deref(m_container)->get_transform();
    if (!m_pressed)
    {
        TE::Vector3 at = container->get_localPosition();
        const float target = -WorldX(static_cast<float>(m_currentPage) * screenWidth + screenWidth / 2.0f);
        // Covers a share of the remaining distance each frame, so the glide slows towards the end.
        // At 0.05 seconds per frame the share is a fifth: 20 units away becomes 16, then 12.8.
        at.x += (target - at.x) * TE::Time::get_deltaTime() * 4.0f;
        container->set_localPosition(at);
        const bool arrived = std::fabs(target - at.x) < 1.0f;
        // The comparison keeps the setting from being written on each frame while the row rests.
        if (arrived && m_currentPage != GetSavedPage())
            SavePage(m_currentPage);
        if (editor)
        {
            paged_view::SetActive(m_previousButton, arrived);
            paged_view::SetActive(m_nextButton, arrived);
            // The end arrows are judged by where the container is, not by m_currentPage, and this
            // must follow the two calls that show both.
            const int32_t shown = GetPageAtPosition();
            if (shown == 0)
                paged_view::SetActive(m_previousButton, false);
            if (shown == m_pageCount - 1 || m_pageCount == 1)
                paged_view::SetActive(m_nextButton, false);
        }
    }
    InputLockRegistry* input = TE::Deref(Singleton<InputLockRegistry>::get_Instance());
    PointerRecord* r = input->GetActiveTarget();
    auto isArrow = [&](TE::GameObject* target)
    {
        return target != nullptr && TE::Object::op_Implicit(target) &&
               ((TE::Object::op_Implicit(m_previousButton) && target == m_previousButton) ||
                (TE::Object::op_Implicit(m_nextButton) && target == m_nextButton));
    };
    // A press on an arrow does not start a drag, which leaves that press to the button. Setting
    // both positions makes the first drag step start from zero.
    if (r->wentDown && !isArrow(r->hitObject))
    {
        m_pressPosition = m_lastPosition = r->position;
        m_pressed = true;
    }
    else if (r->held && m_pressed)
    {
        TE::Vector3 at = container->get_localPosition();
        // The finger's pixel movement is turned into world units, so the row keeps up with it
        // until a drag limit is reached.
        at.x = std::clamp(at.x + WorldX(r->position.x) - WorldX(m_lastPosition.x), m_minX, m_maxX);
        container->set_localPosition(at);
        m_lastPosition = r->position;
        const float d = std::fabs(WorldX(r->position.x) - WorldX(m_pressPosition.x));
        if (editor && d > 0.2f)
        {
            paged_view::SetActive(m_previousButton, false);
            paged_view::SetActive(m_nextButton, false);
        }
        // A drag must not click the button it started on.
        if (d > 1.0f)
            input->CancelPointerTargets();
    }
    else if (r->released && m_pressed)
    {
        // Measured in pixels up to the last held frame. On a screen 1920 wide the threshold is
        // 120: a move of -121 goes to the next page, while exactly -120 lets the row glide back.
        const float delta = m_lastPosition.x - m_pressPosition.x;
        const int32_t threshold = static_cast<int32_t>(screenWidth / 16.0f);
        if (delta < -static_cast<float>(threshold))
            NextPage();
        else if (delta > static_cast<float>(threshold))
            PreviousPage();
        m_currentPage = std::clamp(m_currentPage, 0, m_pageCount - 1);
        // Clearing the flag lets the glide in Update take over from wherever the drag left the
        // container.
        m_pressed = false;
    }
}

// Members not listed here, such as Layout, WorldX and SavePage, are reached only through direct
// C++ calls and are not registered with the runtime.
void PagedSelectionView::RegisterClass(rt::Image* image)
{
    using V = PagedSelectionView;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<V, TE::MonoBehaviour>(image, game::kGameNamespace, "PagedSelectionView",
                                           rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(V, m_gameData, P)
        .TORVO_RT_FIELD(V, m_items, P)
        .TORVO_RT_FIELD(V, m_spacing, P)
        .TORVO_RT_FIELD(V, m_maxSpacing, P)
        .TORVO_RT_FIELD(V, m_margin, P)
        .TORVO_RT_FIELD(V, m_dotPrefab, P)
        .TORVO_RT_FIELD(V, m_previousButton, P)
        .TORVO_RT_FIELD(V, m_nextButton, P)
        .TORVO_RT_FIELD(V, m_extraMargin, P)
        .TORVO_RT_FIELD(V, m_screenWidth, P)
        .TORVO_RT_FIELD(V, m_screenHeight, P)
        .TORVO_RT_FIELD(V, m_camera, P)
        .TORVO_RT_FIELD(V, m_itemsPerPage, P)
        .TORVO_RT_FIELD(V, m_pageCount, P)
        .TORVO_RT_FIELD(V, m_currentPage, P)
        .TORVO_RT_FIELD(V, m_dots, P)
        .TORVO_RT_FIELD(V, m_pressed, P)
        .TORVO_RT_FIELD(V, m_pressPosition, P)
        .TORVO_RT_FIELD(V, m_lastPosition, P)
        .TORVO_RT_FIELD(V, m_maxX, P)
        .TORVO_RT_FIELD(V, m_minX, P)
        .TORVO_RT_FIELD(V, m_container, P)
        .constructor<&V::Ctor>()
        .TORVO_RT_METHOD(V, Awake)
        .TORVO_RT_METHOD(V, Start)
        .TORVO_RT_METHOD(V, OnEnable)
        .TORVO_RT_METHOD(V, OnDisable)
        .TORVO_RT_METHOD(V, Update)
        .TORVO_RT_METHOD(V, NextPage)
        .TORVO_RT_METHOD(V, PreviousPage)
        .TORVO_RT_METHOD(V, GoToPage)
        .TORVO_RT_METHOD(V, GetPageAtPosition)
        .TORVO_RT_METHOD(V, GoBack)
        .TORVO_RT_METHOD(V, IsInSwipeBand, S)
        .TORVO_RT_METHOD(V, OnKey)
        .TORVO_RT_METHOD(V, OnAxis);
}
