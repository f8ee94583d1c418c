// The sample level's pilot: its registration, its start-up and frames (Update and FixedUpdate step the
// phases the other files carry out), the events it listens to, and the lookups and touches of its steps.
#include "tools/player/SampleLevelPilot.h"
#include "tools/player/SampleLevelPilotState.h"

namespace sample_level_pilot
{

// Kept at namespace scope, not in the component, so the free helpers here and
// SampleLevelPilotExitCode can read it without a pilot object. Awake replaces it whole, so nothing
// from an earlier pilot's phases or counters carries over.
PilotState s_State;
bool s_touchesHeld = false;

rt::String* S(const char* text)
{
    return rt::StringNew(text);
}

// A null result means there is no headless backend. Awake stores that as driving = false, and
// Update then hands each frame to Watch and never steps the phases.
ak::Backend* Headless()
{
    return ak::CurrentPilotBackend();
}

// op_Implicit is the engine's own test of an object and goes further than comparing the pointer.
// Callers get either a level that passes it or nullptr, so a plain null check is enough for them.
LevelManager* FindLevel()
{
    auto* level = TE::Object::FindObjectOfType<LevelManager>();
    return TE::Object::op_Implicit(level) ? level : nullptr;
}

BuildModeController* FindBuild(LevelManager* level)
{
    if (level == nullptr)
        return nullptr;
    BuildModeController* build = level->get_BuildModeController();
    return TE::Object::op_Implicit(build) ? build : nullptr;
}

// The level's game mode data is checked before the running contraption is asked for, so a level
// that is still being set up gives nullptr here, the same answer as having no run.
Contraption* Running(LevelManager* level)
{
    if (level == nullptr || level->get_GameModeData() == nullptr)
        return nullptr;
    Contraption* running = level->get_ContraptionRunning();
    return TE::Object::op_Implicit(running) ? running : nullptr;
}

// A chain whose link list is null counts as not found, which is what lets JoinedLinks loop over
// m_links without a check.
JointChain* FindChain()
{
    auto* chain = TE::Object::FindObjectOfType<JointChain>();
    return TE::Object::op_Implicit(chain) && chain->m_links != nullptr ? chain : nullptr;
}

// Counts the links that carry a Joint component, plus one for the end anchor if it has its own.
// With five links of which one has no joint, and a jointed anchor, the result is 4 + 1 = 5. The
// chain must have a link list, as one from FindChain does.
int32_t JoinedLinks(JointChain* chain)
{
    int32_t joined = 0;
    for (int32_t i = 0; i < chain->m_links->get_Count(); ++i)
        if (TE::Transform* link = chain->m_links->get_Item(i);
            TE::Object::op_Implicit(link) && TE::Object::op_Implicit(link->GetComponent<TE::Joint>()))
            ++joined;
    if (TE::Object::op_Implicit(chain->m_endAnchor) &&
        TE::Object::op_Implicit(chain->m_endAnchor->GetComponent<TE::Joint>()))
        ++joined;
    return joined;
}

BreakableProp* FindProp(const char* name)
{
    TE::GameObject* object = TE::GameObject::Find(S(name));
    auto* prop = TE::Object::op_Implicit(object) ? object->GetComponent<BreakableProp>() : nullptr;
    return TE::Object::op_Implicit(prop) ? prop : nullptr;
}

BreakableProp* FindCrate()
{
    return FindProp("Crate");
}

// Writes the records in the table's own order as key, percent, completed and announced, joined by
// commas, for example "A 50 False False, B 100 True True". The %g format drops trailing zeros of
// the percent, and an empty table gives an empty string.
std::string TableRecords(KeyedDataTable* table)
{
    std::string text;
    for (int32_t i = 0; i < table->m_recordOrder->get_Count(); ++i)
    {
        rt::String* key = table->m_recordOrder->get_Item(i);
        AchievementRecord* r = table->GetOrDefault(key);
        // snprintf cuts a record at 159 characters, so a long key shortens the printed text and
        // does not run past the buffer.
        char line[160];
        std::snprintf(line, sizeof line, "%s%s %g %s %s", i > 0 ? ", " : "", rt::StringToUtf8(key).c_str(),
                      r->m_percent, r->m_completed ? "True" : "False", r->m_announced ? "True" : "False");
        text += line;
    }
    return text;
}

KeyedDataTable* FindTable()
{
    KeyedDataTable* table = Singleton<KeyedDataTable>::get_Instance();
    return TE::Object::op_Implicit(table) ? table : nullptr;
}

// Takes the name from the first LevelDataObject found and falls back to the game session, which is
// asked only once it is instantiated. The result is "?" when neither has a name, so callers can
// compare it without a null case.
std::string LevelName()
{
    if (rt::Array<LevelDataObject*>* data = TE::Object::FindObjectsOfType<LevelDataObject>();
        data != nullptr && data->Length() > 0 && TE::Object::op_Implicit((*data)[0]) &&
        (*data)[0]->get_LevelName() != nullptr)
        return rt::StringToUtf8((*data)[0]->get_LevelName());
    if (!GameSession::IsInstantiated())
        return "?";
    rt::String* name = GameSession::get_Instance()->GetCurrentLevelName();
    return name != nullptr ? rt::StringToUtf8(name) : "?";
}

bool IsWorkshop()
{
    return LevelName() == "workshop";
}

bool IsGarage()
{
    return LevelName() == "garage";
}

// The fixed names must match exactly, while rfind with position 0 is a prefix test: "cake-3" gets
// the race plan and "my-cake-3" does not. Any other name, the "?" of an unknown level included,
// falls through to kPlan.
Plan PlanOfLevel()
{
    const std::string level = LevelName();
    return level == "lift"                ? PlanOf(kLiftPlan)
           : level == "workshop"          ? PlanOf(kWorkshopPlan)
           : level == "garage"            ? PlanOf(kGaragePlan)
           : level == "propdrive"         ? PlanOf(kPropDrivePlan)
           : level.rfind("cake-", 0) == 0 ? PlanOf(kRacePlan)
                                          : PlanOf(kPlan);
}

// Hashes the raw bytes of position, rotation and velocity, so two runs agree only if their floats
// are bit for bit the same and the bodies come in the same order. The step goes in last. Without a
// running contraption the count is 0 and the hash covers the step alone.
uint64_t BodiesHash(LevelManager* level, int32_t step, int32_t* bodies)
{
    uint64_t hash = FNV1a64Begin();
    *bodies = 0;
    if (Contraption* running = Running(level))
    {
        rt::Array<TE::Rigidbody*>* found = running->GetComponentsInChildren<TE::Rigidbody>();
        for (int32_t b = 0; found != nullptr && b < found->Length(); ++b)
        {
            TE::Rigidbody* body = (*found)[b];
            const TE::Vector3 p = body->get_position();
            const TE::Quaternion q = body->get_rotation();
            const TE::Vector3 v = body->get_velocity();
            hash = FNV1a64Update(hash, &p, sizeof p);
            hash = FNV1a64Update(hash, &q, sizeof q);
            hash = FNV1a64Update(hash, &v, sizeof v);
            ++*bodies;
        }
    }
    return FNV1a64Update(hash, &step, sizeof step);
}

// Prefers the panel's item for the entry, but only while it is active in the hierarchy, and
// otherwise uses the entry's own icon. Returns false if neither gives a transform or ViewPointOf
// finds no point. The index must be valid for build->m_entries.
bool PanelEntryPoint(BuildModeController* build, int32_t index, ak::Point* point)
{
    TE::Transform* at = nullptr;
    PartStockEntry* entry = build->m_entries->get_Item(index);
    if (PartSelectorPanel* panel = build->m_panel; panel != nullptr && TE::Object::op_Implicit(panel))
        if (TE::GameObject* item = panel->GetItem(entry);
            TE::Object::op_Implicit(item) && item->get_activeInHierarchy())
            at = item->get_transform();
    if (at == nullptr)
    {
        // The icon field can hold either a game object or a component, so both casts are tried
        // before giving up.
        if (auto* icon = rt::As<TE::GameObject>(entry->m_icon);
            icon != nullptr && TE::Object::op_Implicit(icon))
            at = icon->get_transform();
        else if (auto* component = rt::As<TE::Component>(entry->m_icon);
                 component != nullptr && TE::Object::op_Implicit(component))
            at = component->get_transform();
    }
    return at != nullptr && ViewPointOf(at->get_position(), point);
}

// Finds the bar's entry for a stock part and gives the point of the slot around its icon. The slot
// is the icon's parent and must carry an ItemButton, otherwise there is nothing to tap and the
// result is false.
bool BarSlotPoint(BuildModeController* build, int32_t index, ak::Point* point)
{
    PartStockEntry* stock = build->m_entries->get_Item(index);
    auto* bar = TE::Object::FindObjectOfType<PartsBar>();
    if (!TE::Object::op_Implicit(bar) || bar->m_entries == nullptr || !TE::Object::op_Implicit(stock->m_part))
        return false;
    PartEntry* found = nullptr;
    for (PartEntry* entry : *bar->m_entries)
        if (entry != nullptr && TE::Object::op_Implicit(entry->m_part) &&
            TE::Object::op_Implicit(entry->m_icon))
        {
            if (entry->m_part == stock->m_part)
            {
                // The very same part object is the best match, so it replaces an earlier match by
                // type and ends the search.
                found = entry;
                break;
            }
            // Keeps the first entry of the same part type as a second choice while the loop goes
            // on looking for the exact part.
            if (found == nullptr && entry->m_part->m_partType == stock->m_part->m_partType)
                found = entry;
        }
    TE::Transform* slot = found != nullptr ? found->m_icon->get_parent() : nullptr;
    if (!TE::Object::op_Implicit(slot) || !TE::Object::op_Implicit(slot->GetComponent<ItemButton>()))
        return false;
    return ViewPointOf(slot->get_position(), point);
}

// Raises the bought count just far enough for the most demanding part in stock. With 10 stars and
// 2 bought the total is 12; thresholds of 12 and 15 give 0 and 3, so 3 are added and the total
// becomes 15. Returns true only when something was bought.
bool BuyLockedParts(BuildModeController* build)
{
    auto* bar = TE::Object::FindObjectOfType<PartsBar>();
    if (!TE::Object::op_Implicit(bar) || bar->m_entries == nullptr || !PartsBar::IsPartUnlockLevel())
        return false;
    const int32_t total = GameProgress::GetTotalStars() + PartsBar::GetBoughtCount();
    // Starting at 0 keeps parts that are already unlocked, whose difference is negative, from
    // lowering the result.
    int32_t missing = 0;
    for (PartStockEntry* stock : *build->m_entries)
        if (stock != nullptr && TE::Object::op_Implicit(stock->m_part))
            missing = std::max(missing, bar->UnlockThreshold(stock->m_part->m_partType) - total);
    if (missing <= 0)
        return false;
    PartsBar::AddBoughtCount(missing);
    bar->Refresh(false);
    return true;
}

// One script step is the refresh number, a colon and the command; several steps are joined with
// semicolons, as Tap does.
std::string Step(uint64_t refresh, const std::string& command)
{
    return std::to_string(refresh) + ":" + command;
}

std::string At(const ak::Point& p)
{
    return pilot::PointText(p);
}

void Script(const std::string& steps)
{
    pilot::AddPilotScript("SampleLevelPilot", steps);
}

uint64_t NextRefresh()
{
    return pilot::NextPilotRefresh();
}

void Tap(const ak::Point& p)
{
    // The refresh is read once and both steps are derived from it, so the lift comes exactly
    // kStepRefreshes after the touch. For k = 100 the touch is at 100 and the lift at 100 +
    // kStepRefreshes.
    const uint64_t k = NextRefresh();
    Script(Step(k, "touch 2 " + At(p)) + ";" + Step(k + kStepRefreshes, "lift 2"));
}

// Names the stage for the failure line. Phases not listed, Done among them, read as "run".
const char* StepOf(Phase phase)
{
    switch (phase)
    {
    case Phase::FindLevel:
        return "loading";
    case Phase::Picker:
    case Phase::PressEntry:
    case Phase::WaitDrag:
    case Phase::WaitPlaced:
    case Phase::TapPlay:
    case Phase::WaitHandle:
    case Phase::WaitRestored:
        return "building";
    case Phase::WaitStars:
        return "completion";
    case Phase::WatchResults:
    case Phase::WaitResults:
    case Phase::WaitLeave:
        return "results";
    default:
        return "run";
    }
}

// Ends the pilot with exit code 1 but returns to its caller, which has to leave its own step
// afterwards. Phase Done stops further stepping in Update and keeps OnApplicationQuit from
// reporting a second ending.
void Fail(const char* reason)
{
    // Printed before the phase changes, because StepOf would name Done as "run" and hide the stage
    // that failed.
    std::printf("SampleLevelPilot: failed: level %s, %s: %s\n", LevelName().c_str(), StepOf(s_State.phase), reason);
    std::fflush(stdout);
    s_State.exitCode = 1;
    s_State.phase = Phase::Done;
    TE::Application::Quit();
}

void SampleLevelPilot::Ctor()
{
    MonoBehaviour::Ctor();
    m_backWhenDone = false;
    // Awake sets a target frame rate only for values above 0, so 0 leaves the player's setting
    // alone.
    m_frameRate = 0;
    m_playStepPattern = 0;
    m_resultsButton = nullptr;
    m_stayWhenDone = false;
    m_nextRaces = 0;
}

void SampleLevelPilot::Awake()
{
    const char* results = std::getenv("TORVO_RESULTS_SECONDS");
    // Unset or non-numeric text gives 0, which switches the timed watching of the results off.
    s_resultSeconds = results != nullptr ? std::strtof(results, nullptr) : 0.0f;
    const char* marks = std::getenv("TORVO_RESULTS_MARKS");
    s_markResults = marks != nullptr && std::string(marks) == "1";
    s_starsMarked = 0;
    s_coinsMarked = false;
    // Has to come before driving is set, since the assignment overwrites every field of the state.
    s_State = PilotState();
    s_State.driving = Headless() != nullptr;
    // -1 stands for "not read": the stored stars are looked up only when the pilot goes back when
    // done.
    s_starsBefore = -1;
    if (m_backWhenDone)
    {
        rt::String* levelKey = LevelCompleteScreen::LevelKey();
        // The key is the completion screen's level key, or the level's name if there is none, plus
        // the stars suffix. It is read here, before the run, so the value is the one from before
        // this attempt.
        const std::string key =
            (levelKey != nullptr ? rt::StringToUtf8(levelKey) : LevelName()) + game::kStarsSuffix;
        s_starsBefore = GameProgress::GetInt(S(key.c_str()), 0, GameProgress::kLocal, nullptr);
    }
    if (m_frameRate > 0)
        TE::Application::set_targetFrameRate(m_frameRate);
    // A headless run draws from a seeded generator (the engine seeds it from the clock), so the
    // parts' draws (a lift's slack and offsets) are the same in every run.
    if (s_State.driving)
        TE::Random::InitState(kRandomSeed);
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &SampleLevelPilot::OnStateChanged>(this));
    EventManager::AddListener<PartPlacedEvent>(
        EventManager::Handler<PartPlacedEvent, &SampleLevelPilot::OnPartPlaced>(this));
    EventManager::AddListener<PartDragStartedEvent>(
        EventManager::Handler<PartDragStartedEvent, &SampleLevelPilot::OnDragStarted>(this));
    EventManager::AddListener<SwitchPressedEvent>(
        EventManager::Handler<SwitchPressedEvent, &SampleLevelPilot::OnSwitchPressed>(this));
    EventManager::AddListener<SwitchReleasedEvent>(
        EventManager::Handler<SwitchReleasedEvent, &SampleLevelPilot::OnSwitchReleased>(this));
}

