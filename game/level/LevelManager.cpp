/*
 * Runs a level from set-up to completion, with a game mode object deciding much of the rules.
 * SetUpLevel creates the mode, calls its three set-up steps around the menu and the reset
 * templates, and asks for the preview. SetGameState then carries the level on: the mode resolves
 * the request, the result is stored and an event tells the listeners. Update does the current
 * state's work each frame, such as the run clock and the two intros, and then updates the mode.
 * Many lookups go straight to m_gameMode, so they need SetUpLevel to have run.
 */
#include "game/level/LevelManager.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "engine/scripting/api/audio/Audio.h"
#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/Resources.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/input/Input.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/math/Quaternion.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "engine/scripting/api/text/Text.h"
#include "game/audio/AudioManager.h"
#include "game/audio/GameSoundTable.h"
#include "game/audio/IntroAnimator.h"
#include "game/audio/LevelProgress.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/core/GameTags.h"
#include "game/core/ProgressKeys.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/BuildConfig.h"
#include "game/flow/EffectManager.h"
#include "game/flow/GameDataFiles.h"
#include "game/flow/GameSession.h"
#include "game/level/AdPlacements.h"
#include "game/level/BuildModeController.h"
#include "game/level/LevelGameMode.h"
#include "game/level/LevelGoals.h"
#include "game/level/LevelGoalsPanel.h"
#include "game/level/LevelGridFrame.h"
#include "game/level/LevelObjects.h"
#include "game/level/ScreenHost.h"
#include "game/level/SnapshotCamera.h"
#include "game/level/cakerace/CakeRaceMode.h"
#include "game/level/cakerace/CakeRaceTable.h"
#include "game/level/camera/CameraLevelLink.h"
#include "game/level/camera/TouchCameraInput.h"
#include "game/level/hud/LevelHudPanel.h"
#include "game/level/pickups/NightVision.h"
#include "game/level/results/LevelCompleteScreen.h"
#include "game/liveops/Dessert.h"
#include "game/render/level/LevelReference.h"
#include "game/services/InputLockRegistry.h"
#include "game/services/OnlineServicesManager.h"
#include "game/services/ReplayRecording.h"
#include "game/terrain/LevelDataLoader.h"
#include "game/ui/AchievementManager.h"
#include "game/ui/GameData.h"
#include "game/ui/InGameMenu.h"
#include "game/ui/ScreenServices.h"
#include "game/ui/level/PartButton.h"
#include "game/ui/picker/FeaturedPartMode.h"
#include "game/vehicle/InputListenerHub.h"
#include "game/vehicle/contraption/Contraption.h"
#include "game/vehicle/contraption/ContraptionTypes.h"
#include "game/vehicle/level/DefaultLevelMode.h"
#include "game/vehicle/level/PrefabMatch.h"
#include "game/vehicle/parts/BasePart.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Format.h"

namespace TE = TorvoEngine;

namespace
{
rt::String* LevelText(const char* text)
{
    return rt::StringNew(text);
}
} // namespace

void PartCount::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<PartCount>(image, game::kGameNamespace, "PartCount",
                                rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(PartCount, m_partType, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(PartCount, m_count, rt::FieldAttr::Public)
        .constructor<&PartCount::Ctor>();
}

void LevelCameraLink::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<LevelCameraLink>(image, game::kGameNamespace, "LevelCameraLink", rt::TypeAttr::Public)
        .TORVO_RT_STATIC_FIELD(LevelCameraLink, s_controller, rt::FieldAttr::Public);
}

// The value -1 stands for not set: m_collectibleTarget then falls back to the game data,
// m_levelNumberOverride to level number 0, and m_demoIndex marks the wait before the first stock
// intro entry. The lists are created here because later code asks for their counts without a null
// test.
void LevelManager::Ctor()
{
    m_settingInt = 1;
    m_collectibleTarget = -1;
    m_intListA = rt::NewObject<rt::List<int32_t>>();
    m_intListB = rt::NewObject<rt::List<int32_t>>();
    m_gridCells = rt::NewObject<rt::List<int32_t>>();
    m_scoredObjects = rt::NewObject<rt::List<ScoredObject*>>();
    m_scores = rt::NewObject<rt::List<int32_t>>();
    m_partCounts = rt::NewObject<rt::List<PartCount*>>();
    m_revealList = rt::NewObject<rt::List<TE::GameObject*>>();
    m_viewSetting = {0.0f, 0.0f, -10.0f};
    m_buildViewSetting = {0.0f, 0.0f, -7.0f};
    m_previewViewSetting = {0.0f, 0.0f, -10.0f};
    m_settingFloatA = 2.0f;
    m_settingFloatB = 15.0f;
    m_previewDuration = 5.0f;
    m_previewWaitTime = 5.0f;
    m_counterSlot1Enabled = true;
    m_counterSlot2Enabled = true;
    m_counterSlot3Enabled = true;
    m_settingFloatC = 3.0f;
    m_settingFloatD = 1.5f;
    m_prefabSet = rt::NewObject<rt::List<TE::GameObject*>>();
    m_layouts = rt::NewObject<rt::List<ContraptionDataset*>>();
    m_listC = rt::NewObject<rt::List<rt::Object*>>();
    m_extraPartCounts = rt::NewObject<rt::List<PartCount*>>();
    m_levelNumberOverride = -1;
    // With m_fastIntro set, these two replace the layout intro's normal tick of 0.2 and figure
    // flight of 0.7 seconds.
    m_introTickFast = 0.03f;
    m_introStepFast = 0.2f;
    m_achievedGoals = rt::NewObject<rt::HashSet<int32_t>>();
    m_objectives = rt::NewObject<rt::List<LevelChallenge*>>();
    m_resultRecords = rt::NewObject<rt::List<ResultRecord*>>();
    m_objectiveTimers = rt::NewObject<rt::List<float>>();
    m_targetTimes = rt::NewObject<rt::List<float>>();
    m_demoIndex = -1;
    m_demoEntries = rt::NewObject<rt::List<rt::Object*>>();
    m_templates = rt::NewObject<rt::List<TE::GameObject*>>();
    m_runtimeObjects = rt::NewObject<rt::List<TE::GameObject*>>();
    m_liveCopies = rt::NewObject<rt::List<TE::GameObject*>>();
    // Maps a spot's name to the dessert lying there. m_dessertOrder keeps the spot names in their
    // saved order, which the dictionary does not promise.
    m_savedPositions = rt::NewObject<rt::Dictionary<rt::String*, rt::String*>>();
    m_dessertOrder = rt::NewObject<rt::List<rt::String*>>();
    m_flagD = true;
    GameBehaviour::Ctor();
}

// --- game state -------------------------------------------------------------------------------------

LevelGameMode* LevelManager::Mode()
{
    if (m_gameMode == nullptr && !m_missingModeLogged)
    {
        // Set-up creates the mode before the first request; without one the level only logs once
        // instead of failing every frame.
        m_missingModeLogged = true;
        TE::Debug::LogError(LevelText("LevelManager: no game mode object; the level was not set up"));
    }
    return m_gameMode;
}

// The mode sees the old and the requested state and may answer with another one, so a caller
// cannot count on getting the state it asked for. The new state is stored and the timed rules are
// applied before the event goes out, so listeners that read the level see it finished. A request
// that resolves to the current state still sends the event; without a mode nothing changes and no
// event is sent.
void LevelManager::SetGameState(int32_t requested)
{
    const int32_t previous = m_gameState;
    LevelGameMode* mode = Mode();
    if (mode == nullptr)
        return;
    const int32_t next = mode->ResolveState(previous, requested);
    m_gameState = next;
    ApplyTimedState(next);
    EventManager::Send<GameStateChangedEvent>(GameStateChangedEvent{next, previous});
}

void LevelManager::OnPreviewFinished()
{
    // The stock intro needs entries to show; a level of that kind without extra entries goes
    // straight to building.
    if (m_stockIntroLevel && TE::Object::op_Implicit(m_buildModeController) &&
        m_buildModeController->get_ExtraEntries()->get_Count() > 0)
        SetGameState(LevelState::StockIntro);
    else
        SetGameState(LevelState::Building);
}

void LevelManager::ResetToNone()
{
    // The state changes first, while the mode is still running, since SetGameState asks the mode
    // to resolve it. m_gameMode stays set afterwards, so OnDestroy can call Shutdown on the same
    // mode again.
    SetGameState(LevelState::None);
    if (m_gameMode != nullptr)
        m_gameMode->Shutdown();
}

void LevelManager::Update()
{
    switch (m_gameState)
    {
    case LevelState::PreviewStart:
        // m_previewSpeed scales the wait: with a wait time of 5 and a speed of 2 the flight starts
        // after about 2.5 seconds. A touch or a mouse press starts it at once.
        m_previewWaitTimer += TE::Time::get_deltaTime() * m_previewSpeed;
        if (TE::Input::get_touchCount() > 0)
            SetGameState(LevelState::PreviewFlight);
        else if (TE::Input::GetMouseButtonDown(0) || m_previewWaitTimer > m_previewWaitTime)
            SetGameState(LevelState::PreviewFlight);
        break;
    case LevelState::PreviewFlight:
        m_previewWaitTimer += TE::Time::get_deltaTime() * m_previewSpeed;
        break;
    case LevelState::Running:
        // The clock adds time from the frame after m_runTimerStarted is set. In an untimed level
        // that happens when the part of type 10 has moved kRunStartDistance from m_runStartPoint;
        // time spent standing at the start is not counted.
        if (m_runTimerStarted)
        {
            m_timerValue += TE::Time::get_deltaTime();
            if (HasTimeRunOut())
            {
                TE::Debug::Log(LevelText("LevelManager: the time ran out"));
                SetGameState(LevelState::Completed);
            }
        }
        else if (Contraption* running = get_ContraptionRunning(); TE::Object::op_Implicit(running))
        {
            BasePart* key = running->FindPartOfType10();
            if (TE::Object::op_Implicit(key) && TE::Vector3::Distance(key->get_transform()->get_position(),
                                                                      m_runStartPoint) >= kRunStartDistance)
                m_runTimerStarted = true;
        }
        break;
    case LevelState::LayoutIntro:
    case LevelState::LayoutIntroReplay:
        UpdateLayoutIntro();
        break;
    case LevelState::StockIntro:
        UpdateStockIntro();
        break;
    default:
        break;
    }
    if (InputLockRegistry::IsInstantiated())
    {
        // Listeners hear of a press when it hit an object that still exists; a press on empty
        // space sends nothing.
        PointerRecord* pointer = InputLockRegistry::get_Instance()->GetActiveTarget();
        if (pointer != nullptr && pointer->wentDown && TE::Object::op_Implicit(pointer->hitObject))
            EventManager::Send<PointerPressEvent>(PointerPressEvent{});
    }
    // The mode is updated last, so it sees a state change made above in the same frame.
    if (LevelGameMode* mode = Mode())
        mode->Update();
}

void LevelManager::OnKeyPressed(int32_t key)
{
    // Escape works in every build and means something else in each state: it opens or closes the
    // pause, leaves the overlay or closes the hint. The keys below it are for debug builds.
    if (key == kEscapeKey)
    {
        switch (m_gameState)
        {
        case LevelState::Building:
        case LevelState::Running:
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Pause});
            break;
        case LevelState::BuildOverlay:
            SetGameState(LevelState::Building);
            break;
        case LevelState::RunPaused:
        case LevelState::BuildPaused:
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::ClosePause});
            break;
        case LevelState::Hint:
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::CloseHint});
            break;
        default:
            break;
        }
        return;
    }
    if (!TE::Debug::get_isDebugBuild())
        return;
    if (key == kReturnKey)
    {
        if (m_gameState == LevelState::Building)
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Play});
        else if (m_gameState == LevelState::PreviewFlight || m_gameState == LevelState::Running)
            EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::BackToBuilding});
    }
    else if (key == kDebugRemoveKey)
    {
        rt::Array<ResettableObject*>* found = TE::Object::FindObjectsOfType<ResettableObject>();
        for (int32_t i = 0; found != nullptr && i < found->Length(); ++i)
            TE::Object::DestroyImmediate((*found)[i]->get_gameObject());
    }
    else if (key >= kFirstGadgetKey && key <= kLastGadgetKey && m_gameState == LevelState::Running)
        ActivateGadgetKey(key - kFirstGadgetKey);
}

