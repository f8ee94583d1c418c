#include "game/ui/SceneLoader.h"

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/Logging.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "engine/scripting/api/input/Screen.h"
#include "engine/scripting/api/input/Time.h"
#include "engine/scripting/api/rendering/Camera.h"
#include "game/core/GameBehaviour.h"
#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "game/flow/AssetBundleManager.h"
#include "game/flow/FlowConstants.h"
#include "game/flow/GameSession.h"
#include "game/flow/GameTime.h"
#include "game/render/level/LevelReference.h"
#include "game/services/InputLockRegistry.h"
#include "game/vehicle/common/CoroutineRunner.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/lib/Text.h"

namespace
{
namespace TE = TorvoEngine;
namespace SM = TorvoEngine::SceneManagement;
using SceneLoadedAction = TE::EngineActionOf<SM::Scene, SM::LoadSceneMode>;

void SetInput(int32_t enabled)
{
    if (InputLockRegistry* input = InputLockRegistry::get_Instance())
        input->set_InputEnabled(enabled);
}

bool IsLevelTarget(rt::String* scene, int32_t mode)
{
    const std::string name = scene != nullptr ? rt::StringToUtf8(scene) : std::string();
    if (name == game::kSceneHome || name == game::kSceneMode1 || name == game::kScenePack)
        return false; // the fixed scenes and the packs' level selection never host a level
    // (Mode 4 also names a level's scene of its own, as a reload of the level asks for it.)
    return name == game::kSceneLevel || mode == 4 || mode == 5 || mode == 7;
}
} // namespace

void SceneLoader::Ctor()
{
    Singleton<SceneLoader>::Ctor();
    m_homePosition = TE::Vector3{};
    m_sceneName = rt::StringNew("");
}

void SceneLoader::Awake()
{
    rt::Frame frame;
    SetAsPersistentInstance();
    m_homePosition = get_transform()->get_position();
    SM::SceneManager::add_sceneLoaded(rt::NewDelegate<SceneLoadedAction, &SceneLoader::OnSceneLoaded>(this));
}

void SceneLoader::OnDestroy()
{
    rt::Frame frame;
    SM::SceneManager::remove_sceneLoaded(
        rt::NewDelegate<SceneLoadedAction, &SceneLoader::OnSceneLoaded>(this));
}

rt::IEnumerator* SceneLoader::LoadScene(rt::String* sceneName, int32_t newMode, bool placeInFront,
                                        bool restoreInput)
{
    rt::Frame frame;
    // A second request while one runs starts a second routine beside the first: both run, and the
    // loader stays busy until the last one has finished.
    s_isLoading = true;
    m_sceneName = sceneName;
    if (placeInFront)
        ShowInFront();
    else
        get_gameObject()->SetActive(true);
    GameProgress::Save();
    // Each request's routine ends its own load: the bus hears one begin and one end per request.
    EventManager::Send<LoadingEvent>(LoadingEvent{kLoadBegins});
    rt::Iterator routine = LoadRoutine(sceneName, newMode, restoreInput, ++s_loadSerial);
    CoroutineRunner::get_Instance()->StartCoroutine(routine);
    return routine;
}

rt::Iterator SceneLoader::LoadRoutine(rt::String* sceneName, int32_t newMode, bool restoreInput,
                                      int32_t serial)
{
    SetInput(0);
    co_yield nullptr;
    GameSession* session = GameSession::get_Instance();
    if (session != nullptr && IsLevelTarget(sceneName, newMode))
    {
        LevelComponent* level = session->LoadLevelPrefab();
        // A level that plays in a scene of its own loads that scene in place of the level scene (or of a
        // level reload in mode 4). Modes 5 and 7 name a scene of the caller's (a story before the level,
        // an episode's scene): that scene stays, and the level's bundle still loads.
        const bool callersScene = (newMode == 5 || newMode == 7) && sceneName != nullptr &&
                                  rt::StringToUtf8(sceneName) != game::kSceneLevel;
        if (level != nullptr && !rt::StringIsNullOrEmpty(level->get_SceneName()) && !callersScene)
            sceneName = m_sceneName = level->get_SceneName();
        rt::String* bundle = level != nullptr ? level->get_BundleName() : nullptr;
        if (!rt::StringIsNullOrEmpty(bundle) && GameAssetBundleManager::FindEntry(bundle) != nullptr &&
            !GameAssetBundleManager::IsBundleLoaded(bundle))
        {
            GameAssetBundleManager::LoadBundle(bundle, nullptr);
            EventManager::Send<LoadingEvent>(LoadingEvent{kBundleLoadBegins});
            // A bundle that never arrives holds the load for a bounded time only.
            const float deadline = TE::Time::get_realtimeSinceStartup() + kBundleWaitSeconds;
            while (!GameAssetBundleManager::IsBundleLoaded(bundle) &&
                   GameAssetBundleManager::FindEntry(bundle) != nullptr &&
                   GameAssetBundleManager::FindEntry(bundle)->State() == BundleState::Loading)
            {
                if (TE::Time::get_realtimeSinceStartup() >= deadline)
                {
                    TE::Debug::LogWarning(rt::StringConcat(
                        rt::StringConcat(rt::StringNew(kLogBundleWaitEnded), sceneName),
                        rt::StringConcat(rt::StringNew(kLogBundleWaitScene), bundle)));
                    break;
                }
                co_yield nullptr;
            }
            EventManager::Send<LoadingEvent>(LoadingEvent{kBundleLoadEnds});
        }
    }
    const int32_t previousMode = session != nullptr ? session->m_mode : 0;
    CoroutineRunner::get_Instance()->StartCoroutine(SendModeChanged(previousMode, newMode, sceneName));
    if (session != nullptr)
        session->BeginModeChange(newMode);
    TE::AsyncOperation* load = SM::SceneManager::LoadSceneAsync(sceneName, SM::LoadSceneMode::Single);
    while (load != nullptr && !load->get_isDone())
        co_yield nullptr;
    session = GameSession::get_Instance();
    const int32_t mode = session != nullptr ? session->m_mode : 0;
    if (mode == 2 || mode == 3 || mode == 8)
        GameTime::SetPaused(false);
    SetInput(restoreInput ? 1 : 0);
    // A later request that started meanwhile keeps the loader busy.
    if (serial == s_loadSerial)
        s_isLoading = false;
    EventManager::Send<LoadingEvent>(LoadingEvent{kLoadEnds});
}

