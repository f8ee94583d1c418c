/*
 * Switches registered listeners on or off according to a shared table of boolean conditions.
 * Events for notification codes, screen kinds and game states are translated by small lookup
 * tables into a condition index, and SetCondition writes the flag and starts an evaluation when
 * the value changes. The evaluation compares each listener's enabling and disabling lists with the
 * flags and calls SetActiveState where the result differs from the state stored for that listener.
 * Awake has to run first, because it creates the flags and the listener dictionary that the other
 * methods share.
 */
#include "game/ui/screens/ConditionalActivationManager.h"

#include "game/core/EventManager.h"
#include "game/core/GameConstants.h"
#include "game/flow/BuildConfig.h"
#include "platform/runtime/ClassBuilder.h"

namespace
{
// The notification codes that set a condition; the code after each clears it.
struct CodePair
{
    // Set codes must stay at least two apart, since setCode + 1 is taken as the clearing code of
    // the same pair.
    int32_t setCode;
    int32_t condition;
};
constexpr CodePair kCodePairs[] = {{19, 1},  {47, 2},  {45, 3},  {49, 4},  {52, 14}, {54, 15},
                                   {56, 16}, {58, 17}, {60, 19}, {62, 20}, {64, 21}, {66, 22}};

// Screen kinds 1 to 12 and their conditions (kinds 5 to 9 have none).
constexpr int32_t kKindConditions[] = {5, 6, 7, 11, -1, -1, -1, -1, -1, 10, 8, 9};

constexpr int32_t kStateBuild = 8;
constexpr int32_t kStateBuildCondition = 12;
constexpr int32_t kStateSpecial = 23;
constexpr int32_t kStateSpecialCondition = 13;
} // namespace

// The call goes through the slot s_getEnablingConditions, whose address RegisterClass passes to
// abstractMethod, so registration has to come before the first call. The other two interface
// methods work the same way.
rt::List<ActivationCondition>* IConditionalActivation::GetEnablingConditions()
{
    return rt::Dispatch<rt::List<ActivationCondition>*()>(this, s_getEnablingConditions);
}

rt::List<ActivationCondition>* IConditionalActivation::GetDisablingConditions()
{
    return rt::Dispatch<rt::List<ActivationCondition>*()>(this, s_getDisablingConditions);
}

void IConditionalActivation::SetActiveState(bool active)
{
    rt::Dispatch<void(bool)>(this, s_setActiveState, active);
}

// Returns the condition index and reports through value whether the code sets or clears it. Code
// 45 gives condition 3 with true, and code 46 matches the same pair through setCode + 1 and gives
// 3 with false. An unknown code gives -1, and value is still written.
int32_t ConditionalActivationManager::ConditionOfCode(int32_t code, bool* value)
{
    for (const CodePair& pair : kCodePairs)
    {
        if (code == pair.setCode || code == pair.setCode + 1)
        {
            *value = code == pair.setCode;
            return pair.condition;
        }
    }
    *value = false;
    return -1;
}

int32_t ConditionalActivationManager::ConditionOfKind(int32_t kind)
{
    // The range check keeps kind - 1 inside the table; kind 0 or 13 gives -1, the same answer as a
    // kind without a condition.
    if (kind < 1 || kind > static_cast<int32_t>(std::size(kKindConditions)))
        return -1;
    return kKindConditions[kind - 1];
}

int32_t ConditionalActivationManager::ConditionOfState(int32_t state)
{
    if (state == kStateBuild)
        return kStateBuildCondition;
    if (state == kStateSpecial)
        return kStateSpecialCondition;
    return -1;
}

void ConditionalActivationManager::Awake()
{
    SetAsPersistentInstance();
    using M = ConditionalActivationManager;
    EventManager::AddListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &M::OnGameStateChanged>(this));
    EventManager::AddListener<ScreenKindOpenedEvent>(
        EventManager::Handler<ScreenKindOpenedEvent, &M::OnScreenKindOpened>(this));
    EventManager::AddListener<ScreenKindClosedEvent>(
        EventManager::Handler<ScreenKindClosedEvent, &M::OnScreenKindClosed>(this));
    EventManager::AddListener<ObjectCodeEvent>(EventManager::Handler<ObjectCodeEvent, &M::OnNotification>(this));
    // Register and SetCondition need the two containers made here, so no listener can be
    // registered before this point.
    InitializeConditions();
}

// Running this again replaces both containers, which resets the flags and forgets the registered
// listeners.
void ConditionalActivationManager::InitializeConditions()
{
    m_flags = rt::NewList<bool>();
    // set_Item replaces an existing entry, so the list is first filled to its full size. A new
    // condition must lie below kActivationConditionCount.
    for (int32_t i = 0; i < kActivationConditionCount; ++i)
        m_flags->Add(false);
    m_flags->set_Item(static_cast<int32_t>(ActivationCondition::Always), true);
    // Sampled once, at this moment: if BuildConfig is not instantiated yet, the condition starts
    // as false.
    const bool text3 = BuildConfig::IsInstantiated() && BuildConfig::get_Instance()->IsText3Matching();
    m_flags->set_Item(static_cast<int32_t>(ActivationCondition::BuildText3Matching), text3);
    m_listeners = rt::NewObject<rt::Dictionary<IConditionalActivation*, bool>>();
}

