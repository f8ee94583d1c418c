#pragma once
// Script classes of the game's unit tests: a bus listener whose reaction is data, and managers.
#include <string>
#include <vector>

#include "game/core/EventManager.h"
#include "game/core/GameBehaviour.h"
#include "game/core/Singleton.h"
#include "game/level/LevelObjects.h"

namespace gametest
{
// What a probe does when it receives an event.
enum class ProbeAction : int32_t
{
    Record = 0,
    RemoveSelf = 1,
    RemoveOther = 2,
    Throw = 3,
    Change = 4,
};

struct BusProbe : rt::Object
{
    int32_t m_id;
    ProbeAction m_action;
    BusProbe* m_other;

    static inline std::vector<std::string>* s_log = nullptr; // "<id>:<value>" per delivery

    void OnCode(ObjectCodeEvent event);
    void OnRank(RankUpEvent* event);
    static BusProbe* Make(int32_t id, ProbeAction action);
};

// A persistent manager (wakes with SetAsPersistentInstance) and a scene-local one.
struct PersistentManager : Singleton<PersistentManager>
{
    void Awake() { SetAsPersistentInstance(); }
};
struct LocalManager : Singleton<LocalManager>
{
};
// An object that is not a PersistentManager calling the base on itself.
struct ForeignManager : Singleton<PersistentManager>
{
};

// A game component that can say it does not count as active (a dialog's own rule).
struct Panel : GameBehaviour
{
    bool m_hidden;
    bool CountsAsActiveBody() { return !m_hidden; }
};
// A plain script component.
struct Plain : TorvoEngine::MonoBehaviour
{
};
// A method-call target.
struct Door : TorvoEngine::MonoBehaviour
{
    void Open(int32_t times, bool loud) { (void)times, (void)loud; }
    void Say(rt::String* text) { (void)text; }
    void Move(float distance) { (void)distance; }
};

void RegisterGameTestClasses();
// A challenge whose result and kind are the test's.
struct FixedChallenge : LevelChallenge
{
    bool m_met;
    int32_t m_kind;
    bool IsCompletedBody() { return m_met; }
    int32_t GetKindBody() { return m_kind; }
};
} // namespace gametest
