/*
 * Plays the garage's controls as a player would, one step per Update call: a step queues a
 * scripted touch or key, and the wait step after it polls the game's own objects until the effect
 * shows or kAnswerFrames runs out. TORVO_GARAGE_PART chooses the route: "bar" buys locked parts
 * through the purchase dialog, "customization" chooses a look twice in the panel, and otherwise
 * the picker is dragged, scrolled by a marker and chosen from, with "picker" leaving it open at
 * the end. The position within the route lives in s_state between calls. Unlocks, flags and
 * balances are written before the tap whose screen should show them.
 */
#include "tools/player/GaragePickerPilot.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/GameBehaviour.h"
#include "game/core/GameProgress.h"
#include "game/level/LevelManager.h"
#include "game/level/ScreenHost.h"
#include "game/level/hud/ConstructionScreen.h"
#include "game/level/hud/CustomizationButton.h"
#include "game/level/hud/CustomizationPanel.h"
#include "game/level/hud/PartsBar.h"
#include "game/level/hud/ScrollingItemGrid.h"
#include "game/level/parts/CollectibleProgress.h"
#include "game/ui/GameData.h"
#include "game/ui/picker/FeaturedPartMode.h"
#include "game/ui/picker/PartListScreen.h"
#include "game/ui/picker/PartListScrollBar.h"
#include "game/ui/shop/PurchaseDialog.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/appkit/Backend.h"
#include "platform/runtime/Runtime.h"
#include "tools/player/PilotPoints.h"

