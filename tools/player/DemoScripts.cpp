#include "tools/player/DemoScripts.h"
#include "tools/player/CanvasProbe.h"
#include "tools/player/ControlProbe.h"
#include "tools/player/DialogPilot.h"
#include "tools/player/TutorialPilot.h"
#include "tools/player/WheelPilot.h"
#include "tools/player/GameShopPilot.h"
#include "tools/player/ShopScreenPilot.h"
#include "tools/player/KeptProgressPilot.h"
#include "tools/player/PromoPilot.h"
#include "tools/player/ScreenFramesProbe.h"
#include "tools/player/GamePilot.h"
#include "tools/player/SelectionPilot.h"
#include "tools/player/ShopPilot.h"
#include "tools/player/RewardsPilot.h"
#include "tools/player/ClipProbe.h"
#include "tools/player/GIProbe.h"
#include "tools/player/AnimatorProbe.h"
#include "tools/player/LegacyProbe.h"
#include "tools/player/PlayableProbe.h"
#include "tools/player/ParticleProbe.h"
#include "tools/player/EventSceneProbe.h"
#include "tools/player/GUIProbe.h"
#include "tools/player/GameFoundationsProbe.h"
#include "tools/player/InputProbe.h"
#include "tools/player/LevelRoadProbe.h"
#include "tools/player/NetworkPilot.h"
#include "tools/player/LiveOpsProbe.h"
#include "tools/player/BackendProbe.h"
#include "tools/player/MapPilot.h"
#include "tools/player/AdsPilot.h"
#include "tools/player/VideoButtonPilot.h"
#include "tools/player/SlidesPilot.h"
#include "tools/player/CollectionPilot.h"
#include "tools/player/RewardMachinePilot.h"
#include "tools/player/AudioCapturePilot.h"
#include "tools/player/TimedLevelPilot.h"
#include "tools/player/PartBarPilot.h"
#include "tools/player/ProgressProbe.h"
#include "tools/player/PropYardPilot.h"
#include "tools/player/SampleLevelPilot.h"
#include "tools/player/CakeRacePilot.h"
#include "tools/player/WebPilot.h"
#include "tools/player/ServicesPilot.h"

#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/core/Transform.h"
#include "engine/scripting/api/rendering/Drawing.h"
#include "engine/scripting/api/rendering/Material.h"
#include "engine/scripting/api/rendering/Texture.h"
#include "game/GameScripts.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Runtime.h"

namespace
{
int s_Updates = 0;

// The sample camera's image filter (data builder key "camera.filter = ImageInvert"): the frame through the
// bundle's "Hidden/Invert" shader, every colour turned to its complement.
struct ImageInvert : TorvoEngine::MonoBehaviour
{
    TorvoEngine::Material* m_material;
    void Ctor() { MonoBehaviour::Ctor(); }
    void OnRenderImage(TorvoEngine::RenderTexture* source, TorvoEngine::RenderTexture* destination)
    {
        if (m_material == nullptr)
            if (TorvoEngine::Shader* shader = TorvoEngine::Shader::Find(RT_STR("Hidden/Invert")))
                m_material = rt::NewObject<TorvoEngine::Material>(shader);
        if (m_material != nullptr)
            TorvoEngine::Graphics::Blit(source, destination, m_material);
        else
            TorvoEngine::Graphics::Blit(source, destination);
    }
};

// A sample scene's object that carries engine components only (a light, a GUI texture): the script
// itself does nothing.
struct SampleProp : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
};

// Moves the camera it sits on; says what it does on the console.
struct CameraMover : TorvoEngine::MonoBehaviour
{
    float speed;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        speed = 1.0f;
    }
    void Awake() { std::printf("CameraMover: Awake\n"); }
    void Start() { std::printf("CameraMover: Start (speed %.1f)\n", speed); }
    void Update()
    {
        rt::Frame frame;
        ++s_Updates;
        TorvoEngine::Transform* transform = get_transform();
        transform->Translate(0.01f * speed, 0.0f, 0.0f);
        if (s_Updates % 60 == 0)
            std::printf("CameraMover: %d updates, camera at x = %.2f\n", s_Updates,
                        transform->get_position().x);
    }
    void OnApplicationQuit() { std::printf("CameraMover: OnApplicationQuit after %d updates\n", s_Updates); }
};