// Mirrors Awake: a listener added there needs its removal here, built from the same method and the
// same object, or the event manager would keep a handler to a destroyed pilot.
void SampleLevelPilot::OnDestroy()
{
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &SampleLevelPilot::OnStateChanged>(this));
    EventManager::RemoveListener<PartPlacedEvent>(
        EventManager::Handler<PartPlacedEvent, &SampleLevelPilot::OnPartPlaced>(this));
    EventManager::RemoveListener<PartDragStartedEvent>(
        EventManager::Handler<PartDragStartedEvent, &SampleLevelPilot::OnDragStarted>(this));
    EventManager::RemoveListener<SwitchPressedEvent>(
        EventManager::Handler<SwitchPressedEvent, &SampleLevelPilot::OnSwitchPressed>(this));
    EventManager::RemoveListener<SwitchReleasedEvent>(
        EventManager::Handler<SwitchReleasedEvent, &SampleLevelPilot::OnSwitchReleased>(this));
}

void SampleLevelPilot::OnSwitchPressed(SwitchPressedEvent event)
{
    // Only the first press counts: pressedAt is negative until then, and later presses return
    // here.
    if (!s_State.running || s_State.pressedAt >= 0 || s_State.gate == nullptr || s_State.sendingOtherId)
        return;
    s_State.pressedAt = s_State.steps;
    // Update has not yet counted the current frame when the press comes from a fixed step, hence
    // updates + 1.
    std::printf("SampleLevelPilot: the vehicle pressed switch %d at step %d in frame %d\n",
                event.switchId, s_State.steps, s_State.updates + 1);
}

