// The sample level pilot at the goal and after it: the goals panel and prop batches reported, the goal,
// a cake race's finish and its result screen, the results screen's marks and button, and the stars.
#include "tools/player/SampleLevelPilotState.h"

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "game/audio/AudioManager.h"
#include "game/level/parts/WindFan.h"
#include "game/level/results/PromoPanelHost.h"
#include "game/ui/DialogWindow.h"
#include "tools/player/ScreenFramesProbe.h"

namespace sample_level_pilot
{

// Reports what a run has come to and, when the pilot drives, taps its way out of the result
// screens. ReachGoal and FinishRace record the goal step and the bodies' hash, then hand over to
// the phases that wait for stars or for the race's result. TapRaceResult and TapResultsButton are
// called repeatedly: each waits until its screen is ready, gives it a look of kResultsLookFrames,
// taps and enters WaitLeave. Both time that look with s_pressableAt, which is -1 while the screen
// is not ready.
void SampleLevelPilot::ReportPropBatch()
{
    if (LevelName() != "areaprops")
        return;
    PropMeshBatcher* batcher = PropMeshBatcher::get_Instance();
    if (batcher == nullptr || batcher->m_visuals == nullptr || !TE::Object::op_Implicit(batcher->get_Mesh()))
    {
        std::printf("SampleLevelPilot: failed: no prop batcher built\n");
        return;
    }
    TE::Mesh* mesh = batcher->get_Mesh();
    // The bone count is worked out as two for each visual, not read from the mesh: 5 visuals print
    // 10 bones. The two index counts need a mesh with at least two parts.
    std::printf("SampleLevelPilot: the prop batcher drew %d props as %d visuals: one mesh of %d vertices in "
                "%d parts (%d and %d indices), %d bones\n",
                batcher->m_props->get_Count(), batcher->m_visuals->get_Count(), mesh->get_vertexCount(),
                mesh->get_subMeshCount(), mesh->GetTriangles(0)->Length(), mesh->GetTriangles(1)->Length(),
                2 * batcher->m_visuals->get_Count());
    for (int32_t i = 0; i < batcher->m_props->get_Count(); ++i)
    {
        PropController* prop = batcher->m_props->get_Item(i);
        const TE::Vector3 scale = prop->m_mainBone->get_localScale();
        std::printf("SampleLevelPilot: %s: %s, bone scale %.2f, active radius %.2f, collider centre y %.2f\n",
                    rt::StringToUtf8(prop->get_name()).c_str(),
                    prop->m_shape == PropController::kCone ? "cone" : "disc", scale.x, prop->m_activeRadius,
                    prop->m_colliderCenter.y);
    }
}

// Not a pure report: it presses the hopper and focuses a slot, so calling it changes the run it
// describes. It does nothing without both the panel and the level.
void SampleLevelPilot::ReportGoalsPanel()
{
    if (LevelName() != "propdrive")
        return;
    auto* panel = TE::Object::FindObjectOfType<LevelGoalsPanel>();
    LevelManager* level = FindLevel();
    if (!TE::Object::op_Implicit(panel) || level == nullptr)
        return;
    std::string slots;
    // Keeps the panel's order, goal first, and prints a missing slot as (none) so that the others
    // keep their places, as in "A" completed, (none), "B".
    for (StarSlot* slot : {panel->m_goalSlot, panel->m_firstChallengeSlot, panel->m_secondChallengeSlot})
    {
        if (!slots.empty())
            slots += ", ";
        if (slot == nullptr || !TE::Object::op_Implicit(slot))
            slots += "(none)";
        else
            slots += "\"" + (slot->m_text != nullptr ? rt::StringToUtf8(slot->m_text) : std::string()) + "\"" +
                     (slot->IsCompleted() ? " completed" : "");
    }
    std::printf("SampleLevelPilot: the goals panel shows %s\n", slots.c_str());
    // The hopper, pressed on as the run starts: it pulses from then on, and its power group's record
    // on the vehicle follows.
    if (auto* hopper = TE::Object::FindObjectOfType<HopperPart>(); TE::Object::op_Implicit(hopper))
    {
        std::printf("SampleLevelPilot: the hopper: powered %s, switched %s, period %.3f s, force %.2f\n",
                    hopper->m_powered ? "yes" : "no", hopper->m_enabled ? "on" : "off", hopper->m_period,
                    hopper->m_force);
        // The state was printed just before, so the two lines together show what the press
        // changed. A hopper without a vehicle reports its group's record as off.
        hopper->OnPress();
        Contraption* vehicle = hopper->get_Contraption();
        std::printf("SampleLevelPilot: the hopper pressed: switched %s, its group's record %s\n",
                    hopper->m_enabled ? "on" : "off",
                    TE::Object::op_Implicit(vehicle) && vehicle->GetGroupFlag(hopper->get_AssignedIndex())
                        ? "on"
                        : "off");
    }
    panel->FocusSlot(S("2"));
    std::printf("SampleLevelPilot: the goals panel's second slot focuses %s\n",
                TE::Object::op_Implicit(level->m_focusedObject)
                    ? rt::StringToUtf8(level->m_focusedObject->get_name()).c_str()
                    : "nothing");
}

// Records the goal and hashes the bodies before the reports below, then stores the achievements.
// The step is an index: a goal seen when steps is 301 is step 300.
void SampleLevelPilot::ReachGoal()
{
    s_State.goal = true;
    s_State.goalStep = s_State.steps - 1; // counted from 0, the run's first step
    int32_t bodies = 0;
    const uint64_t hash = BodiesHash(FindLevel(), s_State.goalStep, &bodies);
    std::printf(
        "SampleLevelPilot: goal reached at step %d in frame %d, bodies hash %016llx over %d bodies\n",
        s_State.goalStep, s_State.updates + 1, (unsigned long long)hash, bodies);
    if (LevelName() == "roll")
        if (LevelManager* level = FindLevel(); level != nullptr)
            std::printf("SampleLevelPilot: at the goal the level counted %d pickup%s\n", level->m_collectedCount,
                        level->m_collectedCount == 1 ? "" : "s");
    if (auto* fan = TE::Object::FindObjectOfType<WindFan>(); TE::Object::op_Implicit(fan))
    {
        // The fan's loop is a tracked sound: its marker on the fan is silent, the sound's one voice plays.
        TE::AudioSource* voice = nullptr;
        // The loop counts as playing only while the fan still has its marker. The voice is then
        // found by the sound's prefab, not by the marker, so with several tracked sounds of that
        // prefab the last one with a voice is reported.
        if (GameAudioManager* audio = GameAudioManager::get_Instance();
            TE::Object::op_Implicit(audio) && TE::Object::op_Implicit(fan->m_loopInstance))
            for (int32_t i = 0; i < audio->m_trackedSounds->get_Count(); ++i)
                if (TrackedSound* sound = audio->m_trackedSounds->get_Item(i);
                    sound->m_prefab == fan->m_loopSound && TE::Object::op_Implicit(sound->m_voice))
                    voice = sound->m_voice->GetComponent<TE::AudioSource>();
        if (TE::Object::op_Implicit(voice))
            std::printf("SampleLevelPilot: at the goal the wind fan hums: its loop %s %s, %s, at volume "
                        "%.2f\n",
                        rt::StringToUtf8(voice->get_clip()->get_name()).c_str(),
                        voice->get_loop() ? "looping" : "once",
                        voice->get_isPlaying() ? "playing" : "stopped", voice->get_volume());
        else
            std::printf("SampleLevelPilot: at the goal the wind fan is silent\n");
    }
    if (auto* bird = TE::Object::FindObjectOfType<Bird>(); TE::Object::op_Implicit(bird))
    {
        const TE::Vector3 at = bird->get_transform()->get_position();
        auto* body = bird->GetComponent<TE::Rigidbody>();
        std::printf("SampleLevelPilot: at the goal the bird is %s at (%.2f, %.2f), moving at %.2f\n",
                    BirdStateName(bird->m_state), at.x, at.y,
                    TE::Object::op_Implicit(body) ? body->get_velocity().get_magnitude() : 0.0f);
    }
    StoreAchievements();
    std::fflush(stdout);
    // A driving pilot starts a fresh wait for the stars. Otherwise the reported mark is cleared,
    // so that ReportStars can print again for this goal.
    if (s_State.driving)
    {
        s_State.phase = Phase::WaitStars;
        s_State.waited = 0;
    }
    else
        s_State.reported = false;
}

// The race's counterpart of ReachGoal: the same step and hash, but with cakes and scores, and
// without storing achievements. Only a driving pilot goes on to the result screen.
void SampleLevelPilot::FinishRace()
{
    s_State.goal = true;
    s_State.goalStep = s_State.steps - 1;
    int32_t bodies = 0;
    LevelManager* level = FindLevel();
    const uint64_t hash = BodiesHash(level, s_State.goalStep, &bodies);
    // Null when there is no level or its mode is not a cake race; the cakes and both scores then
    // print as 0.
    auto* race = level != nullptr ? rt::As<CakeRaceMode>(level->get_GameModeData()) : nullptr;
    std::printf(
        "SampleLevelPilot: race finished at step %d in frame %d, bodies hash %016llx over %d bodies, "
        "%d cakes, score %d against %d\n",
        s_State.goalStep, s_State.updates + 1, (unsigned long long)hash, bodies,
        race != nullptr ? race->m_cakeCount : 0, race != nullptr ? race->m_playerScore : 0,
        race != nullptr ? race->m_referenceScore : 0);
    std::fflush(stdout);
    if (s_State.driving)
        Enter(Phase::WaitRaceResult);
}

// Needs four things at once: the race result state, a screen, a non-empty first result text and a
// panel at rest. Until then each call returns early, and fails once waited passes kResultsFrames.
void SampleLevelPilot::TapRaceResult(LevelManager* level)
{
    auto* screen = TE::Object::FindObjectOfType<CakeRaceResultScreen>();
    // The screen's presentation ends with its result line.
    std::string line;
    if (TE::Object::op_Implicit(screen) && screen->m_resultTexts != nullptr &&
        screen->m_resultTexts->Length() > 0)
        if (TE::TextMesh* text = (*screen->m_resultTexts)[0]; TE::Object::op_Implicit(text))
            line = rt::StringToUtf8(text->get_text());
    // (Its panel slides up into place as the line comes: the button is tapped once it has stopped.)
    const float panelY = TE::Object::op_Implicit(screen) && TE::Object::op_Implicit(screen->m_panel)
                             ? screen->m_panel->get_localPosition().y
                             : 0.0f;
    // Rest is judged against the height kept from the previous call. Heights of 3.0, 1.0, 0.0 and
    // 0.0 on successive calls are moving until the fourth.
    const bool moving = panelY != s_lastPanelY;
    s_lastPanelY = panelY;
    if (level == nullptr || level->get_GameState() != kRaceResult || line.empty() || moving)
    {
        if (s_State.waited > kResultsFrames)
            Fail("the race's result screen did not come");
        // If the panel moves again or the line goes away, the look starts over from the beginning.
        s_pressableAt = -1;
        return;
    }
    if (s_pressableAt < 0)
        s_pressableAt = s_State.waited;
    if (s_State.waited - s_pressableAt < kResultsLookFrames)
        return;
    std::printf("SampleLevelPilot: race result: \"%s\"\n", line.c_str());
    // TORVO_GAME_FLOW_STOP=race-result ends the run on the result screen, its panel in place.
    if (StopsAt("race-result"))
        return;
    // The count is compared before it is raised: with m_nextRaces at 2, the first two races tap
    // Next and the third taps Hub.
    s_tappedButton = s_racesFinished++ < m_nextRaces ? "Next" : "Hub";
    // The screen exists here, since the line could not have been filled without it.
    TE::Transform* panel = screen->m_panel;
    TE::Transform* button =
        TE::Object::op_Implicit(panel) ? panel->Find(S(s_tappedButton.c_str())) : nullptr;
    ak::Point point{};
    if (!TE::Object::op_Implicit(button) || !ViewPointOf(button->get_position(), &point))
    {
        Fail(("no " + s_tappedButton + " button to tap").c_str());
        return;
    }
    std::printf("SampleLevelPilot: race result: %s tapped in frame %d\n", s_tappedButton.c_str(),
                s_State.updates);
    std::fflush(stdout);
    Tap(point);
    Enter(Phase::WaitLeave);
}

// Prints each of the results' marks once, in the frame it is first seen. The marks are kept
// outside s_State, in s_starsMarked and s_coinsMarked.
void SampleLevelPilot::MarkResults()
{
    LevelCompleteScreen* screen = ResultsScreen();
    if (!TE::Object::op_Implicit(screen))
        return;
    TE::GameObject* stars[3] = {screen->m_starOne, screen->m_starTwo, screen->m_starThree};
    // Stars are marked strictly in order. Two that come on between calls are both printed now,
    // while a third star that is on before the second waits for it.
    while (s_starsMarked < 3 && TE::Object::op_Implicit(stars[s_starsMarked]) &&
           stars[s_starsMarked]->get_activeSelf())
    {
        ++s_starsMarked;
        std::printf("SampleLevelPilot: results: star-%d on in frame %d\n", s_starsMarked, s_State.updates);
    }
    CurrencyCounter* counter = CurrencyCounter::get_Instance();
    // The coins have arrived when the counter has finished counting up and its value covers the
    // reward. With a reward of 50 and a value of 120, a shown 90 is too early and a shown 120 is
    // the mark. A run without coins never gets one.
    if (!s_coinsMarked && screen->m_coinTotal > 0 && counter != nullptr &&
        counter->m_shownValue == counter->m_value && counter->m_value >= screen->m_coinTotal)
    {
        s_coinsMarked = true;
        std::printf("SampleLevelPilot: results: coins-arrived (%d) in frame %d\n", counter->m_value,
                    s_State.updates);
    }
    std::fflush(stdout);
}

// Searches anew on each call and may find nothing, so callers test the result before using it.
LevelCompleteScreen* SampleLevelPilot::ResultsScreen()
{
    return TE::Object::FindObjectOfType<LevelCompleteScreen>();
}

namespace
{
// The game's prop drive results: the More button opens the persistent host's promotion panel before the
// main camera, whose close button takes it away again; checked once before the pilot leaves.
int s_promoStep = 0;
// Counts the calls since the last tap, not since the check began, so opening and closing each get
// their own kAnswerFrames.
int s_promoWaited = 0;

// Asks whether the host is instantiated before fetching it, and gives null when there is no host
// or no panel.
DialogWindow* PromoPanel()
{
    PromoPanelHost* host = PromoPanelHost::IsInstantiated() ? PromoPanelHost::get_Instance() : nullptr;
    return host != nullptr && TE::Object::op_Implicit(host->m_panel) ? host->m_panel : nullptr;
}
} // namespace

// Answers true while the caller must hold back its own tap, also after a failure, and false when
// the check is done or does not apply. The step goes from 0 (tap More) to 1 (wait for the panel,
// tap Close), 2 (wait for it to go) and 3 (done). Nothing here sets it back, so the check passes
// only once in a player run.
bool SampleLevelPilot::CheckPromoPanel(TE::Transform* panel)
{
    if (LevelName() != "propdrive" || s_promoStep >= 3 ||
        rt::StringToUtf8(TE::SceneManagement::SceneManager::GetActiveScene().get_name()) != "PropDriveLevel")
        return false;
    ++s_promoWaited;
    if (s_promoStep == 0)
    {
        TE::Transform* more = panel != nullptr ? panel->Find(S("More")) : nullptr;
        if (!TE::Object::op_Implicit(more))
        {
            Fail("no More button on the results");
            return true;
        }
        // The step moves on only if the tap was made; TapAt has already failed the run otherwise.
        if (TapAt(more->get_position()))
            s_promoStep = 1;
        s_promoWaited = 0;
        return true;
    }
    DialogWindow* promo = PromoPanel();
    if (s_promoStep == 1)
    {
        if (promo == nullptr || !promo->get_IsOpen())
        {
            if (s_promoWaited > kAnswerFrames)
                Fail("the More button opened no promotion panel");
            return true;
        }
        const TE::Vector3 at = promo->get_transform()->get_position();
        const TE::Vector3 camera = TE::Camera::get_main()->get_transform()->get_position();
        // The distance is measured along z alone: a camera at -10 and a panel at -4 print 6.0.
        std::printf("SampleLevelPilot: results: More opened the promotion panel %.1f units before the main camera\n",
                    at.z - camera.z);
        TE::Transform* close = promo->get_transform()->Find(S("Close"));
        if (!TE::Object::op_Implicit(close))
        {
            Fail("the promotion panel has no Close button");
            return true;
        }
        if (TapAt(close->get_position()))
            s_promoStep = 2;
        s_promoWaited = 0;
        return true;
    }
    // Closed means shut and inactive as well. A panel that can no longer be found does not count
    // as closed and runs into the time limit below.
    if (promo != nullptr && !promo->get_IsOpen() && !promo->get_gameObject()->get_activeSelf())
    {
        std::printf("SampleLevelPilot: results: the promotion panel's Close closed it\n");
        s_promoStep = 3;
        // False lets the same call of TapResultsButton carry on to the button that leaves the
        // results.
        return false;
    }
    if (s_promoWaited > kAnswerFrames)
        Fail("the promotion panel's Close left it open");
    return true;
}

// Waits for the screen's buttons, then takes the look, then runs the promotion panel's check, and
// only then chooses the button to leave by. Each step returns until it is satisfied, so the
// summary line is printed just before the tap.
void SampleLevelPilot::TapResultsButton()
{
    LevelCompleteScreen* screen = ResultsScreen();
    if (!TE::Object::op_Implicit(screen) || !screen->m_pressable)
    {
        if (s_State.waited > kResultsFrames)
            Fail("its buttons did not come in");
        // Buttons that stop being pressable restart the look when they come back.
        s_pressableAt = -1;
        return;
    }
    // The panel in: a look at the results first, as a person takes one (and, while a window run stores
    // its screens' frames, until the results' frame is taken: after the reward coins have landed).
    if (s_pressableAt < 0)
        s_pressableAt = s_State.waited;
    if (s_State.waited - s_pressableAt < kResultsLookFrames || ScreenFrameAwaited())
        return;
    TE::Transform* panel =
        TE::Object::op_Implicit(screen->m_lowerPanel) ? screen->m_lowerPanel->get_transform() : nullptr;
    if (CheckPromoPanel(panel))
        return;
    TE::Transform* next = panel != nullptr ? panel->Find(S("NextStepNextLevel")) : nullptr;
    // Finding the button is not enough: one that is present but inactive means that no next level
    // is offered.
    const bool nextShown = TE::Object::op_Implicit(next) && next->get_gameObject()->get_activeSelf();
    std::printf("SampleLevelPilot: results: %d stars (%d new), coins %d, balance %d, next level %s\n",
                screen->m_runStars, screen->m_newStars, screen->m_coinTotal, GameProgress::GetBalance(),
                nextShown ? "offered" : "none");
    // A button named in m_resultsButton wins over the screen's own offer, even when a next level
    // is shown. With the name null or empty, the next-level button is taken if shown, else Back.
    s_tappedButton = m_resultsButton != nullptr && rt::StringLength(m_resultsButton) > 0
                         ? rt::StringToUtf8(m_resultsButton)
                         : nextShown ? "NextStepNextLevel" : "Back";
    TE::Transform* button = panel != nullptr ? panel->Find(S(s_tappedButton.c_str())) : nullptr;
    ak::Point point{};
    if (!TE::Object::op_Implicit(button) || !ViewPointOf(button->get_position(), &point))
    {
        Fail(("no " + s_tappedButton + " button to tap").c_str());
        return;
    }
    std::printf("SampleLevelPilot: results: %s tapped in frame %d\n", s_tappedButton.c_str(), s_State.updates);
    std::fflush(stdout);
    Tap(point);
    Enter(Phase::WaitLeave);
}

// Brings the backend's progress into the table for the table's own definition keys. Without a
// table or a backend it stores nothing and prints nothing.
void SampleLevelPilot::StoreAchievements()
{
    KeyedDataTable* table = FindTable();
    InertAchievementBackend* backend = Singleton<InertAchievementBackend>::get_Instance();
    if (table == nullptr || !TE::Object::op_Implicit(backend))
        return;
    rt::List<rt::String*>* keys = table->get_DefinitionKeys();
    for (int32_t i = 0; i < keys->get_Count(); ++i)
    {
        rt::String* key = keys->get_Item(i);
        const double reported = backend->GetProgress(key);
        AchievementRecord* r = table->GetOrDefault(key);
        // Progress is only ever raised: a report of 40 replaces a stored 25 but leaves a stored 60
        // alone. The record counts as completed from 100 on, and its announced mark is carried
        // over unchanged.
        if (reported > r->m_percent)
            table->SetRecord(key, reported, reported >= 100.0, r->m_announced);
    }
    std::printf("SampleLevelPilot: achievement table stored, %d records: %s\n", table->get_RecordCount(),
                TableRecords(table).c_str());
}

// Can be called repeatedly while the stars are awaited; it prints once and then stays quiet until
// reported is cleared. The last flag forces the line out, even with 0 stars.
void SampleLevelPilot::ReportStars(LevelManager* level, bool last)
{
    if (s_State.reported || level == nullptr)
        return;
    // The key the results screen stores the level's stars under.
    rt::String* levelKey = LevelCompleteScreen::LevelKey();
    // Without a key from the results screen, the level's name takes its place before the same
    // suffix.
    const std::string key = (levelKey != nullptr ? rt::StringToUtf8(levelKey) : LevelName()) + game::kStarsSuffix;
    // With 2 stars stored before the run, reading 2 keeps waiting and reading 3 prints. A run that
    // earns the same 2 again is therefore printed only by the last call.
    const int32_t stars = GameProgress::GetInt(S(key.c_str()), 0, GameProgress::kLocal, nullptr);
    // (Stars stored before this run, in the game, are not this run's.)
    if ((stars <= 0 || stars == s_starsBefore) && !last)
        return;
    s_State.reported = true;
    std::printf("SampleLevelPilot: %d stars, time %.2f s\n", stars, level->get_CompletionTime());
    std::fflush(stdout);
}

} // namespace sample_level_pilot
