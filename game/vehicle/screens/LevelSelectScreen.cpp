/*
 * Runs a paged level menu in which the level buttons hang on one wide strip, a screen width per
 * page, that slides sideways. Start picks the episode's levels, restores the saved page, has the
 * buttons and dots built and calls Layout, which needs them in place. From then on m_currentPage
 * is the shared target: swipes, keys and TurnTo change the number, and Update eases the strip
 * towards it, saves it once the strip has settled and moves the scene buttons along. Positions are
 * worked out in screen pixels and turned into world units through the main camera, so a change of
 * screen size calls for a new Layout.
 */
#include "game/vehicle/screens/LevelSelectScreen.h"

#include <algorithm>
#include <string>

#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Mathf.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/EpisodeRecord.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/flow/LevelGrid.h"
#include "game/flow/PressButton.h"
#include "game/liveops/DeviceInfo.h"
#include "game/render/level/LevelReference.h"
#include "game/render/level/LevelUnlocks.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/GameData.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/UserSettings.h"
#include "game/vehicle/InputListenerHub.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace TE = TorvoEngine;

namespace level_select
{
// Without a live camera the pixel values come back unconverted, so callers get a usable number
// instead of a null access.
TE::Vector3 WorldPoint(float x, float y, float z)
{
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (!TE::Object::op_Implicit(camera))
        return TE::Vector3{x, y, z};
    return camera->ScreenToWorldPoint(TE::Vector3{x, y, z});
}

// Gives the world x of a pixel column. Layout and Update also pass columns beyond the screen, such
// as page * width, to reach pages that lie to the side.
float WorldX(float x)
{
    return WorldPoint(x, 0.0f, 0.0f).x;
}

float Width()
{
    return static_cast<float>(TE::Screen::get_width());
}

// Unset or destroyed objects are skipped, so an arrow or button that was not assigned needs no
// check at the call.
void Switch(TE::GameObject* object, bool on)
{
    if (TE::Object::op_Implicit(object))
        object->SetActive(on);
}

bool ActiveInHierarchy(TE::GameObject* object)
{
    return TE::Object::op_Implicit(object) && object->get_activeInHierarchy();
}

// The x shift of the scene buttons from the grid: 4 world units, less on screens narrower than 1.45.
float EdgeShift()
{
    const float aspect = Width() / static_cast<float>(TE::Screen::get_height());
    return aspect < 1.45f ? 4.0f * aspect / 1.45f : 4.0f;
}

// The option is read only once the config and its data exist; until then the progressive unlock
// counts as off.
bool ProgressiveUnlockOn()
{
    BuildConfig* config = Singleton<BuildConfig>::get_Instance();
    return !TE::Object::RtIsNull(config) && config->m_data != nullptr && config->get_Option08();
}

void SelectLog(const std::string& line)
{
    TE::Debug::Log(rt::StringNew(("LevelSelectScreen: " + line).c_str()));
}

// Looks at the button's own active flag, not at its parents, unlike ActiveInHierarchy, which the
// arrow keys use.
bool ButtonShown(PressButton* button)
{
    return TE::Object::op_Implicit(button) && button->get_gameObject()->get_activeSelf();
}
} // namespace level_select

using namespace level_select;

// The lists start out empty rather than null, so RefreshDots can loop over them and Start has a
// fallback when the episode brings no levels or requirements.
void LevelSelectScreen::Ctor()
{
    m_levelsPerPage = kDefaultLevelsPerPage;
    m_levels = rt::NewObject<rt::List<LevelReference*>>();
    m_rowRequirements = rt::NewObject<rt::List<int32_t>>();
    m_pageDots = rt::NewObject<rt::List<PageDot*>>();
    m_rowOffers = rt::NewObject<rt::List<RowUnlockOffer*>>();
    GameBehaviour::Ctor();
}

// Integer division counts full pages only: 45 levels at 20 per page give 2. A page size of zero or
// less gives 0 pages instead of a division by zero.
int32_t LevelSelectScreen::PageCountFor(int32_t levels, int32_t perPage)
{
    return perPage > 0 ? levels / perPage : 0;
}