rt::Iterator SceneLoader::SendModeChanged(int32_t previousMode, int32_t newMode, rt::String* sceneName)
{
    co_yield rt::NewObject<TE::WaitForEndOfFrame>();
    EventManager::Send<ModeChangedEvent>(ModeChangedEvent{previousMode, newMode, sceneName});
}

void SceneLoader::OnSceneLoaded(SM::Scene, SM::LoadSceneMode)
{
    rt::Frame frame;
    SetInput(1);
    // The hidden screen waits at its in-front place for the next load.
    Hide();
    PlaceInFrontOfCamera();
    GameSession* session = GameSession::get_Instance();
    const int32_t mode = session != nullptr ? session->m_mode : 0;
    SetNeverSleep(mode == 4);
    // On the next frame the new scene's objects have started: the current mode goes out, and the flow
    // mode the audio manager (and whoever follows the set-up of a scene) listens for.
    CoroutineRunner* runner = CoroutineRunner::get_Instance();
    EventManager::SendNextFrame<CurrentModeEvent>(runner, CurrentModeEvent{mode});
    EventManager::SendNextFrame<FlowModeChangedEvent>(runner, FlowModeChangedEvent{mode});
    // The level-loaded step: a level start that waited for this scene goes on now.
    if (session != nullptr)
        session->ResumePendingLevelJump();
}

void SceneLoader::ShowInFront()
{
    rt::Frame frame;
    PlaceInFrontOfCamera();
    get_gameObject()->SetActive(true);
}

void SceneLoader::Hide()
{
    rt::Frame frame;
    get_gameObject()->SetActive(false);
}

void SceneLoader::PlaceInFrontOfCamera()
{
    rt::Frame frame;
    TE::Camera* camera = GameBehaviour::get_MainCamera();
    if (!TE::Object::op_Implicit(camera))
        return;
    TE::Transform* view = camera->get_transform();
    const float originY = view->InverseTransformPoint(TE::Vector3{}).y;
    const float z = view->get_position().z + 2.0f * camera->get_nearClipPlane();
    get_transform()->set_position(TE::Vector3{m_homePosition.x, m_homePosition.y - originY, z});
}

void SceneLoader::SetNeverSleep(bool neverSleep)
{
    TE::Screen::set_sleepTimeout(neverSleep ? kNeverSleep : kSystemSleep);
}

void ModeChangeMarker::OnDestroy()
{
    rt::Frame frame;
    if (GameSession::IsInstantiated())
        GameSession::get_Instance()->ApplyPendingMode();
}

void SceneLoader::RegisterClass(rt::Image* image)
{
    using L = SceneLoader;
    rt::ClassOf<Singleton<L>>();
    rt::ClassBuilder<L, Singleton<L>>(image, game::kGameNamespace, "SceneLoader", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(L, m_homePosition, rt::FieldAttr::Private)
        .TORVO_RT_FIELD(L, m_sceneName, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(L, s_isLoading, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(L, s_loadSerial, rt::FieldAttr::Private)
        .constructor<&L::Ctor>()
        .TORVO_RT_METHOD(L, Awake)
        .TORVO_RT_METHOD(L, OnDestroy)
        .TORVO_RT_METHOD(L, LoadScene)
        .TORVO_RT_METHOD(L, OnSceneLoaded)
        .TORVO_RT_METHOD(L, get_SceneName)
        .TORVO_RT_METHOD(L, ShowInFront)
        .TORVO_RT_METHOD(L, Hide)
        .TORVO_RT_METHOD(L, PlaceInFrontOfCamera)
        .TORVO_RT_METHOD(L, SetNeverSleep, rt::MethodAttr::Public | rt::MethodAttr::Static)
        .TORVO_RT_METHOD(L, get_IsLoading, rt::MethodAttr::Public | rt::MethodAttr::Static);
}

void ModeChangeMarker::RegisterClass(rt::Image* image)
{
    rt::ClassBuilder<ModeChangeMarker, TorvoEngine::MonoBehaviour>(image, game::kGameNamespace,
                                                                   "ModeChangeMarker", rt::TypeAttr::Public)
        .TORVO_RT_METHOD(ModeChangeMarker, OnDestroy);
}
