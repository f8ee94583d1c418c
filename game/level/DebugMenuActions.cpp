/*
 * Steps or inverts a captured value and writes the result to the local progress store. The value
 * actions look the current number up in a fixed cycle and take the following entry; the flag
 * actions write the opposite of what was captured. Nothing is read back from the store, so a
 * result depends only on what the object holds.
 */
#include "game/level/DebugMenuActions.h"

#include <iterator>

#include "game/core/GameConstants.h"
#include "game/core/GameProgress.h"
#include "platform/runtime/ClassBuilder.h"

namespace debug_menu
{
// Keep the entries of a cycle distinct: the lookup stops at the first match, so a repeated number
// would send the cycle back to its earlier place.
constexpr int32_t kFirstCycle[] = {1, 2, 3, 5, 10, 50, 100, 250, 500, 501};
constexpr int32_t kSecondCycle[] = {0, 1, 2, 3, 4, 5, 8, 10, 25, 50, 75, 100, 175, 250, 425, 500, 501, 502, 503};
constexpr int32_t kThirdCycle[] = {-1, 0, 1, 2, 3, 4, 9, 24, 49, 149, 499, 999, 9999, 99999};

// The entry after `value` in the cycle (the last one wraps to the first); `other` for a value not in it.
template <size_t N> int32_t Next(const int32_t (&cycle)[N], int32_t value, int32_t other)
{
    // In the first cycle 10 gives 50, and 501 at index 9 gives index (9 + 1) % 10 = 0, which is 1.
    for (size_t i = 0; i < N; ++i)
        if (cycle[i] == value)
            return cycle[(i + 1) % N];
    return other;
}
} // namespace debug_menu

int32_t DebugMenuActions::NextFirst(int32_t value)
{
    return debug_menu::Next(debug_menu::kFirstCycle, value, 1);
}

int32_t DebugMenuActions::NextSecond(int32_t value)
{
    return debug_menu::Next(debug_menu::kSecondCycle, value, 0);
}

int32_t DebugMenuActions::NextThird(int32_t value)
{
    // The value is its own fallback, so 5, which is not in this cycle, stays 5 however often it is
    // stepped.
    return debug_menu::Next(debug_menu::kThirdCycle, value, value);
}

void DebugMenuActions::ToggleFirstFlag()
{
    // Since m_flag is not updated, calling this twice on one object writes the same value twice.
    GameProgress::SetBool(rt::StringNew(kFirstFlagKey), !m_flag, kLocalStorage);
}

void DebugMenuActions::ToggleSecondFlag()
{
    GameProgress::SetBool(rt::StringNew(kSecondFlagKey), !m_flag, kLocalStorage);
}

void DebugMenuActions::CycleFirstValue()
{
    // Keeping the new step lets repeated calls on one object advance: 10, 50, 100.
    m_counter = NextFirst(m_counter);
    GameProgress::SetInt(rt::StringNew(kFirstValueKey), m_counter, kLocalStorage);
}

void DebugMenuActions::CycleSecondValue()
{
    // Without a captured record a new one starts at 0, so the first call writes 1. The step is
    // stored in the record itself, so other holders of the same record see it too.
    if (m_record == nullptr)
        m_record = rt::NewObject<DebugCounterRecord>(0);
    m_record->m_value = NextSecond(m_record->m_value);
    GameProgress::SetInt(rt::StringNew(kSecondValueKey), m_record->m_value, kLocalStorage);
}

void DebugMenuActions::CycleThirdValue()
{
    m_counter = NextThird(m_counter);
    GameProgress::SetInt(rt::StringNew(kThirdValueKey), m_counter, kLocalStorage);
}

void DebugCounterRecord::RegisterClass(rt::Image* image)
{
    using R = DebugCounterRecord;
    rt::ClassBuilder<R>(image, game::kGameNamespace, "DebugCounterRecord", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(R, m_value, rt::FieldAttr::Public)
        .constructor<&R::Ctor>();
}

void DebugMenuActions::RegisterClass(rt::Image* image)
{
    using D = DebugMenuActions;
    constexpr uint32_t S = rt::MethodAttr::Public | rt::MethodAttr::Static;
    rt::ClassBuilder<D>(image, game::kGameNamespace, "DebugMenuActions", rt::TypeAttr::Public)
        .TORVO_RT_FIELD(D, m_flag, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_counter, rt::FieldAttr::Public)
        .TORVO_RT_FIELD(D, m_record, rt::FieldAttr::Public)
        .constructor<&D::Ctor>()
        .TORVO_RT_METHOD(D, ToggleFirstFlag)
        .TORVO_RT_METHOD(D, ToggleSecondFlag)
        .TORVO_RT_METHOD(D, CycleFirstValue)
        .TORVO_RT_METHOD(D, CycleSecondValue)
        .TORVO_RT_METHOD(D, CycleThirdValue)
        .TORVO_RT_METHOD(D, NextFirst, S)
        .TORVO_RT_METHOD(D, NextSecond, S)
        .TORVO_RT_METHOD(D, NextThird, S);
}
