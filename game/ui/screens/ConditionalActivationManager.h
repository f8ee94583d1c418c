// Shows and hides registered screen elements from a set of boolean conditions about the game's
// situation (a screen is open, the level is in a given state, the build has a given option). Each
// element names the conditions that enable it and those that disable it; it is active exactly when
// one enabling condition holds and no disabling one does. Conditions change through the event bus
// (notification codes in set/clear pairs, two screen-kind events, the game-state event), and every
// change evaluates all elements again.
#pragma once

#include "game/core/Events.h"
#include "game/core/Singleton.h"
#include "platform/runtime/List.h"
#include "platform/runtime/lib/Collections.h"

// The conditions, indexes of the manager's flag list.
enum class ActivationCondition : int32_t
{
    Always = 0,
    Condition1,
    Condition2,
    Condition3,
    Condition4,
    Condition5,
    Condition6,
    Condition7,
    Condition8,
    Condition9,
    Condition10,
    Condition11,
    Condition12,
    Condition13,
    Condition14,
    Condition15,
    Condition16,
    Condition17,
    BuildText3Matching,
    Condition19,
    Condition20,
    Condition21,
    Condition22,
};
inline constexpr int32_t kActivationConditionCount = 23;

// An element the manager switches: its two condition lists and the operation that applies a state.
struct IConditionalActivation : rt::Object
{
    static inline rt::Method* s_getEnablingConditions = nullptr;
    static inline rt::Method* s_getDisablingConditions = nullptr;
    static inline rt::Method* s_setActiveState = nullptr;

    rt::List<ActivationCondition>* GetEnablingConditions();
    rt::List<ActivationCondition>* GetDisablingConditions();
    void SetActiveState(bool active);
};

struct ConditionalActivationManager : Singleton<ConditionalActivationManager>
{
    rt::List<bool>* m_flags;
    rt::Dictionary<IConditionalActivation*, bool>* m_listeners;

    void Ctor() { Singleton<ConditionalActivationManager>::Ctor(); }
    // Becomes the persistent instance, subscribes its handlers, then InitializeConditions.
    void Awake();
    void OnDestroy();
    // The flags (condition 0 set, condition 18 from the build configuration) and an empty listener set.
    void InitializeConditions();

    // Adds the listener with the state when it is new, then evaluates (also when it was known).
    void Register(IConditionalActivation* listener, bool state);
    // Removes the listener when present; nothing is evaluated.
    void Unregister(IConditionalActivation* listener);
    // Overwrites a present listener's stored state without applying anything.
    void SetStoredState(IConditionalActivation* listener, bool state);
    // Sets flag[index] and evaluates when it changes (an index outside the list raises).
    void SetCondition(int32_t index, bool value);
    bool GetCondition(int32_t index);
    // Asks every listener for its wanted state, then applies the changes in the order they were found.
    void Evaluate();
    // Whether any listed condition is set (an empty list: false).
    bool AnySet(rt::List<ActivationCondition>* conditions);
    int32_t get_ListenerCount();

    void OnNotification(ObjectCodeEvent event);
    void OnScreenKindOpened(ScreenKindOpenedEvent event);
    void OnScreenKindClosed(ScreenKindClosedEvent event);
    void OnGameStateChanged(GameStateChangedEvent event);

    // The condition a notification code sets or clears (-1 for a code that changes nothing); *value
    // is true for the first code of a pair.
    static int32_t ConditionOfCode(int32_t code, bool* value);
    // The condition a screen kind maps to (-1 for none).
    static int32_t ConditionOfKind(int32_t kind);
    // The condition of a game state (-1 for none).
    static int32_t ConditionOfState(int32_t state);

    static void RegisterClass(rt::Image* image);
};
