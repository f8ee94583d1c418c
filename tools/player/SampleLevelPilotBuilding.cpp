// The sample level pilot's building: the level found, each part pressed on its panel or parts bar and
// dragged to its cell, the play button and the running vehicle's propeller tapped.
#include "tools/player/SampleLevelPilotState.h"

#include "tools/player/LevelExpectation.h"

#include "engine/scripting/api/core/SceneManagement.h"
#include "game/level/ScreenHost.h"
#include "game/ui/InGameMenu.h"

namespace sample_level_pilot
{

void SampleLevelPilot::FindTheLevel(LevelManager* level)
{
    // The level found is the one the pilots pressed for, else the run plays another level than it asked.
    if (level != nullptr && !s_State.levelChecked)
    {
        s_State.levelChecked = true;
        if (std::string failure; !pilot::CheckStartedLevel(LevelName(), &failure))
            return Fail(failure.c_str());
    }
    // The level opens with its preview, which a touch cuts short as a person's would.
    if (level != nullptr && level->get_GameState() == LevelState::PreviewStart && !s_State.nudged)
    {
        s_State.nudged = true;
        const double scale = PointsPerPixel();
        Tap(ak::Point{TE::Screen::get_width() * scale / 2, TE::Screen::get_height() * scale / 2});
    }
    BuildModeController* build = FindBuild(level);
    if (build == nullptr || level->get_GameState() != LevelState::Building ||
        !TE::Object::op_Implicit(TE::Camera::get_main()))
    {
        if (s_State.waited > 4 * kAnswerFrames)
        {
            const std::string why = level == nullptr
                                        ? std::string("no level")
                                        : "the level never reached its building state (state " +
                                              std::to_string(level->get_GameState()) +
                                              (build == nullptr ? ", no building screen)" : ")");
            Fail(why.c_str());
        }
        return;
    }
    std::printf("SampleLevelPilot: level '%s' loaded, building with %d stock entries on %d grid rows\n",
                LevelName().c_str(), build->m_entries->get_Count(), level->get_GridRows());
    if (KeyedDataTable* table = FindTable())
        std::printf("SampleLevelPilot: achievement table %s, %d records: %s\n",
                    table->m_readFromFile ? "read from its file" : "started anew", table->get_RecordCount(),
                    TableRecords(table).c_str());
    if (BreakableProp* crate = FindCrate();
        crate != nullptr && (LevelName() == "break" || LevelName() == "landing"))
    {
        if (BreakableProp* rock = FindProp("Rock"); rock != nullptr)
        {
            s_State.rockSeen = true;
            s_State.rockAt = rock->get_transform()->get_localPosition();
            s_State.rockTurn = rock->get_transform()->get_localRotation();
            std::printf("SampleLevelPilot: rock at (%.2f, %.2f), breaking above %.2f\n", s_State.rockAt.x,
                        s_State.rockAt.y, rock->m_breakThreshold);
        }
        TE::Transform* t = crate->get_transform();
        s_State.crateSeen = true;
        s_State.crateAt = t->get_localPosition();
        s_State.crateTurn = t->get_localRotation();
        std::printf("SampleLevelPilot: crate at (%.2f, %.2f), breaking above %.2f\n", s_State.crateAt.x,
                    s_State.crateAt.y, crate->m_breakThreshold);
        if (JointChain* chain = FindChain(); chain != nullptr)
        {
            s_State.linksSeen = std::min(chain->m_links->get_Count(), PilotState::kMaxLinks);
            for (int32_t i = 0; i < s_State.linksSeen; ++i)
                if (TE::Transform* link = chain->m_links->get_Item(i); TE::Object::op_Implicit(link))
                    if (auto* hinge = link->GetComponent<TE::HingeJoint>(); TE::Object::op_Implicit(hinge))
                    {
                        s_State.linkBreakForce[i] = hinge->get_breakForce();
                        s_State.linkAxis[i] = hinge->get_axis();
                    }
            // A chain the level's data left without its end anchor is no chain this level can be played
            // with: the pilot says so and fails.
            if (!TE::Object::op_Implicit(chain->m_endAnchor))
                return Fail("chain: the chain has no end anchor");
            const TE::Vector3 end = chain->m_endAnchor->get_position();
            std::printf("SampleLevelPilot: chain of %d links, its end anchor at (%.2f, %.2f)\n",
                        chain->m_links->get_Count(), end.x, end.y);
        }
    }
    Enter(IsGarage() || game_parts_bar::Wanted(LevelName()) ? Phase::Picker : Phase::PressEntry);
}

void SampleLevelPilot::PressEntry(LevelManager* level)
{
    // Another pilot of the scene may hold the touches while the building tutorial shows the player
    // what to do.
    if (s_touchesHeld)
        return;
    BuildModeController* build = FindBuild(level);
    const Plan plan = PlanOfLevel();
    if (build == nullptr || s_State.entry >= plan.length ||
        plan.steps[s_State.entry].entry >= build->m_entries->get_Count())
    {
        Enter(Phase::TapPlay);
        return;
    }
    s_State.dragStarted = false;
    s_State.nudged = false;
    // Where the parts bar is the building panel (a scene without a part panel), the parts come out of
    // its slots.
    const bool barBuilds = TE::Object::RtIsNull(build->m_panel);
    if (barBuilds && s_State.entry == 0 && BuyLockedParts(build))
        return;
    if (barBuilds && BarSlotPoint(build, plan.steps[s_State.entry].entry, &s_State.finger))
    {
        // Out of the bar's slot: the finger goes a short way straight down, towards the grid, first.
        s_State.nudged = true;
        const uint64_t k = NextRefresh();
        std::string script = Step(k, "touch 1 " + At(s_State.finger));
        s_State.finger.y += kBarTakeDistances * ItemButton::TakeDistance() * PointsPerPixel();
        script += ";" + Step(k + kStepRefreshes / 2, "move 1 " + At(s_State.finger));
        Script(script);
        Enter(Phase::WaitDrag);
        return;
    }
    if (!PanelEntryPoint(build, plan.steps[s_State.entry].entry, &s_State.finger))
    {
        Fail("neither the parts bar nor the part panel shows the next stock entry");
        return;
    }
    Script(Step(NextRefresh(), "touch 1 " + At(s_State.finger)));
    Enter(Phase::WaitDrag);
}

void SampleLevelPilot::WaitDrag(LevelManager* level)
{
    BuildModeController* build = FindBuild(level);
    if (build == nullptr)
        return;
    if (!s_State.dragStarted)
    {
        if (s_State.waited == 4 && !s_State.nudged)
        {
            s_State.nudged = true;
            s_State.finger.y -= 30.0;
            Script(Step(NextRefresh(), "move 1 " + At(s_State.finger)));
        }
        else if (s_State.waited > kAnswerFrames)
        {
            Script(Step(NextRefresh(), "lift 1"));
            Fail("the press on the part panel started no drag");
        }
        return;
    }
    const Placement cell = PlanOfLevel().steps[s_State.entry];
    const TE::Vector3 origin = build->get_transform()->get_position();
    const TE::Vector3 below =
        TE::Vector3{origin.x + (float)cell.x, origin.y + (float)cell.y, 0.0f} - build->m_dragOffset;
    ak::Point target{};
    if (!ViewPointOf(below, &target))
    {
        Fail("no main camera");
        return;
    }
    const ak::Point middle{(s_State.finger.x + target.x) / 2, (s_State.finger.y + target.y) / 2};
    const uint64_t k = NextRefresh();
    Script(Step(k, "move 1 " + At(middle)) + ";" + Step(k + kStepRefreshes, "move 1 " + At(target)) +
           ";" + Step(k + 2 * kStepRefreshes, "lift 1"));
    Enter(Phase::WaitPlaced);
}

namespace
{
// The prop drive's feature button, checked once before the run: its tap opens the screen host's offers
// panel over the building screen, whose close button puts the level back as it was.
int s_offersStep = 0;
int s_offersWaited = 0;

bool OffersPanelShown()
{
    ScreenHost* host = ScreenHost::IsInstantiated() ? ScreenHost::get_Instance() : nullptr;
    return host != nullptr && host->get_PanelKey() != nullptr &&
           rt::StringToUtf8(host->get_PanelKey()) == "OffersPanel" && TE::Object::op_Implicit(host->m_shownPanel) &&
           host->m_shownPanel->get_activeInHierarchy();
}
} // namespace

// Answers whether the offers check still runs (the play button waits for it).
bool SampleLevelPilot::CheckOffersButton()
{
    // The game's prop drive scene has the button; the stand-alone prop drive sample has none.
    if (LevelName() != "propdrive" || s_offersStep >= 3 ||
        rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name()) != "PropDriveLevel")
        return false;
    ++s_offersWaited;
    if (s_offersStep == 0)
    {
        TE::GameObject* button = TE::GameObject::Find(S("OffersButton"));
        if (!TE::Object::op_Implicit(button))
        {
            Fail("no OffersButton to tap");
            return true;
        }
        if (TapAt(button->get_transform()->get_position()))
            s_offersStep = 1;
        s_offersWaited = 0;
        return true;
    }
    ScreenHost* host = ScreenHost::IsInstantiated() ? ScreenHost::get_Instance() : nullptr;
    if (s_offersStep == 1)
    {
        if (!OffersPanelShown())
        {
            if (s_offersWaited > kAnswerFrames)
                Fail("the offers button opened no OffersPanel over the level");
            return true;
        }
        LevelManager* level = FindLevel();
        InGameMenu* menu = level != nullptr ? level->get_InGameMenu() : nullptr;
        std::printf("SampleLevelPilot: the offers button opened the screen host's OffersPanel over the building "
                    "screen, the in-game menu %s\n",
                    !TE::Object::op_Implicit(menu) ? "absent" : menu->get_gameObject()->get_activeSelf() ? "shown" : "hidden");
        TE::Transform* close = host->m_screen->get_transform()->Find(S("Close"));
        if (!TE::Object::op_Implicit(close))
        {
            Fail("the screen host's screen has no Close button");
            return true;
        }
        if (TapAt(close->get_position()))
            s_offersStep = 2;
        s_offersWaited = 0;
        return true;
    }
    if (host != nullptr && host->get_PanelKey() == nullptr && !OffersPanelShown())
    {
        std::printf("SampleLevelPilot: the screen host's Close closed the OffersPanel\n");
        s_offersStep = 3;
        return false;
    }
    if (s_offersWaited > kAnswerFrames)
        Fail("the screen host's Close left the OffersPanel open");
    return true;
}