void SampleLevelPilot::OnSwitchReleased(SwitchReleasedEvent event)
{
    // A release matters only after a recorded press, and only the first one is kept.
    if (!s_State.running || s_State.pressedAt < 0 || s_State.releasedAt >= 0)
        return;
    s_State.releasedAt = s_State.steps;
    // The switch's delay: its own when above 0, else the 0.1 s fallback.
    const float delay = s_State.plate->m_releaseDelay > 0.0f ? s_State.plate->m_releaseDelay
                                                             : PressureSwitch::kDefaultReleaseDelay;
    std::printf("SampleLevelPilot: switch %d released at step %d, %d steps after it went up (its delay "
                "%.2f s)\n",
                event.switchId, s_State.steps, s_State.steps - s_State.plateUpAt, delay);
}

void SampleLevelPilot::OnPartPlaced(PartPlacedEvent event)
{
    // Counted before the build controller is looked up, because the WaitPlaced phase compares this
    // number and must move on even if the cell cannot be printed.
    ++s_State.placedSeen;
    BuildModeController* build = FindBuild(FindLevel());
    if (build == nullptr)
        return;
    // The event's position is in world space, so the grid's origin is taken off: a part at (3, 2)
    // with the origin at (1, 0) prints as cell (2, 2).
    const TE::Vector3 origin = build->get_transform()->get_position();
    std::printf("SampleLevelPilot: placed part type %d at cell (%.0f, %.0f)\n", event.partType,
                event.position.x - origin.x, event.position.y - origin.y);
}

