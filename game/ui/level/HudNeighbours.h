// Small components the level's screens drive:
// - HintAnimation plays a hint clip on its object. Hints share ids: a stop notice (an IntFlagPair with
//   the id and false on the event bus) stops every hint of that id.
// - LevelSwitchSync links an object to one of the level's shared switches: a refresh turns the
//   object's renderers and colliders on or off with its switch.
// - Section2Screen is the level screen of slot 2 (shown in states 4 and 5); a refresh tells its parts
//   to bring their display up to date.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/Events.h"
#include "platform/runtime/List.h"

namespace TorvoEngine
{
struct Animation;
}

struct HintAnimation : TorvoEngine::MonoBehaviour
{
    int32_t m_id;
    rt::String* m_clipName; // null or empty: the animation's default clip
    TorvoEngine::Animation* m_animation;
    bool m_prepared;

    void Ctor() { MonoBehaviour::Ctor(); }
    void OnEnable();
    void OnDisable();
    // Stops every hint of this id.
    void SendStop();
    // Prepares the hint once (finds its animation), then plays its clip.
    void Play();
    void Stop();
    void OnHintNotice(IntFlagPair notice);

    static void RegisterClass(rt::Image* image);
};

struct LevelSwitchSync : TorvoEngine::MonoBehaviour
{
    int32_t m_switchIndex;
    // The object that follows the switch; null: the component's own object.
    TorvoEngine::GameObject* m_target;

    // The level's shared switches (null until a level sets one).
    static inline rt::List<bool>* s_sharedSwitches = nullptr;

    void Ctor() { MonoBehaviour::Ctor(); }
    // With a shared switch table, the target's renderers and colliders take the switch of the index
    // (an index the table lacks changes nothing).
    void Refresh();
    static void SetSharedSwitch(int32_t index, bool on);
    static void ClearSharedSwitches() { s_sharedSwitches = nullptr; }

    static void RegisterClass(rt::Image* image);
};

struct Section2Screen : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kRefreshMessage = "OnScreenRefresh";

    void Ctor() { MonoBehaviour::Ctor(); }
    // Sends the refresh message to the screen and everything below it.
    void Refresh();

    static void RegisterClass(rt::Image* image);
};

void RegisterHudNeighbourClasses(rt::Image* image);
