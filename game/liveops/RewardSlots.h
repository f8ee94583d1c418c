// The reward box slots as the scene indicators read them (the slot row is RewardBoxSlotManager): a slot's
// progress key (the same name keys its unlock timer), the state text of a ready box, and the box types
// by name (types 0 to 6 have visuals). Slot entries are texts "State,BoxType[,new]".
#pragma once

#include <string>

#include "game/liveops/RewardBoxSlots.h"

struct RewardSlots
{
    static constexpr const char* kReadyState = RewardBoxSlotManager::kStateNames[3];
    static constexpr int32_t kKindCount = 7;

    static rt::String* GetSlotKey(int32_t slot) { return RewardBoxSlotManager::SlotKey(slot); }
    // The box type named (letters compared without regard to case) or written as a digit; -1 for neither.
    static int32_t ParseKind(const std::string& name) { return RewardBoxSlotManager::ParseType(name); }
};