// Turns the level's state changes into the start and end of a run. A Running event during a run,
// as after a pause, is ignored, so the step count goes on. Completed and kRaceFinished count only
// while the goal flag is clear, and Building closes the run so that the next Running starts from
// step 0.
void SampleLevelPilot::OnStateChanged(GameStateChangedEvent event)
{
    if (event.state == LevelState::Running && !s_State.running)
    {
        s_State.running = true;
        s_State.steps = 0;
        s_State.propellerOn = false;
        s_State.goal = false;
        s_State.crateBroken = false;
        s_State.chainTorn = false;
        s_State.skidLogged = false;
        // -1 means the event has not happened, since 0 and above are step numbers.
        s_State.coreOffAt = s_State.coreOnAt = -1;
        s_State.rockBroken = false;
        s_State.faceExpression = -1;
        std::printf("SampleLevelPilot: run started\n");
        ReportGoalsPanel();
        ReportPropBatch();
    }
    else if (event.state == LevelState::Completed && s_State.running && !s_State.goal)
        ReachGoal();
    else if (event.state == kRaceFinished && s_State.running && !s_State.goal)
        FinishRace();
    else if (event.state == LevelState::Building && s_State.running)
    {
        s_State.running = false;
        std::printf("SampleLevelPilot: building again\n");
    }
}

