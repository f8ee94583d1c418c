#include "tools/player/GameFoundationsProbe.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "engine/scripting/api/core/Application.h"
#include "engine/scripting/api/core/Behaviour.h"
#include "engine/scripting/api/core/EngineObject.h"
#include "engine/scripting/api/core/GameObject.h"
#include "engine/scripting/api/core/SceneManagement.h"
#include "engine/scripting/api/input/Time.h"
#include "game/core/EventManager.h"
#include "game/core/Singleton.h"
#include "game/flow/GameTime.h"
#include "game/services/InputLockRegistry.h"
#include "platform/runtime/ClassBuilder.h"
#include "platform/runtime/Runtime.h"

namespace
{
using TorvoEngine::Object;

std::string NameOf(TorvoEngine::Component* component)
{
    if (Object::RtIsNull(component))
        return "null";
    return "'" + rt::StringToUtf8(component->get_gameObject()->get_name()) + "'";
}

// The persistent manager of the game-foundations scenes: it keeps itself across scene loads when it
// wakes, so the last one to wake is the instance.
struct PersistentProbeManager : Singleton<PersistentProbeManager>
{
    void Awake()
    {
        rt::Frame frame;
        SetAsPersistentInstance();
        std::printf("PersistentProbeManager: Awake on %s\n", NameOf(this).c_str());
    }
};

// The scene-local manager: never remembered by itself, found by the lookup while its scene lives.
struct SceneProbeManager : Singleton<SceneProbeManager>
{
    void Awake()
    {
        rt::Frame frame;
        std::printf("SceneProbeManager: Awake on %s\n", NameOf(this).c_str());
    }
};

// A component that only hosts a delayed send and dies with its game object.
struct DelayedSendHost : TorvoEngine::MonoBehaviour
{
};

// Drives the game foundations through their checks on the player's frames and prints what it sees: the
// delayed sends of frame 10, the pause texts (frame 14), the input locks (frames 16 and 17), the double tap
// of two scripted taps and the load of scene "B" (frame 60, looked at once B is the active scene). It keeps
// its game object across the load and quits the player once it has seen B.
struct GameFoundationsProbe : TorvoEngine::MonoBehaviour
{
    static constexpr int32_t kSendFrame = 10;
    static constexpr int32_t kPauseFrame = 14;
    static constexpr int32_t kLockFrame = 16;
    // After the scripted taps (frames 40 to 50); the load itself takes as long as the loading thread
    // needs, so the probe quits in the frame it has seen B, not at a fixed frame.
    static constexpr int32_t kLoadFrame = 60;
    // Static fields, so the collector keeps what later frames look at.
    static inline PersistentProbeManager* s_firstPersistent = nullptr;
    static inline rt::Object* s_holder = nullptr;
    static inline float s_lastReleaseTime = -1.0f;
    static inline TorvoEngine::Vector2 s_lastReleasePosition{};
    int32_t m_updates;
    bool m_sawB;

    static bool ActiveSceneIs(const char* name)
    {
        using TorvoEngine::SceneManagement::SceneManager;
        rt::String* active = SceneManager::GetActiveScene().get_name();
        return active != nullptr && rt::StringToUtf8(active) == name;
    }

