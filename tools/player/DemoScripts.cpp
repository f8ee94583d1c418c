#include "tools/player/DemoScripts.h"

#include <cstdio>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/Transform.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
int s_Updates = 0;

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

void RegisterDemoScripts()
{
    rt::Image* image = rt::ImageGetOrCreate("Assembly-CSharp.dll");
    rt::ClassBuilder<CameraMover, TorvoEngine::MonoBehaviour>(image, "Demo", "CameraMover",
                                                              rt::TypeAttr::Serializable)
        .field("speed", &CameraMover::speed)
        .constructor<&CameraMover::Ctor>()
        .method<&CameraMover::Awake>("Awake")
        .method<&CameraMover::Start>("Start")
        .method<&CameraMover::Update>("Update")
        .method<&CameraMover::OnApplicationQuit>("OnApplicationQuit");
    rt::ClassBuilder<LifecycleProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "LifecycleProbe",
                                                                 rt::TypeAttr::Serializable)
        .method<&LifecycleProbe::Awake>("Awake")
        .method<&LifecycleProbe::Start>("Start")
        .method<&LifecycleProbe::Update>("Update")
        .method<&LifecycleProbe::FixedUpdate>("FixedUpdate")
        .method<&LifecycleProbe::OnApplicationPause>("OnApplicationPause")
        .method<&LifecycleProbe::OnApplicationQuit>("OnApplicationQuit");
    rt::ClassBuilder<QuittingProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "QuittingProbe",
                                                                rt::TypeAttr::Serializable)
        .method<&QuittingProbe::Update>("Update")
        .method<&QuittingProbe::OnApplicationQuit>("OnApplicationQuit");
    rt::ClassBuilder<ThrowingProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "ThrowingProbe",
                                                                rt::TypeAttr::Serializable)
        .method<&ThrowingProbe::Update>("Update")
        .method<&ThrowingProbe::OnApplicationQuit>("OnApplicationQuit");
    rt::ClassBuilder<SpawnedProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "SpawnedProbe",
                                                               rt::TypeAttr::Serializable)
        .method<&SpawnedProbe::Awake>("Awake");
    rt::ClassBuilder<SpawnProbe, TorvoEngine::MonoBehaviour>(image, "Demo", "SpawnProbe",
                                                             rt::TypeAttr::Serializable)
        .method<&SpawnProbe::Start>("Start");
}
} // namespace

void InstallDemoScripts()
{
    rt::RuntimeAddStartupRegistration(&RegisterDemoScripts);
}

int GetDemoUpdateCount()
{
    return s_Updates;
}