// Ends the player at the moment named in the environment variable, and at most once per process,
// because s_stopped is static and outlives the pilot. On true the caller must return at once.
// Setting Done before Quit keeps OnApplicationQuit from turning the stop into a failure.
bool SampleLevelPilot::StopsAt(const char* moment)
{
    static bool s_stopped = false;
    const char* stop = std::getenv("TORVO_GAME_FLOW_STOP");
    if (s_stopped || stop == nullptr || std::string(stop) != moment)
        return false;
    s_stopped = true;
    s_State.phase = Phase::Done;
    std::printf("SampleLevelPilot: stopping at the %s frame\n", moment);
    std::fflush(stdout);
    TE::Application::Quit();
    return true;
}

void SampleLevelPilot::FixedUpdate()
{
    // Counted ahead of the run check, so the step pattern built in Update also covers frames
    // outside a run.
    ++s_stepsThisFrame;
    if (!s_State.running || s_State.goal || s_State.ended)
        return;
    // The first fixed step of a run is therefore step 1, and the watchers below see the number of
    // the step they run in.
    ++s_State.steps;
    if (s_State.steps == kRunningFrameStep && StopsAt("running"))
        return;
    WatchCrate();
    WatchChain();
    WatchGate();
    WatchRoll();
    WatchPropDrive();
    WatchCarrierTarget();
    WatchRock();
    WatchFace();
    WatchBird();
    WatchItemMarker();
    // A watcher may have ended the run, so the flag is tested here and once more after WatchThrust
    // before any later ending is considered.
    if (s_State.ended)
        return;
    WatchThrust();
    if (s_State.ended)
        return;
    // The garage run goes on for kGarageEndSteps after the thrust ended, and the workshop run
    // below does the same after its explosion. The negative start value keeps both from firing
    // before their event.
    if (s_State.driving && s_State.thrustEndedAt >= 0 &&
        s_State.steps >= s_State.thrustEndedAt + kGarageEndSteps)
    {
        EndGarage();
        return;
    }
    if (s_State.driving && s_State.explodedAt >= 0 &&
        s_State.steps >= s_State.explodedAt + kWorkshopEndSteps)
    {
        EndWorkshop();
        return;
    }
    // The last resort for a driven run: without a goal it fails at step kStepLimit + 1 and does
    // not run for ever.
    if (s_State.driving && s_State.steps > kStepLimit && s_State.phase != Phase::Done)
    {
        std::printf("SampleLevelPilot: no goal within %d fixed steps of the run\n", kStepLimit);
        Fail("the goal did not fire");
    }
}

