/*
 * Plays the parts bar of the levels "dash" and "lift" with scripted touches and prints what the
 * game shows in answer. Wanted tells the caller whether a level still has steps to run, and a call
 * of Update runs one pass of the current step. A step queues touches through TapAt or Finger, then
 * a wait step polls the game until the answer shows or kAnswerFrames passes have gone by. Progress
 * sits in the static s_state, so it outlives the level's reload, and Go moves it on. StopAt can
 * end the run early at a named moment.
 */
#include "tools/player/GamePartsBarPilot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/rendering/Renderer.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/ExperienceSystem.h"
#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/flow/GameSession.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/level/goals/GoalTrigger.h"
#include "game/level/ScreenHost.h"
#include "game/level/SnapshotCamera.h"
#include "game/level/hud/ConstructionScreen.h"
#include "game/level/hud/CustomizationPanel.h"
#include "game/level/hud/PartUnlockPurchase.h"
#include "game/level/hud/PartsBar.h"
#include "game/level/hud/ScrollingItemGrid.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/level/pickups/HiddenPartPickup.h"
#include "game/level/shop/ShopKinds.h"
#include "game/level/shop/ShopManager.h"
#include "game/ui/GameData.h"
#include "game/ui/shop/ItemListScreen.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "game/ui/shop/ShopItemView.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/level/RewardDialog.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/Runtime.h"
#include "tools/player/PilotPoints.h"