// Page numbers start at 0: with 3 pages, 7 becomes 2 and -1 becomes 0.
int32_t LevelSelectScreen::ClampPage(int32_t page, int32_t pageCount)
{
    // With no full page there is no paging: page 0 (a clamp to pageCount - 1 alone would give -1).
    return std::max(0, std::min(page, pageCount - 1));
}

float LevelSelectScreen::GetItemSize()
{
    return ItemSizeFor(TE::Screen::get_width(), TE::Screen::get_height());
}

// The pixel x is the left side of a centred block four items wide: a 1000 pixel screen with 150
// pixel items gives (1000 - 600) / 2 = 200. The edge shift is in world units, so it is taken off
// only after the conversion.
TE::Vector3 LevelSelectScreen::GetGridLeftEdge()
{
    const float w = Width(), h = static_cast<float>(TE::Screen::get_height());
    TE::Vector3 edge = WorldPoint((w - 4.0f * GetItemSize()) * 0.5f, h * 0.75f, 0.0f);
    edge.x -= EdgeShift();
    return edge;
}

// The first call fixes the key for the life of the screen, so m_episodeIndex must be set before
// Start asks for it. Outside mode 4, episode index 2 gives the prefix "episode2".
rt::String* LevelSelectScreen::PageKey()
{
    if (m_pageKey != nullptr)
        return m_pageKey;
    // In mode 4 the session's mode text; outside it the session has no stable text (a new random number
    // on every call would save the page every frame under a new key and never find it again), so the key
    // names the episode. The screen keeps the key it made first.
    GameSession* session = GameSession::get_Instance();
    rt::String* prefix = rt::StringNew("");
    if (TE::Object::op_Implicit(session))
        prefix = session->get_IsMode4() ? session->GetMode4TextOrRandom()
                                        : rt::StringNew(("episode" + std::to_string(m_episodeIndex)).c_str());
    m_pageKey = rt::StringConcat(prefix, rt::StringNew(kPageKeySuffix));
    return m_pageKey;
}

// Builds a new list and leaves the episode's own list untouched; a null list gives an empty one.
// Order is kept and the entries close up, so a skipped level leaves no gap on its page.
rt::List<LevelReference*>* LevelSelectScreen::KnownLevels(rt::List<LevelReference*>* levels)
{
    auto* known = rt::NewObject<rt::List<LevelReference*>>();
    int32_t skipped = 0;
    for (int32_t i = 0; levels != nullptr && i < levels->get_Count(); ++i)
    {
        // The asset path is checked before the name is asked for, so an entry without a path
        // counts as nameless and get_LevelName is not called on it.
        LevelReference* entry = levels->get_Item(i);
        rt::String* name =
            entry != nullptr && entry->get_AssetPath() != nullptr ? entry->get_LevelName() : nullptr;
        if (name == nullptr || rt::StringLength(name) == 0)
            ++skipped;
        else
            known->Add(entry);
    }
    if (skipped > 0)
        SelectLog(std::to_string(skipped) + " level entries without a level name skipped");
    return known;
}