void LevelManager::ActivateGadgetKey(int32_t index)
{
    LevelHudPanel* panel = TE::Object::op_Implicit(m_inGameMenu) ? m_inGameMenu->m_hudPanel : nullptr;
    if (!TE::Object::op_Implicit(panel))
        return;
    // Each button answers as many consecutive keys as its count: the running sum says whose key it is.
    rt::List<PartButton*>* buttons = panel->GetGadgetButtons();
    int32_t sum = -1;
    for (int32_t i = 0; i < buttons->get_Count(); ++i)
    {
        PartButton* button = buttons->get_Item(i);
        if (!TE::Object::op_Implicit(button))
            continue;
        sum += button->get_GadgetCount();
        if (sum == index)
            UIElement::RefreshHierarchy(button);
    }
}

// --- set-up -----------------------------------------------------------------------------------------

void LevelManager::StoreCurrentLevelName()
{
    // The tagged level root names the level: through its source reference when the root was made from
    // another level object (an instanced root carries a changed name), else by its own name.
    TE::GameObject* tagged = game::FindTagged(kLevelTag);
    if (!TE::Object::op_Implicit(tagged))
        return;
    LevelSourceReference* reference = tagged->GetComponent<LevelSourceReference>();
    rt::String* name = TE::Object::op_Implicit(reference) ? reference->GetLevelName() : tagged->get_name();
    GameProgress::SetString(LevelText(kCurrentLevelKey), name, 1);
}

// Takes one of three ways: set up later through the coroutine, leave it to the level data loader,
// or set up now. SetUpLevel must run once per level, because it adds the key listener, creates the
// menu and turns the resettable objects into templates; a second run would add to what the first
// one made.
void LevelManager::Awake()
{
    if (!GameStartup::get_IsDone())
    {
        // The level scene was opened before the game's start-up: bring the start-up in, and set the level
        // up once the services and the bundles allow it.
        if (m_prefabSet->get_Count() > 0 && TE::Object::op_Implicit(m_prefabSet->get_Item(0)))
            TE::Object::Instantiate(static_cast<TE::Object*>(m_prefabSet->get_Item(0)));
        StartCoroutine(WaitAndSetUp());
        return;
    }
    // A level being built from level data is set up by the loader.
    if (LevelDataLoader::get_IsLoading())
        return;
    SetUpLevel();
}

rt::Iterator LevelManager::WaitAndSetUp()
{
    for (;;)
    {
        // Looks once a frame. The normal end is services and bundles both ready. The second test
        // ends the wait as soon as the bundle manager is no longer busy, even if the services are
        // not initialized, so a level without them still starts.
        if (OnlineServicesManager::get_IsInitialized() && GameAssetBundleManager::s_isReady)
            break;
        if (!GameAssetBundleManager::get_IsBusy())
            break;
        co_yield nullptr;
    }
    SetUpLevel();
}

void LevelManager::Start()
{
    m_audioManager = GameAudioManager::get_Instance();
    // The default layout goes behind those the level already lists.
    if (m_defaultLayout != nullptr)
        m_layouts->Add(m_defaultLayout);
}

// These two listeners are on from here, which can be before the mode exists, so their handlers
// must cope with a level that is not set up yet.
void LevelManager::OnEnable()
{
    EventManager::AddListener<DessertCollectedEvent>(
        EventManager::Handler<DessertCollectedEvent, &LevelManager::OnDessertCollected>(this));
    EventManager::AddListener<ObjectCodeEvent>(
        EventManager::Handler<ObjectCodeEvent, &LevelManager::OnObjectCode>(this));
}

void LevelManager::OnDisable()
{
    EventManager::RemoveListener<DessertCollectedEvent>(
        EventManager::Handler<DessertCollectedEvent, &LevelManager::OnDessertCollected>(this));
    EventManager::RemoveListener<ObjectCodeEvent>(
        EventManager::Handler<ObjectCodeEvent, &LevelManager::OnObjectCode>(this));
    // The key listener is added by SetUpLevel rather than OnEnable, so keys do nothing before the
    // level is ready. The handlers removed here are built anew from the same object and method as
    // those added.
    InputListenerHub::remove_Event2(rt::NewDelegate<KeyCodeHandler, &LevelManager::OnKeyPressed>(this));
}

int32_t LevelManager::CountRaceTracks(int32_t kind)
{
    // Kind 1 finds its tracks by episode and level index, the other kinds by the mode identifier.
    // Without a race table or a session the count is 0, and CreateGameMode then needs a track
    // chosen beforehand to start a race.
    CakeRaceTable* table = CakeRaceMode::GetRaceTable();
    if (table == nullptr || !GameSession::IsInstantiated())
        return 0;
    GameSession* session = GameSession::get_Instance();
    if (kind == 1)
        return table->CountEpisodeTracks(session->get_SubIndex(), session->get_LevelIndex());
    return table->CountNamedTracks(session->GetModeIdentifier());
}

void LevelManager::OnDestroy()
{
    if (m_gameMode != nullptr)
        m_gameMode->Shutdown();
}

LevelGameMode* LevelManager::CreateGameMode()
{
    int32_t kind = GameSession::IsInstantiated() ? GameSession::get_Instance()->get_LevelKind() : 0;
    // A session that knows no kind leaves it to the level's own flags. m_altLevel is asked first,
    // so a level with both flags set is kind 3, not 2; a level with neither is kind 1.
    if (kind == 0)
        kind = m_altLevel ? 3 : m_stockIntroLevel ? 2 : 1;
    // A requested cake race needs a track: the one the hub chose, or a track of this level in the race
    // table.
    if (s_cakeRaceRequested == 1 && (CakeRaceMode::HasTrackInfo() || CountRaceTracks(kind) > 0))
        return rt::NewObject<CakeRaceMode>();
    // A level object marked as a featured-part level plays in the mode that shows the featured part.
    if (TE::Object::op_Implicit(GetComponent<FeaturedPartLevel>()))
        return rt::NewObject<FeaturedPartMode>();
    return rt::NewObject<DefaultLevelMode>();
}

// The order matters. The mode is created and initialized before anything asks it, its first step
// runs before the menu exists and its second after. The time limit is stored before SetGameState
// can use it, and the key listener comes on when the preview has been requested. The grid frame,
// night vision and goals come late because they read what the earlier steps have set.
void LevelManager::SetUpLevel()
{
    // The level's sounds load before anything of the level can play them.
    if (auto* data = rt::As<GameData>(get_GameData()); data != nullptr && data->get_SoundTable() != nullptr)
        data->get_SoundTable()->LoadAll();
    m_gameMode = CreateGameMode();
    // Without the global flow object the session has not been told which level this is, so it
    // picks one from the active scene. This comes before Initialize, so that the mode starts with
    // the session pointing at this level.
    if (TE::Object::RtIsNull(TE::GameObject::Find(LevelText(kGlobalFlowName))) &&
        GameSession::IsInstantiated())
        GameSession::get_Instance()->SelectLevelFromActiveScene();
    m_gameMode->Initialize(this);
    m_gameMode->SetUpFirst();
    // Item 0 of this set is the start-up prefab that Awake uses; item 1 belongs to the level
    // itself and is created in every set-up.
    if (m_prefabSet->get_Count() > 1 && TE::Object::op_Implicit(m_prefabSet->get_Item(1)))
        TE::Object::Instantiate(static_cast<TE::Object*>(m_prefabSet->get_Item(1)));
    if (TE::Object::op_Implicit(m_menuPrefab))
    {
        auto* menu =
            rt::Cast<TE::GameObject>(TE::Object::Instantiate(static_cast<TE::Object*>(m_menuPrefab)));
        if (TE::Object::op_Implicit(menu))
        {
            // A copy made by Instantiate carries a changed name, so the prefab's own name is put
            // back.
            menu->set_name(m_menuPrefab->get_name());
            m_inGameMenu = menu->GetComponent<InGameMenu>();
            // The menu stands in front of the main camera, at its own depth.
            if (TE::Camera* camera = GameBehaviour::get_MainCamera(); TE::Object::op_Implicit(camera))
            {
                const TE::Vector3 at = camera->get_transform()->get_position();
                TE::Transform* transform = menu->get_transform();
                transform->set_position(TE::Vector3{at.x, at.y, transform->get_position().z});
            }
        }
    }
    m_gameMode->SetUpSecond();
    if (TE::Object::op_Implicit(m_buildModeController))
        m_buildModeController->UpdateAllMoveArrows();
    // The objects found in the scene become hidden templates and do not take part in play
    // themselves. ResetLevelObjects makes the active copies, so until it runs none of these
    // objects is in the level.
    rt::Array<ResettableObject*>* resettable = TE::Object::FindObjectsOfType<ResettableObject>();
    for (int32_t i = 0; resettable != nullptr && i < resettable->Length(); ++i)
    {
        ResettableObject* object = (*resettable)[i];
        if (!TE::Object::op_Implicit(object))
            continue;
        object->get_gameObject()->SetActive(false);
        m_templates->Add(object->get_gameObject());
    }
    // AddTime raises m_timeLimit during play; this copy keeps the level's own limit for
    // ApplyTimedState to restore. A negative limit is stored as 0.
    m_levelTimeLimit = std::max(0.0f, m_timeLimit);
    SetGameState(LevelState::PreviewStart);
    // The level plays its sounds through a source of its own.
    if (!TE::Object::op_Implicit(GetComponent<TE::AudioSource>()))
        get_gameObject()->AddComponent<TE::AudioSource>();
    StoreCurrentLevelName();
    InputListenerHub::add_Event2(rt::NewDelegate<KeyCodeHandler, &LevelManager::OnKeyPressed>(this));
    StartThemeSound();
    m_addedTime = 0.0f;
    // The frame takes its size and place from the grid fields, so SetUpGrid has to have run by
    // now.
    if (m_themeLevel)
        CreateGridFrame();
    m_gameMode->SetUpThird();
    // A dark level holds a night vision, set up around the build grid.
    if (NightVision* vision = NightVision::get_Instance(); TE::Object::op_Implicit(vision))
        vision->SetUp(this);
    HandGoalsToPanel();
    if (GameSession::IsInstantiated())
    {
        auto* event = rt::NewObject<LevelIndexEvent>();
        event->levelIndex = GameSession::get_Instance()->get_LevelIndex();
        event->episodeIndex = GameSession::get_Instance()->get_SubIndex();
        EventManager::Send<LevelIndexEvent>(event);
        // The level being played, counted from 1, is the player's current level.
        if (LevelProgress::IsInstantiated())
            LevelProgress::get_Instance()->set_CurrentLevel(event->levelIndex + 1);
    }
}

// The panel and the end screen share one LevelGoal object, so a change to it shows in both. With
// neither in the scene no goal is made.
void LevelManager::HandGoalsToPanel()
{
    auto* panel = TE::Object::FindObjectOfType<LevelGoalsPanel>();
    auto* end = TE::Object::FindObjectOfType<LevelEndScreen>();
    if (!TE::Object::op_Implicit(panel) && !TE::Object::op_Implicit(end))
        return;
    // The goal's focus is the level's preview target (its goal, where the preview starts).
    auto* goal = rt::NewObject<LevelGoal>();
    goal->Ctor(0, 0);
    // Without a preview target the goal is handed over with no focus target set.
    if (TE::Transform* target = FindPreviewTarget(); TE::Object::op_Implicit(target))
        goal->set_FocusTarget(target->get_gameObject());
    if (TE::Object::op_Implicit(end))
    {
        auto* goals = rt::NewObject<rt::List<LevelGoal*>>();
        goals->Add(goal);
        end->SetGoals(goals);
    }
    if (!TE::Object::op_Implicit(panel))
        return;
    panel->set_Goal(goal);
    // The panel gets a list of its own, because its Setup may swap the first two items. Handing
    // over m_objectives would reorder the level's objectives, which GetProgressStateText reads by
    // position.
    auto* challenges = rt::NewList<LevelChallenge*>();
    for (int32_t i = 0; m_objectives != nullptr && i < m_objectives->get_Count(); ++i)
        challenges->Add(m_objectives->get_Item(i));
    panel->set_Challenges(challenges);
}

