// The reveal of a granted reward box, as the older screens ask for it: a box type and count in front of a
// host object (a camera or the controller) with a record of two texts and a number (the box's source:
// name, detail, origin). Each request is kept in order and forwards to ShowRewardBox.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"
#include "platform/runtime/List.h"

struct RewardRevealRecord : rt::Object
{
    rt::String* m_first;
    rt::String* m_second;
    int32_t m_value;

    void Ctor(rt::String* first, rt::String* second, int32_t value);
};

struct RewardReveal : rt::Object
{
    int32_t m_rewardType;
    int32_t m_quantity;
    TorvoEngine::Object* m_host;
    RewardRevealRecord* m_record;

    // The reveals shown so far, oldest first (null before the first).
    static inline rt::List<RewardReveal*>* s_shown = nullptr;

    void Ctor(int32_t rewardType, int32_t quantity, TorvoEngine::Object* host, RewardRevealRecord* record);
    static RewardReveal* Show(int32_t rewardType, int32_t quantity, TorvoEngine::Object* host,
                              RewardRevealRecord* record);

    static void RegisterClass(rt::Image* image);
};