    void Awake()
    {
        rt::Frame frame;
        Object::DontDestroyOnLoad(get_gameObject());
        EventManager::AddListener<ObjectCodeEvent>(
            EventManager::Handler<ObjectCodeEvent, &GameFoundationsProbe::OnCode>(this));
    }
    void OnCode(ObjectCodeEvent event)
    {
        std::printf("GameFoundationsProbe: code %d arrived in frame %d\n", event.value, m_updates);
    }
    void Update()
    {
        rt::Frame frame;
        ++m_updates;
        if (m_updates == 1)
            s_firstPersistent = PersistentProbeManager::get_Instance();
        else if (m_updates == kSendFrame)
            SendInFrame10();
        else if (m_updates == kPauseFrame)
            PauseTexts();
        else if (m_updates == kLockFrame || m_updates == kLockFrame + 1)
            InputLocks();
        else if (m_updates == kLoadFrame)
        {
            std::printf("GameFoundationsProbe: before B, P is %s, L is %s; loading B\n",
                        NameOf(PersistentProbeManager::get_Instance()).c_str(),
                        NameOf(SceneProbeManager::get_Instance()).c_str());
            TorvoEngine::SceneManagement::SceneManager::LoadScene(RT_STR("B"));
        }
        else if (m_updates > kLoadFrame && !m_sawB && ActiveSceneIs("B"))
        {
            m_sawB = true;
            const std::string first =
                Object::RtIsNull(s_firstPersistent) ? "is gone" : "lives on " + NameOf(s_firstPersistent);
            std::printf("GameFoundationsProbe: after B, P is %s, the first P %s, L is %s\n",
                        NameOf(PersistentProbeManager::get_Instance()).c_str(), first.c_str(),
                        NameOf(SceneProbeManager::get_Instance()).c_str());
            std::printf("GameFoundationsProbe: done\n");
            TorvoEngine::Application::Quit();
        }
    }
    // A send hosted by this probe, and one by a host that is destroyed at the end of this frame.
    void SendInFrame10()
    {
        EventManager::SendNextFrame<ObjectCodeEvent>(this, ObjectCodeEvent{0, 1});
        auto* doomed = rt::NewObject<TorvoEngine::GameObject>(RT_STR("Doomed Host"));
        EventManager::SendNextFrame<ObjectCodeEvent>(doomed->AddComponent<DelayedSendHost>(),
                                                     ObjectCodeEvent{0, 2});
        Object::Destroy(doomed);
        std::printf("GameFoundationsProbe: sent codes 1 and 2 (host destroyed) in frame %d\n", m_updates);
    }
    // The pause and resume texts arrive as messages to the clock's game object, once after the player's
    // own pause and once without it.
    void PauseTexts()
    {
        GameTime* clock = GameTime::s_instance;
        TorvoEngine::GameObject* target = clock->get_gameObject();
        auto texts = [target]
        {
            target->SendMessage(RT_STR("HandlePauseMessage"), RT_STR("pause"));
            target->SendMessage(RT_STR("HandlePauseMessage"), RT_STR("resume"));
        };
        GameTime::SetPaused(true);
        texts();
        std::printf("GameFoundationsProbe: player's pause, then the texts: paused %s, scale %.1f\n",
                    GameTime::get_IsPaused() ? "True" : "False", TorvoEngine::Time::get_timeScale());
        GameTime::SetPaused(false);
        texts();
        std::printf("GameFoundationsProbe: the texts alone: paused %s, scale %.1f\n",
                    GameTime::get_IsPaused() ? "True" : "False", TorvoEngine::Time::get_timeScale());
    }
    // Two holders register and one unregisters; the other is destroyed without unregistering, and the
    // next frame's query sees it gone.
    void InputLocks()
    {
        InputLockRegistry* input = InputLockRegistry::get_Instance();
        PointerRecord* tracked = input->m_targets->get_Item(0);
        if (m_updates == kLockFrame)
        {
            auto* first = rt::NewObject<TorvoEngine::GameObject>(RT_STR("Holder 1"));
            auto* second = rt::NewObject<TorvoEngine::GameObject>(RT_STR("Holder 2"));
            s_holder = second;
            input->Register(first);
            input->Register(second);
            input->Unregister(first);
            std::printf("GameFoundationsProbe: two holders, one unregistered: the target is %s\n",
                        input->GetActiveTarget() == tracked ? "the tracked record" : "an empty record");
            Object::Destroy(first);
            Object::Destroy(second);
            return;
        }
        std::printf("GameFoundationsProbe: the other holder destroyed%s: the target is %s\n",
                    Object::RtIsNull(static_cast<Object*>(s_holder)) ? "" : " (still alive)",
                    input->GetActiveTarget() == tracked ? "the tracked record" : "an empty record");
        s_holder = nullptr;
    }
    // After every Update: the pointer record's releases and the double tap.
    void LateUpdate()
    {
        rt::Frame frame;
        InputLockRegistry* input = InputLockRegistry::get_Instance();
        if (Object::RtIsNull(input))
            return;
        PointerRecord* record = input->GetActiveTarget();
        if (!record->released)
            return;
        const float now = TorvoEngine::Time::get_realtimeSinceStartup();
        const float dx = record->position.x - s_lastReleasePosition.x;
        const float dy = record->position.y - s_lastReleasePosition.y;
        std::printf("GameFoundationsProbe: release in frame %d, %.2f s and %.0f px after the last, double tap %s\n",
                    m_updates, s_lastReleaseTime < 0 ? 0.0f : now - s_lastReleaseTime,
                    s_lastReleaseTime < 0 ? 0.0f : std::sqrt(dx * dx + dy * dy),
                    record->doubleTap ? "True" : "False");
        s_lastReleaseTime = now;
        s_lastReleasePosition = record->position;
    }
};
} // namespace

void RegisterGameFoundationsProbe(rt::Image* image)
{
    rt::ClassOf<Singleton<PersistentProbeManager>>();
    rt::ClassBuilder<PersistentProbeManager, Singleton<PersistentProbeManager>>(image, "Demo",
                                                                                "PersistentProbeManager",
                                                                                rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(PersistentProbeManager, Awake);
    rt::ClassOf<Singleton<SceneProbeManager>>();
    rt::ClassBuilder<SceneProbeManager, Singleton<SceneProbeManager>>(image, "Demo", "SceneProbeManager",
                                                                      rt::TypeAttr::Serializable)
        .TORVO_RT_METHOD(SceneProbeManager, Awake);
    rt::ClassBuilder<DelayedSendHost, TorvoEngine::MonoBehaviour>(image, "Demo", "DelayedSendHost",
                                                                  rt::TypeAttr::Serializable);
    using G = GameFoundationsProbe;
    rt::ClassBuilder<G, TorvoEngine::MonoBehaviour>(image, "Demo", "GameFoundationsProbe",
                                                    rt::TypeAttr::Serializable)
        .TORVO_RT_FIELD(G, m_updates, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_FIELD(G, m_sawB, rt::FieldAttr::Private | rt::FieldAttr::NotSerialized)
        .TORVO_RT_STATIC_FIELD(G, s_firstPersistent, rt::FieldAttr::Private)
        .TORVO_RT_STATIC_FIELD(G, s_holder, rt::FieldAttr::Private)
        .TORVO_RT_METHOD(G, Awake)
        .TORVO_RT_METHOD(G, OnCode)
        .TORVO_RT_METHOD(G, Update)
        .TORVO_RT_METHOD(G, LateUpdate);
}