void SampleLevelPilot::Update()
{
    rt::Frame frame;
    ++s_State.updates;
    // Keeps the fixed steps of the last three frames as decimal digits, newest last. From 121, a
    // frame with 3 steps gives 1213 % 1000 = 213. The cap of 9 keeps each frame to one digit.
    s_recentSteps = (s_recentSteps * 10 + std::min(s_stepsThisFrame, 9)) % 1000;
    s_stepsThisFrame = 0;
    LevelManager* level = FindLevel();
    WatchTimeStop();
    WatchPropeller(level);
    if (!s_State.driving)
    {
        Watch(level);
        return;
    }
    // Returning before the counter below means a pause does not use up the frames a phase may wait
    // for its answer.
    if (WaitOutThePause(level))
        return;
    ++s_State.waited;
    switch (s_State.phase)
    {
    case Phase::FindLevel:
        FindTheLevel(level);
        break;
    case Phase::Picker:
    {
        const char* failure = "";
        // The garage has its own picker; the other levels go through the parts bar. Both answer
        // alike: Done moves on, Failed fails, Stop quits without setting an exit code, and any
        // other answer tries again next frame.
        if (!IsGarage())
        {
            const game_parts_bar::Progress step = game_parts_bar::Update(LevelName(), &failure);
            if (step == game_parts_bar::Progress::Done)
                Enter(Phase::PressEntry);
            else if (step == game_parts_bar::Progress::Failed)
                Fail(failure);
            else if (step == game_parts_bar::Progress::Stop)
            {
                s_State.phase = Phase::Done;
                TE::Application::Quit();
            }
            break;
        }
        const garage_picker::Progress progress = garage_picker::Update(&failure);
        if (progress == garage_picker::Progress::Done)
            Enter(Phase::PressEntry);
        else if (progress == garage_picker::Progress::Failed)
            Fail(failure);
        else if (progress == garage_picker::Progress::Stop)
        {
            s_State.phase = Phase::Done;
            TE::Application::Quit();
        }
        break;
    }
    case Phase::PressEntry:
        PressEntry(level);
        break;
    case Phase::WaitDrag:
        WaitDrag(level);
        break;
    case Phase::WaitPlaced:
        // entry is the number of parts already handled, so with entry 2 the third placement event
        // is the one that lets the pilot go on.
        if (s_State.placedSeen > s_State.entry)
        {
            ++s_State.entry;
            Enter(Phase::PressEntry);
        }
        else if (s_State.waited > kAnswerFrames)
            Fail("the dragged part did not land on its cell");
        break;
    case Phase::TapPlay:
        if (StopsAt("building"))
            break;
        TapPlay();
        break;
    case Phase::WaitRun:
        if (s_State.running)
            Enter(Phase::TapPropeller);
        else if (s_State.waited > kAnswerFrames)
            Fail("the play button's tap did not start the run");
        break;
    case Phase::TapPropeller:
        TapPropeller(level);
        break;
    case Phase::WaitPropeller:
        if (s_State.propellerOn)
            Enter(Phase::Watch);
        else if (s_State.waited > kAnswerFrames)
            Fail("the tap on the propeller did not switch it on");
        break;
    case Phase::Watch:
        RetryAfterBreak();
        break;
    case Phase::TapThrust:
    case Phase::WaitThrust:
    case Phase::WatchThrust:
        Garage(level);
        break;
    case Phase::WaitHandle:
        // The handle must fire twice, first by a tap and then by a drag past its end stop.
        // handleDragged makes sure the drag is sent once, and it also picks the failure text.
        if (s_State.handlePulls > 1)
            Enter(Phase::TapPlay);
        else if (s_State.handlePulls == 1 && !s_State.handleDragged)
            DragHandle();
        else if (s_State.waited > kAnswerFrames)
            Fail(s_State.handleDragged ? "the drag of the pull handle past its end stop did not fire it"
                                       : "the tap on the pull handle did not fire it");
        break;
    case Phase::TapRope:
    case Phase::WaitCut:
    case Phase::TapPiston:
    case Phase::WaitPiston:
    case Phase::TapDecoupler:
    case Phase::WaitDecoupler:
    case Phase::TapDecouplerAgain:
    case Phase::WaitDecouplerAgain:
    case Phase::Explode:
    case Phase::WaitEnd:
        Workshop(level);
        break;
    case Phase::WaitRestored:
        CheckRestored(level);
        break;
    case Phase::WaitStars:
        // The second argument becomes true once kStarFrames have passed in this phase. The
        // branches below then wait for the reported flag and are tried in order: timed watching,
        // the results button, the return scene, and last the plain end.
        ReportStars(level, s_State.waited >= kStarFrames);
        if (s_State.reported && s_resultSeconds > 0.0f)
        {
            s_resultsFrom = TE::Time::get_realtimeSinceStartup();
            Enter(Phase::WatchResults);
        }
        else if (s_State.reported && m_backWhenDone && TE::Object::op_Implicit(ResultsScreen()))
            Enter(Phase::WaitResults);
        else if (s_State.reported && m_backWhenDone)
        {
            std::printf("SampleLevelPilot: done in frame %d, back to the return scene\n", s_State.updates);
            std::fflush(stdout);
            s_State.phase = Phase::Done;
            // Leaves through the level's own command and does not quit, so the player goes on in
            // the return scene.
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::LeaveToReturnScene});
        }
        else if (s_State.reported)
        {
            std::printf("SampleLevelPilot: done in frame %d\n", s_State.updates);
            std::fflush(stdout);
            s_State.phase = Phase::Done;
            // With m_stayWhenDone the pilot is finished but the player keeps running.
            if (!m_stayWhenDone)
                TE::Application::Quit();
        }
        break;
    case Phase::WaitResults:
        TapResultsButton();
        break;
    case Phase::WaitRaceResult:
        TapRaceResult(level);
        break;
    case Phase::WaitLeave:
        // Only the timeout is handled here, so the phase ends in a failure unless leaving the
        // level ends it first.
        if (s_State.waited > kAnswerFrames)
            Fail(("the tap on " + s_tappedButton + " did not leave the level").c_str());
        break;
    case Phase::WatchResults:
        if (s_markResults)
            MarkResults();
        // Measured in real time, so a changed time scale does not stretch or shorten the watching.
        if (TE::Time::get_realtimeSinceStartup() - s_resultsFrom >= s_resultSeconds)
        {
            std::printf("SampleLevelPilot: results watched for %.0f s, done in frame %d\n", s_resultSeconds,
                        s_State.updates);
            std::fflush(stdout);
            s_State.phase = Phase::Done;
            TE::Application::Quit();
        }
        break;
    case Phase::Done:
        break;
    }
}