// Counts the lifecycle calls the engine makes and prints them, for the player's tests: Awake and Start,
// the first 120 Updates with the FixedUpdates they saw, pause changes and the quit.
struct LifecycleProbe : TorvoEngine::MonoBehaviour
{
    static inline int s_Awake = 0;
    static inline int s_Start = 0;
    static inline int s_Updates = 0;
    static inline int s_FixedUpdates = 0;

    void Awake() { std::printf("LifecycleProbe: Awake %d\n", ++s_Awake); }
    void Start() { std::printf("LifecycleProbe: Start %d\n", ++s_Start); }
    void Update()
    {
        if (++s_Updates == 120)
            std::printf("LifecycleProbe: 120 updates, %d fixed updates\n", s_FixedUpdates);
    }
    void FixedUpdate() { ++s_FixedUpdates; }
    void OnApplicationPause(bool paused)
    {
        std::printf("LifecycleProbe: OnApplicationPause(%s) after %d updates\n", paused ? "true" : "false",
                    s_Updates);
    }
    void OnApplicationQuit()
    {
        std::printf("LifecycleProbe: OnApplicationQuit (awake %d, start %d, updates %d, fixed updates %d)\n",
                    s_Awake, s_Start, s_Updates, s_FixedUpdates);
    }
};

// Asks the application to quit from its 30th Update; the frame ends before the player stops.
struct QuittingProbe : TorvoEngine::MonoBehaviour
{
    static inline int s_Updates = 0;

    void Update()
    {
        if (++s_Updates != 30)
            return;
        std::printf("QuittingProbe: Application.Quit in update %d\n", s_Updates);
        TorvoEngine::Application::Quit();
    }
    void OnApplicationQuit()
    {
        std::printf("QuittingProbe: OnApplicationQuit after %d updates\n", s_Updates);
    }
};

// Raises a script exception from its 10th Update; the player logs it and runs on.
struct ThrowingProbe : TorvoEngine::MonoBehaviour
{
    static inline int s_Updates = 0;

    void Update()
    {
        rt::Frame frame;
        if (++s_Updates == 10)
            rt::RaiseArgumentOutOfRangeException("update", "ThrowingProbe raised in update %d", s_Updates);
    }
    void OnApplicationQuit()
    {
        std::printf("ThrowingProbe: OnApplicationQuit after %d updates\n", s_Updates);
    }
};

// Added by SpawnProbe through AddComponent with its script type, then cloned; counts its Awakes.
struct SpawnedProbe : TorvoEngine::MonoBehaviour
{
    static inline int s_Awake = 0;

    void Awake() { std::printf("SpawnedProbe: Awake %d\n", ++s_Awake); }
};

// Adds a script component by its type, then clones it, as a game script would: AddComponent answers
// the new script component (not null), and the clone is a script component of the same script.
struct SpawnProbe : TorvoEngine::MonoBehaviour
{
    void Start()
    {
        rt::Frame frame;
        TorvoEngine::Component* added = get_gameObject()->AddComponent(TorvoEngine::TypeOf<SpawnedProbe>());
        SpawnedProbe* spawned = rt::As<SpawnedProbe>(added);
        std::printf("SpawnProbe: AddComponent(typeof(SpawnedProbe)) answered %s\n",
                    spawned != nullptr ? "a SpawnedProbe" : "null");
        if (spawned == nullptr)
            return;
        TorvoEngine::Object* clone = TorvoEngine::Object::Instantiate(spawned);
        std::printf("SpawnProbe: the clone is %s\n",
                    rt::As<SpawnedProbe>(clone) != nullptr ? "a SpawnedProbe" : "not a SpawnedProbe");
    }
};

// Prints the application's folders as a script sees them, once, on Awake.
struct PathsProbe : TorvoEngine::MonoBehaviour
{
    void Awake()
    {
        rt::Frame frame;
        std::printf("PathsProbe: dataPath %s\n",
                    rt::StringToUtf8(TorvoEngine::Application::get_dataPath()).c_str());
        std::printf("PathsProbe: streamingAssetsPath %s\n",
                    rt::StringToUtf8(TorvoEngine::Application::get_streamingAssetsPath()).c_str());
    }
};