// m_gridFrame is set once the prefab, its copy and the component are all there, so null means the
// level has no frame. It stays set even if the component's SetUp stops early over a missing
// resource.
void LevelManager::CreateGridFrame()
{
    auto* prefab = rt::As<TE::GameObject>(TE::Resources::Load(LevelText(LevelGridFrame::kFrameResource)));
    if (!TE::Object::op_Implicit(prefab))
        return;
    auto* frame = rt::As<TE::GameObject>(TE::Object::Instantiate(static_cast<TE::Object*>(prefab)));
    LevelGridFrame* component =
        TE::Object::op_Implicit(frame) ? frame->GetComponent<LevelGridFrame>() : nullptr;
    if (!TE::Object::op_Implicit(component))
        return;
    m_gridFrame = component;
    component->SetUp(this);
}

// Puts the level's objects back to their first state by replacing them. The copies of the last
// reset and the objects registered during play go first, then each template that still exists is
// copied again. Three templates therefore give three live copies however often this runs. The
// templates themselves are not touched.
void LevelManager::ResetLevelObjects()
{
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        rt::List<TE::GameObject*>* list = pass == 0 ? m_liveCopies : m_runtimeObjects;
        for (int32_t i = 0; i < list->get_Count(); ++i)
        {
            TE::GameObject* object = list->get_Item(i);
            if (!TE::Object::op_Implicit(object))
                continue;
            // Out of play at once; the engine destroys it at the end of the frame.
            object->SetActive(false);
            TE::Object::Destroy(object);
        }
        // Cleared after the loop, so the list does not keep references to objects about to be
        // destroyed.
        list->Clear();
    }
    for (int32_t i = 0; i < m_templates->get_Count(); ++i)
    {
        TE::GameObject* source = m_templates->get_Item(i);
        if (!TE::Object::op_Implicit(source))
            continue;
        auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(static_cast<TE::Object*>(source)));
        if (!TE::Object::op_Implicit(copy))
            continue;
        // The template is inactive and its copy starts the same way, so it has to be switched on.
        copy->SetActive(true);
        m_liveCopies->Add(copy);
    }
}

void LevelManager::OnObjectCode(ObjectCodeEvent event)
{
    // A button of an activation group: the code is the part type, the value its direction.
    Contraption* running = m_gameMode != nullptr ? m_gameMode->get_ContraptionRunning() : nullptr;
    // The mode is tested above instead of going through get_ContraptionRunning, which needs one.
    // Outside a run the code is dropped.
    if (TE::Object::op_Implicit(running))
        running->ActivateGroup(event.code, event.value);
}

void LevelManager::OnApplicationFocus(bool hasFocus)
{
    if (!hasFocus)
        PressPause();
}

void LevelManager::PressPause()
{
    // An open panel of the screen host (or its inner panel) keeps the screen as it is.
    if (ScreenHost::IsInstantiated())
        if (ScreenPanel* panel = ScreenHost::get_Instance()->get_Panel(); panel != nullptr)
        {
            TE::GameObject* inner = panel->get_InnerPanel();
            if (panel->get_gameObject()->get_activeInHierarchy() ||
                (TE::Object::op_Implicit(inner) && inner->get_activeInHierarchy()))
                return;
        }
    // Other states ignore the request, so a level that is already paused gets no second command.
    // An ad on the screen takes the focus from the game as well and must not open the pause menu.
    if ((m_gameState == LevelState::Running || m_gameState == LevelState::Building) &&
        !AdPlacements::IsAnyAdShowing())
        EventManager::Send<UICommandEvent>(UICommandEvent{LevelCommand::Pause});
}

void LevelManager::ShowItemOffer(int32_t itemCode)
{
    if (BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->IsText3Matching())
        return;
    // Codes 43 to 47 take offer texts 1, 3, 4, 5 and 2.
    static const char* const kOfferTexts[] = {"offer_text_1", "offer_text_3", "offer_text_4", "offer_text_5",
                                              "offer_text_2"};
    // A code outside 43 to 47 opens the offer with an empty text; the range test also keeps the
    // index inside the five entries.
    const char* text = itemCode >= 43 && itemCode <= 47 ? kOfferTexts[itemCode - 43] : "";
    // The menu is hidden while the offer is open, and OnItemOfferClosed, handed to the host as the
    // callback, shows it again.
    if (TE::Object::op_Implicit(m_inGameMenu))
        m_inGameMenu->get_gameObject()->SetActive(false);
    if (ScreenHost::IsInstantiated())
        ScreenHost::get_Instance()->ShowItemOffer(
            rt::StringNew(std::to_string(itemCode).c_str()), LevelText(text), LevelText(""), true,
            rt::NewDelegate<GameAction, &LevelManager::OnItemOfferClosed>(this));
}

void LevelManager::OnItemOfferClosed()
{
    // The in-game menu the offer hid comes back, unless the level is gone meanwhile.
    if (TE::Object::op_Implicit(this) && TE::Object::op_Implicit(m_inGameMenu))
        m_inGameMenu->get_gameObject()->SetActive(true);
}

// Gets the resolved state from SetGameState, not the requested one. With a limit of 60 and 10
// seconds added during the run, m_timeLimit is 70; the return to building sets it back to 60 and
// shows 60 as the time left. The countdown is active in Running alone, so entering a pause stops
// it.
void LevelManager::ApplyTimedState(int32_t state)
{
    if (!get_IsTimedLevel())
        return;
    if (state == LevelState::Building)
    {
        m_timeLimit = m_levelTimeLimit;
        m_storedTime = m_timeLimit;
    }
    else if (state == LevelState::Running)
    {
        // A timed run's clock runs from the run's first frame (an untimed one waits for the vehicle to
        // move off its start).
        m_runTimerStarted = true;
    }
    m_countdownActive = state == LevelState::Running;
}

bool LevelManager::HasTimeRunOut()
{
    // Reaching the limit exactly counts as run out. The test for completion keeps a finished level
    // from being completed a second time by its clock.
    return get_IsTimedLevel() && !get_Completed() && m_timerValue >= m_timeLimit;
}

// Credits seconds to the limit and to the timed goals; the clock itself is not moved. With a limit
// of 60, the clock at 52 and 10 seconds added, m_storedTime becomes 8 and the limit 70. The stored
// time has to be taken before the limit grows, or it would be 18. It does not go below 0.
void LevelManager::AddTime(float seconds)
{
    m_addedTime = seconds;
    // The time display holds the time that was left while the bonus counts down.
    if (get_IsTimedLevel())
        m_storedTime = std::max(0.0f, m_timeLimit - m_timerValue);
    // A timed level's limit grows by the credited seconds (a level without a limit stays without one).
    if (m_timeLimit > 0.0f)
        m_timeLimit += seconds;
    // The seconds go onto each timer, and onto m_objectiveTime once per timer: with two timers, 10
    // seconds raise it by 20.
    for (int32_t i = 0; i < m_objectiveTimers->get_Count(); ++i)
    {
        m_objectiveTimers->set_Item(i, m_objectiveTimers->get_Item(i) + seconds);
        m_objectiveTime += seconds;
    }
    for (int32_t i = 0; i < m_objectives->get_Count(); ++i)
    {
        LevelChallenge* challenge = m_objectives->get_Item(i);
        // Kind 1 is the timed challenge. The cast is tested as well, so a challenge of another
        // type is left alone.
        if (TE::Object::op_Implicit(challenge) && challenge->GetKind() == 1)
            if (auto* timed = rt::As<TimedChallenge>(challenge); timed != nullptr)
                timed->m_time += seconds;
    }
}

// A challenge counts when it is completed now and also has saved progress in this level under its
// own number; one of the two is not enough.
bool LevelManager::HasDoneTimedObjective()
{
    rt::String* level =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetCurrentLevelName() : nullptr;
    for (int32_t i = 0; i < m_objectives->get_Count(); ++i)
    {
        LevelChallenge* challenge = m_objectives->get_Item(i);
        if (TE::Object::op_Implicit(challenge) && challenge->GetKind() == 1 &&
            GameProgress::IsIndexedCountAboveZero(level, challenge->m_number) && challenge->IsCompleted())
            return true;
    }
    return false;
}

rt::String* LevelManager::GetProgressStateText()
{
    // The loop below reads items 0 and 1 without a range test, so levels with fewer than two
    // objectives have to leave here.
    if (m_stockIntroLevel || m_objectives->get_Count() < 2)
        return LevelText(kNoRatingText);
    rt::String* level =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetCurrentLevelName() : nullptr;
    // The text grows from the level's own state by one suffix per objective done, so it can carry
    // neither, either or both. The suffix follows the objective's position in the list, while
    // progress is looked up by its m_number.
    std::string text = GameProgress::IsSuffixedValueOne(level) ? kCompletedText : kNotCompletedText;
    for (int32_t i = 0; i < 2; ++i)
    {
        LevelChallenge* challenge = m_objectives->get_Item(i);
        if (TE::Object::op_Implicit(challenge) &&
            GameProgress::IsIndexedCountAboveZero(level, challenge->m_number))
            text += i == 0 ? kFirstObjectiveSuffix : kSecondObjectiveSuffix;
    }
    return rt::StringNew(text.c_str());
}

// Needs a running contraption. A part connected to the part of type 10 is near at once, whatever
// the distance. Otherwise it is near when some part with the same assigned index as the type 10
// part lies closer than kKeyGroupDistance. The type 10 part belongs to that group itself, so being
// close to it is enough.
bool LevelManager::IsPartNearKeyGroup(int32_t partType)
{
    Contraption* running = TE::Deref(get_ContraptionRunning());
    BasePart* part = running->FindPartByType(partType);
    if (!TE::Object::op_Implicit(part))
        return false;
    if (running->GetConnectedParts(part)->Contains(running->FindPartOfType10()))
        return true;
    BasePart* key = running->FindPartOfType10();
    if (!TE::Object::op_Implicit(key))
        return false;
    const int32_t group = key->get_AssignedIndex();
    const TE::Vector3 centre = part->get_transform()->get_position();
    rt::List<BasePart*>* parts = running->get_Parts();
    for (int32_t i = 0; i < parts->get_Count(); ++i)
    {
        BasePart* other = parts->get_Item(i);
        if (TE::Object::op_Implicit(other) && other->get_AssignedIndex() == group &&
            TE::Vector3::Distance(other->get_transform()->get_position(), centre) < kKeyGroupDistance)
            return true;
    }
    return false;
}

void LevelManager::OnOfferClosed()
{
    if (TE::Object::op_Implicit(m_inGameMenu))
        m_inGameMenu->get_gameObject()->SetActive(true);
}

void LevelManager::OnPanelClosed()
{
    OnOfferClosed();
}

void LevelManager::OpenFeaturePanel(rt::String* panel)
{
    // The whole feature hangs on this option: without it the menu stays and nothing is remembered.
    if (!BuildConfig::IsInstantiated() || !BuildConfig::get_Instance()->get_Option07())
        return;
    LevelHudPanel* hud = TE::Object::op_Implicit(m_inGameMenu) ? m_inGameMenu->m_hudPanel : nullptr;
    FeatureWidget* widget = TE::Object::op_Implicit(hud) ? hud->m_featureWidget : nullptr;
    // The widget's current entry is stored before the panel opens, so that RestoreFeatureEntry can
    // put it back. Closing the panel brings the menu back but does not restore the entry; that is
    // a call of its own.
    m_shownPanel = TE::Object::op_Implicit(widget) ? widget->get_CurrentEntry() : nullptr;
    if (TE::Object::op_Implicit(m_inGameMenu))
        m_inGameMenu->get_gameObject()->SetActive(false);
    ScreenHost::ForwardToPanel(rt::NewDelegate<GameAction, &LevelManager::OnPanelClosed>(this), panel);
}