// Mirrors the subscriptions in Awake with the same method and target; an event added there needs
// its removal here.
void ConditionalActivationManager::OnDestroy()
{
    using M = ConditionalActivationManager;
    EventManager::RemoveListener<GameStateChangedEvent>(
        EventManager::Handler<GameStateChangedEvent, &M::OnGameStateChanged>(this));
    EventManager::RemoveListener<ScreenKindOpenedEvent>(
        EventManager::Handler<ScreenKindOpenedEvent, &M::OnScreenKindOpened>(this));
    EventManager::RemoveListener<ScreenKindClosedEvent>(
        EventManager::Handler<ScreenKindClosedEvent, &M::OnScreenKindClosed>(this));
    EventManager::RemoveListener<ObjectCodeEvent>(
        EventManager::Handler<ObjectCodeEvent, &M::OnNotification>(this));
}

// The state argument is what the listener currently shows, and SetActiveState follows only if the
// evaluation disagrees. A duplicate registration keeps the state already stored but still triggers
// an evaluation.
void ConditionalActivationManager::Register(IConditionalActivation* listener, bool state)
{
    if (!rt::NullCheck(m_listeners)->ContainsKey(listener))
        m_listeners->Add(listener, state);
    Evaluate();
}

// Only drops the entry: the listener stays in whatever state it was last given.
void ConditionalActivationManager::Unregister(IConditionalActivation* listener)
{
    if (rt::NullCheck(m_listeners)->ContainsKey(listener))
        m_listeners->Remove(listener);
}

// Corrects the record without calling SetActiveState or Evaluate. The next evaluation compares
// against this value, and an unregistered listener is ignored.
void ConditionalActivationManager::SetStoredState(IConditionalActivation* listener, bool state)
{
    if (rt::NullCheck(m_listeners)->ContainsKey(listener))
        m_listeners->set_Item(listener, state);
}

void ConditionalActivationManager::SetCondition(int32_t index, bool value)
{
    // Repeated events with the same value end here, which saves a pass over the listeners.
    if (rt::NullCheck(m_flags)->get_Item(index) == value)
        return;
    m_flags->set_Item(index, value);
    Evaluate();
}

bool ConditionalActivationManager::GetCondition(int32_t index)
{
    return rt::NullCheck(m_flags)->get_Item(index);
}

// An empty list gives false, so a listener with no enabling conditions is never switched on, and
// one with no disabling conditions is never held back.
bool ConditionalActivationManager::AnySet(rt::List<ActivationCondition>* conditions)
{
    rt::NullCheck(conditions);
    for (int32_t i = 0; i < conditions->get_Count(); ++i)
        if (m_flags->get_Item(static_cast<int32_t>(conditions->get_Item(i))))
            return true;
    return false;
}

void ConditionalActivationManager::Evaluate()
{
    // The changes are applied after the pass: a listener may register or unregister others from
    // SetActiveState, which must not happen while the dictionary is enumerated.
    // The queue is made at the first change (an evaluation that changes nothing allocates nothing).
    rt::List<IConditionalActivation*>* changed = nullptr;
    // Runs parallel to changed: entry i is the state for listener i, so both lists must grow
    // together.
    rt::List<bool>* wanted = nullptr;
    for (auto entry : *rt::NullCheck(m_listeners))
    {
        IConditionalActivation* listener = entry.Key;
        const bool enabled = AnySet(rt::NullCheck(listener)->GetEnablingConditions());
        const bool disabled = AnySet(listener->GetDisablingConditions());
        // Disabling wins over enabling. With enabling list {5} and disabling list {12}, opening
        // screen kind 1 sets flag 5 and gives true; entering state 8 then sets flag 12 and gives
        // false.
        const bool state = enabled && !disabled;
        if (state != entry.Value)
        {
            if (changed == nullptr)
            {
                changed = rt::NewList<IConditionalActivation*>();
                wanted = rt::NewList<bool>();
            }
            changed->Add(listener);
            wanted->Add(state);
        }
    }
    if (changed == nullptr)
        return;
    // A listener unregistered by an earlier change of this pass is neither stored again nor applied:
    // its element may be gone.
    for (int32_t i = 0; i < changed->get_Count(); ++i)
    {
        IConditionalActivation* listener = changed->get_Item(i);
        if (!m_listeners->ContainsKey(listener))
            continue;
        // Stored before the call, because SetActiveState may lead back into Evaluate through
        // Register; the nested pass then finds this listener up to date instead of queuing it
        // again.
        m_listeners->set_Item(listener, wanted->get_Item(i));
        listener->SetActiveState(wanted->get_Item(i));
    }
}