void LevelSelectScreen::Start()
{
    if (GameTime::get_IsPaused())
        GameTime::SetPaused(false);
    // The stored number is used raw here, because the page count is not known yet; it is clamped
    // further down, once the levels have been counted.
    m_currentPage = UserSettings::GetInt(PageKey(), 0);

    // A pending unlock notice shows once. With the progressive unlock on, the first page also gets the
    // notice command on the next frame.
    rt::String* noticeKey = rt::StringNew(kUnlockNoticeKey);
    if (GameProgress::GetBool(noticeKey, false, GameProgress::kLocal, nullptr))
    {
        // The key is deleted before anything is shown, so the next Start does not find it again.
        GameProgress::DeleteKey(noticeKey, GameProgress::kLocal);
        if (!ProgressiveUnlockOn())
            LevelUnlocks::ShowUnlockNotice();
        else if (m_currentPage == 0)
        {
            // No level button has been built at this point of Start, so a command sent at once
            // would arrive before the page exists. Waiting a frame lets the rest of Start run
            // first.
            EventManager::SendNextFrame<IntFlagPair>(this, IntFlagPair{kNoticeCommand, false});
            LevelUnlocks::ShowUnlockNotice();
        }
    }

    auto* data = rt::As<GameData>(get_GameData());
    EpisodeRecord* episode = nullptr;
    // An index outside the episode list leaves episode null, and the screen keeps the lists it
    // already has. The two lists are also replaced separately, so an episode with levels but no
    // star requirements changes only the first.
    if (TE::Object::op_Implicit(data) && data->get_Episodes() != nullptr && m_episodeIndex >= 0 &&
        m_episodeIndex < data->get_Episodes()->get_Count())
        episode = data->get_Episodes()->get_Item(m_episodeIndex);
    if (episode != nullptr)
    {
        if (episode->get_Levels() != nullptr)
            m_levels = episode->get_Levels();
        if (episode->get_PageStarRequirements() != nullptr)
            m_rowRequirements = episode->get_PageStarRequirements();
    }
    // Filtering has to come before the page count, or nameless entries would add pages that have
    // no buttons to fill them.
    m_levels = KnownLevels(m_levels);
    m_pageCount = PageCountFor(m_levels->get_Count(), m_levelsPerPage);
    TE::Transform* gridChild = get_transform()->Find(rt::StringNew(kGridName));
    m_grid = TE::Object::op_Implicit(gridChild) ? gridChild->GetComponent<LevelGrid>() : nullptr;
    m_lastScreenWidth = TE::Screen::get_width();
    m_lastScreenHeight = TE::Screen::get_height();
    // The saved page may lie beyond the end if the episode now has fewer pages: a stored 4 with 3
    // pages becomes 2.
    m_currentPage = ClampPage(m_currentPage, m_pageCount);
    if (GameSession* session = GameSession::get_Instance(); TE::Object::op_Implicit(session))
        session->CacheLevelSelection(this);
    BuildLevelButtons();
    BuildPageDots();
    // Layout comes last because it places the children the strip has by now and marks the dot of
    // the restored page.
    Layout(m_currentPage);
    // Update brings the arrows back only off a device and with at least one page, so in these two
    // cases it leaves them hidden.
    if (DeviceInfo::get_IsDevice() || m_pageCount == 0)
        ShowArrows(false, false);
    if (GameProgress::GetInt(rt::StringNew(kIntroEventKey), 0, GameProgress::kLocal, nullptr) > 0)
        EventManager::Send<IntFlagPair>(IntFlagPair{0, true});
    SelectLog("page " + std::to_string(m_currentPage) + " of " + std::to_string(m_pageCount) + ", " +
              std::to_string(m_levels->get_Count()) + " levels");
}

