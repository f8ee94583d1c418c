/*
 * Logs what an integer event and the scene manager do, in the order they do it, so that a check
 * can compare the lines. Awake subscribes to the scene events, Start adds runtime listeners to the
 * event and invokes it three times, and the coroutine Start then launches loads the second scene
 * twice. Every step goes through one function into a log shared by the whole file, which the two
 * getters at the end expose with a flag for completion.
 */
#include "tools/player/EventSceneProbe.h"

#include <cstdio>

#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/events/EngineEvents.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Coroutine.h"
#include "platform/runtime/Runtime.h"

namespace
{
namespace TE = TorvoEngine;
using TE::SceneManagement::LoadSceneMode;
using TE::SceneManagement::Scene;
using TE::SceneManagement::SceneManager;

std::vector<std::string> s_Log;
bool s_Done = false;

// Keeps the bare line in the log and prints it with the prefix: "runtime 3" is stored as such and
// printed as "EventSceneProbe: runtime 3".
void Say(const std::string& line)
{
    s_Log.push_back(line);
    std::printf("EventSceneProbe: %s\n", line.c_str());
}

// A scene without a name gives "(none)", so a null string is never converted.
std::string NameOf(Scene scene)
{
    rt::String* name = scene.get_name();
    return name != nullptr ? rt::StringToUtf8(name) : std::string("(none)");
}

void OnSceneLoaded(Scene scene, LoadSceneMode mode)
{
    // Any mode other than Additive is logged as single.
    Say("scene loaded " + NameOf(scene) + (mode == LoadSceneMode::Additive ? " additive" : " single"));
}
void OnSceneUnloaded(Scene scene)
{
    // Logs 1 or 0 for whether the handle is still non-zero, and does not ask the unloaded scene
    // for its name.
    Say("scene unloaded " + std::to_string(scene.m_Handle != 0));
}
void OnActiveSceneChanged(Scene previous, Scene next)
{
    Say("active scene " + NameOf(previous) + " -> " + NameOf(next));
}

// The probe's event of one integer: the event classes of the engine are abstract, a game stores its own.
struct ScoreEvent : TE::EngineEventOf<int32_t>
{
    void Ctor() { TE::EngineEventOf<int32_t>::Ctor(); }
};

struct EventSceneProbe : TE::MonoBehaviour
{
    using IntAction = TE::EngineActionOf<int32_t>;
    // Joins the event at the first pass and leaves it during that pass.
    static inline IntAction* s_Removable = nullptr;
    // Joins the event during the first pass.
    static inline IntAction* s_Late = nullptr;
    static inline TE::AsyncOperation* s_Load = nullptr;

    ScoreEvent* onScore;
    rt::String* secondScene;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        onScore = rt::NewObject<ScoreEvent>();
        secondScene = RT_STR("Second");
    }

    // Stored listeners' methods.
    void OnStoredScore(int32_t v) { Say("stored " + std::to_string(v)); }
    void OnStoredFixed(int32_t v) { Say("fixed " + std::to_string(v)); }
    void OnStoredObject(TE::GameObject* go)
    {
        Say(std::string("object ") +
            (go != nullptr ? rt::StringToUtf8(go->get_name()) : std::string("null")));
    }
    // Runtime listeners' methods.
    void OnRuntimeScore(int32_t v) { Say("runtime " + std::to_string(v)); }
    void OnRemovable(int32_t v) { Say("removable " + std::to_string(v)); }
    void OnLate(int32_t v) { Say("late " + std::to_string(v)); }
    // At 1 takes the removable listener away and adds the late one; at 5 invokes the event again with 6.
    void Meddle(int32_t v)
    {
        Say("meddle " + std::to_string(v));
        // The listener list changes while the event is being invoked. Removal needs the delegate
        // that was added, which is why Start keeps it in a static.
        if (v == 1)
        {
            onScore->RemoveListener(s_Removable);
            onScore->AddListener(s_Late);
        }
        // The nested call passes 6, which matches neither branch, so the recursion ends after one
        // level.
        if (v == 5)
            onScore->Invoke(6);
    }