int32_t ConditionalActivationManager::get_ListenerCount()
{
    // Gives 0 before InitializeConditions has created the dictionary.
    return m_listeners != nullptr ? m_listeners->get_Count() : 0;
}

void ConditionalActivationManager::OnNotification(ObjectCodeEvent event)
{
    bool value = false;
    const int32_t condition = ConditionOfCode(event.code, &value);
    // A code outside the table yields -1, which must not reach the flag list as an index.
    if (condition >= 0)
        SetCondition(condition, value);
}

void ConditionalActivationManager::OnScreenKindOpened(ScreenKindOpenedEvent event)
{
    const int32_t condition = ConditionOfKind(event.kind);
    if (condition >= 0)
        SetCondition(condition, true);
}

void ConditionalActivationManager::OnScreenKindClosed(ScreenKindClosedEvent event)
{
    const int32_t condition = ConditionOfKind(event.kind);
    if (condition >= 0)
        SetCondition(condition, false);
}

void ConditionalActivationManager::OnGameStateChanged(GameStateChangedEvent event)
{
    const int32_t previous = ConditionOfState(event.previousState);
    // The old state is cleared before the new one is set, so an event with the same state on both
    // sides still ends with the flag true. Each call evaluates separately: going from 8 to 23 runs
    // one pass with both flags false, then another with condition 13 set.
    if (previous >= 0)
        SetCondition(previous, false);
    const int32_t next = ConditionOfState(event.state);
    if (next >= 0)
        SetCondition(next, true);
}

void ConditionalActivationManager::RegisterClass(rt::Image* image)
{
    {
        rt::ClassBuilder<ActivationCondition> e(image, game::kGameNamespace, "ActivationCondition");
        e.value("Always", ActivationCondition::Always);
        static const char* const kNames[] = {
            "Condition1",  "Condition2",  "Condition3",  "Condition4",  "Condition5",  "Condition6",
            "Condition7",  "Condition8",  "Condition9",  "Condition10", "Condition11", "Condition12",
            "Condition13", "Condition14", "Condition15", "Condition16", "Condition17"};
        // Names are matched by position, so kNames[0] gets value 1 and kNames[16] gets 17. The
        // loop bound, the array and the enum have to change together.
        for (int32_t i = 0; i < 17; ++i)
            e.value(kNames[i], static_cast<ActivationCondition>(i + 1));
        e.value("BuildText3Matching", ActivationCondition::BuildText3Matching)
            .value("Condition19", ActivationCondition::Condition19)
            .value("Condition20", ActivationCondition::Condition20)
            .value("Condition21", ActivationCondition::Condition21)
            .value("Condition22", ActivationCondition::Condition22);
    }
    using Cond = rt::List<ActivationCondition>*;
    rt::ClassBuilder<IConditionalActivation>(image, game::kGameNamespace, "IConditionalActivation",
                                             rt::TypeAttr::Public | rt::TypeAttr::Interface)
        .abstractMethod<Cond()>("GetEnablingConditions", &IConditionalActivation::s_getEnablingConditions)
        .abstractMethod<Cond()>("GetDisablingConditions", &IConditionalActivation::s_getDisablingConditions)
        .abstractMethod<void(bool)>("SetActiveState", &IConditionalActivation::s_setActiveState);

    using M = ConditionalActivationManager;
    constexpr uint32_t P = rt::FieldAttr::Private;
    rt::ClassOf<Singleton<M>>();
    rt::ClassBuilder<M, Singleton<M>>(image, game::kGameNamespace, "ConditionalActivationManager",
                                      rt::TypeAttr::Public)
        .TORVO_RT_FIELD(M, m_flags, P)
        .TORVO_RT_FIELD(M, m_listeners, P)
        .constructor<&M::Ctor>()
        .TORVO_RT_METHOD(M, Awake)
        .TORVO_RT_METHOD(M, OnDestroy)
        .TORVO_RT_METHOD(M, InitializeConditions)
        .TORVO_RT_METHOD(M, Register)
        .TORVO_RT_METHOD(M, Unregister)
        .TORVO_RT_METHOD(M, SetStoredState)
        .TORVO_RT_METHOD(M, SetCondition)
        .TORVO_RT_METHOD(M, GetCondition)
        .TORVO_RT_METHOD(M, Evaluate)
        .TORVO_RT_METHOD(M, AnySet)
        .TORVO_RT_METHOD(M, get_ListenerCount)
        .TORVO_RT_METHOD(M, OnNotification)
        .TORVO_RT_METHOD(M, OnScreenKindOpened)
        .TORVO_RT_METHOD(M, OnScreenKindClosed)
        .TORVO_RT_METHOD(M, OnGameStateChanged);
}