namespace garage_picker
{
namespace
{
namespace TE = TorvoEngine;

// The variants the player has collected before the level, and the one the pilot chooses.
constexpr const char* kCollected[] = {"Wing Star", "Frame Oak"};
// Serves both as the custom part's name that Start unlocks and as the object name FrameOf searches
// for, so it has to be one of kCollected.
constexpr const char* kChosen = "Wing Star";
// Has to agree with Start, which gives names beginning with "Wing" type 15; with another type
// FrameOf finds no frame and TapMarker fails.
constexpr int32_t kChosenType = 15;
// The drag: from the gap between the first two groups, four moves to the left, the last a short one, so
// that the board glides a few frames after the release.
constexpr float kDragMoves[] = {-1.5f, -1.5f, -1.5f, -0.145f};
// Player frames a step may take to be answered.
constexpr int32_t kAnswerFrames = 90;
// Two display refreshes a player frame: each move reaches the game in a frame of its own.
constexpr uint64_t kFrameRefreshes = 2;
// Frames the pilot looks at the open picker before it quits (TORVO_GARAGE_PART=picker).
constexpr int32_t kLookFrames = 30;

// The steps of three routes, listed in playing order. The code moves between them through Go and
// does no arithmetic on the values, so a new step needs its own case in Update and a Go that leads
// to it.
enum class Step
{
    // The parts bar (TORVO_GARAGE_PART=bar).
    WaitBar,
    // Played twice: WaitBought returns here once, so the dialog is seen with a balance of 8 and
    // then of 9.
    TapLocked,
    WaitDialog,
    TapBuy,
    WaitBought,
    // The customization panel (TORVO_GARAGE_PART=customization).
    CustomizeStart,
    WaitPanel,
    TapLook,
    WaitLook,
    TapLookAgain,
    WaitLookAgain,
    TapClose,
    WaitPanelClosed,
    // The step a run begins in. Update diverts it to CustomizeStart or WaitBar when the
    // environment asks for those routes; otherwise the picker route starts here.
    Start,
    WaitOpen,
    Drag,
    WaitRelease,
    WaitSnap,
    TapMarker,
    WaitMarker,
    TapChoice,
    WaitChoice,
    Close,
    WaitClosed,
    // Takes the place of Close and WaitClosed when TORVO_GARAGE_PART is "picker".
    Look,
    Done,
};

// What has to survive from one Update call to the next. Go resets only the step and its counter;
// the other values stay until a step writes them again.
struct State
{
    Step step = Step::Start;
    // Update calls spent in the current step, the present one included: a step entered through Go
    // sees 1 on its first call, so a test for "waited < 4" lets the fourth call through.
    int32_t waited = 0;
    // Shared between routes: the bar route keeps the balance under trial here (8, then 9), while
    // the picker route counts the frames the board glides. One run follows one route, so the two
    // uses do not meet.
    int32_t glideFrames = 0;
    // The board's velocity on the frame WaitRelease first sees the drag over, kept because the
    // glide has run out by the time WaitSnap prints it.
    float releaseVelocity = 0.0f;
    // The display refresh at which the script lifts the dragging finger. WaitRelease needs it
    // because m_dragging is also false before the touch has reached the picker.
    uint64_t liftAt = 0;
};
State s_state;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// The customization button's construction screen: hidden by the open panel, its object is inactive and
// no scene search finds it.
ConstructionScreen* ButtonsScreen()
{
    TE::GameObject* button = TE::GameObject::Find(S("HUD/CustomizeButton"));
    auto* opener = TE::Object::op_Implicit(button) ? button->GetComponent<CustomizationButton>() : nullptr;
    // The button's own reference reaches the screen even while it is inactive; the search is a
    // fallback for a scene without the button. Either way the result can be null, so callers test
    // it.
    ConstructionScreen* screen = TE::Object::op_Implicit(opener) ? opener->m_constructionScreen : nullptr;
    return TE::Object::op_Implicit(screen) ? screen : TE::Object::FindObjectOfType<ConstructionScreen>();
}

// Without a pilot backend this gives 0, which is below the lift refresh Drag stores, so
// WaitRelease then runs into its bound instead of taking the drag for finished.
uint64_t Refreshes()
{
    ak::Backend* backend = ak::CurrentPilotBackend();
    return backend != nullptr ? backend->PilotRefreshes() : 0;
}

// Steps have the form "refresh:action", joined by semicolons.
void Script(const std::string& steps)
{
    pilot::AddPilotScript("GaragePickerPilot", steps);
}

using pilot::PointText;

// A tap with the second finger on a world point: down, then up two player frames later.
bool TapAt(TE::Vector3 world)
{
    // A point that cannot be projected to the view queues nothing and returns false, which callers
    // turn into a failure.
    ak::Point point{};
    if (!pilot::ViewPointOf(world, &point))
        return false;
    // With the next refresh at 100 the script reads "100:touch 2 ...;104:lift 2": two player
    // frames of two refreshes each.
    const uint64_t k = pilot::NextPilotRefresh();
    Script(std::to_string(k) + ":touch 2 " + PointText(point) + ";" +
           std::to_string(k + 2 * kFrameRefreshes) + ":lift 2");
    // True means the tap is queued, not that it hit anything; the following wait step finds that
    // out.
    return true;
}

// Passes the static instance on only if the engine's object test accepts it, so callers need to
// compare with nullptr alone.
PartListScreen* Picker()
{
    PartListScreen* picker = PartListScreen::s_instance;
    return TE::Object::op_Implicit(picker) ? picker : nullptr;
}

// The frame of the named variant, else null.
TE::GameObject* FrameOf(PartListScreen* picker, int32_t partType, const char* name)
{
    // Searches the tiers in rising order and returns the first frame whose object name matches
    // exactly. A tier without a list is skipped.
    for (int32_t tier = 0; tier < PartListScreen::kTierCount; ++tier)
        if (rt::List<TE::GameObject*>* frames = picker->GetIcons(partType, tier))
            for (int32_t i = 0; i < frames->get_Count(); ++i)
                if (TE::GameObject* frame = frames->get_Item(i);
                    TE::Object::op_Implicit(frame) && rt::StringToUtf8(frame->get_name()) == name)
                    return frame;
    return nullptr;
}

// Looks at the holder's first child only. A missing or empty holder, or a first child of another
// name, counts as no badge.
bool HasBadge(TE::GameObject* frame)
{
    TE::Transform* holder = frame->get_transform()->Find(S(PartListScreen::kBadgeHolderName));
    return TE::Object::op_Implicit(holder) && holder->get_childCount() > 0 &&
           rt::StringToUtf8(holder->GetChild(0)->get_gameObject()->get_name()) ==
               PartListScreen::kNewBadgeName;
}

// Counts entries whose marker object is still alive, so an entry left in the table after its
// marker is gone adds nothing. Without a scroll bar the count is 0.
int32_t MarkerCount(PartListScreen* picker)
{
    auto* bar = rt::As<PartListScrollBar>(picker->m_scrollBar);
    int32_t live = 0;
    if (bar != nullptr && bar->m_markers != nullptr)
        for (auto entry : *bar->m_markers)
            live += entry.Value != nullptr && TE::Object::op_Implicit(entry.Value->m_marker) ? 1 : 0;
    return live;
}

// Adds up the frames of every group and tier, using the group's key as the part type; missing
// lists add nothing.
int32_t FrameCount(PartListScreen* picker)
{
    int32_t frames = 0;
    for (auto entry : *picker->m_groups)
        for (int32_t tier = 0; tier < PartListScreen::kTierCount; ++tier)
            if (rt::List<TE::GameObject*>* list = picker->GetIcons(entry.Key, tier))
                frames += list->get_Count();
    return frames;
}

// Resets the counter together with the step, which gives the new step its full bound and lets Look
// recognise its first call by a count of 1.
void Go(Step step)
{
    s_state.step = step;
    s_state.waited = 0;
}

// Matches the whole value, so an unset variable or any other text is false and leaves the default
// route in force.
bool GaragePart(const char* name)
{
    const char* part = std::getenv("TORVO_GARAGE_PART");
    return part != nullptr && std::string(part) == name;
}

bool LookOnly()
{
    return GaragePart("picker");
}

CustomizationPanel* Panel()
{
    CustomizationPanel* panel = CustomizationPanel::s_instance;
    return TE::Object::op_Implicit(panel) ? panel : nullptr;
}

// Gives -1 when the scene has no level manager, so the printed line still shows a number.
int32_t LevelState()
{
    auto* level = TE::Object::FindObjectOfType<LevelManager>();
    return TE::Object::op_Implicit(level) ? level->get_GameState() : -1;
}

// The panel's button of the named look, else null.
TE::GameObject* PanelButton(CustomizationPanel* panel, const char* name)
{
    TE::Transform* button = panel->get_transform()->Find(S(name));
    return TE::Object::op_Implicit(button) ? button->get_gameObject() : nullptr;
}

// The board at rest on its target.
bool Settled(PartListScreen* picker)
{
    // All three tests are needed: a finger can hold the board still, a slow board can still be
    // away from its target, and a moving one can pass over it. The position is compared within
    // 0.001 because it is a float.
    return !picker->m_dragging && std::fabs(picker->m_velocity) <= PartListScreen::kGlideStop &&
           std::fabs(picker->ContentX() - picker->m_targetX) < 0.001f;
}
} // namespace

// Call once per player frame. Running asks for another call; Failed comes with *failure set to a
// string literal, and in the other cases *failure is left untouched. Done ends the full picker
// route, Stop the routes chosen by TORVO_GARAGE_PART.
Progress Update(const char** failure)
{
    // Counted before the switch, so the time limits include the present frame: with a bound of 90
    // a step fails on its 91st call.
    ++s_state.waited;
    PartListScreen* picker = Picker();
    auto fail = [&](const char* why)
    {
        *failure = why;
        return Progress::Failed;
    };
    // Only the first call can be diverted, since no step leads back to Start. The step is set
    // directly rather than through Go, so the new step runs in this same call.
    if (s_state.step == Step::Start && GaragePart("customization"))
        s_state.step = Step::CustomizeStart;
    if (s_state.step == Step::Start && GaragePart("bar"))
        s_state.step = Step::WaitBar;
    CustomizationPanel* panel = Panel();
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    // The second collected variant, looked up as part type 5. It is null without game data;
    // CustomizeStart fails in that case, before WaitLook hands it to CollectibleProgress.
    BasePart* look =
        data != nullptr ? data->GetCustomPart(5, data->GetCustomPartIndex(5, S(kCollected[1]))) : nullptr;
    switch (s_state.step)
    {
    // Waits until the grid holds at least two slots, then describes the whole bar in one line
    // before anything is bought.
    case Step::WaitBar:
    {
        auto* bar = TE::Object::FindObjectOfType<PartsBar>();
        if (!TE::Object::op_Implicit(bar) || bar->m_grid == nullptr || bar->m_grid->get_ItemCount() < 2)
            return s_state.waited > kAnswerFrames ? fail("the parts bar shows no slots") : Progress::Running;
        std::string slots;
        for (int32_t i = 0; i < bar->m_grid->m_items->get_Count(); ++i)
        {
            TE::GameObject* slot = bar->m_grid->m_items->get_Item(i);
            // A slot without an ItemButton is taken as locked, the same test TapLocked and
            // WaitBought use. It also decides which label is read: the missing count or the count
            // left.
            const bool locked = !TE::Object::op_Implicit(slot->GetComponent<ItemButton>());
            TE::Transform* label = slot->get_transform()->Find(
                S(locked ? PartsBar::kMissingLabelName : PartsBar::kCountLabelName));
            auto* text = TE::Object::op_Implicit(label) ? label->GetComponent<TE::TextMesh>() : nullptr;
            // Relies on the bar's entries and the grid's items sharing one order, as both are read
            // with the same index.
            PartEntry* entry = bar->m_entries->get_Item(i);
            const char* name = vehicle::PartTypeName(entry->m_part->m_partType);
            slots += (i > 0 ? ", " : "") + std::string(name != nullptr ? name : "?") +
                     (locked ? " locked, " : " ") +
                     (TE::Object::op_Implicit(text) ? rt::StringToUtf8(text->get_text()) : std::string("?")) +
                     (locked ? " missing" : " left");
        }
        std::printf("GaragePickerPilot: the parts bar in mode %s: %s; %d offer%s\n",
                    rt::StringToUtf8(PartsBar::ModeIdentifier()).c_str(), slots.c_str(),
                    bar->m_offers->get_Count(), bar->m_offers->get_Count() == 1 ? "" : "s");
        s_state.glideFrames = 8; // the first balance tried
        Go(Step::TapLocked);
        return Progress::Running;
    }
    case Step::TapLocked:
    {
        auto* bar = TE::Object::FindObjectOfType<PartsBar>();
        // Leaves the bar a few frames after the previous step before its slots are searched.
        if (s_state.waited < 4)
            return Progress::Running;
        // Set before the tap, so the dialog that the tap opens meets this balance. The second
        // round overwrites whatever the first purchase left.
        GameProgress::SetBalance(s_state.glideFrames);
        for (int32_t i = 0; i < bar->m_grid->m_items->get_Count(); ++i)
            if (TE::GameObject* slot = bar->m_grid->m_items->get_Item(i);
                !TE::Object::op_Implicit(slot->GetComponent<ItemButton>()))
            {
                // Only the first locked slot is tapped. In the second round that is the first one
                // still locked, and if none is left the run fails below.
                if (!TapAt(slot->get_transform()->get_position()))
                    return fail("no main camera");
                Go(Step::WaitDialog);
                return Progress::Running;
            }
        return fail("the parts bar has no locked slot");
    }
    // The counter runs from the tap, not from the dialog's opening, so the wait for four frames
    // covers both the tap's lift and the opening.
    case Step::WaitDialog:
    {
        auto* bar = TE::Object::FindObjectOfType<PartsBar>();
        PurchaseDialog* dialog = bar->m_unlockDialog;
        if (dialog == nullptr || !TE::Object::op_Implicit(dialog) || !dialog->get_IsOpen())
            return s_state.waited > kAnswerFrames ? fail("the locked slot's press opened no dialog")
                                                  : Progress::Running;
        if (s_state.waited < 4)
            return Progress::Running;
        std::printf("GaragePickerPilot: with a balance of %d the locked wing's dialog asks %s\n",
                    s_state.glideFrames, rt::StringToUtf8(dialog->get_Text()).c_str());
        Go(Step::TapBuy);
        return Progress::Running;
    }
    case Step::TapBuy:
    {
        auto* bar = TE::Object::FindObjectOfType<PartsBar>();
        // The dialog is used without a null test because WaitDialog has just seen it open.
        TE::Transform* buy = bar->m_unlockDialog->get_transform()->Find(S("Buy"));
        if (!TE::Object::op_Implicit(buy) || !TapAt(buy->get_position()))
            return fail("the dialog has no buy button");
        Go(Step::WaitBought);
        return Progress::Running;
    }
    case Step::WaitBought:
    {
        auto* bar = TE::Object::FindObjectOfType<PartsBar>();
        PurchaseDialog* dialog = bar->m_unlockDialog;
        // A closed dialog is the sign that the press was answered; whether the purchase went
        // through is read from the balance, progress and slots printed below.
        if (dialog->get_IsOpen())
            return s_state.waited > kAnswerFrames ? fail("the buy button did not close the dialog")
                                                  : Progress::Running;
        if (s_state.waited < 4)
            return Progress::Running;
        // The instance is requested only if the host already exists; without one the panel is
        // printed as "none" and there is nothing to close.
        ScreenHost* host =
            Singleton<ScreenHost>::IsInstantiated() ? Singleton<ScreenHost>::get_Instance() : nullptr;
        rt::String* panelKey = host != nullptr ? host->get_PanelKey() : nullptr;
        int32_t locked = 0, highlighted = 0;
        for (int32_t i = 0; i < bar->m_grid->m_items->get_Count(); ++i)
        {
            TE::GameObject* slot = bar->m_grid->m_items->get_Item(i);
            locked += TE::Object::op_Implicit(slot->GetComponent<ItemButton>()) ? 0 : 1;
            // Matches names that begin with "BarUnlockEffect", since rfind from position 0 can
            // match only at the start; a suffix after it does not matter.
            for (int32_t c = 0; c < slot->get_transform()->get_childCount(); ++c)
                highlighted +=
                    rt::StringToUtf8(slot->get_transform()->GetChild(c)->get_gameObject()->get_name())
                                .rfind("BarUnlockEffect", 0) == 0
                        ? 1
                        : 0;
        }
        std::printf(
            "GaragePickerPilot: confirmed: balance %d, bought progress %d, the screen host's panel %s, %d "
            "locked slot%s, %d highlighted\n",
            GameProgress::GetBalance(), PartsBar::GetBoughtCount(),
            panelKey != nullptr ? rt::StringToUtf8(panelKey).c_str() : "none", locked, locked == 1 ? "" : "s",
            highlighted);
        std::fflush(stdout);
        // Closes the panel after its key has been read, so that the second round starts without
        // it.
        if (host != nullptr)
            host->ClosePanel();
        // The balance doubles as the round marker: 8 becomes 9 and the purchase is repeated; 9
        // ends the route.
        if (s_state.glideFrames == 8)
        {
            s_state.glideFrames = 9;
            Go(Step::TapLocked);
            return Progress::Running;
        }
        Go(Step::Done);
        return Progress::Stop;
    }
    case Step::CustomizeStart:
    {
        if (!TE::Object::op_Implicit(look))
            return fail("the frame's first custom part is missing from the game data");
        // The look has to be collected before the panel opens, so the unlock comes ahead of the
        // tap.
        CollectibleProgress::Unlock(look, S("pilot"));
        TE::GameObject* button = TE::GameObject::Find(S("HUD/CustomizeButton"));
        if (!TE::Object::op_Implicit(button) || !TapAt(button->get_transform()->get_position()))
            return fail("no HUD/CustomizeButton to tap");
        Go(Step::WaitPanel);
        return Progress::Running;
    }
    case Step::WaitPanel:
    {
        if (panel == nullptr || !panel->get_gameObject()->get_activeSelf())
            return s_state.waited > kAnswerFrames ? fail("the customization button's tap opened no panel")
                                                  : Progress::Running;
        ConstructionScreen* screen = ButtonsScreen();
        // A screen that is not found prints "shown" here and "hidden" after the panel closes, in
        // both places the opposite of what a working panel gives, so it stands out in the log.
        std::printf(
            "GaragePickerPilot: the customization panel opened on part types %d, the level in state %d, "
            "the construction screen %s\n",
            panel->m_allowedPartTypes != nullptr ? panel->m_allowedPartTypes->get_Count() : 0, LevelState(),
            TE::Object::op_Implicit(screen) && !screen->m_shown ? "hidden" : "shown");
        Go(Step::TapLook);
        return Progress::Running;
    }
    case Step::TapLook:
    // Both taps share this code; the step tells them apart, and it is read for Go's argument
    // before Go overwrites it.
    case Step::TapLookAgain:
    {
        if (s_state.waited < 4)
            return Progress::Running;
        TE::GameObject* button = PanelButton(panel, kCollected[1]);
        if (button == nullptr || !TapAt(button->get_transform()->get_position()))
            return fail("the panel has no button of the frame's first custom part");
        s_state.glideFrames = CollectibleProgress::GetSelectedCustomPart(5);
        Go(s_state.step == Step::TapLook ? Step::WaitLook : Step::WaitLookAgain);
        return Progress::Running;
    }
    case Step::WaitLook:
    case Step::WaitLookAgain:
    {
        const bool again = s_state.step == Step::WaitLookAgain;
        // The first tap counts as answered when type 5 has custom part 1 selected.
        if (!again && CollectibleProgress::GetSelectedCustomPart(5) != 1)
            return s_state.waited > kAnswerFrames ? fail("the tap on the look chose nothing")
                                                  : Progress::Running;
        // The second tap has no value to wait for, so it is given eight frames, well past its lift
        // after two, and then whatever came of it is printed. Comparing the two lines shows
        // whether choosing the same look again changed the first-use count.
        if (again && s_state.waited < 8)
            return Progress::Running;
        std::printf("GaragePickerPilot: %s %s: the frame's custom part %d, first uses %d, used %s, new %s\n",
                    kCollected[1], again ? "chosen again" : "chosen",
                    CollectibleProgress::GetSelectedCustomPart(5), panel->m_firstUses,
                    CollectibleProgress::IsUsed(look) ? "yes" : "no",
                    CollectibleProgress::IsNew(look) ? "yes" : "no");
        Go(again ? Step::TapClose : Step::TapLookAgain);
        return Progress::Running;
    }
    case Step::TapClose:
    {
        TE::GameObject* button = PanelButton(panel, "Close");
        if (button == nullptr || !TapAt(button->get_transform()->get_position()))
            return fail("the panel has no close button");
        Go(Step::WaitPanelClosed);
        return Progress::Running;
    }
    case Step::WaitPanelClosed:
    {
        // A panel that is gone counts as closed, just like an inactive one.
        if (panel != nullptr && panel->get_gameObject()->get_activeSelf())
            return s_state.waited > kAnswerFrames ? fail("the close button did not close the panel")
                                                  : Progress::Running;
        ConstructionScreen* screen = ButtonsScreen();
        std::printf(
            "GaragePickerPilot: the customization panel closed, the level in state %d, the construction "
            "screen %s\n",
            LevelState(), TE::Object::op_Implicit(screen) && screen->m_shown ? "shown" : "hidden");
        std::fflush(stdout);
        Go(Step::Done);
        return Progress::Stop;
    }
    case Step::Start:
    {
        // The player found these variants earlier; the featured part is on.
        auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
        if (data == nullptr)
            return fail("no game data");
        for (const char* name : kCollected)
        {
            std::string text = name;
            // The type follows from the name's beginning: "Wing Star" gives 15 and "Frame Oak"
            // gives 5. A variant with another prefix would be looked up as type 5.
            const int32_t type = text.rfind("Wing", 0) == 0 ? 15 : 5;
            BasePart* part = data->GetCustomPart(type, data->GetCustomPartIndex(type, S(name)));
            if (!TE::Object::op_Implicit(part))
                return fail("a collected variant is missing from the game data");
            CollectibleProgress::Unlock(part, S("pilot"));
        }
        // Switched on before the tap, so the featured part is already enabled when the picker
        // opens.
        GameProgress::SetBool(S(FeaturedPartMode::kEnabledKey), true, GameProgress::kLocal);
        TE::GameObject* button = TE::GameObject::Find(S("HUD/CustomPartButton"));
        if (!TE::Object::op_Implicit(button) || !TapAt(button->get_transform()->get_position()))
            return fail("no HUD/CustomPartButton to tap");
        Go(Step::WaitOpen);
        return Progress::Running;
    }
    case Step::WaitOpen:
        // Tests the whole hierarchy, because a picker under an inactive parent is active itself
        // but not visible.
        if (picker == nullptr || !picker->get_gameObject()->get_activeInHierarchy())
            return s_state.waited > kAnswerFrames ? fail("the custom-part button's tap opened no picker")
                                                  : Progress::Running;
        if (s_state.waited < 4)
            return Progress::Running;
        std::printf("GaragePickerPilot: the picker opened: %d groups, %d frames, content x %.2f, width %.2f, "
                    "%d marker%s\n",
                    picker->m_groups->get_Count(), FrameCount(picker), picker->ContentX(),
                    picker->m_contentWidth, MarkerCount(picker), MarkerCount(picker) == 1 ? "" : "s");
        Go(Step::Drag);
        return Progress::Running;
    case Step::Drag:
    {
        // From the gap between the frame's group and the wing's, in the middle row.
        const float gapX = picker->m_columnSpacing * 2.5f + picker->m_groupGap * 0.5f;
        TE::Transform* content = picker->m_content;
        TE::GameObject* rowFrame = FrameOf(picker, 5, "Frame Oak");
        if (rowFrame == nullptr)
            return fail("the board has no frame of the frame's first variant");
        // The height comes from a real frame, so the touch lands in that frame's row; the point is
        // in the content's local space and is converted to world space next.
        const TE::Vector3 local{gapX, rowFrame->get_transform()->get_localPosition().y, 0.0f};
        TE::Vector3 world = content->TransformPoint(local);
        ak::Point from{};
        if (!pilot::ViewPointOf(world, &from))
            return fail("no main camera");
        // With the next refresh at 100 the finger goes down at 100, moves at 102, 104, 106 and 108
        // and lifts at 110.
        uint64_t k = pilot::NextPilotRefresh();
        std::string script = std::to_string(k) + ":touch 1 " + PointText(from);
        for (float dx : kDragMoves)
        {
            k += kFrameRefreshes;
            // The offsets add up, each counted from the previous point: -1.5, -3.0, -4.5 and at
            // last -4.645 world units from the start.
            world.x += dx;
            ak::Point to{};
            pilot::ViewPointOf(world, &to);
            script += ";" + std::to_string(k) + ":move 1 " + PointText(to);
        }
        s_state.liftAt = k + kFrameRefreshes;
        script += ";" + std::to_string(s_state.liftAt) + ":lift 1";
        Script(script);
        std::printf("GaragePickerPilot: drag from content x %.2f\n", picker->ContentX());
        Go(Step::WaitRelease);
        return Progress::Running;
    }
    case Step::WaitRelease:
        // Both conditions matter: the refresh shows that the lift is due, m_dragging that the
        // picker has handled it.
        if (Refreshes() < s_state.liftAt || picker->m_dragging)
            return s_state.waited > kAnswerFrames ? fail("the drag never ended") : Progress::Running;
        s_state.releaseVelocity = picker->m_velocity;
        s_state.glideFrames = 0;
        Go(Step::WaitSnap);
        return Progress::Running;
    case Step::WaitSnap:
        // Counts this frame before testing for rest, so frames spent only closing in on the target
        // at low velocity are not counted as glide.
        if (std::fabs(picker->m_velocity) > PartListScreen::kGlideStop)
            ++s_state.glideFrames;
        if (!Settled(picker))
            return s_state.waited > kAnswerFrames ? fail("the board did not snap") : Progress::Running;
        std::printf(
            "GaragePickerPilot: released at %.2f a frame, glided %d frames, snapped to content x %.2f "
            "(ratio %.3f)\n",
            std::fabs(s_state.releaseVelocity), s_state.glideFrames, picker->ContentX(),
            picker->ScrollRatio(picker->ContentX()));
        Go(Step::TapMarker);
        return Progress::Running;
    case Step::TapMarker:
    {
        TE::GameObject* frame = FrameOf(picker, kChosenType, kChosen);
        TE::GameObject* marker = nullptr;
        // Markers are keyed by the frame object itself, so the frame has to be found first.
        if (frame == nullptr || !picker->m_markerByIcon->TryGetValue(frame, &marker) ||
            !TE::Object::op_Implicit(marker))
            return fail("the scroll bar shows no marker for the new variant");
        if (!TapAt(marker->get_transform()->get_position()))
            return fail("no main camera");
        Go(Step::WaitMarker);
        return Progress::Running;
    }
    case Step::WaitMarker:
    {
        // The board is still at rest from the snap when the tap is queued, so Settled alone would
        // pass at once. Six frames give the marker time to set a new target.
        if (s_state.waited < 6 || !Settled(picker))
            return s_state.waited > kAnswerFrames ? fail("the marker's tap did not scroll the board")
                                                  : Progress::Running;
        TE::GameObject* frame = FrameOf(picker, kChosenType, kChosen);
        if (frame == nullptr)
            return fail("the board has no frame of the new variant");
        // The frame's place on the board plus the board's offset: a frame at 6.5 on content at
        // -6.0 stands at 0.5.
        const float x = picker->ContentX() + frame->get_transform()->get_localPosition().x;
        std::printf(
            "GaragePickerPilot: the marker scrolled the board to content x %.2f: %s at x %.2f, its badge "
            "%s\n",
            picker->ContentX(), kChosen, x, HasBadge(frame) ? "shown" : "missing");
        Go(Step::TapChoice);
        return Progress::Running;
    }
    case Step::TapChoice:
    {
        TE::GameObject* frame = FrameOf(picker, kChosenType, kChosen);
        if (frame == nullptr || !TapAt(frame->get_transform()->get_position()))
            return fail("the new variant's frame cannot be tapped");
        Go(Step::WaitChoice);
        return Progress::Running;
    }
    case Step::WaitChoice:
    {
        const int32_t index = CollectibleProgress::GetSelectedCustomPart(kChosenType);
        // An index of 0 or below is taken as no custom part chosen yet.
        if (index <= 0)
            return s_state.waited > kAnswerFrames ? fail("the tap on the variant chose nothing")
                                                  : Progress::Running;
        TE::GameObject* frame = FrameOf(picker, kChosenType, kChosen);
        std::printf(
            "GaragePickerPilot: %s chosen: the wing's custom part %d, its badge %s, %d marker%s left\n",
            kChosen, index, frame != nullptr && HasBadge(frame) ? "shown" : "gone", MarkerCount(picker),
            MarkerCount(picker) == 1 ? "" : "s");
        Go(LookOnly() ? Step::Look : Step::Close);
        return Progress::Running;
    }
    case Step::Close:
        Script(std::to_string(pilot::NextPilotRefresh()) + ":key escape");
        Go(Step::WaitClosed);
        return Progress::Running;
    case Step::WaitClosed:
        // Accepts a picker that is gone as well as an inactive one.
        if (picker != nullptr && picker->get_gameObject()->get_activeSelf())
            return s_state.waited > kAnswerFrames ? fail("Escape did not close the picker")
                                                  : Progress::Running;
        std::printf("GaragePickerPilot: Escape closed the picker\n");
        Go(Step::Done);
        return Progress::Done;
    case Step::Look:
        // The board back at its left end by the other new variant's marker, so that the frame's group (its
        // featured and new variants) and the chosen wing show together.
        if (s_state.waited == 1)
        {
            TE::GameObject* frame = FrameOf(picker, 5, kCollected[1]);
            TE::GameObject* marker = nullptr;
            if (frame == nullptr || !picker->m_markerByIcon->TryGetValue(frame, &marker) ||
                !TE::Object::op_Implicit(marker) || !TapAt(marker->get_transform()->get_position()))
                return fail("the scroll bar shows no marker for the frame's new variant");
        }
        // The frame count keeps the board's rest before the tap from ending the step early. There
        // is no upper bound here: the step runs on until the board settles.
        if (s_state.waited >= kLookFrames && Settled(picker))
        {
            std::printf("GaragePickerPilot: the picker stays open\n");
            std::fflush(stdout);
            Go(Step::Done);
            return Progress::Stop;
        }
        return Progress::Running;
    case Step::Done:
        // Further calls after the end repeat the result the route finished with.
        return LookOnly() || GaragePart("customization") || GaragePart("bar") ? Progress::Stop
                                                                              : Progress::Done;
    }
    return Progress::Running;
}
} // namespace garage_picker