void SampleLevelPilot::TapPlay()
{
    if (CheckOffersButton())
        return;
    // On "garage" the pull handle is tapped first: its automatic pull fires its message at the pilot.
    if (IsGarage() && !s_State.handleTapped)
    {
        TE::GameObject* handle = TE::GameObject::Find(S("HUD/PullCord"));
        if (!TE::Object::op_Implicit(handle))
        {
            Fail("no HUD/PullCord to tap");
            return;
        }
        s_State.handleTapped = true;
        if (TapAt(handle->get_transform()->get_position()))
            Enter(Phase::WaitHandle);
        return;
    }
    TE::GameObject* button = TE::GameObject::Find(S("HUD/PlayButton"));
    ak::Point point{};
    if (!TE::Object::op_Implicit(button) || !ViewPointOf(button->get_transform()->get_position(), &point))
    {
        Fail("no HUD/PlayButton to tap");
        return;
    }
    if (m_playStepPattern > 0 && s_recentSteps != m_playStepPattern)
        return;
    Tap(point);
    Enter(Phase::WaitRun);
}

void SampleLevelPilot::TapPropeller(LevelManager* level)
{
    Contraption* running = Running(level);
    if (running == nullptr)
        return;
    BasePart* propeller = running->FindPartByType(kPropellerType);
    if (!TE::Object::op_Implicit(propeller))
    {
        // A vehicle without a propeller runs on its own; the workshop's gets its actions.
        Enter(IsWorkshop() ? Phase::TapRope : IsGarage() ? Phase::TapThrust : Phase::Watch);
        return;
    }
    // The copy's parts take their bodies in the run's first frame; the tap comes in the next.
    if (s_State.waited < 2)
        return;
    ak::Point point{};
    if (!ViewPointOf(propeller->get_transform()->get_position(), &point))
        return;
    Tap(point);
    Enter(Phase::WaitPropeller);
}

bool SampleLevelPilot::TapAt(TE::Vector3 world)
{
    ak::Point point{};
    if (!ViewPointOf(world, &point))
    {
        Fail("no main camera");
        return false;
    }
    Tap(point);
    return true;
}

void SampleLevelPilot::WatchPropeller(LevelManager* level)
{
    if (!s_State.running || s_State.propellerOn)
        return;
    Contraption* running = Running(level);
    BasePart* propeller = running != nullptr ? running->FindPartByType(kPropellerType) : nullptr;
    if (propeller != nullptr && TE::Object::op_Implicit(propeller) && propeller->IsActive())
    {
        s_State.propellerOn = true;
        std::printf("SampleLevelPilot: propeller on at step %d\n", s_State.steps);
    }
}

} // namespace sample_level_pilot
