// Small script components beside the props: an effect and a sound at an object when a notification code
// it lists arrives, the button that closes a panel, and the static spawning of menu buttons from prefabs
// in the resources.
#pragma once

#include "game/core/Events.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/lib/Collections.h"

namespace TorvoEngine
{
struct ParticleSystem;
}
struct ClosablePanel;
struct CounterPanel;

// Notification codes arrive as the bus's object codes.
struct NotificationEffect : GameBehaviour
{
    CounterPanel* m_counterPanel;
    rt::Array<int32_t>* m_codes;
    TorvoEngine::GameObject* m_effectPrefab;
    TorvoEngine::ParticleSystem* m_effect;

    void Ctor();
    // Makes the effect from the prefab (stopped) and starts listening.
    void Start();
    void OnDestroy();
    // A listed code moves the effect to the object and plays it, plays the notification sound and
    // refreshes the counter panel; any other code does nothing.
    void OnNotification(int32_t code);
    void OnCodeEvent(ObjectCodeEvent event) { OnNotification(event.code); }

    static void RegisterClass(rt::Image* image);
};

struct PanelCloseButton : TorvoEngine::MonoBehaviour
{
    ClosablePanel* m_panel;

    void Ctor()
    {
        MonoBehaviour::Ctor();
        m_panel = nullptr;
    }
    void Activate();

    static void RegisterClass(rt::Image* image);
};

struct PrefabButtonSpawner : TorvoEngine::MonoBehaviour
{
    // Made by the constructor; nothing reads them.
    rt::List<TorvoEngine::GameObject*>* m_spawned;
    rt::Dictionary<rt::String*, TorvoEngine::GameObject*>* m_byName;

    // The buttons' prefabs are resources under this prefix; copies go under the anchor object.
    static constexpr const char* kResourcePrefix = "UI/MenuButtons/";
    static constexpr const char* kAnchorName = "MenuButtonAnchor";
    // The hidden debug button (its method on the debug menu's actions) and the recording button.
    static constexpr const char* kDebugButtonName = "DebugMenuButton";
    static constexpr const char* kDebugMethodName = "OpenDebugMenu";
    static constexpr const char* kRecordingButtonName = "RecordingButton";
    static constexpr const char* kActionsObjectName = "DebugMenu";
    static constexpr const char* kActionsComponentName = "DebugMenuActions";

    void Ctor();
    // A copy of the named prefab under the anchor, half a unit in front of it, its press bound to the
    // named method (an empty name keeps the prefab's own binding). A resource that is no game object
    // raises the invalid-cast error.
    static TorvoEngine::GameObject* Spawn(rt::String* name, rt::String* methodName);
    // The hidden debug button in the editor or the default platform variant, then the recording button
    // where recording is offered (or in the editor); null when that second one is not offered.
    static TorvoEngine::GameObject* SpawnDefaults();

    static void RegisterClass(rt::Image* image);
};