const char* YesNo(bool value)
{
    return value ? "True" : "False";
}

// Sits on the root of the sample's second scene ("scene2.script.class"); says when the load wakes it.
struct LoadedSceneProbe : TorvoEngine::MonoBehaviour
{
    void Awake()
    {
        rt::Frame frame;
        std::printf("LoadedSceneProbe: Awake on '%s'\n",
                    rt::StringToUtf8(get_gameObject()->get_name()).c_str());
    }
};

// Loads the sample's second scene additively from a coroutine that yields the load's operation, as a
// game script would. Scene activation is held until the load has read everything (progress 0.9) and has
// stayed undone for kHeldFrames frames, so the coroutine provably waits for the completion, not for the
// next frame; then the load may finish and the coroutine resumes. It quits the player once resumed.
struct SceneLoadProbe : TorvoEngine::MonoBehaviour
{
    static constexpr int kHeldFrames = 10;
    // A static field, so the collector keeps the operation while Update looks at it.
    static inline TorvoEngine::AsyncOperation* s_load = nullptr;
    static inline int s_heldFrames = 0;
    static inline bool s_allowed = false;
    rt::String* sceneName;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        sceneName = RT_STR("Harbour");
    }
    void Start()
    {
        rt::Frame frame;
        StartCoroutine(LoadSecondScene().Get());
    }
    rt::Iterator LoadSecondScene()
    {
        using namespace TorvoEngine::SceneManagement;
        const std::string name = rt::StringToUtf8(sceneName);
        TorvoEngine::AsyncOperation* load = SceneManager::LoadSceneAsync(sceneName, LoadSceneMode::Additive);
        if (load == nullptr)
        {
            std::printf("SceneLoadProbe: LoadSceneAsync('%s') answered null\n", name.c_str());
            co_return;
        }
        load->set_allowSceneActivation(false);
        s_load = load;
        std::printf("SceneLoadProbe: waiting for scene '%s' (isDone %s)\n", name.c_str(),
                    YesNo(load->get_isDone()));
        co_yield load;
        std::printf("SceneLoadProbe: resumed after loading '%s' (isDone %s, progress %.2f)\n", name.c_str(),
                    YesNo(load->get_isDone()), load->get_progress());
        s_load = nullptr;
        // The check is over: the player stops at the end of this frame.
        TorvoEngine::Application::Quit();
    }
    void Update()
    {
        rt::Frame frame;
        if (s_load == nullptr || s_allowed || s_load->get_progress() < 0.9f)
            return;
        if (++s_heldFrames < kHeldFrames)
            return;
        std::printf("SceneLoadProbe: activation held for %d frames (isDone %s, progress %.2f), allowing it\n",
                    s_heldFrames, YesNo(s_load->get_isDone()), s_load->get_progress());
        s_allowed = true;
        s_load->set_allowSceneActivation(true);
    }
};