// Clears the wait so that each phase gets its full allowance. Update counts before its switch, so
// a new phase sees 1 in its first frame, and a limit tested with > kAnswerFrames fails in frame
// kAnswerFrames + 1. The places that set Done directly need no reset, as Done waits for nothing.
void SampleLevelPilot::Enter(Phase phase)
{
    s_State.phase = phase;
    s_State.waited = 0;
}

void SampleLevelPilot::OnApplicationPause(bool paused)
{
    if (s_State.running && paused)
        std::printf("SampleLevelPilot: paused at step %d\n", s_State.steps);
}

// Returns true while the level is paused, which makes Update skip its phases. It taps Continue
// once per pause: s_continueTapped blocks further taps until an unpaused frame clears it. Without
// a level the state is None, which counts as not paused.
bool SampleLevelPilot::WaitOutThePause(LevelManager* level)
{
    const int32_t state = level != nullptr ? level->get_GameState() : LevelState::None;
    const bool paused = state == LevelState::RunPaused || state == LevelState::BuildPaused;
    if (!paused)
    {
        if (s_continueTapped)
            std::printf("SampleLevelPilot: resumed at step %d\n", s_State.steps);
        s_continueTapped = false;
        return false;
    }
    // No tap is sent while the player is out of focus; the pause is simply waited out until focus
    // is back.
    if (s_unfocused || s_continueTapped)
        return true;
    TE::GameObject* button = TE::GameObject::Find(S("Continue"));
    ak::Point point;
    // A button that is not there yet or has no view point is no failure; the next frame looks
    // again.
    if (!TE::Object::op_Implicit(button) || !ViewPointOf(button->get_transform()->get_position(), &point))
        return true;
    // The pause's banner must leave the button to the player.
    if (!pilot::CheckTap("SampleLevelPilot", button))
        return true;
    std::printf("SampleLevelPilot: paused: the pause screen's Continue tapped at step %d\n",
                s_State.steps);
    Tap(point);
    s_continueTapped = true;
    return true;
}

