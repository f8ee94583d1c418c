/*
 * Plays one timed level through three loads and prints what the game answers on the way. Update is
 * a state machine: each step waits for a condition, prints, triggers the next action and calls
 * Enter. The progress lives in the static s_state, because each scene load replaces the pilot
 * object. The rewarded video is driven by test calls: SetVideoReady offers it, FinishVideo ends it
 * as skipped or completed. A step that waits too long ends in Fail, which quits the player.
 */
#include "tools/player/TimedLevelPilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/text/Text.h"
#include "game/core/EventManager.h"
#include "game/core/Events.h"
#include "game/flow/GameTime.h"
#include "game/level/AdPlacements.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelManager.h"
#include "game/level/LevelStates.h"
#include "game/services/InputLockRegistry.h"
#include "game/ui/SceneLoader.h"
#include "game/ui/level/CountdownBlinker.h"
#include "game/ui/level/ExtraTimeOffer.h"
#include "game/ui/level/LevelTimerDisplay.h"
#include "game/ui/level/PartButton.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/ads/TorvoAds.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace timed_level_pilot
{
namespace TE = TorvoEngine;

// The vehicle: stock entry, cell (the driver, the frame to its left, the propeller to its right).
struct Placement
{
    // entry is an index into the build controller's m_entries, x and y the grid cell handed to
    // PlaceFromEntry.
    int32_t entry, x, y;
};
constexpr Placement kPlan[] = {{0, 0, 0}, {1, -1, 0}, {2, 1, 0}};
constexpr int32_t kPropellerType = 22;
// Player frames the pilot waits for a step's answer before it gives up.
constexpr int32_t kAnswerFrames = 600;

// The steps stand in the order the run takes them. OnApplicationQuit prints the bare number, so 7
// in its line means WaitTimeOut, and a step inserted earlier shifts the numbers after it.
enum Step : int32_t
{
    BuildFirst,
    PressPartButton,
    WaitPropeller,
    PressOffer,
    EndSkipped,
    PressOfferAgain,
    EndCompleted,
    WaitTimeOut,
    WaitSecondLoad,
    WaitSecondTimeOut,
    EndCompletedInState8,
    WaitThirdLoad,
    Done,
};

// The pilot's progress survives the scene loads (each load brings a new pilot).
struct State
{
    int32_t step = BuildFirst;
    // Counts the pilots started, one per scene load: 1 in the first level, 2 after the first
    // reload.
    int32_t loads = 0;
    // Updates spent in the current step while a level was present.
    int32_t waited = 0;
    bool failed = false;
    // Limits WatchLoad to one line per load; cleared once the second load has been handled.
    bool loadSeen = false;
};
State s_state;

const char* YesNo(bool value)
{
    return value ? "yes" : "no";
}

std::string Utf8(rt::String* s)
{
    return s != nullptr ? rt::StringToUtf8(s) : std::string();
}

// Readying and finishing the video both go through this id, so they act on the same placement.
std::string RewardedPlacement()
{
    return Utf8(AdPlacements::get_RewardPlacementId());
}

// Turns a missing or destroyed level into a plain nullptr, so that callers can compare pointers.
LevelManager* FindLevel()
{
    auto* level = TE::Object::FindObjectOfType<LevelManager>();
    return TE::Object::op_Implicit(level) ? level : nullptr;
}

// The HUD's offer, found also while it is hidden.
ExtraTimeOffer* FindOffer()
{
    // Depends on the object names: if "HUD" or its child "Offer" is renamed, this returns null,
    // and the steps waiting for the offer run into the time bound.
    TE::GameObject* hud = TE::GameObject::Find(rt::StringNew("HUD"));
    if (!TE::Object::op_Implicit(hud))
        return nullptr;
    TE::Transform* offer = hud->get_transform()->Find(rt::StringNew("Offer"));
    if (!TE::Object::op_Implicit(offer))
        return nullptr;
    auto* component = offer->get_gameObject()->GetComponent<ExtraTimeOffer>();
    return TE::Object::op_Implicit(component) ? component : nullptr;
}

// A null offer counts as not shown, so the caller needs no test of its own.
bool IsShown(ExtraTimeOffer* offer)
{
    return offer != nullptr && offer->get_gameObject()->get_activeInHierarchy();
}

CountdownBlinker* FindCountdown(ExtraTimeOffer* offer)
{
    if (offer == nullptr || !TE::Object::op_Implicit(offer->m_countdownObject))
        return nullptr;
    auto* countdown = offer->m_countdownObject->GetComponent<CountdownBlinker>();
    return TE::Object::op_Implicit(countdown) ? countdown : nullptr;
}

bool InputEnabled()
{
    InputLockRegistry* input = InputLockRegistry::get_Instance();
    return !TE::Object::RtIsNull(input) && input->get_InputEnabled() != 0;
}

// The scene loader while it loads the level anew: its loading screen shown and the input off.
void WatchLoad()
{
    // Update calls this while waiting for a load, on each pass; the flag keeps the line from
    // repeating.
    if (s_state.loadSeen || !SceneLoader::get_IsLoading())
        return;
    SceneLoader* loader = Singleton<SceneLoader>::get_Instance();
    s_state.loadSeen = true;
    std::printf("TimedLevelPilot: loading, loading screen shown %s, input on %s\n",
                YesNo(!TE::Object::RtIsNull(loader) && loader->get_gameObject()->get_activeSelf()),
                YesNo(InputEnabled()));
}

// Dereferences the offer unchecked, so callers must first know it exists, as the PressOffer step
// does through IsShown.
std::string OfferText(ExtraTimeOffer* offer)
{
    TE::Transform* label = offer->get_transform()->Find(rt::StringNew(ExtraTimeOffer::kLabelChild));
    TE::TextMesh* text =
        TE::Object::op_Implicit(label) ? label->get_gameObject()->GetComponent<TE::TextMesh>() : nullptr;
    return TE::Object::op_Implicit(text) ? Utf8(text->get_text()) : std::string("<no label>");
}

// The level timer's target: its text and whether its marker shows.
std::string TimerTarget()
{
    auto* timer = TE::Object::FindObjectOfType<LevelTimerDisplay>();
    if (!TE::Object::op_Implicit(timer))
        return "no level timer";
    const std::string text =
        TE::Object::op_Implicit(timer->m_targetText) ? Utf8(timer->m_targetText->get_text()) : std::string();
    const bool marker = TE::Object::op_Implicit(timer->m_targetMarker) && timer->m_targetMarker->get_activeSelf();
    return "level timer target " + (text.empty() ? std::string("none") : text) + ", marker shown " + YesNo(marker);
}

void OnPartButton(ObjectCodeEvent event)
{
    std::printf("TimedLevelPilot: part button event, type %d, group %d\n", event.code, event.value);
}

// One instance exists per scene load; the only thing it keeps itself is whether it has registered
// its listener.
struct TimedLevelPilot : TE::MonoBehaviour
{
    // Lets OnDestroy skip the removal for an object destroyed before its Start ran.
    bool m_started;

    void Ctor() { MonoBehaviour::Ctor(); }

    void Start()
    {
        ++s_state.loads;
        m_started = true;
        // OnDestroy builds the same handler, the same function with a null target, to remove this
        // one; change both together, or an old pilot's listener stays behind after a load.
        EventManager::AddListener<ObjectCodeEvent>(EventManager::Handler<ObjectCodeEvent, &OnPartButton>(nullptr));
    }

    void OnDestroy()
    {
        if (m_started)
            EventManager::RemoveListener<ObjectCodeEvent>(
                EventManager::Handler<ObjectCodeEvent, &OnPartButton>(nullptr));
    }

    // Done is set before the quit, so that OnApplicationQuit does not print a second failure line.
    static void Fail(const char* reason)
    {
        std::printf("TimedLevelPilot: failed: %s\n", reason);
        s_state.failed = true;
        s_state.step = Done;
        TE::Application::Quit();
    }

    // Resetting the counter gives each step the full bound of its own.
    static void Enter(int32_t step)
    {
        s_state.step = step;
        s_state.waited = 0;
    }

    // Places the plan's parts from the building screen's stock and starts the run.
    static bool BuildAndPlay(LevelManager* level)
    {
        // False has two meanings here. If the building screen is not ready, the step stays as it
        // is and the next update tries again; if a part cannot be placed, Fail has already set
        // Done.
        BuildModeController* build = level->get_BuildModeController();
        if (!TE::Object::op_Implicit(build) || build->m_entries == nullptr)
            return false;
        for (const Placement& p : kPlan)
        {
            // The index is tested first, so get_Item is not called past the end of the stock.
            if (p.entry >= build->m_entries->get_Count() ||
                !build->PlaceFromEntry(p.x, p.y, build->m_entries->get_Item(p.entry)))
            {
                Fail("a part of the plan could not be placed");
                return false;
            }
        }
        // Sent only after the whole plan is placed, so the run does not start with a partial
        // vehicle.
        EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Play});
        return true;
    }

    static void SetVideoReady()
    {
        ::ads::torvoads::TorvoAds::SetPlacementStateForTests(RewardedPlacement(), ::ads::torvoads::kReady);
    }

    static void FinishVideo(int finish)
    {
        ::ads::torvoads::TorvoAds::FinishForTests(RewardedPlacement(), finish);
    }

    void Update()
    {
        if (s_state.step == Done)
            return;
        // Comes before the search for the level: during a load there may be none, and the return
        // below would then skip the loading line.
        if (s_state.step == WaitSecondLoad || s_state.step == WaitThirdLoad)
            WatchLoad();
        LevelManager* level = FindLevel();
        // Returns ahead of the counter, so updates without a level do not use up the step's bound.
        if (level == nullptr)
            return;
        // Updates 1 to 600 of a step may still wait; the 601st fails.
        if (++s_state.waited > kAnswerFrames)
        {
            Fail("a step got no answer");
            return;
        }
        const int32_t state = level->get_GameState();
        ExtraTimeOffer* offer = FindOffer();
        switch (s_state.step)
        {
        case BuildFirst:
            if (state != LevelState::Building)
                return;
            std::printf("TimedLevelPilot: building, time limit %.2f, offer shown %s, %s\n",
                        static_cast<double>(level->get_TimeLimit()), YesNo(IsShown(offer)), TimerTarget().c_str());
            // Enter only on true: after a Fail inside BuildAndPlay it would overwrite Done and the
            // run would go on.
            if (BuildAndPlay(level))
                Enter(PressPartButton);
            return;
        case PressPartButton:
        {
            if (state != LevelState::Running)
                return;
            rt::Array<PartButton*>* buttons = TE::Object::FindObjectsOfType<PartButton>();
            const int32_t count = buttons != nullptr ? buttons->Length() : 0;
            // Fails at once instead of waiting, so the bar must already show its single button in
            // the first update that finds the level running.
            if (count != 1)
            {
                Fail("the bar does not show one button");
                return;
            }
            PartButton* button = (*buttons)[0];
            std::printf("TimedLevelPilot: running, countdown may move %s, the bar shows 1 button, type %d\n",
                        YesNo(level->get_IsCountdownActive()), button->m_partType);
            // The press is not judged here; WaitPropeller is the proof, since it goes on only when
            // the running contraption has an active propeller.
            button->Activate();
            Enter(WaitPropeller);
            return;
        }
        case WaitPropeller:
        {
            Contraption* running = level->get_ContraptionRunning();
            BasePart* propeller =
                TE::Object::op_Implicit(running) ? running->FindPartByType(kPropellerType) : nullptr;
            if (!TE::Object::op_Implicit(propeller) || !propeller->IsActive())
                return;
            std::printf("TimedLevelPilot: propeller on\n");
            // The video has to be ready before the next step, which waits for the offer to be
            // shown.
            SetVideoReady();
            Enter(PressOffer);
            return;
        }
        case PressOffer:
        case PressOfferAgain:
            if (!IsShown(offer))
                return;
            std::printf("TimedLevelPilot: offer shown, %s\n", OfferText(offer).c_str());
            offer->WatchVideo();
            // Both press steps share this code. The argument is worked out before Enter changes
            // the step: PressOffer leads to EndSkipped, PressOfferAgain to EndCompleted.
            Enter(s_state.step == PressOffer ? EndSkipped : EndCompleted);
            return;
        case EndSkipped:
            // The video may not be up in the update that pressed the offer, so the step waits
            // until an ad shows before ending it.
            if (!AdPlacements::IsAnyAdShowing())
                return;
            std::printf("TimedLevelPilot: video showing, game paused %s, the network ends it skipped\n",
                        YesNo(GameTime::get_IsPaused()));
            // The line after this reads pause, offer and time limit in the same update, so it
            // shows what the finish changed directly.
            FinishVideo(::ads::torvoads::kFinishSkipped);
            std::printf("TimedLevelPilot: closed early, game paused %s, offer shown %s, time limit %.2f\n",
                        YesNo(GameTime::get_IsPaused()), YesNo(IsShown(offer)),
                        static_cast<double>(level->get_TimeLimit()));
            // Readies the placement again for the second round, which ends the video as completed.
            SetVideoReady();
            Enter(PressOfferAgain);
            return;
        case EndCompleted:
        {
            if (!AdPlacements::IsAnyAdShowing())
                return;
            std::printf("TimedLevelPilot: video showing, game paused %s, the network ends it completed\n",
                        YesNo(GameTime::get_IsPaused()));
            FinishVideo(::ads::torvoads::kFinishCompleted);
            // Looked up after the finish, so the line shows the countdown as the grant left it; a
            // missing offer or countdown prints as not running.
            CountdownBlinker* countdown = FindCountdown(offer);
            std::printf("TimedLevelPilot: granted, game paused %s, offer shown %s, time limit %.2f, countdown "
                        "running %s\n",
                        YesNo(GameTime::get_IsPaused()), YesNo(IsShown(offer)),
                        static_cast<double>(level->get_TimeLimit()),
                        YesNo(countdown != nullptr && countdown->get_IsBlinking()));
            Enter(WaitTimeOut);
            return;
        }
        case WaitTimeOut:
            if (state != LevelState::Completed)
                return;
            std::printf("TimedLevelPilot: the time ran out, state 8, completed %s, countdown may move %s, %s\n",
                        YesNo(level->get_Completed()), YesNo(level->get_IsCountdownActive()),
                        TimerTarget().c_str());
            // The results' retry: the level loads anew through the scene loader.
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Restart});
            // The scene change replaces this pilot; the step set here is what the next instance
            // continues from.
            Enter(WaitSecondLoad);
            return;
        case WaitSecondLoad:
            // The count reaches 2 when the reloaded scene's pilot has run Start, and Building says
            // that this level takes parts again. Together they keep the step from acting on the
            // old level.
            if (s_state.loads < 2 || state != LevelState::Building)
                return;
            std::printf("TimedLevelPilot: level loaded anew, input on %s, time limit %.2f, bonus kept %s\n",
                        YesNo(InputEnabled()), static_cast<double>(level->get_TimeLimit()),
                        YesNo(ExtraTimeOffer::s_grantOnRestart));
            // Lets WatchLoad print again for the third load.
            s_state.loadSeen = false;
            SetVideoReady();
            if (BuildAndPlay(level))
                Enter(WaitSecondTimeOut);
            return;
        case WaitSecondTimeOut:
            if (state != LevelState::Completed)
                return;
            std::printf("TimedLevelPilot: the time ran out again, offer shown %s\n", YesNo(IsShown(offer)));
            // Unlike the earlier press steps, this one does not wait for the offer: it has to
            // exist already, while whether it is shown is only printed.
            if (offer == nullptr)
            {
                Fail("no offer in state 8");
                return;
            }
            offer->WatchVideo();
            Enter(EndCompletedInState8);
            return;
        case EndCompletedInState8:
            if (!AdPlacements::IsAnyAdShowing())
                return;
            std::printf("TimedLevelPilot: video showing in state 8, the network ends it completed\n");
            FinishVideo(::ads::torvoads::kFinishCompleted);
            std::printf("TimedLevelPilot: the bonus waits for the restart %s\n",
                        YesNo(ExtraTimeOffer::s_grantOnRestart));
            // No restart command is sent here. The third load has to follow from the completed
            // video, or WaitThirdLoad runs into its bound.
            Enter(WaitThirdLoad);
            return;
        case WaitThirdLoad:
        {
            // Same test as for the second load, one pilot further on.
            if (s_state.loads < 3 || state != LevelState::Building)
                return;
            CountdownBlinker* countdown = FindCountdown(offer);
            std::printf("TimedLevelPilot: level loaded anew, input on %s, time limit %.2f, bonus kept %s, game "
                        "paused %s, countdown shown %s\n",
                        YesNo(InputEnabled()), static_cast<double>(level->get_TimeLimit()),
                        YesNo(ExtraTimeOffer::s_grantOnRestart), YesNo(GameTime::get_IsPaused()),
                        YesNo(countdown != nullptr && countdown->get_gameObject()->get_activeSelf()));
            std::printf("TimedLevelPilot: done\n");
            // Done comes before the quit for the same reason as in Fail: OnApplicationQuit then
            // stays silent.
            Enter(Done);
            TE::Application::Quit();
            return;
        }
        default:
            return;
        }
    }

    void OnApplicationQuit()
    {
        // Reports a run ended from elsewhere, such as a player stopped before the plan was
        // through.
        if (s_state.step != Done)
            std::printf("TimedLevelPilot: failed: the player stopped at step %d\n", s_state.step);
    }
};
} // namespace timed_level_pilot

void RegisterTimedLevelPilot(rt::Image* image)
{
    using timed_level_pilot::TimedLevelPilot;
    namespace TE = TorvoEngine;
    // Marks m_started as runtime state: a newly loaded pilot must not take it over from scene
    // data. The progress in s_state is not registered at all, being a plain static.
    constexpr uint32_t P = rt::FieldAttr::Private | rt::FieldAttr::NotSerialized;
    rt::ClassBuilder<TimedLevelPilot, TE::MonoBehaviour>(image, "Demo", "TimedLevelPilot",
                                                         rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(TimedLevelPilot, m_started, P)
        .constructor<&TimedLevelPilot::Ctor>()
        .TORVO_RT_METHOD(TimedLevelPilot, Start)
        .TORVO_RT_METHOD(TimedLevelPilot, Update)
        .TORVO_RT_METHOD(TimedLevelPilot, OnDestroy)
        .TORVO_RT_METHOD(TimedLevelPilot, OnApplicationQuit);
}