// Runs at start and after each change of screen size. It jumps straight to the page without
// easing, and recomputes everything that depends on the screen width, including the drag limits.
void LevelSelectScreen::Layout(int32_t page)
{
    m_currentPage = page;
    const float w = Width();
    // Without a grid the column count falls back to kRowLength, though only the branch with a grid
    // uses it.
    const int32_t columns = TE::Object::op_Implicit(m_grid) ? m_grid->get_ColumnCount() : kRowLength;
    if (TE::Object::op_Implicit(m_grid))
    {
        TE::Transform* strip = m_grid->get_transform();
        const bool lowerFirstRow = m_episodeIndex >= 1 && !GameProgress::GetStoredFlag();
        for (int32_t n = strip->get_childCount() - 1; n >= 0; --n)
        {
            // The buttons get their world positions first. Moving the strip at the end of this
            // block carries its children along, so the two steps cannot trade places.
            const TE::Vector3 at = ButtonScreenPoint(n, page, TE::Screen::get_width(),
                                                     TE::Screen::get_height(), columns, m_levelsPerPage);
            TE::Vector3 world = WorldPoint(at.x, at.y, at.z);
            // The first row of the first page of a later episode sits 10 units nearer while the
            // stored flag is off.
            if (lowerFirstRow && n < kRowLength && n / m_levelsPerPage == 0)
                world.z -= kFirstRowLowering;
            strip->GetChild(n)->set_position(world);
        }
        // The strip moves against the page number, so the limit for the last page is the lower x.
        // Both limits let the strip go a quarter screen past its end pages: with the camera
        // centred on x = 0 and 3 pages, the last page rests at -2 screen widths and the limit is
        // -2.25, while the first rests at 0 and may reach 0.25.
        m_rightDragLimit = -WorldX(static_cast<float>(m_pageCount) * w - w / 4.0f);
        m_leftDragLimit = -WorldX(w / 4.0f);
        const TE::Vector3 local = strip->get_localPosition();
        strip->set_position(TE::Vector3{-WorldX(static_cast<float>(page) * w + w / 2.0f), local.y, local.z});
    }
    RefreshDots();
    if (TE::Object::op_Implicit(m_pageCover))
    {
        TE::Transform* cover = m_pageCover->get_transform();
        const TE::Vector3 local = cover->get_localPosition();
        // Pixel 1.5 * width is the middle of the screen to the right of the visible one, so the
        // cover is centred there.
        cover->set_localPosition(TE::Vector3{WorldX(w * 1.5f), local.y, local.z});
    }
}

void LevelSelectScreen::RefreshDots()
{
    // The position in the list stands for the page number, so the dots must stay in page order.
    // Dots that are missing or destroyed are passed over.
    for (int32_t i = 0; i < m_pageDots->get_Count(); ++i)
    {
        PageDot* dot = m_pageDots->get_Item(i);
        if (!TE::Object::op_Implicit(dot))
            continue;
        if (i == m_currentPage)
            dot->SetSelected();
        else
            dot->SetUnselected();
    }
}

// Each call makes a new container and appends to m_pageDots without clearing it, so it is meant to
// run once per screen, after the page count is known.
void LevelSelectScreen::BuildPageDots()
{
    if (m_pageCount <= 0)
        return;
    TE::Camera* camera = get_MainCamera();
    const float size = TE::Object::op_Implicit(camera) ? camera->get_orthographicSize() : 0.0f;
    auto* container = rt::NewObject<TE::GameObject>(rt::StringNew(kDotsName));
    // Orthographic size is half the view height, so this is 80 percent of the way from the centre
    // to the bottom: size 10 gives y = -8.
    container->get_transform()->set_position(TE::Vector3{0.0f, -size / 1.25f, 0.0f});
    container->get_transform()->set_parent(get_transform());
    for (int32_t i = 0; i < m_pageCount; ++i)
    {
        auto* dot = rt::As<TE::GameObject>(TE::Object::Instantiate(m_pageDotPrefab));
        if (!TE::Object::op_Implicit(dot))
            continue;
        dot->get_transform()->set_parent(container->get_transform());
        // The parent is set first, so these coordinates count from the container. Dots stand 1.2
        // units apart: 4 pages give x = -2.4, -1.2, 0 and 1.2.
        dot->get_transform()->set_localPosition(TE::Vector3{
            1.2f * (static_cast<float>(i) - static_cast<float>(m_pageCount) / 2.0f), 0.0f, -95.0f});
        dot->set_name(rt::StringNew((std::string(kDotPrefix) + std::to_string(i)).c_str()));
        m_pageDots->Add(dot->GetComponent<PageDot>());
    }
    RefreshDots();
}

// Changes only the target page and the dots. The strip is not touched here; Update slides it over
// during the next frames and then saves the page.
void LevelSelectScreen::TurnTo(int32_t page)
{
    m_currentPage = ClampPage(page, m_pageCount);
    RefreshDots();
}

int32_t LevelSelectScreen::GetShownPage()
{
    if (!TE::Object::op_Implicit(m_grid))
        return 0;
    const float x = m_grid->get_transform()->get_localPosition().x;
    const int32_t shown = TE::Mathf::RoundToInt(x / -WorldX(Width()));
    return std::clamp(shown, 1, std::max(1, m_pageCount));
}