void SampleLevelPilot::OnApplicationQuit()
{
    // Reaching this before Done means that something other than the pilot closed the player, so a
    // driven run must not pass as a success. This is why the pilot's own endings set Done before
    // they call Quit.
    if (s_State.driving && s_State.phase != Phase::Done)
    {
        std::printf("SampleLevelPilot: the player stopped before the pilot was done (%s)\n",
                    s_State.goal ? "waiting for the stars" : "no goal yet");
        s_State.exitCode = 1;
    }
}

} // namespace sample_level_pilot

using namespace sample_level_pilot;

// Makes the fields and methods known to the runtime by name. The EventManager handlers, such as
// OnPartPlaced, are not listed because Awake binds them directly; a new engine message does need
// its line here.
void RegisterSampleLevelPilot(rt::Image* image)
{
    rt::ClassBuilder<SampleLevelPilot, TE::MonoBehaviour>(image, "Demo", "SampleLevelPilot",
                                                          rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(SampleLevelPilot, m_backWhenDone, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(SampleLevelPilot, m_frameRate, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(SampleLevelPilot, m_playStepPattern, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(SampleLevelPilot, m_resultsButton, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(SampleLevelPilot, m_stayWhenDone, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(SampleLevelPilot, m_nextRaces, rt::FieldAttr::Public)
        .constructor<&SampleLevelPilot::Ctor>()
        .TORVO_RT_METHOD(SampleLevelPilot, Awake)
        .TORVO_RT_METHOD(SampleLevelPilot, OnDestroy)
        .TORVO_RT_METHOD(SampleLevelPilot, Update)
        .TORVO_RT_METHOD(SampleLevelPilot, FixedUpdate)
        .TORVO_RT_METHOD(SampleLevelPilot, OnHandlePulled)
        .TORVO_RT_METHOD(SampleLevelPilot, OnApplicationPause)
        .TORVO_RT_METHOD(SampleLevelPilot, OnApplicationFocus)
        .TORVO_RT_METHOD(SampleLevelPilot, OnApplicationQuit);
}

// Becomes 1 through Fail or an early quit. It reads the namespace state, so it still answers after
// the pilot object is gone.
int32_t SampleLevelPilotExitCode()
{
    return s_State.exitCode;
}

// The flag lives outside PilotState, so a new pilot's Awake does not clear it; it holds until the
// next call here.
void HoldSampleLevelTouches(bool held)
{
    s_touchesHeld = held;
}