void LevelManager::RestoreFeatureEntry()
{
    LevelHudPanel* hud = TE::Object::op_Implicit(m_inGameMenu) ? m_inGameMenu->m_hudPanel : nullptr;
    FeatureWidget* widget = TE::Object::op_Implicit(hud) ? hud->m_featureWidget : nullptr;
    // If the widget is missing the stored entry is kept for a later call. After a restore it is
    // cleared, so a second call does not overwrite an entry chosen since.
    if (m_shownPanel == nullptr || !TE::Object::op_Implicit(widget))
        return;
    widget->set_CurrentEntry(m_shownPanel);
    m_shownPanel = nullptr;
}

void LevelManager::ResumeFromOverlay()
{
    // Shown before the state changes, so listeners of the state event find it active.
    if (TE::Object::op_Implicit(m_inGameMenu) && TE::Object::op_Implicit(m_inGameMenu->m_toggleObject))
        m_inGameMenu->m_toggleObject->SetActive(true);
    SetGameState(LevelState::Resume);
    if (AchievementManager::IsInstantiated())
        AchievementManager::get_Instance()->ReportProgress(LevelText(kResumeAchievement), 100.0f);
}

void LevelManager::SendCommandNextFrame()
{
    EventManager::SendNextFrame<UICommandEvent>(this, UICommandEvent{LevelCommand::SceneCommand9});
}

void LevelManager::SendUICommand(int32_t command)
{
    EventManager::Send<UICommandEvent>(UICommandEvent{command});
}

int32_t LevelManager::get_CollectibleTarget()
{
    // 0 is a target of the level's own; a negative value asks for the game data's default.
    if (m_collectibleTarget >= 0)
        return m_collectibleTarget;
    return TE::Deref(rt::As<GameData>(get_GameData()))->m_defaultCollectibleTarget;
}

// Two different names are in use: the metadata's level is the mode identifier, while the stars are
// stored under the current level name with the stars suffix. The time is the clock as it stands,
// so this has to be called before the timer is set back.
void LevelManager::SetRecordingMetadata()
{
    if (!ReplayRecording::get_IsSupported())
        return;
    rt::String* level =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetModeIdentifier() : rt::StringEmpty();
    rt::String* name =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetCurrentLevelName() : nullptr;
    const int32_t stars = GameProgress::GetInt(
        rt::StringNew(
            ((name != nullptr ? rt::StringToUtf8(name) : std::string()) + game::kStarsSuffix).c_str()),
        0, 1, nullptr);
    ReplayRecording::SetMetadata(LevelText(kRecordingLevelKey), level);
    ReplayRecording::SetMetadata(LevelText(kRecordingTimeKey), rt::SingleToString(m_timerValue));
    ReplayRecording::SetMetadata(LevelText(kRecordingStarsKey), rt::StringNew(std::to_string(stars).c_str()));
}

// Writing and loading both build the key here, so they meet at the same entry. Without a session
// the key is the suffix alone.
rt::String* LevelManager::GetDessertKey()
{
    rt::String* level =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetCurrentLevelName() : nullptr;
    return rt::StringNew(
        ((level != nullptr ? rt::StringToUtf8(level) : std::string()) + kDessertSuffix).c_str());
}

// Saves the desserts still lying in the level as spot:dessert pairs joined by semicolons, for
// example SpotA:Pie;SpotB:Tart. A collected dessert is removed from the map but not from
// m_dessertOrder, which is why names missing in the map are skipped. When SpotA is collected the
// text becomes SpotB:Tart. A spot name must hold neither sign and a dessert name no semicolon, or
// LoadDesserts would cut the text in the wrong place.
void LevelManager::WriteDessertSaveText()
{
    std::string text;
    for (int32_t i = 0; i < m_dessertOrder->get_Count(); ++i)
    {
        rt::String* spot = m_dessertOrder->get_Item(i);
        rt::String* dessert = nullptr;
        if (!m_savedPositions->TryGetValue(spot, &dessert))
            continue;
        if (!text.empty())
            text += ";";
        text += rt::StringToUtf8(spot) + ":" + rt::StringToUtf8(dessert);
    }
    GameProgress::SetString(GetDessertKey(), rt::StringNew(text.c_str()), 1);
}

// The item, the report and the counter apply to every collected dessert. The saved text is
// rewritten when the spot was in the map, that is when Remove found it; a dessert without a spot,
// or with one that was not saved, leaves the text alone.
void LevelManager::OnDessertCollected(DessertCollectedEvent event)
{
    auto* dessert = rt::As<Dessert>(event.dessert);
    if (!TE::Object::op_Implicit(dessert))
        return;
    GameProgress::AddItems(dessert->get_DessertName(), 1);
    ReportDessertItem(dessert->get_DessertName());
    ++m_dessertsCollected;
    TE::Transform* spot = dessert->get_Spot();
    if (TE::Object::op_Implicit(spot) && m_savedPositions->Remove(spot->get_gameObject()->get_name()))
        WriteDessertSaveText();
    ReportDessertAchievement();
}

// Puts the saved desserts back on their spots and answers true when the text could be used; false
// means that nothing was placed. The text is read and checked in full before the first copy is
// made, so a bad piece near the end cannot leave half the desserts standing. The spots are
// children of spotsParent and are found by name.
bool LevelManager::LoadDesserts(TE::Transform* spotsParent)
{
    if (!TE::Object::op_Implicit(spotsParent))
        return false;
    m_savedPositions->Clear();
    m_dessertOrder->Clear();
    rt::String* saved = GameProgress::GetString(GetDessertKey(), rt::StringNew(""), 1, nullptr);
    const std::string text = saved != nullptr ? rt::StringToUtf8(saved) : std::string();
    if (text.empty())
        return false;
    auto* data = rt::As<GameData>(GameBehaviour::get_GameData());
    rt::String* level =
        GameSession::IsInstantiated() ? GameSession::get_Instance()->GetCurrentLevelName() : nullptr;
    struct Piece
    {
        std::string spot, dessert;
        TE::Transform* at;
        TE::GameObject* prefab;
    };
    std::vector<Piece> pieces;
    size_t start = 0;
    // For A:Pie;B:Tart the first piece ends at 5 and the next starts at 6. No further semicolon is
    // found there, so the end is limited to the length, 12, and start becomes 13, which ends the
    // loop. A semicolon at the very end gives one more, empty piece, and the whole text then
    // counts as damaged.
    while (start <= text.size())
    {
        const size_t end = std::min(text.find(';', start), text.size());
        const std::string piece = text.substr(start, end - start);
        start = end + 1;
        const size_t colon = piece.find(':');
        Piece p{};
        if (colon != std::string::npos)
        {
            p.spot = piece.substr(0, colon);
            p.dessert = piece.substr(colon + 1);
        }
        // The loop does not stop at a match, so of several children with the same name the last
        // one is taken.
        for (int32_t i = 0; !p.spot.empty() && i < spotsParent->get_childCount(); ++i)
            if (rt::StringToUtf8(spotsParent->GetChild(i)->get_gameObject()->get_name()) == p.spot)
                p.at = spotsParent->GetChild(i);
        // The matcher gets the pieces as an array: spot and dessert, or the whole piece when it
        // has no colon.
        auto* parts = rt::NewArray<rt::String*>(colon == std::string::npos ? 1 : 2);
        (*parts)[0] = rt::StringNew(colon == std::string::npos ? piece.c_str() : p.spot.c_str());
        if (colon != std::string::npos)
            (*parts)[1] = rt::StringNew(p.dessert.c_str());
        auto* match = rt::NewObject<PrefabMatch>(parts, level);
        // The first prefab of the dessert's name is the one.
        for (int32_t i = 0; data != nullptr && p.at != nullptr && p.prefab == nullptr &&
                            i < data->m_dessertPrefabs->get_Count();
             ++i)
            if (match->Matches(data->m_dessertPrefabs->get_Item(i)))
                p.prefab = data->m_dessertPrefabs->get_Item(i);
        if (p.spot.empty() || p.dessert.empty() || p.at == nullptr || p.prefab == nullptr)
        {
            // A damaged text loads no dessert at all.
            m_savedPositions->Clear();
            m_dessertOrder->Clear();
            return false;
        }
        pieces.push_back(p);
    }
    // The map and the order list are filled together once all pieces have passed, so that
    // WriteDessertSaveText can write the same text again.
    for (const Piece& p : pieces)
    {
        rt::String* spot = rt::StringNew(p.spot.c_str());
        m_savedPositions->set_Item(spot, rt::StringNew(p.dessert.c_str()));
        m_dessertOrder->Add(spot);
    }
    for (const Piece& p : pieces)
    {
        auto* copy = rt::Cast<TE::GameObject>(TE::Object::Instantiate(
            static_cast<TE::Object*>(p.prefab), p.at->get_position(), p.at->get_rotation()));
        if (!TE::Object::op_Implicit(copy))
            continue;
        // The copy takes the prefab's name back, as with the menu. It also gets its spot, because
        // OnDessertCollected uses the spot's name to find the saved entry.
        copy->set_name(p.prefab->get_name());
        if (Dessert* dessert = copy->GetComponent<Dessert>())
            dessert->set_Spot(p.at);
    }
    return true;
}

void LevelManager::PlayCompletionSounds()
{
    GameAudioManager* audio = GameAudioManager::get_Instance();
    auto* data = rt::As<GameData>(get_GameData());
    if (TE::Object::RtIsNull(audio) || data == nullptr)
        return;
    audio->Play(rt::As<TE::AudioClip>(data->m_completionSoundA));
    audio->Play(rt::As<TE::AudioClip>(data->m_completionSoundB));
}

void LevelManager::StopThemeSound()
{
    GameAudioManager* audio = GameAudioManager::get_Instance();
    // The loop may never have been started, and the audio manager may be gone already when a level
    // closes; both are tested.
    if (TE::Object::op_Implicit(m_themeSound) && !TE::Object::RtIsNull(audio))
        audio->StopLoop(m_themeSound);
}

void LevelManager::StartDelayedSound(float delay, TE::GameObject* prefab)
{
    StartCoroutine(DelayedSoundStart(delay, prefab));
}

// The level may have ended during the wait, so the controller is looked up afterwards; without one
// nothing is started. The old theme sound is stopped before m_themeSound is overwritten, as its
// source could not be stopped through this field any more and two loops would play together.
rt::Iterator LevelManager::DelayedSoundStart(float delay, TE::GameObject* prefab)
{
    co_yield rt::NewObject<TE::WaitForSeconds>(delay);
    TE::MonoBehaviour* controller = get_LevelController();
    if (!TE::Object::op_Implicit(controller))
        co_return;
    StopThemeSound();
    GameAudioManager* audio = GameAudioManager::get_Instance();
    if (!TE::Object::RtIsNull(audio))
        m_themeSound = audio->GetOrCreateSourceObject(prefab, controller->get_transform());
}

// --- grid -------------------------------------------------------------------------------------------