void LevelSelectScreen::ShowArrows(bool previous, bool next)
{
    Switch(m_previousPageButton, previous);
    Switch(m_nextPageButton, next);
}

// Order within a frame: react to a new screen size, ease the strip, read the pointer, then place
// the scene buttons. Without a grid only the first step is done.
void LevelSelectScreen::Update()
{
    const int32_t width = TE::Screen::get_width(), height = TE::Screen::get_height();
    if (width != m_lastScreenWidth || height != m_lastScreenHeight)
    {
        Layout(m_currentPage);
        m_lastScreenWidth = width;
        m_lastScreenHeight = height;
    }
    if (!TE::Object::op_Implicit(m_grid))
        return;
    TE::Transform* strip = m_grid->get_transform();
    const float w = Width();
    if (!m_dragging)
    {
        const TE::Vector3 at = strip->get_position();
        const TE::Vector3 local = strip->get_localPosition();
        const TE::Vector3 target{-WorldX(static_cast<float>(m_currentPage) * w + w / 2.0f), local.y, local.z};
        // Each frame covers a share of the distance that is left, so the strip starts fast and
        // slows down: a product of 0.1 leaves 90 percent after one frame and 81 after two. It
        // approaches the target without quite landing, which is why settling is a distance test.
        const TE::Vector3 moved = at + (target - at) * (TE::Time::get_deltaTime() * kEaseRate);
        strip->set_position(moved);
        const bool settled = TE::Vector3::Distance(moved, target) < kSettleDistance;
        // The comparison avoids a write on every settled frame. With -1 as the default, a missing
        // entry differs from any valid page, so page 0 is stored on a first visit too.
        if (settled && UserSettings::GetInt(PageKey(), -1) != m_currentPage)
        {
            UserSettings::SetInt(PageKey(), m_currentPage);
            SelectLog("page " + std::to_string(m_currentPage) + " saved");
        }
        if (!DeviceInfo::get_IsDevice() && m_pageCount > 0)
        {
            // While the strip is still sliding both arrows stay hidden, and with them the arrow
            // keys, since OnKey checks that the buttons are active.
            ShowArrows(settled, settled);
            const int32_t shown = GetShownPage();
            if (shown == 0)
                Switch(m_previousPageButton, false);
            if (shown == m_pageCount || m_pageCount == 1)
                Switch(m_nextPageButton, false);
        }
    }
    if (!m_inputBlocked && !m_dialogOpen && !m_covered)
    {
        InputLockRegistry* input = InputLockRegistry::get_Instance();
        PointerRecord* pointer = TE::Object::op_Implicit(input) ? input->GetActiveTarget() : nullptr;
        if (pointer != nullptr)
        {
            auto onArrow = [&](TE::GameObject* arrow)
            { return TE::Object::op_Implicit(arrow) && pointer->hitObject == arrow; };
            // A press that begins on an arrow does not start a drag, so it can neither move the
            // strip nor count as a swipe. Once m_dragging is set, the easing above pauses and the
            // strip follows the pointer alone.
            if (pointer->wentDown && !onArrow(m_previousPageButton) && !onArrow(m_nextPageButton))
            {
                m_dragStart = m_dragLast = pointer->position;
                m_dragging = true;
            }
            else if (pointer->held && m_dragging)
            {
                // Both points are converted before subtracting, which turns the pointer's step in
                // pixels into the world distance the strip has to move.
                const TE::Vector3 a = WorldPoint(m_dragLast.x, m_dragLast.y, 0.0f);
                const TE::Vector3 b = WorldPoint(pointer->position.x, pointer->position.y, 0.0f);
                // The last point moves on even when the strip is held at a limit, so turning back
                // moves the strip at once instead of first using up the overshoot.
                m_dragLast = pointer->position;
                const TE::Vector3 local = strip->get_localPosition();
                const float x = std::clamp(b.x - a.x + local.x, m_rightDragLimit, m_leftDragLimit);
                strip->set_localPosition(TE::Vector3{x, local.y, local.z});
                // This is the net distance from where the drag began, in world units. A drag that
                // returns to its start measures near 0 again, however long the path was.
                const float travelled = std::abs(b.x - WorldPoint(m_dragStart.x, m_dragStart.y, 0.0f).x);
                if (!DeviceInfo::get_IsDevice() && travelled > kArrowHideDrag)
                    ShowArrows(false, false);
                // Small movements stay below this limit and leave the press alone, so a slightly
                // unsteady tap still counts as a tap.
                if (travelled > kCancelPressDrag)
                    input->CancelPointerTargets();
            }
            else if (pointer->released && m_dragging)
            {
                // Measured in pixels, up to the last point seen while the pointer was held. The
                // threshold is a whole number: at width 1080 it is 67, so a move of 68 to the left
                // turns to the next page and 67 does not.
                const float u = m_dragLast.x - m_dragStart.x;
                const float threshold = static_cast<float>(TE::Screen::get_width() / 16);
                if (u < -threshold)
                    NextPage();
                else if (u > threshold)
                    PreviousPage();
                // Keeps the target valid whatever the page turn left behind. A short swipe leaves
                // the page as it was, and the strip eases back from the next frame on.
                m_currentPage = ClampPage(m_currentPage, m_pageCount);
                m_dragging = false;
            }
        }
    }
    // Runs after easing and dragging, so the scene buttons use the strip's position of this same
    // frame and do not lag behind it.
    PlaceSceneButtons();
}