    void Awake()
    {
        rt::Frame frame;
        // Subscribing in Awake comes before the loads that Start launches, so the events of both
        // loads reach the log.
        SceneManager::add_sceneLoaded(
            rt::NewDelegate<TE::EngineActionOf<Scene, LoadSceneMode>, &OnSceneLoaded>());
        SceneManager::add_sceneUnloaded(rt::NewDelegate<TE::EngineActionOf<Scene>, &OnSceneUnloaded>());
        SceneManager::add_activeSceneChanged(
            rt::NewDelegate<TE::EngineActionOf<Scene, Scene>, &OnActiveSceneChanged>());
    }

    void Start()
    {
        rt::Frame frame;
        s_Removable = rt::NewDelegate<IntAction, &EventSceneProbe::OnRemovable>(this);
        s_Late = rt::NewDelegate<IntAction, &EventSceneProbe::OnLate>(this);
        onScore->AddListener(rt::NewDelegate<IntAction, &EventSceneProbe::Meddle>(this));
        onScore->AddListener(s_Removable);
        onScore->AddListener(rt::NewDelegate<IntAction, &EventSceneProbe::OnRuntimeScore>(this));
        // 1 changes the listener list, 3 shows a plain pass over the changed list, and 5 nests a
        // second pass inside its own.
        for (int32_t value : {1, 3, 5})
        {
            Say("invoke " + std::to_string(value));
            onScore->Invoke(value);
        }
        StartCoroutine(LoadScenes().Get());
    }

    rt::Iterator LoadScenes()
    {
        TE::AsyncOperation* load = SceneManager::LoadSceneAsync(secondScene, LoadSceneMode::Additive);
        if (load == nullptr)
        {
            Say("additive load answered null");
            co_return;
        }
        s_Load = load;
        Say("waiting for the additive load");
        // The coroutine resumes here once the operation completes, so the next line logs its state
        // after the wait.
        co_yield load;
        Say(std::string("additive load done ") + (load->get_isDone() ? "True" : "False"));
        // Kept over the single load, with this coroutine.
        TE::Object::DontDestroyOnLoad(get_gameObject());
        // A single load replaces the loaded scenes; without the call above, this object and its
        // coroutine would go with them and the lines below would never run.
        load = SceneManager::LoadSceneAsync(secondScene, LoadSceneMode::Single);
        s_Load = load;
        Say("waiting for the single load");
        co_yield load;
        Say(std::string("single load done ") + (load->get_isDone() ? "True" : "False") + ", active " +
            NameOf(SceneManager::GetActiveScene()));
        s_Load = nullptr;
        // Set after the last line is logged, so whoever sees the flag finds the complete log.
        s_Done = true;
    }
};
} // namespace

void RegisterEventSceneProbe(rt::Image* image)
{
    using P = EventSceneProbe;
    rt::ClassBuilder<ScoreEvent, TE::EngineEventOf<int32_t>>(
        image, "Demo", "ScoreEvent", rt::TypeAttr::Public | rt::TypeAttr::Serializable)
        .constructor<&ScoreEvent::Ctor>();
    // The OnStored methods are bound nowhere in the probe's code, so stored listeners depend on
    // their registration here.
    rt::ClassBuilder<P, TE::MonoBehaviour>(image, "Demo", "EventSceneProbe", rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(P, onScore)
        .TORVO_RT_FIELD(P, secondScene)
        .TORVO_RT_STATIC_FIELD(P, s_Removable, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, s_Late, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(P, s_Load, rt::FieldAttr::Private)
        .constructor<&P::Ctor>()
        .TORVO_RT_METHOD(P, OnStoredScore)
        .TORVO_RT_METHOD(P, OnStoredFixed)
        .TORVO_RT_METHOD(P, OnStoredObject)
        .TORVO_RT_METHOD(P, OnRuntimeScore)
        .TORVO_RT_METHOD(P, OnRemovable)
        .TORVO_RT_METHOD(P, OnLate)
        .TORVO_RT_METHOD(P, Meddle)
        .TORVO_RT_METHOD(P, Awake)
        .TORVO_RT_METHOD(P, Start)
        .TORVO_RT_METHOD(P, LoadScenes);
}

// Returns the live log, not a copy: later lines appear in it, and growth can invalidate iterators
// held across frames.
const std::vector<std::string>& GetEventSceneProbeLog()
{
    return s_Log;
}

// Stays false when the additive load answers null, because the coroutine ends early; a caller that
// waits on it needs a limit of its own.
bool IsEventSceneProbeDone()
{
    return s_Done;
}
