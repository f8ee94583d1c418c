// The reward slots of the live events, as far as the scene indicators read them: a slot's progress key
// (the same name keys its session timer), the state text of a slot whose reward may be shown at once,
// and the reward kinds by name (kinds 0 to 6 have visuals). Slot entries are texts "state,kind,...".
#pragma once

#include <cctype>
#include <string>

#include "platform/runtime/Runtime.h"

struct RewardSlots
{
    static constexpr const char* kSlotKeyPrefix = "reward_slot_";
    static constexpr const char* kReadyState = "ready";
    static constexpr int32_t kKindCount = 7;
    static constexpr const char* kKindNames[kKindCount] = {"Coins", "Gems",   "Part",  "Boost",
                                                           "Ticket", "Chest", "Sticker"};

    static rt::String* GetSlotKey(int32_t slot)
    {
        return rt::StringNew((kSlotKeyPrefix + std::to_string(slot)).c_str());
    }
    // The kind named (letters compared without regard to case) or written as a number; -1 for neither.
    static int32_t ParseKind(const std::string& name)
    {
        auto lower = [](std::string s)
        {
            for (char& c : s)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            return s;
        };
        for (int32_t k = 0; k < kKindCount; ++k)
            if (lower(name) == lower(kKindNames[k]))
                return k;
        if (!name.empty() && name.find_first_not_of("-0123456789") == std::string::npos && name.size() < 10)
            return std::stoi(name);
        return -1;
    }
};