// Relies on a live m_grid, which Update has checked before the call. The positions are worked out
// anew each time from the level buttons, so the scene buttons need not be children of the strip.
void LevelSelectScreen::PlaceSceneButtons()
{
    TE::Transform* strip = m_grid->get_transform();
    const int32_t count = strip->get_childCount();
    if (count == 0)
        return;
    const TE::Vector3 shift{EdgeShift(), 0.0f, 0.0f};
    if (ButtonShown(m_startSceneButton))
        m_startSceneButton->get_transform()->set_position(strip->GetChild(0)->get_position() - shift);
    // The first level of the mid scene's page serves as the anchor. If the strip has too few
    // buttons for that page, the button keeps its place, since GetChild would be asked for an
    // index out of range.
    if (ButtonShown(m_midSceneButton) && m_midScenePage * kDefaultLevelsPerPage < count)
        m_midSceneButton->get_transform()->set_position(
            strip->GetChild(m_midScenePage * kDefaultLevelsPerPage)->get_position() - shift);
    // The last level has this button on its right, hence the plus; the other two stand to the left
    // of their level.
    if (ButtonShown(m_endSceneButton))
        m_endSceneButton->get_transform()->set_position(strip->GetChild(count - 1)->get_position() + shift);
}

// The arrow keys work only while the matching button is active in the scene, so a page cannot be
// turned by key when its arrow is hidden.
void LevelSelectScreen::OnKey(int32_t key)
{
    if (key == kEscapeKey)
    {
        if (GameSession* session = GameSession::get_Instance(); TE::Object::op_Implicit(session))
            session->LoadFixedScene(true);
    }
    else if (key == kRightKey && ActiveInHierarchy(m_nextPageButton))
        NextPage();
    else if (key == kLeftKey && ActiveInHierarchy(m_previousPageButton))
        PreviousPage();
}

// Any code but 0 drops a running drag without judging it as a swipe: m_currentPage stays as it is
// and Update eases the strip back to it.
void LevelSelectScreen::OnUiEvent(int32_t code)
{
    if (code != 0)
        m_dragging = false;
}

void LevelSelectScreen::OnEnable()
{
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &LevelSelectScreen::OnKey>(this));
    EventManager::AddListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &LevelSelectScreen::OnCommand>(this));
}

// Has to undo both subscriptions of OnEnable with the same handlers; otherwise a disabled screen
// would go on receiving keys and commands, and enabling it again would subscribe it twice.
void LevelSelectScreen::OnDisable()
{
    ReleaseLevelStart();
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &LevelSelectScreen::OnKey>(this));
    EventManager::RemoveListener<UICommandEvent>(
        EventManager::Handler<UICommandEvent, &LevelSelectScreen::OnCommand>(this));
}