namespace game_parts_bar
{
namespace
{
namespace TE = TorvoEngine;

// The frame's custom look: hidden in the lift level, then offered by the customization panel.
constexpr const char* kLook = "Frame Gold";
// The part type whose slot is dragged, whose icon is printed and whose custom look is chosen. It
// is compared with m_partType and passed to GameData and CollectibleProgress, so it must stay the
// number those use for the frame.
constexpr int32_t kFrameType = 5;
// How many passes of Update a wait step allows before it fails. The tests use "greater than", so
// the failure comes on pass 91.
constexpr int32_t kAnswerFrames = 90;
// Pilot scripts are timed in refreshes while their steps are meant in player frames. Two refreshes
// make one player frame here, so a step two frames later is four refreshes later.
constexpr uint64_t kFrameRefreshes = 2;
// How many times the hidden part is tapped before the reward dialog is expected. With fewer taps
// than the pickup needs, WaitReward would run into its limit.
constexpr int32_t kHiddenTaps = 3;
// The first move of a drag out of the bar, in window points: a short way straight down, towards the grid.
constexpr double kFirstMovePoints = 12.0;
// A drag along the bar, from a slot to the right, in window points: about two slots.
constexpr double kAlongPoints = 150.0;

// The order of the values carries meaning, because steps are also compared with < and >=.
// Everything before DashDone counts as work of the dash level, and everything from TapHidden up to
// Done belongs to the lift level. The steps from TapLocked to WaitShopClosed serve both levels. A
// new step must be placed on the right side of DashDone.
enum class Step
{
    WaitBar,
    WaitShopOpen,
    TapLocked,
    WaitDialog,
    TapBuy,
    WaitAnswer,
    TapShopClose,
    WaitShopClosed,
    DragDown,
    WaitTaken,
    WaitCarried,
    WaitPlaced,
    DragAway,
    WaitAway,
    Reload,
    WaitReloaded,
    AskPowerUp,
    WaitOffer,
    WaitOfferClosed,
    DashDone,
    TapHidden,
    WaitHidden,
    WaitReward,
    TapRewardOk,
    WaitRewardClosed,
    TapCustomize,
    WaitPanel,
    TapLook,
    WaitLook,
    TapClose,
    WaitPanelClosed,
    Done,
};

// What the run remembers between calls of Update. No step may keep anything in local variables
// across passes, since Update returns to the player after each pass.
struct State
{
    Step step = Step::WaitBar;
    // Passes of Update since the step began. Update raises it before the step runs, so a step
    // normally sees 1 on its first pass, and a test such as "waited < 4" lets the step act on its
    // fourth.
    int32_t waited = 0;
    // The balances tried on a locked slot: one coin short of its offer's price, then its price.
    int32_t balance = 0;
    // Zero means that the price has not been read yet; TapLocked fills it from the first offer and
    // refuses a price below 1, so zero stays free for that meaning.
    int32_t price = 0;
    // The lift level's bar was looked at (its goal's marker, a locked slot), and a slot was bought there (the
    // level then goes on to its hidden part).
    bool liftLooked = false;
    bool liftPurchase = false;
    // Passes in which the lift level's bar already had its slots; the look at the level waits for
    // the fifth.
    int32_t liftFrames = 0;
    // The reward presenter's effects before the find's dialog closed.
    int32_t rewardEffects = 0;
    // How often the custom look was chosen. It is tapped twice, to show what a repeated choice
    // does to experience and first uses.
    int32_t choices = 0;
    // The experience just before a look is tapped, so that WaitLook can print the gain of that tap
    // alone.
    int32_t experience = 0;
    // Taps made on the hidden part, compared with kHiddenTaps.
    int32_t taps = 0;
    // The bar of the level before its reload: the reloaded level's is another.
    int32_t barId = 0;
    // The lift level's bar, kept while the open panel hides the building screen.
    PartsBar* liftBar = nullptr;
    // The player's drags out of the bar: where the finger is (window points), the slots' places before
    // the drag (window points, left to right) and the cell the part is dragged to.
    ak::Point finger{};
    std::vector<ak::Point> slotsBefore;
    // Set by WaitTaken to the first free cell, and read by WaitPlaced to look for the part there.
    int32_t cellX = 0, cellY = 0;
    ak::Point target{};
    // The width of the part's look in hand (world units).
    float heldWidth = 0.0f;
    // The drags let go off the grid: the bar's last slot first, then the frame's, emptied by the drop.
    int32_t aways = 0;
};
// The one run's state. It is never reset, so a level that is loaded again carries on at the step
// where the earlier one left off.
State s_state;

rt::String* S(const char* text)
{
    // Makes a new runtime string on each call, for the engine calls that take one.
    return rt::StringNew(text);
}

void Go(Step step)
{
    // Both fields change together: a step that kept the old count would skip its settling passes,
    // or fail at once if the count were already past the limit.
    s_state.step = step;
    s_state.waited = 0;
}

// A tap with the second finger on a world point: down, then up two player frames later.
bool TapAt(TE::Vector3 world)
{
    // The place is worked out once, now. An object that moves before the touch lands is missed,
    // which is why the tapping steps let things settle for a few passes first.
    ak::Point point{};
    if (!pilot::ViewPointOf(world, &point))
        return false;
    // With a next refresh of 100 the script reads "100:touch 2 <point>;104:lift 2", since two
    // player frames are 2 * 2 refreshes. Finger 2 is used so that taps stay apart from the drags,
    // which use finger 1.
    const uint64_t k = pilot::NextPilotRefresh();
    pilot::AddPilotScript("GamePartsBarPilot", std::to_string(k) + ":touch 2 " + pilot::PointText(point) +
                                                   ";" + std::to_string(k + 2 * kFrameRefreshes) + ":lift 2");
    return true;
}

std::string TextOf(TE::Transform* under, const char* path)
{
    // Every link may be missing: the parent, the child at the path or its text. Each case ends in
    // "?", so callers can print the result without checking anything first.
    TE::Transform* label = TE::Object::op_Implicit(under) ? under->Find(S(path)) : nullptr;
    auto* text = TE::Object::op_Implicit(label) ? label->GetComponent<TE::TextMesh>() : nullptr;
    return TE::Object::op_Implicit(text) ? rt::StringToUtf8(text->get_text()) : std::string("?");
}

PartsBar* Bar()
{
    // A bar without its grid is treated as no bar, so callers may use m_grid as soon as the result
    // is not null.
    auto* bar = TE::Object::FindObjectOfType<PartsBar>();
    return TE::Object::op_Implicit(bar) && bar->m_grid != nullptr ? bar : nullptr;
}

bool Locked(TE::GameObject* slot)
{
    // An open slot is told by its ItemButton; a slot without that component counts as locked.
    return !TE::Object::op_Implicit(slot->GetComponent<ItemButton>());
}

int32_t Highlighted(TE::GameObject* slot)
{
    // Counts the direct children whose name begins with "BarUnlockEffect". Searching backwards
    // from position 0 can match only at the very start, so rfind works here as a prefix test, and
    // a name with a suffix still counts.
    int32_t found = 0;
    for (int32_t c = 0; c < slot->get_transform()->get_childCount(); ++c)
        found += rt::StringToUtf8(slot->get_transform()->GetChild(c)->get_gameObject()->get_name())
                             .rfind("BarUnlockEffect", 0) == 0
                     ? 1
                     : 0;
    return found;
}

// "Driver 1 left, Frame 1 left, Rocket locked, 3 missing": the bar's slots in their order.
std::string Slots(PartsBar* bar, int32_t* locked, int32_t* highlighted)
{
    // Both counts are reset here, so callers need not clear them, but neither pointer may be null.
    std::string slots;
    *locked = *highlighted = 0;
    for (int32_t i = 0; i < bar->m_grid->m_items->get_Count(); ++i)
    {
        // Slot i of the grid is described by entry i of m_entries. The two lists must therefore
        // hold the same parts in the same order, or a slot is printed under another part's name.
        TE::GameObject* slot = bar->m_grid->m_items->get_Item(i);
        const bool isLocked = Locked(slot);
        *locked += isLocked ? 1 : 0;
        *highlighted += Highlighted(slot);
        // A type without a name gives null, which std::string cannot be built from; "?" is printed
        // instead.
        const char* name = vehicle::PartTypeName(bar->m_entries->get_Item(i)->m_part->m_partType);
        slots +=
            (i > 0 ? ", " : "") + std::string(name != nullptr ? name : "?") +
            (isLocked ? " locked, " + TextOf(slot->get_transform(), PartsBar::kMissingLabelName) + " missing"
                      : " " + TextOf(slot->get_transform(), PartsBar::kCountLabelName) + " left");
    }
    return slots;
}

// The name of the icon the bar's frame slot shows (its look's copy).
std::string FrameIcon(PartsBar* bar)
{
    // Takes the first frame entry whose icon is alive. Entries without an icon are passed over,
    // and "none" is returned when no entry fits.
    for (int32_t i = 0; i < bar->m_entries->get_Count(); ++i)
        if (PartEntry* entry = bar->m_entries->get_Item(i);
            entry->m_part->m_partType == kFrameType && TE::Object::op_Implicit(entry->m_icon))
            return rt::StringToUtf8(entry->m_icon->get_gameObject()->get_name());
    return "none";
}

BasePart* Look(const char* name)
{
    // The look is found in two steps, first its index by name among the custom parts of the
    // frame's type, then the part at that index. Without game data of the expected class the
    // result is null.
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    return data != nullptr ? data->GetCustomPart(kFrameType, data->GetCustomPartIndex(kFrameType, S(name)))
                           : nullptr;
}

int32_t Experience()
{
    // Returns 0 without an experience system, so the printed difference is then +0 and not an
    // error.
    ExperienceSystem* system = ExperienceSystem::get_Instance();
    return TE::Object::RtIsNull(system) ? 0 : system->get_Experience();
}

CustomizationPanel* Panel()
{
    // The static pointer can outlive the panel itself, so it is also tested as an engine object.
    // The result may still be a closed panel: callers look at activeSelf to tell whether it is
    // open.
    CustomizationPanel* panel = CustomizationPanel::s_instance;
    return TE::Object::op_Implicit(panel) ? panel : nullptr;
}

// The panel's look buttons whose chosen marker shows ("none" without any).
std::string MarkedLooks()
{
    // Needs a live panel, as Panel() is used here without a check; the steps that call this run
    // after WaitPanel has seen one. A button or marker that is not found is left out of the list.
    std::string marked;
    for (const char* name : {"Frame", "Frame Gold"})
        if (TE::Transform* button = Panel()->get_transform()->Find(S(name)); TE::Object::op_Implicit(button))
            if (TE::Transform* marker = button->Find(S(CustomizationPanel::kChosenMarker));
                TE::Object::op_Implicit(marker) && marker->get_gameObject()->get_activeSelf())
                marked += (marked.empty() ? "" : ", ") + std::string(name);
    return marked.empty() ? "none" : marked;
}

// The shop's page on screen: its currency page when that is open (it hides the shop's screen), else the
// screen itself; null while neither shows.
TE::GameObject* ShopPanel()
{
    // The shop's manager is fetched only once it exists, so this can be polled from the start.
    if (!ShopManager::IsInstantiated())
        return nullptr;
    TE::GameObject* panel = ShopManager::get_Instance()->m_shopPanel;
    if (!TE::Object::op_Implicit(panel))
        return nullptr;
    // The currency page is tested before the shop's own screen, since that screen may be inactive
    // while the page shows. Testing the screen first would report an open shop as closed.
    if (auto* screen = panel->GetComponent<ItemListScreen>(); TE::Object::op_Implicit(screen))
        if (ShopSubPanel* page = screen->get_SubPanel();
            TE::Object::op_Implicit(page) && page->get_gameObject()->get_activeInHierarchy())
            return page->get_gameObject();
    // The screen counts as showing by its own active flag; the states of its parents are not
    // looked at.
    return panel->get_activeSelf() ? panel : nullptr;
}

// "CoinPack1 $0.99, ...": the open shop page's items with their prices.
std::string ShopItems(TE::GameObject* panel)
{
    // Inactive items are left out by the false argument, so the list holds what the page shows.
    // The result is empty when the page has none.
    std::string items;
    rt::Array<ShopItemView*>* views = panel->GetComponentsInChildren<ShopItemView>(false);
    for (int32_t i = 0; views != nullptr && i < views->Length(); ++i)
    {
        ShopItemView* view = (*views)[i];
        const char* kind = shop::KindName(view->m_productId);
        items += (i > 0 ? ", " : "") + std::string(kind != nullptr ? kind : "?") + " " +
                 TextOf(view->get_transform(), "Price/Label");
    }
    return items;
}

bool StopAt(const char* frame)
{
    // TORVO_GAME_PARTS_FRAME names one moment to stop at: "lift", "bar", "shop", "take", "carry",
    // "offer" or "found". Unset, or set to anything else, the run goes through to its end.
    const char* wanted = std::getenv("TORVO_GAME_PARTS_FRAME");
    return wanted != nullptr && std::string(wanted) == frame;
}

HiddenPartPickup* Hidden()
{
    // Null once the pickup can no longer be found, which WaitHidden has to expect after a tap.
    auto* hidden = TE::Object::FindObjectOfType<HiddenPartPickup>();
    return TE::Object::op_Implicit(hidden) ? hidden : nullptr;
}

LevelManager* Level()
{
    // The cast gives null for a controller of another class, and the second test turns a destroyed
    // one into null as well.
    auto* level = rt::As<LevelManager>(GameBehaviour::get_LevelController());
    return level != nullptr && TE::Object::op_Implicit(level) ? level : nullptr;
}

BuildModeController* Build()
{
    // Null when either the level or its building controller is absent, so callers need a single
    // check.
    LevelManager* level = Level();
    BuildModeController* build = level != nullptr ? level->get_BuildModeController() : nullptr;
    return TE::Object::op_Implicit(build) ? build : nullptr;
}

// The bar's slot of its entry at the index (the slot its icon sits in), else null.
TE::Transform* SlotAt(PartsBar* bar, int32_t index)
{
    // An index of -1 from IndexOfType falls out here as null, so the two calls can be chained
    // without a test between them.
    if (index < 0 || index >= bar->m_entries->get_Count())
        return nullptr;
    PartEntry* entry = bar->m_entries->get_Item(index);
    if (!TE::Object::op_Implicit(entry->m_icon))
        return nullptr;
    TE::Transform* slot = entry->m_icon->get_parent();
    return TE::Object::op_Implicit(slot) ? slot : nullptr;
}

int32_t IndexOfType(PartsBar* bar, int32_t partType)
{
    // Gives the first entry of the type, or -1 when the bar has none.
    for (int32_t i = 0; i < bar->m_entries->get_Count(); ++i)
        if (bar->m_entries->get_Item(i)->m_part->m_partType == partType)
            return i;
    return -1;
}

std::string NameAt(PartsBar* bar, int32_t index)
{
    // Unlike SlotAt, this does not check the index, so it must be that of an existing entry.
    const char* name = vehicle::PartTypeName(bar->m_entries->get_Item(index)->m_part->m_partType);
    return name != nullptr ? name : "?";
}

// Where the bar's slots are on screen, in their order (window points).
std::vector<ak::Point> SlotPoints(PartsBar* bar)
{
    // An entry without a slot still adds a point, left at (0, 0). The points therefore keep the
    // indices of the entries, which SlotShift relies on when it compares two readings one by one.
    std::vector<ak::Point> points;
    for (int32_t i = 0; i < bar->m_entries->get_Count(); ++i)
    {
        ak::Point point{};
        if (TE::Transform* slot = SlotAt(bar, i))
            pilot::ViewPointOf(slot->get_position(), &point);
        points.push_back(point);
    }
    return points;
}

// How far the slots moved since the drag began: the largest distance, in window points.
double SlotShift(PartsBar* bar)
{
    // A changed number of slots cannot be compared place by place, so the shift starts at 1e9 and
    // is reported as a move. Otherwise the largest single distance counts: one slot moved by (3,
    // 4) among others at rest gives 5.
    const std::vector<ak::Point> now = SlotPoints(bar);
    double shift = now.size() == s_state.slotsBefore.size() ? 0.0 : 1e9;
    for (size_t i = 0; i < now.size() && i < s_state.slotsBefore.size(); ++i)
        shift = std::max(shift, std::hypot(now[i].x - s_state.slotsBefore[i].x, now[i].y - s_state.slotsBefore[i].y));
    return shift;
}

// The first finger's steps, one player frame apart, from the next refresh on.
void Finger(const std::vector<std::string>& steps)
{
    // From refresh 100, three steps become "100:...;102:...;104:...". The finger stays where the
    // last step leaves it, so a script without a "lift 1" keeps the drag going into later passes
    // and later calls.
    uint64_t k = pilot::NextPilotRefresh();
    std::string script;
    for (const std::string& step : steps)
    {
        script += (script.empty() ? "" : ";") + std::to_string(k) + ":" + step;
        k += kFrameRefreshes;
    }
    pilot::AddPilotScript("GamePartsBarPilot", script);
}

// The width of the first renderer's bounds under the object (world units), 0 without one.
float LookWidth(TE::GameObject* object)
{
    // Only active children are looked at. Callers must allow for the 0 before dividing by the
    // width.
    rt::Array<TE::Renderer*>* renderers = object->GetComponentsInChildren<TE::Renderer>(false);
    return renderers != nullptr && renderers->Length() > 0 ? (*renderers)[0]->get_bounds().get_size().x : 0.0f;
}

// The slot a drag let go off the grid starts from: the bar's last, twice, then the frame's.
int32_t AwayIndex(PartsBar* bar)
{
    // For aways 0, 1 and 2 this gives the last slot, the last slot and the frame's slot. WaitAway
    // must ask before it raises the count, or it would print about a slot that was not dragged.
    return s_state.aways < 2 ? bar->m_entries->get_Count() - 1 : IndexOfType(bar, kFrameType);
}

// A drag of the first finger from the slot: down on it, then a short way straight down (towards the
// grid), as a player's first try goes. False without a main camera.
bool PressAndPullDown(TE::Transform* slot)
{
    // Window points grow downwards, so adding to y pulls towards the bottom: a slot at (200, 80)
    // gives a move to (200, 92). The end point is kept in s_state.finger, because WaitTaken
    // measures the lifted part against it.
    ak::Point at{};
    if (!pilot::ViewPointOf(slot->get_position(), &at))
        return false;
    s_state.finger = ak::Point{at.x, at.y + kFirstMovePoints};
    Finger({"touch 1 " + pilot::PointText(at), "move 1 " + pilot::PointText(s_state.finger)});
    return true;
}
// A renderer's bounds on the screen, in window points (left, top, right, bottom).
struct ViewRect
{
    // Top is smaller than bottom, as window points grow downwards.
    double left = 0, top = 0, right = 0, bottom = 0;
    // The comparisons are strict, so rectangles that merely share an edge do not overlap: one
    // ending at x = 10 and another starting at x = 10 are clear of each other.
    bool Overlaps(const ViewRect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
};

ViewRect RectOf(TE::Renderer* renderer)
{
    // Projects two opposite corners of the world bounds. World y grows upwards and window y
    // downwards, so the lower corner lands at the larger y; taking the smaller and larger of each
    // coordinate puts the sides back in order.
    const TE::Bounds bounds = renderer->get_bounds();
    ak::Point a{}, b{};
    pilot::ViewPointOf(bounds.get_min(), &a);
    pilot::ViewPointOf(bounds.get_max(), &b);
    return ViewRect{std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

// "marker clear of the parts bar, whole on the screen", or what covers or cuts it: the goal's drawn
// marker against the bar's slots and the screen's edges.
std::string GoalAgainstBar(PartsBar* bar)
{
    // The tests run from the worst finding to the mildest: no marker, off the screen, behind a
    // slot, cut by an edge. The first that holds is returned, so a marker that is both covered and
    // cut is reported as covered.
    auto* goal = TE::Object::FindObjectOfType<GoalTrigger>();
    rt::Array<TE::Renderer*>* looks =
        TE::Object::op_Implicit(goal) ? goal->get_gameObject()->GetComponentsInChildren<TE::Renderer>(false) : nullptr;
    if (looks == nullptr || looks->Length() == 0)
        return "has no marker";
    // The first renderer found under the goal stands for its marker.
    const ViewRect marker = RectOf((*looks)[0]);
    // The screen's size comes in pixels while the marker's rectangle is in window points, so it is
    // converted before the two are compared.
    const double width = TE::Screen::get_width() * pilot::PointsPerPixel();
    const double height = TE::Screen::get_height() * pilot::PointsPerPixel();
    if (marker.right <= 0 || marker.left >= width || marker.bottom <= 0 || marker.top >= height)
        return "marker off the screen";
    // A null bar skips the slots and leaves only the screen's edges to test. Each renderer of a
    // slot is compared, as icon, labels and background can reach over different areas.
    for (int32_t i = 0; bar != nullptr && i < bar->m_entries->get_Count(); ++i)
        if (TE::Transform* slot = SlotAt(bar, i))
            if (rt::Array<TE::Renderer*>* renderers = slot->get_gameObject()->GetComponentsInChildren<TE::Renderer>(false))
                for (int32_t r = 0; r < renderers->Length(); ++r)
                    if (RectOf((*renderers)[r]).Overlaps(marker))
                        return "marker behind the parts bar's " + NameAt(bar, i) + " slot";
    // The marker is known to be at least partly on the screen here; this asks whether all four
    // sides are.
    const bool whole = marker.left >= 0 && marker.top >= 0 && marker.right <= width && marker.bottom <= height;
    return std::string("marker clear of the parts bar, ") + (whole ? "whole on the screen" : "cut by the screen's edge");
}

} // namespace

bool Wanted(const std::string& level)
{
    // The run takes part only when TORVO_GAME_PART is exactly "bar".
    const char* part = std::getenv("TORVO_GAME_PART");
    if (part == nullptr || std::string(part) != "bar")
        return false;
    // The dash level is finished at DashDone, which still lies before Done, so the lift level is
    // wanted after it. The lift level does not require the dash steps to have run.
    if (level == "dash")
        return s_state.step < Step::DashDone;
    return level == "lift" && s_state.step < Step::Done;
}

Progress Update(const std::string& level, const char** failure)
{
    // Counted before anything else, so each pass of a step sees a higher number than the last.
    ++s_state.waited;
    // Sets the caller's message and gives the result to return. The failure pointer is written on
    // no other path, so it means something only with Progress::Failed.
    auto fail = [&](const char* why)
    {
        *failure = why;
        return Progress::Failed;
    };
    // Once the state has moved on to the lift level's own steps, another level has nothing left to
    // do here. Running them there would look for a hidden part that belongs to the lift level.
    if (level != "lift" && s_state.step >= Step::TapHidden)
        return Progress::Done;
    // The bar is looked up anew on each pass, as a reload replaces it. The lift level falls back
    // on the bar it saw before, provided that one is still alive, so the customization steps can
    // read its icons while it is hidden.
    PartsBar* bar = Bar();
    if (level == "lift" && bar != nullptr)
        s_state.liftBar = bar;
    else if (level == "lift" && s_state.liftBar != nullptr && TE::Object::op_Implicit(s_state.liftBar))
        bar = s_state.liftBar;
    // Runs until the lift level has been looked at, whatever step the state is at, and then picks
    // the level's first step itself. This is how the lift level starts both after the dash level
    // and on its own.
    if (level == "lift" && !s_state.liftLooked)
    {
        // A player short of the lift's stars meets its locked slot first: it is bought as on any bar.
        if (bar == nullptr || bar->m_grid->get_ItemCount() < 2)
            return s_state.waited > kAnswerFrames ? fail("the lift level's bar shows no slots") : Progress::Running;
        // The bar must have had its slots for five passes before it is looked at; passes without
        // slots do not count.
        if (++s_state.liftFrames < 5)
            return Progress::Running;
        // Set before the look, so the block is entered no more even when the run stops at "lift".
        s_state.liftLooked = true;
        // Before anything is pressed: what of the level's goal the building screen leaves to be seen.
        std::printf("GamePartsBarPilot: the lift level's goal %s\n", GoalAgainstBar(bar).c_str());
        std::fflush(stdout);
        if (StopAt("lift"))
            return Progress::Stop;
        int32_t locked = 0, highlighted = 0;
        const std::string slots = Slots(bar, &locked, &highlighted);
        if (locked > 0)
        {
            std::printf("GamePartsBarPilot: the parts bar in mode %s with %d stars: %s; %d offer%s\n",
                        rt::StringToUtf8(PartsBar::ModeIdentifier()).c_str(), GameProgress::GetTotalStars(),
                        slots.c_str(), bar->m_offers->get_Count(), bar->m_offers->get_Count() == 1 ? "" : "s");
            // Sends WaitAnswer on to the hidden part after the buy, in place of the dash level's
            // reload.
            s_state.liftPurchase = true;
            Go(Step::TapLocked);
        }
        else
            Go(Step::TapHidden);
    }
    // A step chosen by the block above already runs in this same call, with a count of 0.
    // TapLocked and TapHidden both wait for their fourth pass, so neither taps at once.
    switch (s_state.step)
    {
    case Step::WaitBar:
    {
        // At least two slots are asked for before the bar counts as filled.
        if (bar == nullptr || bar->m_grid->get_ItemCount() < 2)
            return s_state.waited > kAnswerFrames ? fail("the parts bar shows no slots") : Progress::Running;
        int32_t locked = 0, highlighted = 0;
        const std::string slots = Slots(bar, &locked, &highlighted);
        std::printf("GamePartsBarPilot: the parts bar in mode %s with %d stars: %s; %d offer%s\n",
                    rt::StringToUtf8(PartsBar::ModeIdentifier()).c_str(), GameProgress::GetTotalStars(),
                    slots.c_str(), bar->m_offers->get_Count(), bar->m_offers->get_Count() == 1 ? "" : "s");
        if (locked > 0)
        {
            // With a locked slot the purchase comes next, and its steps lead to the reload. The
            // drags run when there is nothing to buy.
            Go(Step::TapLocked);
            return Progress::Running;
        }
        // Nothing to buy: every slot is open to a player without stars or coins.
        std::printf("GamePartsBarPilot: no locked slot, %d highlighted\n", highlighted);
        std::fflush(stdout);
        if (StopAt("bar"))
            return Progress::Stop;
        if (StopAt("shop"))
        {
            // The shop's coins page over the building screen, as a confirm short of coins opens it.
            if (!ShopManager::IsInstantiated() || !ShopManager::get_Instance()->HasShopScreen())
                return fail("the game has no shop screen");
            ShopManager::get_Instance()->ForwardToPanel(nullptr, S("Coins"));
            Go(Step::WaitShopOpen);
            return Progress::Running;
        }
        Go(Step::DragDown);
        return Progress::Running;
    }
    case Step::WaitShopOpen:
    {
        TE::GameObject* shop = ShopPanel();
        // The shop must show and six passes must have gone by. The limit can be passed only while
        // the shop is missing, since 90 is far above 6, so the message fits. The later waits with
        // two conditions work the same way.
        if (shop == nullptr || s_state.waited < 6)
            return s_state.waited > kAnswerFrames ? fail("the shop did not open") : Progress::Running;
        std::printf("GamePartsBarPilot: the shop opened (%s)\n", ShopItems(shop).c_str());
        std::fflush(stdout);
        // This step is entered only when the run is to stop at "shop", so it ends the run and has
        // no next step.
        return Progress::Stop;
    }
    case Step::TapLocked:
    {
        if (s_state.waited < 4)
            return Progress::Running;
        // Read on the first visit only. The step is visited a second time after the shop closes,
        // and the price and the balance set in between must then stand. A price of 50 gives
        // balances of 49, which opens the shop, and 50, which buys.
        if (s_state.price == 0)
        {
            if (bar->m_offers->get_Count() == 0 || bar->m_offers->get_Item(0)->m_price < 1)
                return fail("the locked slot has no price");
            s_state.price = bar->m_offers->get_Item(0)->m_price;
            s_state.balance = s_state.price - 1;
        }
        // Replaces the player's balance outright, so each try starts from a known number of coins
        // whatever was earned or spent before.
        GameProgress::SetBalance(s_state.balance);
        // Taps the first locked slot in the grid's order and leaves the search at once, so one
        // pass queues one tap.
        for (int32_t i = 0; i < bar->m_grid->m_items->get_Count(); ++i)
            if (TE::GameObject* slot = bar->m_grid->m_items->get_Item(i); Locked(slot))
            {
                if (!TapAt(slot->get_transform()->get_position()))
                    return fail("no main camera");
                Go(Step::WaitDialog);
                return Progress::Running;
            }
        return fail("the parts bar has no locked slot");
    }
    case Step::WaitDialog:
    {
        PurchaseDialog* dialog = bar->m_unlockDialog;
        if (dialog == nullptr || !TE::Object::op_Implicit(dialog) || !dialog->get_IsOpen())
            return s_state.waited > kAnswerFrames ? fail("the locked slot's press opened no dialog")
                                                  : Progress::Running;
        // A dialog that has just opened gets until the fourth pass before its text is read and its
        // button is tapped.
        if (s_state.waited < 4)
            return Progress::Running;
        std::printf("GamePartsBarPilot: with a balance of %d the locked slot's dialog asks %s\n",
                    s_state.balance, rt::StringToUtf8(dialog->get_Text()).c_str());
        Go(Step::TapBuy);
        return Progress::Running;
    }
    case Step::TapBuy:
    {
        // The button is looked up by its name "Buy" directly under the dialog. WaitDialog has made
        // sure that the dialog is open, so no further wait is needed.
        TE::Transform* buy = bar->m_unlockDialog->get_transform()->Find(S("Buy"));
        if (!TE::Object::op_Implicit(buy) || !TapAt(buy->get_position()))
            return fail("the dialog has no buy button");
        Go(Step::WaitAnswer);
        return Progress::Running;
    }
    case Step::WaitAnswer:
    {
        // The same step judges both tries. Short of coins, the dialog must close and the shop must
        // open; with enough, the dialog closing is answer enough.
        const bool shortOfCoins = s_state.balance < s_state.price;
        TE::GameObject* shop = ShopPanel();
        if (bar->m_unlockDialog->get_IsOpen() || (shortOfCoins && shop == nullptr))
            return s_state.waited > kAnswerFrames ? fail(shortOfCoins ? "the short balance opened no shop"
                                                                      : "the buy did not close the dialog")
                                                  : Progress::Running;
        if (s_state.waited < 6)
            return Progress::Running;
        int32_t locked = 0, highlighted = 0;
        // The slots are read again after the answer, so the printed text shows whether the buy
        // opened one.
        const std::string slots = Slots(bar, &locked, &highlighted);
        if (shortOfCoins)
        {
            std::printf(
                "GamePartsBarPilot: confirmed with %d: the shop opened (%s), balance %d, %d locked slot%s\n",
                s_state.balance, ShopItems(shop).c_str(), GameProgress::GetBalance(), locked,
                locked == 1 ? "" : "s");
            std::fflush(stdout);
            // The step moves on before a possible stop, so the state is the same whether or not
            // the run ends here.
            Go(Step::TapShopClose);
            return StopAt("shop") ? Progress::Stop : Progress::Running;
        }
        std::printf(
            "GamePartsBarPilot: confirmed with %d: balance %d, bought progress %d, %s, %d highlighted\n",
            s_state.balance, GameProgress::GetBalance(), PartsBar::GetBoughtCount(), slots.c_str(),
            highlighted);
        std::fflush(stdout);
        // The buy with the full price is the end of the purchase: the lift level goes on to its
        // hidden part, the dash level to its reload, which shows whether the bought slot stays
        // open.
        Go(s_state.liftPurchase ? Step::TapHidden : Step::Reload);
        return StopAt("bar") ? Progress::Stop : Progress::Running;
    }
    case Step::TapShopClose:
    {
        if (s_state.waited < 4)
            return Progress::Running;
        // The close button is sought under whichever page shows, the currency page or the shop's
        // screen.
        TE::GameObject* shop = ShopPanel();
        TE::Transform* close = shop != nullptr ? shop->get_transform()->Find(S("Close")) : nullptr;
        if (!TE::Object::op_Implicit(close) || !TapAt(close->get_position()))
            return fail("the shop has no close button");
        Go(Step::WaitShopClosed);
        return Progress::Running;
    }
    case Step::WaitShopClosed:
        if (ShopPanel() != nullptr)
            return s_state.waited > kAnswerFrames ? fail("the shop's close button did not close it")
                                                  : Progress::Running;
        if (s_state.waited < 4)
            return Progress::Running;
        std::printf("GamePartsBarPilot: the shop closed\n");
        // The second try has exactly the price, the smallest balance that should buy. As the price
        // is no longer zero, TapLocked leaves this value alone.
        s_state.balance = s_state.price;
        Go(Step::TapLocked);
        return Progress::Running;
    case Step::DragDown:
    {
        const int32_t index = IndexOfType(bar, kFrameType);
        TE::Transform* slot = SlotAt(bar, index);
        if (s_state.waited < 4)
            return Progress::Running;
        // Both are needed later on: the slot to press now, and the building controller that
        // WaitTaken uses without another check.
        if (Build() == nullptr || slot == nullptr)
            return fail("the dash level has no building controller or no frame slot");
        s_state.slotsBefore = SlotPoints(bar);
        if (!PressAndPullDown(slot))
            return fail("no main camera");
        Go(Step::WaitTaken);
        return Progress::Running;
    }
    case Step::WaitTaken:
    {
        BuildModeController* build = Build();
        // The preview is the look of the part in hand. The drag counts as taken once the
        // controller is dragging and the preview exists, as its position is measured next.
        TE::GameObject* preview = build->m_dragPreview;
        if (!build->IsDragging() || !TE::Object::op_Implicit(preview))
            return s_state.waited > kAnswerFrames ? fail("a short drag straight down from the frame's slot took nothing")
                                                  : Progress::Running;
        // What the player sees of the lifted part: where its look is against the finger, in cells.
        ak::Point look{}, origin{}, right{};
        pilot::ViewPointOf(preview->get_transform()->get_position(), &look);
        pilot::ViewPointOf(build->CellToWorld(0, 0), &origin);
        pilot::ViewPointOf(build->CellToWorld(1, 0), &right);
        // The distance between two neighbouring cells on the screen serves as the unit, so the
        // printed numbers do not depend on the zoom. Cells at x = 300 and x = 340 make it 40
        // points.
        const double cell = std::hypot(right.x - origin.x, right.y - origin.y);
        // Finger minus look, as window y grows downwards, so a positive value means the look is
        // above the finger. With the finger at 92, the look at 32 and a cell of 40, this gives (92
        // - 32) / 40 = 1.5 cells.
        const double above = (s_state.finger.y - look.y) / cell;
        const double width = TE::Screen::get_width() * pilot::PointsPerPixel();
        const double height = TE::Screen::get_height() * pilot::PointsPerPixel();
        // Treats the look as one cell in size around its centre, so half a cell must fit on each
        // side.
        const bool onScreen = look.x - cell / 2 >= 0 && look.x + cell / 2 <= width && look.y - cell / 2 >= 0 &&
                              look.y + cell / 2 <= height;
        std::printf("GamePartsBarPilot: %.0f points straight down from the frame's slot took the frame: %d left, "
                    "its look %.2f cells above the finger and %.2f beside it, %s\n",
                    kFirstMovePoints, bar->m_entries->get_Item(IndexOfType(bar, kFrameType))->m_availableCount -
                                          bar->m_entries->get_Item(IndexOfType(bar, kFrameType))->m_usedCount,
                    above, (look.x - s_state.finger.x) / cell, onScreen ? "whole on the screen" : "cut by the screen's edge");
        std::fflush(stdout);
        // Measured now because the preview belongs to the drag; WaitPlaced divides this by the
        // width of the part once it is placed.
        s_state.heldWidth = LookWidth(preview);
        if (StopAt("take"))
            return Progress::Stop;
        // On to the first free cell the level allows, the part over it, and up.
        LevelManager* level = Level();
        // Searches the cells from (0, 0) to (2, 2), row by row from y = 0. The flag is tested in
        // both loops, so the first cell that is allowed and empty is kept.
        bool found = false;
        for (int32_t y = 0; y < 3 && !found; ++y)
            for (int32_t x = 0; x < 3 && !found; ++x)
                if (level->IsCellAllowed(x, y) && !TE::Object::op_Implicit(build->m_contraption->FindPartAt(x, y)))
                {
                    s_state.cellX = x;
                    s_state.cellY = y;
                    found = true;
                }
        ak::Point& target = s_state.target;
        // The part is carried away from the finger by m_dragOffset. Taking the offset off the
        // cell's place gives the point where the finger must be for the part, not the finger, to
        // be over the cell.
        if (!found || !pilot::ViewPointOf(build->CellToWorld(s_state.cellX, s_state.cellY) - build->m_dragOffset, &target))
            return fail("the dash level's grid has no free cell");
        // Goes half of the way first: from (200, 92) to a target of (400, 292) the finger stops at
        // (300, 192). No lift follows, so the part stays in hand for WaitCarried.
        s_state.finger = ak::Point{(s_state.finger.x + target.x) / 2, (s_state.finger.y + target.y) / 2};
        Finger({"move 1 " + pilot::PointText(s_state.finger)});
        Go(Step::WaitCarried);
        return Progress::Running;
    }
    case Step::WaitCarried:
        // Half way to the cell: TORVO_GAME_PARTS_FRAME=carry stops on the part in hand.
        if (s_state.waited < 4)
            return Progress::Running;
        if (StopAt("carry"))
            return Progress::Stop;
        // The lift comes one player frame after the last move, so the drag has reached the cell
        // before it is let go.
        Finger({"move 1 " + pilot::PointText(s_state.target), "lift 1"});
        Go(Step::WaitPlaced);
        return Progress::Running;
    case Step::WaitPlaced:
    {
        BuildModeController* build = Build();
        // Also waits for the sixth pass, so the placed part and the slot's count are read after
        // the drop has been handled.
        if (build->IsDragging() || s_state.waited < 6)
            return s_state.waited > kAnswerFrames ? fail("the dragged frame was not let go") : Progress::Running;
        BasePart* there = build->m_contraption->FindPartAt(s_state.cellX, s_state.cellY);
        TE::Transform* slot = SlotAt(bar, IndexOfType(bar, kFrameType));
        const bool placed = TE::Object::op_Implicit(there) && there->m_partType == kFrameType;
        // Zero stands for "no frame there" or "nothing drawn" and keeps the division from a width
        // of 0. A look 1.2 wide in hand and 1.0 wide in the grid gives 1.20.
        const float ratio = placed && LookWidth(there->get_gameObject()) > 0.0f
                                ? s_state.heldWidth / LookWidth(there->get_gameObject())
                                : 0.0f;
        std::printf("GamePartsBarPilot: let go over cell (%d, %d): %s there (in hand %.2f times as wide), the frame's "
                    "slot shows %s left\n",
                    s_state.cellX, s_state.cellY, placed ? "the frame is" : "no frame is", ratio,
                    slot != nullptr ? TextOf(slot, PartsBar::kCountLabelName).c_str() : "?");
        std::fflush(stdout);
        Go(Step::DragAway);
        return Progress::Running;
    }
    case Step::DragAway:
    {
        if (s_state.waited < 4)
            return Progress::Running;
        // Drags let go off the grid: the last slot's part along the bar to its right, then down and away to
        // the screen's lower right; then the same from the frame's slot, emptied by the drop.
        const int32_t index = AwayIndex(bar);
        TE::Transform* slot = SlotAt(bar, index);
        ak::Point at{};
        // SlotAt finds a slot through its icon, so a missing icon and a missing slot end in the
        // same message; so does a place that cannot be put on the screen.
        if (slot == nullptr || !pilot::ViewPointOf(slot->get_position(), &at))
            return fail("the bar's slot has no icon");
        const double width = TE::Screen::get_width() * pilot::PointsPerPixel();
        const double height = TE::Screen::get_height() * pilot::PointsPerPixel();
        const bool along = s_state.aways == 0;
        // The first drag sets out sideways and the other two downwards. For a slot at (200, 80)
        // the first one moves to (212, 80), then to (281, 80) half way, and ends at (350, 80).
        const ak::Point first = along ? ak::Point{at.x + kFirstMovePoints, at.y} : ak::Point{at.x, at.y + kFirstMovePoints};
        const ak::Point end = along ? ak::Point{at.x + kAlongPoints, at.y} : ak::Point{width * 0.9, height * 0.9};
        const ak::Point middle{(first.x + end.x) / 2, (first.y + end.y) / 2};
        Finger({"touch 1 " + pilot::PointText(at), "move 1 " + pilot::PointText(first), "move 1 " + pilot::PointText(middle),
                "move 1 " + pilot::PointText(end), "lift 1"});
        // The steps queued above start at the next refresh, so the slots still stand where they
        // were before this drag.
        s_state.slotsBefore = SlotPoints(bar);
        Go(Step::WaitAway);
        return Progress::Running;
    }
    case Step::WaitAway:
    {
        // The five steps of the drag lie four player frames apart from first to last; the wait
        // covers them and leaves time for the drop.
        if (s_state.waited < 12)
            return Progress::Running;
        const int32_t index = AwayIndex(bar);
        LevelManager* level = Level();
        // Tells whether the drag moved the bar's slots, against the places read when it was
        // queued. Less than one point counts as no move, so rounding is not reported.
        const double shift = SlotShift(bar);
        char moved[64];
        std::snprintf(moved, sizeof moved, "moved %.0f points", shift);
        std::printf("GamePartsBarPilot: the %s dragged from its slot %s and let go off the grid: %s left, %s, the "
                    "level %s, the bar's slots %s\n",
                    NameAt(bar, index).c_str(), s_state.aways == 0 ? "along the bar" : "down and away",
                    TextOf(SlotAt(bar, index), PartsBar::kCountLabelName).c_str(),
                    Build()->IsDragging() ? "still held" : "not held",
                    level != nullptr && level->get_GameState() == LevelState::Building ? "building" : "not building",
                    shift < 1.0 ? "where they were" : moved);
        std::fflush(stdout);
        // The count is raised here, after the last use of AwayIndex. It becomes 1, 2 and 3 after
        // the three drags, and 3 leads to the reload.
        Go(++s_state.aways < 3 ? Step::DragAway : Step::Reload);
        return Progress::Running;
    }
    case Step::TapCustomize:
    {
        if (s_state.waited < 4)
            return Progress::Running;
        // A badge that is not found and one that is inactive both print as hidden.
        TE::GameObject* badge = TE::GameObject::Find(S("HUD/Construction/CustomizeButton/CustomizeBadge"));
        std::printf("GamePartsBarPilot: the customization button's new badge %s\n",
                    TE::Object::op_Implicit(badge) && badge->get_activeInHierarchy() ? "shown" : "hidden");
        TE::GameObject* button = TE::GameObject::Find(S("HUD/Construction/CustomizeButton"));
        if (!TE::Object::op_Implicit(button) || !TapAt(button->get_transform()->get_position()))
            return fail("no HUD/Construction/CustomizeButton to tap");
        Go(Step::WaitPanel);
        return Progress::Running;
    }
    case Step::WaitPanel:
    {
        CustomizationPanel* panel = Panel();
        // The panel may exist while closed, so its active flag decides whether the tap opened it.
        if (panel == nullptr || !panel->get_gameObject()->get_activeSelf())
            return s_state.waited > kAnswerFrames ? fail("the customization button's tap opened no panel")
                                                  : Progress::Running;
        if (s_state.waited < 4)
            return Progress::Running;
        std::printf("GamePartsBarPilot: the customization panel opened, the bar's frame icon %s, the panel "
                    "marks %s\n",
                    FrameIcon(bar).c_str(), MarkedLooks().c_str());
        Go(Step::TapLook);
        return Progress::Running;
    }
    case Step::TapLook:
    {
        if (s_state.waited < 4)
            return Progress::Running;
        TE::Transform* button = Panel()->get_transform()->Find(S(kLook));
        if (!TE::Object::op_Implicit(button) || !TapAt(button->get_position()))
            return fail("the panel has no button of the frame's custom look");
        // Read again before each of the two taps, so the second line shows what choosing the same
        // look again adds.
        s_state.experience = Experience();
        Go(Step::WaitLook);
        return Progress::Running;
    }
    case Step::WaitLook:
    {
        if (s_state.waited < 8)
            return Progress::Running;
        BasePart* look = Look(kLook);
        // Raised before printing, so the first choice prints plainly and the second with " again".
        // The second also ends the loop back to TapLook.
        ++s_state.choices;
        std::printf("GamePartsBarPilot: %s chosen%s: the frame's custom part %d, the bar's frame icon %s, "
                    "experience +%d, first uses %d, new %s, the panel marks %s\n",
                    kLook, s_state.choices > 1 ? " again" : "",
                    CollectibleProgress::GetSelectedCustomPart(kFrameType), FrameIcon(bar).c_str(),
                    Experience() - s_state.experience, Panel()->m_firstUses,
                    CollectibleProgress::IsNew(look) ? "yes" : "no", MarkedLooks().c_str());
        Go(s_state.choices > 1 ? Step::TapClose : Step::TapLook);
        return Progress::Running;
    }
    case Step::TapClose:
    {
        TE::Transform* button = Panel()->get_transform()->Find(S("Close"));
        if (!TE::Object::op_Implicit(button) || !TapAt(button->get_position()))
            return fail("the panel has no close button");
        Go(Step::WaitPanelClosed);
        return Progress::Running;
    }
    case Step::WaitPanelClosed:
        // A panel that is gone and one that is merely inactive both count as closed.
        if (Panel() != nullptr && Panel()->get_gameObject()->get_activeSelf())
            return s_state.waited > kAnswerFrames ? fail("the close button did not close the panel")
                                                  : Progress::Running;
        std::printf("GamePartsBarPilot: the customization panel closed\n");
        std::fflush(stdout);
        Go(Step::Done);
        return Progress::Done;
    case Step::Reload:
        if (!GameSession::IsInstantiated())
            return fail("no game session to reload the level");
        std::printf("GamePartsBarPilot: reloading the level\n");
        std::fflush(stdout);
        // The old level's bar can still be found for some passes after the reload is asked for.
        // Its instance id lets WaitReloaded tell it from the new one.
        s_state.barId = bar != nullptr ? bar->GetInstanceID() : 0;
        GameSession::get_Instance()->ReloadActiveScene(true);
        // The step must be set now, since the next call may come from the reloaded level, which
        // then carries on from WaitReloaded.
        Go(Step::WaitReloaded);
        return Progress::Running;
    case Step::WaitReloaded:
    {
        // Called again by the reloaded level's pilot once it builds.
        if (bar == nullptr || bar->GetInstanceID() == s_state.barId || bar->m_grid->get_ItemCount() < 2)
            return s_state.waited > 4 * kAnswerFrames ? fail("the reloaded level's bar shows no slots")
                                                      : Progress::Running;
        // Reached once another bar with at least two slots is there. Loading a level takes longer
        // than an answer, so the limit above is four times the usual one, 360 passes.
        if (s_state.waited < 4)
            return Progress::Running;
        int32_t locked = 0, highlighted = 0;
        const std::string slots = Slots(bar, &locked, &highlighted);
        std::printf("GamePartsBarPilot: after the reload: %s, %d highlighted\n", slots.c_str(), highlighted);
        Go(Step::AskPowerUp);
        return Progress::Running;
    }
    case Step::AskPowerUp:
    {
        // The first power-up asked for with none left: the level asks the screen host for its offer.
        GameProgress::SetCounter(1, 0);
        // Sent after the counter was set to 0, because the offer is the level's answer to a
        // power-up the player has none of.
        EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::PowerUpA});
        Go(Step::WaitOffer);
        return Progress::Running;
    }
    case Step::WaitOffer:
    {
        ScreenHost* host = ScreenHost::IsInstantiated() ? ScreenHost::get_Instance() : nullptr;
        // The offer's screen can exist while hidden, so the test that follows asks for active in
        // the hierarchy.
        TE::GameObject* screen = host != nullptr ? host->GetScreen() : nullptr;
        if (screen == nullptr || !screen->get_activeInHierarchy() || s_state.waited < 4)
            return s_state.waited > kAnswerFrames ? fail("the item offer does not show") : Progress::Running;
        TE::Transform* close = screen->get_transform()->Find(S("Close"));
        std::printf("GamePartsBarPilot: the item offer of code %s shown: '%s', '%s', '%s'\n",
                    rt::StringToUtf8(host->m_offerCode).c_str(),
                    TextOf(screen->get_transform(), ScreenHost::kTitleLabel).c_str(),
                    TextOf(screen->get_transform(), ScreenHost::kTextLabel).c_str(),
                    TextOf(screen->get_transform(), ScreenHost::kSecondLabel).c_str());
        // Stops before the close button is tapped, so the offer is still on the screen.
        if (StopAt("offer"))
            return Progress::Stop;
        if (!TE::Object::op_Implicit(close) || !TapAt(close->get_position()))
            return fail("the item offer has no close button");
        Go(Step::WaitOfferClosed);
        return Progress::Running;
    }
    case Step::WaitOfferClosed:
    {
        // WaitOffer has already used the host, so it is taken here without asking whether it
        // exists.
        ScreenHost* host = ScreenHost::get_Instance();
        if (host->get_IsOfferShown())
            return s_state.waited > kAnswerFrames ? fail("the item offer does not close") : Progress::Running;
        std::printf("GamePartsBarPilot: the item offer closed, its screen %s\n",
                    host->GetScreen()->get_activeSelf() ? "shown" : "hidden");
        // From here on Wanted turns the dash level down and still accepts the lift level.
        Go(Step::DashDone);
        return Progress::Done;
    }
    case Step::DashDone:
        return Progress::Done;
    case Step::TapHidden:
    {
        HiddenPartPickup* hidden = Hidden();
        // Tested ahead of the wait, so a level without the pickup fails on the first pass. It also
        // fails here if the pickup is gone before the last tap.
        if (hidden == nullptr)
            return fail("the lift level has no hidden part");
        if (s_state.waited < 4)
            return Progress::Running;
        if (!TapAt(hidden->get_transform()->get_position()))
            return fail("no main camera");
        // Counted when the tap is queued; WaitHidden prints this number and decides by it.
        ++s_state.taps;
        Go(Step::WaitHidden);
        return Progress::Running;
    }
    case Step::WaitHidden:
    {
        if (s_state.waited < 6)
            return Progress::Running;
        HiddenPartPickup* hidden = Hidden();
        BasePart* look = Look(kLook);
        // The pickup can be gone after the last tap, in which case -1 is printed for the taps
        // needed. Whether the look was collected is read from the saved progress and not from the
        // pickup.
        std::printf("GamePartsBarPilot: hidden part tap %d: %d more needed, %s %s\n", s_state.taps,
                    hidden != nullptr ? hidden->m_tapsNeeded : -1, kLook,
                    TE::Object::op_Implicit(look) && CollectibleProgress::IsCollected(look)
                        ? "collected"
                        : "not collected");
        // After taps 1 and 2 the part is tapped again; after tap 3 the reward dialog is awaited.
        Go(s_state.taps < kHiddenTaps ? Step::TapHidden : Step::WaitReward);
        return Progress::Running;
    }
    case Step::WaitReward:
    {
        // The find's reward dialog over the building screen: its number, the new look, the coins paid.
        auto* dialog = TE::Object::FindObjectOfType<RewardDialog>();
        if (!TE::Object::op_Implicit(dialog) || !dialog->get_IsOpen() || s_state.waited < 4)
            return s_state.waited > kAnswerFrames ? fail("the find opened no reward dialog") : Progress::Running;
        // A missing content object is no failure here: TextOf takes it and prints "?" for each of
        // the three texts.
        TE::Transform* content = dialog->get_transform()->Find(S(RewardDialog::kContentName));
        std::printf("GamePartsBarPilot: the find's reward dialog: '%s', '%s', '%s', balance %d\n",
                    TextOf(content, RewardDialog::kTitleName).c_str(),
                    TextOf(content, RewardDialog::kFirstCountName).c_str(),
                    TextOf(content, RewardDialog::kSecondCountName).c_str(), GameProgress::GetBalance());
        std::fflush(stdout);
        if (StopAt("found"))
            return Progress::Stop;
        // Read before OK is tapped, as the effects counted afterwards are the ones that closing
        // the dialog sets off.
        s_state.rewardEffects = SnapshotCamera::get_Instance() != nullptr
                                    ? SnapshotCamera::get_Instance()->m_rewardEffects
                                    : -1;
        Go(Step::TapRewardOk);
        return Progress::Running;
    }
    case Step::TapRewardOk:
    {
        auto* dialog = TE::Object::FindObjectOfType<RewardDialog>();
        // The dialog is looked up again on this pass, and one that has gone by itself ends in the
        // same failure as a missing button.
        TE::Transform* ok = TE::Object::op_Implicit(dialog) ? dialog->get_transform()->Find(S("OK")) : nullptr;
        if (!TE::Object::op_Implicit(ok) || !TapAt(ok->get_position()))
            return fail("the reward dialog has no OK button");
        Go(Step::WaitRewardClosed);
        return Progress::Running;
    }
    case Step::WaitRewardClosed:
    {
        auto* dialog = TE::Object::FindObjectOfType<RewardDialog>();
        // Closed means that no dialog can be found any more. WaitReward asks for get_IsOpen
        // instead, since there a dialog that exists may not be open yet.
        if (TE::Object::op_Implicit(dialog) || s_state.waited < 4)
            return s_state.waited > kAnswerFrames ? fail("the reward dialog's OK did not close it")
                                                  : Progress::Running;
        SnapshotCamera* presenter = SnapshotCamera::get_Instance();
        // The counter keeps running over the level, so the difference is printed: 2 before and 3
        // after give "1 reward effect".
        std::printf("GamePartsBarPilot: the reward dialog closed: %d reward effect%s of %d coins\n",
                    presenter != nullptr ? presenter->m_rewardEffects - s_state.rewardEffects : 0,
                    presenter != nullptr && presenter->m_rewardEffects - s_state.rewardEffects == 1 ? "" : "s",
                    presenter != nullptr ? presenter->m_rewardCount : 0);
        std::fflush(stdout);
        Go(Step::TapCustomize);
        return Progress::Running;
    }
    case Step::Done:
        return Progress::Done;
    }
    // Each case above returns by itself, so this is reached only with a value that has no case.
    return Progress::Running;
}
} // namespace game_parts_bar