void LevelManager::SetUpGrid(int32_t width, int32_t rows, int32_t firstColumn, int32_t lastColumn, float x,
                             float y, float z)
{
    // The first and last column both belong to the grid; rows count up from 0 at the construction
    // position. The values are stored even when they fail the tests below, which just log, so
    // IsCellAllowed has to keep out the columns that cannot be used.
    m_gridWidth = width;
    m_gridRows = rows;
    m_gridMinColumn = firstColumn;
    m_gridMaxColumn = lastColumn;
    m_constructionPosition = {x, y, z};
    // Both ends count, so columns -3 to 4 are 4 - (-3) + 1 = 8 wide. The given width and the
    // column range are tested separately because they are separate arguments.
    if (width > kMaxGridColumns || lastColumn - firstColumn + 1 > kMaxGridColumns)
        TE::Debug::LogError(rt::StringNew(("LevelManager: the build grid is " + std::to_string(width) +
                                           " columns wide; only the first " +
                                           std::to_string(kMaxGridColumns) + " can be used")
                                              .c_str()));
    // The side reaching farther from column 0 decides: for -5 to 3 the value tested is 5.
    if (std::max(std::abs(firstColumn), std::abs(lastColumn)) >= kCellKeyColumnLimit)
        TE::Debug::LogError(
            rt::StringNew(("LevelManager: the build grid's columns " + std::to_string(firstColumn) + " to " +
                           std::to_string(lastColumn) + " reach past " + std::to_string(kCellKeyColumnLimit) +
                           " either way; cells of different rows share their keys")
                              .c_str()));
    // The game data's building screen when it has one, else the scene's.
    auto* data = rt::As<GameData>(get_GameData());
    TE::GameObject* prefab = data != nullptr ? data->m_buildScreenPrefab : nullptr;
    if (TE::Object::op_Implicit(prefab))
    {
        auto* screen = rt::As<TE::GameObject>(TE::Object::Instantiate(prefab));
        if (TE::Object::op_Implicit(screen))
        {
            screen->set_name(prefab->get_name());
            m_buildModeController = screen->GetComponent<BuildModeController>();
            screen->get_transform()->set_position(m_constructionPosition);
        }
    }
    // This covers a game data without a screen prefab as well as a copy that lacks the controller.
    // The controller's own object is then moved to the grid, whichever way it was found.
    if (!TE::Object::op_Implicit(m_buildModeController))
        m_buildModeController = TE::Object::FindObjectOfType<BuildModeController>();
    if (TE::Object::op_Implicit(m_buildModeController))
        m_buildModeController->get_transform()->set_position(m_constructionPosition);
}

// The mask holds one int per row with the top row first, while y counts from the bottom. In a grid
// of 4 rows whose first column is -2, cell (1, 0) is bit 3 of item 4 - 0 - 1 = 3; with 9 there,
// binary 1001, the cell is allowed, and (0, 0), bit 2, is not. Cells outside the grid and rows the
// mask does not cover are refused.
bool LevelManager::IsCellAllowed(int32_t x, int32_t y)
{
    if (x < m_gridMinColumn || x > m_gridMaxColumn || y < 0 || y >= m_gridRows)
        return false;
    // One int per row holds 32 cells; columns past those are never usable (a shift would wrap them
    // onto the first columns).
    const int32_t bit = x - m_gridMinColumn;
    if (bit >= kMaxGridColumns)
        return false;
    rt::List<int32_t>* mask = get_GridMask();
    const int32_t row = m_gridRows - y - 1;
    if (mask == nullptr || row >= mask->get_Count())
        return false;
    // The shift is made on an unsigned value, so a row with its top bit set is not filled with
    // ones from the left.
    return ((static_cast<uint32_t>(mask->get_Item(row)) >> bit) & 1u) != 0;
}

// In play the mode has the last word. Otherwise the count is added up from the level's own lists.
// The first entry of a part type counts in each list, and a second entry of the same type is
// ignored.
int32_t LevelManager::GetPartCount(int32_t partType)
{
    if (TE::Application::get_isPlaying())
        return TE::Deref(m_gameMode)->GetPartCount(partType);
    int32_t count = 0;
    for (int32_t i = 0; i < m_partCounts->get_Count(); ++i)
        if (m_partCounts->get_Item(i)->m_partType == partType)
        {
            count = m_partCounts->get_Item(i)->m_count;
            break;
        }
    if (m_useExtraPartCounts)
        for (int32_t i = 0; i < m_extraPartCounts->get_Count(); ++i)
            if (m_extraPartCounts->get_Item(i)->m_partType == partType)
            {
                count += m_extraPartCounts->get_Item(i)->m_count;
                break;
            }
    // Parts the player owns count in stock intro levels alone, and not in a cake race. With 2 in
    // the level's list, 1 extra and a global total of 4 the count is 7, plus what was granted for
    // this level. m_skipGlobalPartGrants leaves the 4 out.
    if (!m_stockIntroLevel || rt::As<CakeRaceMode>(m_gameMode) != nullptr)
        return count;
    if (!m_skipGlobalPartGrants)
        count += GameProgress::GetPartTotal(partType);
    if (GameSession::IsInstantiated())
        count += GameProgress::GetModePartTotal(GameSession::get_Instance()->GetCurrentLevelName(), partType);
    return count;
}

BasePart* LevelManager::PlaceLayoutPart(ContraptionDatasetUnit* unit, BasePart* prefab)
{
    BasePart* part = TE::Deref(m_buildModeController)->PlacePart(unit->x, unit->y, prefab);
    if (!TE::Object::op_Implicit(part))
        return nullptr;
    // A flipped unit does not get its stored rotation: one or the other is applied. Null comes
    // back when the build controller placed nothing, and FinishLayoutPlacement accepts that.
    if (unit->flipped)
        part->set_Flipped(true);
    else
        part->SetRotation(unit->rot);
    return part;
}

// The intro places the units in list order, so this makes the part of type 10 the last one placed.
// It trades places with the last unit instead of moving the rest up: 10, 3, 5 becomes 5, 3, 10.
// The given dataset itself is changed. Just the first unit of type 10 is moved; an empty list or
// one without it stays as it is.
void LevelManager::MoveKeyPartLast(ContraptionDataset* dataset)
{
    rt::List<ContraptionDatasetUnit*>* units = TE::Deref(dataset)->get_Units();
    const int32_t last = units->get_Count() - 1;
    for (int32_t i = 0; i < units->get_Count(); ++i)
        if (units->get_Item(i)->partType == 10)
        {
            ContraptionDatasetUnit* key = units->get_Item(i);
            units->set_Item(i, units->get_Item(last));
            units->set_Item(last, key);
            return;
        }
}

// Prepares the layout intro but does not enter its state. The caller has to request LayoutIntro or
// LayoutIntroReplay, because UpdateLayoutIntro places the parts and turns the input on again at
// its end; until then the input stays off. The vehicle built so far is cleared first.
void LevelManager::LoadLayout(ContraptionDataset* layout)
{
    if (InputLockRegistry::IsInstantiated())
        InputLockRegistry::get_Instance()->set_InputEnabled(0);
    TE::Deref(m_buildModeController)->ClearContraption();
    // A null layout becomes an empty one, and the intro then flies in and out without placing a
    // part.
    m_layoutDataset = layout != nullptr ? layout : rt::NewObject<ContraptionDataset>();
    MoveKeyPartLast(m_layoutDataset);
    m_introTimer = 0.0f;
    m_introTick = 0.0f;
    m_introIndex = 0;
    m_introPhase = 0;
    m_layoutEntry = nullptr;
    // The HUD panel's twelfth object carries the intro animator: both its animations start at 0.2.
    if (TE::Object::op_Implicit(m_inGameMenu) && TE::Object::op_Implicit(m_inGameMenu->m_hudPanel))
        if (TE::GameObject* holder = m_inGameMenu->m_hudPanel->get_Object12();
            TE::Object::op_Implicit(holder))
            if (auto* animator = holder->GetComponent<IntroAnimator>(); TE::Object::op_Implicit(animator))
            {
                animator->SetStateTime(LevelText(kIntroAnimationState), kIntroAnimationTime);
                animator->PlayBoth();
            }
}

void LevelManager::LoadLayoutAsset(TE::TextAsset* layout)
{
    LoadLayout(GameDataFiles::LoadLayoutFromAsset(layout));
}

// Eases from b to b + c over the duration d: it speeds up in the first half and slows down in the
// second. With b 0, c 1 and d 2, the times 0.5, 1 and 2 give 0.125, 0.5 and 1. Past the end the
// curve turns back, 3 giving 0.5 again, so callers have to stop at d or limit t. d must not be 0.
float LevelManager::EaseInOutQuad(float t, float b, float c, float d)
{
    t /= d / 2.0f;
    if (t < 1.0f)
        return c / 2.0f * t * t + b;
    return -c / 2.0f * ((t - 1.0f) * (t - 3.0f) - 1.0f) + b;
}

TE::Vector3 LevelManager::CatmullRom(rt::List<TE::Vector3>* points, float u)
{
    const int32_t n = points->get_Count();
    const float scaled = static_cast<float>(n - 1) * u;
    const int32_t k = static_cast<int32_t>(std::floor(scaled));
    auto at = [&](int32_t i) { return points->get_Item(std::clamp(i, 0, n - 1)); };
    const float f = scaled - static_cast<float>(k);
    const float f2 = f * f;
    const float f3 = f2 * f;
    return (at(k - 1) * (-f3 + 2.0f * f2 - f) + at(k) * (3.0f * f3 - 5.0f * f2 + 2.0f) +
            at(k + 1) * (-3.0f * f3 + 4.0f * f2 + f) + at(k + 2) * (f3 - f2)) *
           0.5f;
}

TE::Vector3 LevelManager::IntroFigureEnd()
{
    // The lower right corner of the grid. Cells are centred on whole numbers, so the corner lies
    // half a cell farther: with a last column of 3 it is (3.5, -0.5).
    const TE::Vector3 corner{static_cast<float>(m_gridMaxColumn) + 0.5f, -0.5f, 0.0f};
    if (TE::Object::op_Implicit(m_buildModeController))
        return m_buildModeController->GridPointToHudWorld(corner);
    return BuildModeController::WorldToHudWorld(m_constructionPosition + corner);
}

// Moves the figure between the grid's corner and a point 2.5 units past the right edge of the
// screen; flying out is the same path with the ends exchanged. The edge is worked out anew on each
// call, so it follows the screen's width.
void LevelManager::MoveIntroFigure(float t, float flight, bool flyingIn)
{
    TE::GameObject* figure = TE::GameObject::Find(LevelText(kIntroFigureName));
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (!TE::Object::op_Implicit(figure) || !TE::Object::op_Implicit(camera))
        return;
    const TE::Vector3 corner = IntroFigureEnd();
    const float edge =
        camera->ScreenToWorldPoint(TE::Vector3{static_cast<float>(TE::Screen::get_width()), 0, 0}).x;
    const TE::Vector3 outside{edge + 2.5f, corner.y, corner.z};
    // The time is held at the flight's length, because the easing would turn back after it. A
    // figure that has arrived stays there while its phase lasts.
    const float e = EaseInOutQuad(std::min(t, flight), 0.0f, 1.0f, flight);
    const TE::Vector3 from = flyingIn ? outside : corner;
    const TE::Vector3 to = flyingIn ? corner : outside;
    figure->get_transform()->set_position(TE::Vector3::Slerp(from, to, e));
}

void LevelManager::AdvanceIntroTrail(float deltaTime)
{
    m_introTick += deltaTime;
    // At most one puff is made per call, and time beyond the interval is dropped when the tick is
    // set back to 0.
    if (m_introTick < kTrailInterval)
        return;
    m_introTick = 0.0f;
    auto* data = rt::As<GameData>(get_GameData());
    TE::GameObject* figure = TE::GameObject::Find(LevelText(kIntroFigureName));
    if (data == nullptr || !TE::Object::op_Implicit(figure))
        return;
    // The figure flies on the HUD: the trail goes where the world camera sees the point under it.
    TE::Vector3 at = figure->get_transform()->get_position() + TE::Vector3::get_down();
    // GameBehaviour's main camera is the one that draws the HUD here, and the engine's main camera
    // the one that shows the level. The point goes through the screen: from HUD to pixels with the
    // first, from pixels to level with the second.
    TE::Camera* hud = GameBehaviour::get_MainCamera();
    TE::Camera* world = TE::Camera::get_main();
    if (TE::Object::op_Implicit(hud) && TE::Object::op_Implicit(world))
        at = world->ScreenToWorldPoint(hud->WorldToScreenPoint(at));
    SpawnIntroEffect(data->m_introTrailEffect, at);
}

void LevelManager::SpawnIntroEffect(TE::GameObject* prefab, TE::Vector3 at)
{
    // A prefab without a particle system on its own object is not spawned.
    if (!TE::Object::op_Implicit(prefab) ||
        !TE::Object::op_Implicit(prefab->GetComponent<TE::ParticleSystem>()))
        return;
    auto* effects = rt::As<EffectManager>(get_EffectManager());
    if (effects != nullptr && TE::Object::op_Implicit(effects))
        effects->SpawnObject(prefab, false, at.x, at.y, at.z);
}