void RegisterDemoScripts()
{
    rt::Image* image = rt::ImageGetOrCreate("Assembly-CSharp.dll");
    rt::ClassBuilder<CameraMover, TorvoEngine::MonoBehaviour>(image, "Demo", "CameraMover",
                                                              rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(CameraMover, speed)
        .constructor<&CameraMover::Ctor>()
        .TORVO_RT_METHOD(CameraMover, Awake)
        .TORVO_RT_METHOD(CameraMover, Start)
        .TORVO_RT_METHOD(CameraMover, Update)
        .TORVO_RT_METHOD(CameraMover, OnApplicationQuit);
    rt::ClassBuilder<ImageInvert, TorvoEngine::MonoBehaviour>(image, "Demo", "ImageInvert",
                                                              rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(ImageInvert, m_material, rt::FieldAttr::Private)
        .constructor<&ImageInvert::Ctor>()
        .TORVO_RT_METHOD(ImageInvert, OnRenderImage);
    rt::ClassBuilder<SampleProp, TorvoEngine::MonoBehaviour>(image, "Demo", "SampleProp",
                                                             rt::TypeAttr::Serializable)
        .constructor<&SampleProp::Ctor>();
    rt::ClassBuilder<LifecycleProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "LifecycleProbe",
                                                                 rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(LifecycleProbe, Awake)
        .TORVO_RT_METHOD(LifecycleProbe, Start)
        .TORVO_RT_METHOD(LifecycleProbe, Update)
        .TORVO_RT_METHOD(LifecycleProbe, FixedUpdate)
        .TORVO_RT_METHOD(LifecycleProbe, OnApplicationPause)
        .TORVO_RT_METHOD(LifecycleProbe, OnApplicationQuit);
    rt::ClassBuilder<QuittingProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "QuittingProbe",
                                                                rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(QuittingProbe, Update)
        .TORVO_RT_METHOD(QuittingProbe, OnApplicationQuit);
    rt::ClassBuilder<ThrowingProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "ThrowingProbe",
                                                                rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(ThrowingProbe, Update)
        .TORVO_RT_METHOD(ThrowingProbe, OnApplicationQuit);
    rt::ClassBuilder<SpawnedProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "SpawnedProbe",
                                                               rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(SpawnedProbe, Awake);
    rt::ClassBuilder<SpawnProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "SpawnProbe",
                                                             rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(SpawnProbe, Start);
    rt::ClassBuilder<PathsProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "PathsProbe",
                                                             rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(PathsProbe, Awake);
    rt::ClassBuilder<LoadedSceneProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "LoadedSceneProbe",
                                                                   rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(LoadedSceneProbe, Awake);
    rt::ClassBuilder<SceneLoadProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "SceneLoadProbe",
                                                                 rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(SceneLoadProbe, sceneName)
        .TORVO_RT_STATIC_FIELD(SceneLoadProbe, s_load, rt::FieldAttr::Private)
        .constructor<&SceneLoadProbe::Ctor>()
        .TORVO_RT_METHOD(SceneLoadProbe, Start)
        .TORVO_RT_METHOD(SceneLoadProbe, LoadSecondScene)
        .TORVO_RT_METHOD(SceneLoadProbe, Update);
    RegisterInputProbe();
    RegisterGUIProbe();
    RegisterGameFoundationsProbe(image);
    RegisterProgressProbe(image);
    RegisterLiveOpsProbe(image);
    RegisterBackendProbe(image);
    RegisterEventSceneProbe(image);
    RegisterClipProbe(image);
    RegisterLegacyProbe(image);
    RegisterPlayableProbe(image);
    RegisterParticleProbe(image);
    RegisterAnimatorProbe(image);
    RegisterGIProbe(image);
    RegisterCanvasProbe(image);
    RegisterControlProbe(image);
    RegisterLevelRoadProbe(image);
    RegisterSampleLevelPilot(image);
    RegisterCakeRacePilot(image);
    RegisterWebPilot(image);
    RegisterNetworkPilot(image);
    RegisterPropYardPilot(image);
    RegisterDialogPilot(image);
    RegisterTutorialPilot(image);
    RegisterWheelPilot(image);
    RegisterShopPilot(image);
    RegisterRewardsPilot(image);
    RegisterGameShopPilot(image);
    RegisterShopScreenPilot(image);
    RegisterKeptProgressPilot(image);
    RegisterGamePilot(image);
    RegisterSelectionPilot(image);
    RegisterMapPilot(image);
    RegisterAdsPilot(image);
    RegisterVideoButtonPilot(image);
    RegisterSlidesPilot(image);
    RegisterRewardMachinePilot(image);
    RegisterTimedLevelPilot(image);
    RegisterPartBarPilot(image);
    RegisterServicesPilot(image);
    RegisterPromoPilot(image);
    RegisterScreenFramesProbe(image);
    RegisterCollectionPilot(image);
    RegisterAudioCapturePilot(image);
}
} // namespace

void InstallDemoScripts()
{
    // The game's classes share the sample's script image.
    game::InstallGameScripts();
    rt::RuntimeAddStartupRegistration(&RegisterDemoScripts);
}

int GetDemoUpdateCount()
{
    return s_Updates;
}