// Moves its own object to the grid's left edge, but only if an object of the expected name carries
// a LevelSelectScreen. The component merely proves that the screen is there; the edge comes from a
// static method. Only x changes, and it is set once, so a later change of screen size does not
// move it.
void GridEdgeAligner::Start()
{
    TE::GameObject* holder = TE::GameObject::Find(rt::StringNew(kScreenName));
    if (!TE::Object::op_Implicit(holder) ||
        !TE::Object::op_Implicit(holder->GetComponent<LevelSelectScreen>()))
        return;
    TE::Transform* transform = get_transform();
    const TE::Vector3 local = transform->get_localPosition();
    transform->set_localPosition(TE::Vector3{LevelSelectScreen::GetGridLeftEdge().x, local.y, local.z});
}

// Tells the runtime which fields and methods these classes have. The tables must follow the class
// declarations: a renamed or removed member has to change here as well.
void LevelSelectScreen::RegisterClass(rt::Image* image)
{
    using L = LevelSelectScreen;
    constexpr uint32_t Pub = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    // Marks the methods that take no instance, such as GetItemSize and GetGridLeftEdge, which
    // GridEdgeAligner calls without holding a screen.
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    using F = FirstPlayScene;
    rt::ClassBuilder<F>(image, game::kGameNamespace, "FirstPlayScene",
                        rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(F, m_enabled, Pub)
        .TORVO_RT_FIELD(F, m_sceneName, Pub)
        .TORVO_RT_FIELD(F, m_seenKey, Pub)
        .constructor<&F::Ctor>();
    // The offer classes are registered ahead of the screen, whose m_rowOffers list holds
    // RowUnlockOffer objects.
    RowUnlockOfferWidget::RegisterClass(image);
    RowUnlockOffer::RegisterClass(image);
    rt::ClassBuilder<L, GameBehaviour>(image, game::kGameNamespace, "LevelSelectScreen",
                                       rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(L, m_levelButtonPrefab, Pub)
        .TORVO_RT_FIELD(L, m_specialLevelButtonPrefab, Pub)
        .TORVO_RT_FIELD(L, m_levelsPerPage, Pub)
        .TORVO_RT_FIELD(L, m_episodeIndex, Pub)
        .TORVO_RT_FIELD(L, m_startSceneButton, Pub)
        .TORVO_RT_FIELD(L, m_midSceneButton, Pub)
        .TORVO_RT_FIELD(L, m_midScenePage, Pub)
        .TORVO_RT_FIELD(L, m_endSceneButton, Pub)
        .TORVO_RT_FIELD(L, m_previousPageButton, Pub)
        .TORVO_RT_FIELD(L, m_nextPageButton, Pub)
        .TORVO_RT_FIELD(L, m_pageCoverPrefab, Pub)
        .TORVO_RT_FIELD(L, m_pageDotPrefab, Pub)
        .TORVO_RT_FIELD(L, m_rowUnlockEffectPrefab, Pub)
        .TORVO_RT_FIELD(L, m_challengeMarkerPrefabs, Pub)
        .TORVO_RT_FIELD(L, m_coverSecondPage, Pub)
        .TORVO_RT_FIELD(L, m_coverThirdPage, Pub)
        .TORVO_RT_FIELD(L, m_firstPlayScene, Pub)
        .TORVO_RT_FIELD(L, m_levels, P)
        .TORVO_RT_FIELD(L, m_rowRequirements, P)
        .TORVO_RT_FIELD(L, m_pageDots, P)
        .TORVO_RT_FIELD(L, m_currentPage, P)
        .TORVO_RT_FIELD(L, m_pageCount, P)
        .TORVO_RT_FIELD(L, m_dragStart, P)
        .TORVO_RT_FIELD(L, m_dragLast, P)
        .TORVO_RT_FIELD(L, m_grid, P)
        .TORVO_RT_FIELD(L, m_leftDragLimit, P)
        .TORVO_RT_FIELD(L, m_rightDragLimit, P)
        .TORVO_RT_FIELD(L, m_dragging, P)
        .TORVO_RT_FIELD(L, m_lastScreenWidth, P)
        .TORVO_RT_FIELD(L, m_lastScreenHeight, P)
        .TORVO_RT_FIELD(L, m_inputBlocked, P)
        .TORVO_RT_FIELD(L, m_dialogOpen, P)
        .TORVO_RT_FIELD(L, m_pageCover, P)
        .TORVO_RT_FIELD(L, m_levelStarting, P)
        .TORVO_RT_FIELD(L, m_waitingForBundle, P)
        .TORVO_RT_FIELD(L, m_inputLock, P)
        .TORVO_RT_FIELD(L, m_rowOffers, P)
        .TORVO_RT_FIELD(L, m_pageKey, P)
        .TORVO_RT_FIELD(L, m_covered, P | rt::FieldAttr::NotSerialized)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, get_Levels)
        .TORVO_RT_METHOD(L, set_Levels)
        .TORVO_RT_METHOD(L, get_RowRequirements)
        .TORVO_RT_METHOD(L, set_RowRequirements)
        .TORVO_RT_METHOD(L, get_EpisodeIndex)
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, Update)
        .TORVO_RT_METHOD(L, OnEnable)
        .TORVO_RT_METHOD(L, OnDisable)
        .TORVO_RT_METHOD(L, Layout)
        .TORVO_RT_METHOD(L, BuildPageDots)
        .TORVO_RT_METHOD(L, NextPage)
        .TORVO_RT_METHOD(L, PreviousPage)
        .TORVO_RT_METHOD(L, GetShownPage)
        .TORVO_RT_METHOD(L, GetItemSize, S)
        .TORVO_RT_METHOD(L, GetGridLeftEdge, S)
        .TORVO_RT_METHOD(L, OnKey)
        .TORVO_RT_METHOD(L, OnUiEvent)
        .TORVO_RT_METHOD(L, OnCommand)
        .TORVO_RT_METHOD(L, BuildLevelButtons)
        .TORVO_RT_METHOD(L, GetLevelLabel, S)
        .TORVO_RT_METHOD(L, OnRowOfferPressed)
        .TORVO_RT_METHOD(L, OnRowUnlocked)
        .TORVO_RT_METHOD(L, PlayRowUnlockEffect)
        .TORVO_RT_METHOD(L, PlayRowUnlockSound)
        .TORVO_RT_METHOD(L, OnLevelPressed)
        .TORVO_RT_METHOD(L, OnLevelEntryPressed)
        .TORVO_RT_METHOD(L, WaitAndStartLevel)
        .TORVO_RT_METHOD(L, PlayStartScene)
        .TORVO_RT_METHOD(L, PlayStartSceneThenLevel)
        .TORVO_RT_METHOD(L, PlayMidSceneThenLevel)
        .TORVO_RT_METHOD(L, PlayMidScene, S)
        .TORVO_RT_METHOD(L, PlayEndScene, S)
        .TORVO_RT_METHOD(L, OpenOtherScene, S)
        .TORVO_RT_METHOD(L, GoBack, S)
        .TORVO_RT_METHOD(L, LogModeEvent)
        .TORVO_RT_METHOD(L, LogEvent, S)
        .TORVO_RT_METHOD(L, ShowOverlay)
        .TORVO_RT_METHOD(L, ShowUnlockHint, S)
        .TORVO_RT_METHOD(L, GetStartSceneName)
        .TORVO_RT_METHOD(L, GetMidSceneName)
        .TORVO_RT_METHOD(L, GetEndSceneName)
        .TORVO_RT_METHOD(L, OnDestroy);

    rt::ClassBuilder<GridEdgeAligner, TE::MonoBehaviour>(image, game::kGameNamespace, "GridEdgeAligner",
                                                         rt::TypeAttr::Public)
        .TORVO_RT_METHOD(GridEdgeAligner, Start);
}