float LevelManager::HudCellSize()
{
    // The distance between two neighbouring cells as the HUD shows them. Copies are scaled by it
    // so that they have the size of a cell on the grid; without a build controller the scale stays
    // 1.
    if (!TE::Object::op_Implicit(m_buildModeController))
        return 1.0f;
    return TE::Vector3::Distance(m_buildModeController->CellToHudWorld(0, 0),
                                 m_buildModeController->CellToHudWorld(1, 0));
}

// Copies just the first child of the part, so the copy does not carry what sits on the part's own
// object. It is parked at kParkedCopyPosition until the caller moves it there from its first frame
// on. The caller owns the copy. A part without children gives null.
TE::GameObject* LevelManager::CopyPartVisual(BasePart* part, float scale)
{
    if (!TE::Object::op_Implicit(part) || part->get_transform()->get_childCount() == 0)
        return nullptr;
    auto* copy = rt::As<TE::GameObject>(TE::Object::Instantiate(
        part->get_transform()->GetChild(0)->get_gameObject(), TE::Vector3{kParkedCopyPosition, 0.0f, 0.0f},
        TE::Quaternion::get_identity()));
    if (!TE::Object::op_Implicit(copy))
        return nullptr;
    copy->set_name(LevelText(kMovingCopyName));
    copy->get_transform()->set_localScale(TE::Vector3::get_one() * scale);
    copy->SetActive(true);
    return copy;
}

void LevelManager::DestroyMovingCopy()
{
    // The object may already be gone; the field is cleared in either case, so that the next entry
    // starts with a new copy.
    if (TE::Object::op_Implicit(m_movingCopy))
        TE::Object::Destroy(m_movingCopy);
    m_movingCopy = nullptr;
}

void LevelManager::MoveLayoutCopy(ContraptionDatasetUnit* unit)
{
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (!TE::Object::op_Implicit(m_movingCopy) || !TE::Object::op_Implicit(camera) ||
        !TE::Object::op_Implicit(m_buildModeController))
        return;
    // m_layoutEntry has to be set here: UpdateLayoutIntro calls this just while a part is on its
    // way.
    TE::GameObject* item = m_buildModeController->GetPanelItem(m_layoutEntry->get_PartType());
    if (item == nullptr)
        return;
    // Start, middle and end share one depth, a unit in front of the HUD camera, so the copy does
    // not sink behind the panel on its way to the cell.
    const float depth = camera->get_transform()->get_position().z + 1.0f;
    TE::Vector3 from = item->get_transform()->get_position();
    from.z = depth;
    TE::Vector3 to = m_buildModeController->GridPointToHudWorld(
        TE::Vector3{static_cast<float>(unit->x), static_cast<float>(unit->y), 0.0f});
    to.z = depth;
    auto* path = rt::NewObject<rt::List<TE::Vector3>>();
    path->Add(from);
    // The middle point is farther along in height than in width: from (0, 0) to (10, 10) it is (6,
    // 8). That bends the path into an arc.
    path->Add(TE::Vector3{0.4f * from.x + 0.6f * to.x, 0.2f * from.y + 0.8f * to.y, depth});
    path->Add(to);
    m_movingCopy->get_transform()->set_position(
        CatmullRom(path, EaseInOutQuad(m_introTimer, 0.0f, 1.0f, kPartFlightTime)));
}

// The part's own step runs first, then the vehicle checks the neighbours of the cell, so that
// check sees the part as its step has left it. The step is looked up by name with no parameters,
// since not every part class has one. The effect stands one unit in front of the cell. A part that
// could not be placed gets none of this.
void LevelManager::FinishLayoutPlacement(ContraptionDatasetUnit* unit, BasePart* placed)
{
    if (!TE::Object::op_Implicit(placed))
        return;
    // Part kinds that react to being put down by the intro have their own after-placement step.
    if (rt::Method* step = rt::ClassGetMethodFromName(rt::ObjectGetClass(placed), kAfterPlacementMethod, 0))
        rt::RuntimeInvoke(step, placed, nullptr, nullptr);
    if (Contraption* vehicle = m_buildModeController->m_contraption; TE::Object::op_Implicit(vehicle))
        vehicle->RecheckNeighbours(unit->x, unit->y);
    if (auto* data = rt::As<GameData>(get_GameData()))
    {
        const TE::Vector3 cell = m_buildModeController->CellToWorld(unit->x, unit->y);
        SpawnIntroEffect(data->m_introPlacementEffect, TE::Vector3{cell.x, cell.y, cell.z - 1.0f});
    }
}

// Runs in three phases on one timer, which is set back to 0 at each step. Phase 0 flies the figure
// in. Phase 1 takes one unit after another: it waits a tick, takes the part from the stock, lets
// its copy fly for a tick and places it, about 0.4 seconds per part at normal speed. The last
// phase flies the figure out and hands over to building.
void LevelManager::UpdateLayoutIntro()
{
    const float deltaTime = TE::Time::get_deltaTime();
    m_introTimer += deltaTime;
    const float flight = m_fastIntro ? m_introStepFast : 0.7f;
    const float tick = m_fastIntro ? m_introTickFast : 0.2f;
    rt::List<ContraptionDatasetUnit*>* units = TE::Deref(m_layoutDataset)->get_Units();
    switch (m_introPhase)
    {
    case 0:
        MoveIntroFigure(m_introTimer, flight, true);
        if (m_introTimer <= flight)
            AdvanceIntroTrail(deltaTime);
        // At normal speed the figure lands after 0.7 seconds and waits until 1.0. In the fast
        // intro both limits are 0.2 by default; a longer m_introStepFast still gets its full
        // flight, as both must have passed.
        if (m_introTimer > (m_fastIntro ? 0.2f : 1.0f) && m_introTimer > flight)
        {
            m_introPhase = 1;
            m_introTimer = 0.0f;
        }
        break;
    case 1:
        // No entry means the pause between two parts; an entry means its copy is in the air. The
        // field thus tells the two halves of a step apart.
        if (m_layoutEntry == nullptr)
        {
            if (m_introTimer <= tick)
                break;
            m_introTimer = 0.0f;
            // Tested after the tick, so there is a short pause between the last part and the
            // figure's departure.
            if (m_introIndex >= units->get_Count())
            {
                m_introPhase = 2;
                break;
            }
            ContraptionDatasetUnit* unit = units->get_Item(m_introIndex);
            PartStockEntry* entry = TE::Deref(m_buildModeController)->FindEntry(unit->partType);
            if (entry == nullptr)
            {
                // A part type the level does not stock: leave it out and go on with the layout.
                TE::Debug::LogWarning(
                    rt::StringNew(("LevelManager: the layout's part type " + std::to_string(unit->partType) +
                                   " is not in the level's stock; the part is left out")
                                      .c_str()));
                ++m_introIndex;
                break;
            }
            // The stock drops when the part leaves the panel, not when it lands, and the event
            // lets the displays follow at that moment.
            ++entry->m_usedCount;
            EventManager::Send<PartStockChangedEvent>(
                PartStockChangedEvent{entry->get_PartType(), entry->get_Remaining()});
            m_layoutEntry = entry;
            DestroyMovingCopy();
            m_movingCopy = CopyPartVisual(entry->m_part, HudCellSize());
        }
        else if (m_introTimer < tick)
            MoveLayoutCopy(units->get_Item(m_introIndex));
        else if (m_introTimer > tick)
        {
            ContraptionDatasetUnit* unit = units->get_Item(m_introIndex);
            DestroyMovingCopy();
            // The stock was counted when the entry was taken; the placement itself must not count it again.
            FinishLayoutPlacement(unit, PlaceLayoutPart(unit, m_layoutEntry->m_part));
            // The index moves on after the placement, because the flight and the placement both
            // read the unit at the current index.
            ++m_introIndex;
            m_layoutEntry = nullptr;
            m_introTimer = 0.0f;
        }
        break;
    default:
        MoveIntroFigure(m_introTimer, flight, false);
        if (m_introTimer <= flight)
            AdvanceIntroTrail(deltaTime);
        // Asking for Building ends this state, so the block does not run again on the next frame.
        // The input switched off by LoadLayout comes back here; an intro broken off earlier does
        // not pass this point.
        if (m_introTimer > flight)
        {
            SetGameState(LevelState::Building);
            if (TE::Object::op_Implicit(m_buildModeController))
                m_buildModeController->UpdateAllMoveArrows();
            if (InputLockRegistry::IsInstantiated())
                InputLockRegistry::get_Instance()->set_InputEnabled(1);
        }
        break;
    }
}

void LevelManager::ShowStockIntroPresenter()
{
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (!TE::Object::op_Implicit(camera))
        return;
    // The root is made before the presenter is looked for and stays even without one, since
    // UpdateStockIntro calls this again for as long as there is no root. Its scale follows the
    // camera's orthographic size, so the presenter takes up the same share of the screen at any
    // zoom.
    m_demoRoot = rt::NewObject<TE::GameObject>(LevelText(kStockIntroRootName));
    m_demoRoot->get_transform()->set_position(camera->get_transform()->get_position() +
                                              TE::Vector3{0.0f, 0.0f, 2.0f});
    m_demoRoot->get_transform()->set_localScale(TE::Vector3::get_one() * kDemoRootScale *
                                                camera->get_orthographicSize());
    auto* data = rt::As<GameData>(get_GameData());
    if (data == nullptr || !TE::Object::op_Implicit(data->m_stockIntroPresenter))
        return;
    auto* presenter = rt::As<TE::GameObject>(TE::Object::Instantiate(data->m_stockIntroPresenter));
    if (!TE::Object::op_Implicit(presenter))
        return;
    // The position and scale set next are local to the root, so the parent has to be set first.
    presenter->get_transform()->set_parent(m_demoRoot->get_transform());
    presenter->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
    presenter->get_transform()->set_localScale(TE::Vector3::get_one());
}

void LevelManager::MoveStockIntroCopy(PartStockEntry* entry)
{
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (entry == nullptr || !TE::Object::op_Implicit(camera))
        return;
    const TE::Vector3 front = camera->get_transform()->get_position() + TE::Vector3{0.0f, 0.0f, 1.0f};
    // The first call for an entry makes a holder in front of the camera, and the part's visual
    // goes under it. A part without a visual leaves the holder empty, and the timing stays the
    // same. DestroyMovingCopy clears the field when the entry is done.
    if (!TE::Object::op_Implicit(m_movingCopy))
    {
        m_movingCopy = rt::NewObject<TE::GameObject>(LevelText(kMovingCopyName));
        m_movingCopy->get_transform()->set_position(front);
        m_movingCopy->get_transform()->set_localScale(TE::Vector3::get_one() * HudCellSize());
        if (TE::GameObject* visual = CopyPartVisual(entry->m_part, 1.0f))
        {
            visual->get_transform()->set_parent(m_movingCopy->get_transform());
            visual->get_transform()->set_localPosition(TE::Vector3{0.0f, 0.0f, 0.0f});
        }
    }
    // Until kDemoFlightStart the part stands still in front of the camera to be seen.
    if (m_demoTimer <= kDemoFlightStart || !TE::Object::op_Implicit(m_buildModeController))
        return;
    TE::GameObject* item = m_buildModeController->GetPanelItem(entry->get_PartType());
    if (item == nullptr)
        return;
    const TE::Vector3 target = item->get_transform()->get_position();
    // The start is listed twice, so in the first third of the eased path the copy stays close to
    // it and then swings to the panel. The third point lies 0.6 of the way across and 0.8 of the
    // way up, which bends the path. Depth stays that of the start.
    auto* path = rt::NewObject<rt::List<TE::Vector3>>();
    path->Add(front);
    path->Add(front);
    path->Add(TE::Vector3{0.6f * target.x + 0.4f * front.x, 0.8f * target.y + 0.2f * front.y, front.z});
    path->Add(TE::Vector3{target.x, target.y, front.z});
    m_movingCopy->get_transform()->set_position(
        CatmullRom(path, EaseInOutQuad(m_demoTimer - kDemoFlightStart, 0.0f, 1.0f, kDemoFlightTime)));
}

