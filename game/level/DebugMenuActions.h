// The actions of the debug overlay's buttons that change stored progress values for testing. Each
// action object keeps what it captured when the overlay was drawn (a flag, a counter, or a record holding
// a counter); all writes go to the local progress store under the action's own key.
#pragma once

#include <cstdint>

#include "platform/runtime/Runtime.h"

struct DebugCounterRecord : rt::Object
{
    int32_t m_value;

    void Ctor(int32_t value) { m_value = value; }
    static void RegisterClass(rt::Image* image);
};

struct DebugMenuActions : rt::Object
{
    static constexpr int32_t kLocalStorage = 1;
    static constexpr const char* kFirstFlagKey = "debug_flag_a";
    static constexpr const char* kSecondFlagKey = "debug_flag_b";
    static constexpr const char* kFirstValueKey = "debug_value_a";
    static constexpr const char* kSecondValueKey = "debug_value_b";
    static constexpr const char* kThirdValueKey = "debug_value_c";

    // What the action captured.
    bool m_flag;
    int32_t m_counter;
    DebugCounterRecord* m_record;

    void Ctor() {}
    // The captured flag inverted is written; the captured flag stays as it was.
    void ToggleFirstFlag();
    void ToggleSecondFlag();
    // The captured counter moves to the next step of its cycle, is kept and written.
    void CycleFirstValue();
    void CycleSecondValue(); // the record's counter
    void CycleThirdValue();

    // The cycles: 1 2 3 5 10 50 100 250 500 501 (others to 1); 0 1 2 3 4 5 8 10 25 50 75 100 175 250 425
    // 500 501 502 503 (others to 0); -1 0 1 2 3 4 9 24 49 149 499 999 9999 99999 (others unchanged).
    static int32_t NextFirst(int32_t value);
    static int32_t NextSecond(int32_t value);
    static int32_t NextThird(int32_t value);

    static void RegisterClass(rt::Image* image);
};