// Shows the new stock one entry at a time on a single timer. At index -1 it waits for kDemoWait.
// Then each entry has kDemoEntryTime to fly to its panel item, after which its limit is added to
// the stock and the next one starts at 0. After the last entry the level goes on to building. An
// empty list goes there right after the wait.
void LevelManager::UpdateStockIntro()
{
    if (!TE::Object::op_Implicit(m_demoRoot))
        ShowStockIntroPresenter();
    m_demoTimer += TE::Time::get_deltaTime();
    if (m_demoIndex == -1)
    {
        if (m_demoTimer > kDemoWait)
        {
            m_demoTimer = 0.0f;
            m_demoIndex = 0;
        }
        return;
    }
    const int32_t count = m_demoEntries->get_Count();
    if (m_demoTimer < kDemoEntryTime && m_demoIndex < count)
    {
        MoveStockIntroCopy(rt::As<PartStockEntry>(m_demoEntries->get_Item(m_demoIndex)));
        return;
    }
    // The limit is raised when the copy has arrived, not when it sets off. This runs on into the
    // test below, so the last entry ends the intro in the same frame.
    if (m_demoIndex < count)
    {
        auto* entry = rt::Cast<PartStockEntry>(m_demoEntries->get_Item(m_demoIndex));
        if (entry != nullptr)
            TE::Deref(m_buildModeController)->AddToLimit(entry->get_PartType(), entry->m_limit);
        m_demoTimer = 0.0f;
        ++m_demoIndex;
        DestroyMovingCopy();
    }
    if (m_demoIndex >= count)
    {
        // The root goes a moment later, so that the presenter can leave.
        if (TE::Object::op_Implicit(m_demoRoot))
            TE::Object::Destroy(m_demoRoot, kDemoRootLifetime);
        // The reference is dropped although the object lives on for kDemoRootLifetime, so the
        // level no longer holds it while it fades from play.
        m_demoRoot = nullptr;
        SetGameState(LevelState::Building);
    }
}

// OnSnapshotTaken is the one way out, whether or not a picture is made: the camera calls it when
// it is finished, and if there is no touch camera or it declines, the coroutine calls it a frame
// later. Without that the level would stay in the snapshot state with the toggle object hidden.
void LevelManager::TakeSnapshot()
{
    if (TE::Object::op_Implicit(m_inGameMenu) && TE::Object::op_Implicit(m_inGameMenu->m_toggleObject))
        m_inGameMenu->m_toggleObject->SetActive(false);
    auto* camera = rt::As<TouchCameraInput>(get_CameraController());
    if (camera == nullptr || !TE::Object::op_Implicit(camera) ||
        !camera->TakeSnapshot(rt::NewDelegate<SnapshotTakenHandler, &LevelManager::OnSnapshotTaken>(this)))
        StartCoroutine(SnapshotSkipped());
}

rt::Iterator LevelManager::SnapshotSkipped()
{
    // The snapshot state is still being entered: the level resumes from it on the next frame.
    co_yield nullptr;
    OnSnapshotTaken();
}

void LevelManager::OnSnapshotTaken()
{
    if (TE::Object::op_Implicit(m_inGameMenu) && TE::Object::op_Implicit(m_inGameMenu->m_toggleObject))
        m_inGameMenu->m_toggleObject->SetActive(true);
    // The callback may come after the level has left the snapshot state; it then shows the toggle
    // object but does not force a resume.
    if (m_gameState == LevelState::Snapshot)
        SetGameState(LevelState::Resume);
}

// --- goals and mode lookups -------------------------------------------------------------------------

bool LevelManager::OnPartReachedGoal(int32_t partType)
{
    // This and the plain lookups after it pass the question to the mode and need one, so they
    // cannot be used before SetUpLevel. get_CellPrefab and get_ModeList test for the mode and can
    // be called earlier.
    return TE::Deref(m_gameMode)->OnPartReachedGoal(partType);
}

bool LevelManager::IsGoalComplete()
{
    return TE::Deref(m_gameMode)->IsGoalComplete();
}

void LevelManager::CompleteLevel()
{
    TE::Deref(m_gameMode)->CompleteLevel();
}

Contraption* LevelManager::get_ContraptionProto()
{
    return TE::Deref(m_gameMode)->get_ContraptionProto();
}

Contraption* LevelManager::get_ContraptionRunning()
{
    return TE::Deref(m_gameMode)->get_ContraptionRunning();
}

TE::Vector3 LevelManager::get_ModeOffset()
{
    return TE::Deref(m_gameMode)->get_CameraViewA();
}

TE::Vector3 LevelManager::get_PreviewTargetOffset()
{
    return TE::Deref(m_gameMode)->get_PreviewTargetOffset();
}

TE::Vector3 LevelManager::get_BuildViewOffset()
{
    return TE::Deref(m_gameMode)->get_BuildViewOffset();
}

rt::Object* LevelManager::get_CameraLimits()
{
    // The mode's limits come before the level's own, so a mode can replace them without changing
    // the level.
    rt::Object* limits = TE::Deref(m_gameMode)->get_CameraLimits();
    return limits != nullptr ? limits : static_cast<rt::Object*>(m_cameraLimits);
}

rt::Object* LevelManager::get_CellPrefab()
{
    // The building screen may wake before the level has made its mode object: the level's own prefab
    // then.
    if (m_gameMode == nullptr)
        return m_cellPrefab;
    // The mode's answer can be a reference whose engine object is gone, or something that is no
    // engine object; in both cases the level's own prefab is used.
    rt::Object* prefab = m_gameMode->get_CameraObjectB();
    auto* engineObject = rt::As<TE::Object>(prefab);
    return engineObject != nullptr && TE::Object::op_Implicit(engineObject) ? prefab : m_cellPrefab;
}

rt::Object* LevelManager::get_LevelObject()
{
    // The same choice as for the cell prefab, but the mode must exist here.
    rt::Object* object = TE::Deref(m_gameMode)->get_CameraObjectC();
    auto* engineObject = rt::As<TE::Object>(object);
    return engineObject != nullptr && TE::Object::op_Implicit(engineObject) ? object : m_levelObject;
}

rt::List<rt::Object*>* LevelManager::get_ModeList()
{
    return m_gameMode != nullptr ? m_gameMode->get_ExtraList() : nullptr;
}

rt::List<int32_t>* LevelManager::get_GridMask()
{
    return TE::Deref(m_gameMode)->get_GridMask();
}

bool LevelManager::CounterSlotEnabled(bool flag)
{
    // In a cake race the slot is on whatever the level's own setting says.
    return flag || rt::As<CakeRaceMode>(m_gameMode) != nullptr;
}

bool LevelManager::get_CounterSlot4Enabled()
{
    // Off in stock intro levels, without a session, when the episode index is -1, in the first
    // level of the first episode (both indices 0) and in a cake race; on in other cases.
    if (m_stockIntroLevel || !GameSession::IsInstantiated())
        return false;
    GameSession* session = GameSession::get_Instance();
    if (session->get_SubIndex() == -1 || (session->get_SubIndex() == 0 && session->get_LevelIndex() == 0))
        return false;
    return rt::As<CakeRaceMode>(m_gameMode) == nullptr;
}

TE::Transform* LevelManager::FindPreviewTarget()
{
    TE::GameObject* target = game::FindTagged(kPreviewTag);
    return TE::Object::op_Implicit(target) ? target->get_transform() : nullptr;
}

int32_t LevelManager::GetLevelNumber()
{
    // Without an override the answer is 0, which a caller cannot tell from an override of 0.
    return m_levelNumberOverride >= 0 ? m_levelNumberOverride : 0;
}

bool LevelManager::HasConnectedPart(int32_t partType)
{
    Contraption* running = get_ContraptionRunning();
    // A level that is not running a vehicle answers false, but the mode has to exist.
    return TE::Object::op_Implicit(running) && running->HasPartOfType(partType);
}

// Names the level's fields and methods to the runtime, which is how code that works by name finds
// them; a member added to the class has to be listed here to be found that way. Methods called
// without an object, such as MoveKeyPartLast, carry the static flag S, and static fields have a
// macro of their own.
void LevelManager::RegisterClass(rt::Image* image)
{
    using L = LevelManager;
    constexpr uint32_t F = rt::FieldAttr::Public;
    constexpr uint32_t P = rt::FieldAttr::Private;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<L, GameBehaviour> builder(image, game::kGameNamespace, "LevelManager",
                                               rt::TypeAttr::Public);
    builder.TORVO_RT_FIELD(L, m_settingInt, F)
        .TORVO_RT_FIELD(L, m_intListA, F)
        .TORVO_RT_FIELD(L, m_intListB, F)
        .TORVO_RT_FIELD(L, m_partCounts, F)
        .TORVO_RT_FIELD(L, m_menuPrefab, F)
        .TORVO_RT_FIELD(L, m_viewSetting, F)
        .TORVO_RT_FIELD(L, m_buildViewSetting, F)
        .TORVO_RT_FIELD(L, m_previewViewSetting, F)
        .TORVO_RT_FIELD(L, m_settingFloatA, F)
        .TORVO_RT_FIELD(L, m_cameraLimits, F)
        .TORVO_RT_FIELD(L, m_settingFloatB, F)
        .TORVO_RT_FIELD(L, m_previewDuration, F)
        .TORVO_RT_FIELD(L, m_previewWaitTime, F)
        .TORVO_RT_FIELD(L, m_cellPrefab, F)
        .TORVO_RT_FIELD(L, m_counterSlot1Enabled, F)
        .TORVO_RT_FIELD(L, m_counterSlot2Enabled, F)
        .TORVO_RT_FIELD(L, m_counterSlot3Enabled, F)
        .TORVO_RT_FIELD(L, m_counterSlot5Enabled, F)
        .TORVO_RT_FIELD(L, m_settingFloatC, F)
        .TORVO_RT_FIELD(L, m_settingFloatD, F)
        .TORVO_RT_FIELD(L, m_prefabSet, F)
        .TORVO_RT_FIELD(L, m_previewSpeed, P)
        .TORVO_RT_FIELD(L, m_previewWaitTimer, P)
        .TORVO_RT_FIELD(L, m_overlayFlag, P)
        .TORVO_RT_FIELD(L, m_overlayPosition, F)
        .TORVO_RT_FIELD(L, m_overlayTexture, F)
        .TORVO_RT_FIELD(L, m_levelObject, F)
        .TORVO_RT_FIELD(L, m_defaultLayout, F)
        .TORVO_RT_FIELD(L, m_layouts, F)
        .TORVO_RT_FIELD(L, m_listC, F)
        .TORVO_RT_FIELD(L, m_extraPartCounts, F)
        .TORVO_RT_FIELD(L, m_stockIntroLevel, F)
        .TORVO_RT_FIELD(L, m_altLevel, F)
        .TORVO_RT_FIELD(L, m_skipGlobalPartGrants, F)
        .TORVO_RT_FIELD(L, m_themeLevel, F)
        .TORVO_RT_FIELD(L, m_dessertsCollected, P)
        .TORVO_RT_FIELD(L, m_levelNumberOverride, F)
        .TORVO_RT_FIELD(L, m_introTickFast, F)
        .TORVO_RT_FIELD(L, m_introStepFast, F)
        .TORVO_RT_FIELD(L, m_partRuleFlag, F)
        .TORVO_RT_FIELD(L, m_gridCells, F)
        .TORVO_RT_FIELD(L, m_scoredObjects, F)
        .TORVO_RT_FIELD(L, m_gameState, P)
        .TORVO_RT_FIELD(L, m_stateBeforeOverlay, P)
        .TORVO_RT_FIELD(L, m_achievedGoals, P)
        .TORVO_RT_FIELD(L, m_collectedCount, P)
        .TORVO_RT_FIELD(L, m_completionTime, P)
        .TORVO_RT_FIELD(L, m_completed, P)
        .TORVO_RT_FIELD(L, m_buildModeController, P)
        .TORVO_RT_FIELD(L, m_runTimerStarted, P)
        .TORVO_RT_FIELD(L, m_showTime, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_resultRecords, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_offerCount, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_boxHintShown, P)
        .TORVO_RT_FIELD(L, m_storyBookEnd, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_storyPage, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_pendingStoryPage, P)
        .TORVO_RT_FIELD(L, m_audioManager, P)
        .TORVO_RT_FIELD(L, m_gridFrame, P)
        .TORVO_RT_FIELD(L, m_gridRows, P)
        .TORVO_RT_FIELD(L, m_gridWidth, P)
        .TORVO_RT_FIELD(L, m_gridMinColumn, P)
        .TORVO_RT_FIELD(L, m_gridMaxColumn, P)
        .TORVO_RT_FIELD(L, m_buildViewPoint, P)
        .TORVO_RT_FIELD(L, m_inGameMenu, P)
        .TORVO_RT_FIELD(L, m_objectives, F)
        .TORVO_RT_FIELD(L, m_objectiveTime, P)
        .TORVO_RT_FIELD(L, m_objectiveTimers, P)
        .TORVO_RT_FIELD(L, m_useExtraPartCounts, F)
        .TORVO_RT_FIELD(L, m_introTimer, P)
        .TORVO_RT_FIELD(L, m_introTick, P)
        .TORVO_RT_FIELD(L, m_introIndex, P)
        .TORVO_RT_FIELD(L, m_introPhase, P)
        .TORVO_RT_FIELD(L, m_demoTimer, P)
        .TORVO_RT_FIELD(L, m_demoIndex, P)
        .TORVO_RT_FIELD(L, m_demoEntries, P)
        .TORVO_RT_FIELD(L, m_demoRoot, P)
        .TORVO_RT_FIELD(L, m_layoutDataset, P)
        .TORVO_RT_FIELD(L, m_layoutEntry, P)
        .TORVO_RT_FIELD(L, m_movingCopy, P)
        .TORVO_RT_FIELD(L, m_flagA, P)
        .TORVO_RT_FIELD(L, m_flagB, P)
        .TORVO_RT_FIELD(L, m_templates, P)
        .TORVO_RT_FIELD(L, m_runtimeObjects, P)
        .TORVO_RT_FIELD(L, m_liveCopies, P)
        .TORVO_RT_FIELD(L, m_savedPositions, P)
        .TORVO_RT_FIELD(L, m_dessertOrder, P)
        .TORVO_RT_FIELD(L, m_constructionPosition, P)
        .TORVO_RT_FIELD(L, m_flagC, P)
        .TORVO_RT_FIELD(L, m_themeSound, P)
        .TORVO_RT_FIELD(L, m_fastIntro, P)
        .TORVO_RT_FIELD(L, m_flagD, P)
        .TORVO_RT_FIELD(L, m_gameMode, P)
        .TORVO_RT_FIELD(L, m_shownPanel, P)
        .TORVO_RT_FIELD(L, m_addedTime, P)
        .TORVO_RT_FIELD(L, m_floatE, P)
        .TORVO_RT_FIELD(L, m_layoutIndex, P)
        .TORVO_RT_FIELD(L, m_runStartPoint, P)
        .TORVO_RT_FIELD(L, m_replayFlag, P)
        .TORVO_RT_FIELD(L, m_timerValue, P)
        .TORVO_RT_FIELD(L, m_timeLimit, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_storedTime, P)
        .TORVO_RT_FIELD(L, m_countdownActive, P)
        .TORVO_RT_FIELD(L, m_modeFlag, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_modeFlag2, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_glueOfferAllowed, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_coreComponentOfferAllowed, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_boostOfferAllowed, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_oneShotFlag, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_partButtonsOff, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_levelTimeLimit, P)
        .TORVO_RT_FIELD(L, m_targetTimes, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_collectibleTarget, P)
        .TORVO_RT_FIELD(L, m_missingModeLogged, P)
        .TORVO_RT_FIELD(L, m_requiresNeighbourSupport, P)
        .TORVO_RT_FIELD(L, m_powerCheck, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(L, m_viewStepCount, P)
        .TORVO_RT_FIELD(L, m_resultStepCount, P)
        .TORVO_RT_FIELD(L, m_restartStepCount, P)
        .TORVO_RT_FIELD(L, m_stopStepCount, P)
        .TORVO_RT_FIELD(L, m_retryStepCount, P)
        .TORVO_RT_FIELD(L, m_closingStepCount, P)
        .TORVO_RT_FIELD(L, m_noticeCount, P)
        .TORVO_RT_FIELD(L, m_lastNotice, P)
        .TORVO_RT_FIELD(L, m_lastNoticeMode, P)
        .TORVO_RT_FIELD(L, m_gluedNoticeCount, P)
        .TORVO_RT_FIELD(L, m_powerNoticeCount, P)
        .TORVO_RT_FIELD(L, m_powerUpTakenCount, P)
        .TORVO_RT_FIELD(L, m_revealList, P)
        .TORVO_RT_FIELD(L, m_revealIndex, P)
        .TORVO_RT_FIELD(L, m_revealFlag, P)
        .TORVO_RT_FIELD(L, m_revealObject, P)
        .TORVO_RT_FIELD(L, m_revealTextA, P)
        .TORVO_RT_FIELD(L, m_revealTextB, P)
        .TORVO_RT_FIELD(L, m_focusedObject, P)
        .TORVO_RT_FIELD(L, m_markerObject, P)
        .TORVO_RT_FIELD(L, m_markerFlag, P)
        .TORVO_RT_FIELD(L, m_openedDialog, P)
        .TORVO_RT_FIELD(L, m_scores, P)
        .TORVO_RT_FIELD(L, m_bestScore, P)
        .TORVO_RT_FIELD(L, m_scoreThreshold, P)
        .TORVO_RT_FIELD(L, m_modeCounter, P)
        .TORVO_RT_FIELD(L, m_propColliderCopies, P)
        .TORVO_RT_FIELD(L, m_goalsPanelOff, P)
        .TORVO_RT_FIELD(L, m_chosenOption, P)
        .TORVO_RT_STATIC_FIELD(L, s_completionReported, P)
        .TORVO_RT_STATIC_FIELD(L, s_cakeRaceRequested, P)
        .TORVO_RT_STATIC_FIELD(L, s_delayedSoundTime, P)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, Start)
        .TORVO_RT_METHOD(L, OnEnable)
        .TORVO_RT_METHOD(L, OnDisable)
        .TORVO_RT_METHOD(L, OnDestroy)
        .TORVO_RT_METHOD(L, Update)
        .TORVO_RT_METHOD(L, OnApplicationFocus)
        .TORVO_RT_METHOD(L, PressPause)
        .TORVO_RT_METHOD(L, get_GameState)
        .TORVO_RT_METHOD(L, SetGameState)
        .TORVO_RT_METHOD(L, set_GameState)
        .TORVO_RT_METHOD(L, get_StateBeforeOverlay)
        .TORVO_RT_METHOD(L, set_StateBeforeOverlay)
        .TORVO_RT_METHOD(L, get_TimerValue)
        .TORVO_RT_METHOD(L, set_TimerValue)
        .TORVO_RT_METHOD(L, OnPreviewFinished)
        .TORVO_RT_METHOD(L, ResetToNone)
        .TORVO_RT_METHOD(L, OnKeyPressed)
        .TORVO_RT_METHOD(L, ActivateGadgetKey)
        .TORVO_RT_METHOD(L, SetUpLevel)
        .TORVO_RT_METHOD(L, CreateGridFrame)
        .TORVO_RT_METHOD(L, CreateGameMode)
        .TORVO_RT_METHOD(L, ResetLevelObjects)
        .TORVO_RT_METHOD(L, RegisterRuntimeObject)
        .TORVO_RT_METHOD(L, PlayCompletionSounds)
        .TORVO_RT_METHOD(L, StopThemeSound)
        .TORVO_RT_METHOD(L, StartThemeSound)
        .TORVO_RT_METHOD(L, StartDelayedSound)
        .TORVO_RT_METHOD(L, AddCollected)
        .TORVO_RT_METHOD(L, ShowItemOffer)
        .TORVO_RT_METHOD(L, OnItemOfferClosed)
        .TORVO_RT_METHOD(L, AddTime)
        .TORVO_RT_METHOD(L, HasDoneTimedObjective)
        .TORVO_RT_METHOD(L, GetProgressStateText)
        .TORVO_RT_METHOD(L, IsPartNearKeyGroup)
        .TORVO_RT_METHOD(L, OnOfferClosed)
        .TORVO_RT_METHOD(L, OnPanelClosed)
        .TORVO_RT_METHOD(L, OpenFeaturePanel)
        .TORVO_RT_METHOD(L, RestoreFeatureEntry)
        .TORVO_RT_METHOD(L, ResumeFromOverlay)
        .TORVO_RT_METHOD(L, SendCommandNextFrame)
        .TORVO_RT_METHOD(L, SendUICommand)
        .TORVO_RT_METHOD(L, SetRecordingMetadata)
        .TORVO_RT_METHOD(L, get_CollectibleTarget)
        .TORVO_RT_METHOD(L, OnDessertCollected)
        .TORVO_RT_METHOD(L, LoadDesserts)
        .TORVO_RT_METHOD(L, SetUpGrid)
        .TORVO_RT_METHOD(L, IsCellAllowed)
        .TORVO_RT_METHOD(L, PlaceLayoutPart)
        .TORVO_RT_METHOD(L, LoadLayout)
        .TORVO_RT_METHOD(L, TakeSnapshot)
        .TORVO_RT_METHOD(L, OnDrawGizmos)
        .TORVO_RT_METHOD(L, OnSnapshotTaken)
        .TORVO_RT_METHOD(L, MoveKeyPartLast, S)
        .TORVO_RT_METHOD(L, GetPartCount)
        .TORVO_RT_METHOD(L, get_AllowsPart36)
        .TORVO_RT_METHOD(L, get_AllowsPart42)
        .TORVO_RT_METHOD(L, HasPartType36)
        .TORVO_RT_METHOD(L, HasPartType42)
        .TORVO_RT_METHOD(L, OnPartReachedGoal)
        .TORVO_RT_METHOD(L, IsGoalComplete)
        .TORVO_RT_METHOD(L, CompleteLevel)
        .TORVO_RT_METHOD(L, get_ContraptionProto)
        .TORVO_RT_METHOD(L, get_ContraptionRunning)
        .TORVO_RT_METHOD(L, get_RequiresNeighbourSupport)
        .TORVO_RT_METHOD(L, RequiresType36Part)
        .TORVO_RT_METHOD(L, RequiresType42Part)
        .TORVO_RT_METHOD(L, get_CameraLimits)
        .TORVO_RT_METHOD(L, get_ConstructionPosition)
        .TORVO_RT_METHOD(L, get_PreviewTargetOffset)
        .TORVO_RT_METHOD(L, get_BuildViewOffset)
        .TORVO_RT_METHOD(L, get_GridMask)
        .TORVO_RT_METHOD(L, get_CounterSlot1Enabled)
        .TORVO_RT_METHOD(L, MoveBuildAreaToVehicle)
        .TORVO_RT_METHOD(L, LoadLayoutAsset)
        .TORVO_RT_METHOD(L, get_CounterSlot2Enabled)
        .TORVO_RT_METHOD(L, get_CounterSlot3Enabled)
        .TORVO_RT_METHOD(L, get_CounterSlot4Enabled)
        .TORVO_RT_METHOD(L, FindPreviewTarget, S)
        .TORVO_RT_METHOD(L, GetLevelNumber)
        .TORVO_RT_METHOD(L, get_CameraController)
        .TORVO_RT_METHOD(L, get_BuildModeController)
        .TORVO_RT_METHOD(L, get_Completed)
        .TORVO_RT_METHOD(L, get_CompletionTime)
        .TORVO_RT_METHOD(L, get_AchievedGoals)
        .TORVO_RT_METHOD(L, get_GameModeData)
        .TORVO_RT_METHOD(L, get_TrackedObjects)
        .TORVO_RT_METHOD(L, get_CakeRaceRequested, S)
        .TORVO_RT_METHOD(L, set_CakeRaceRequested, S);
    // The builder is kept in a variable, unlike in the smaller classes, so that this call can add
    // more methods to the same class.
    RegisterReportMethods(builder);
}
