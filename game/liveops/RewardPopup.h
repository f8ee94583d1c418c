// The reward popup as the shop shows it: a reward kind and count with a caption and a value text at a
// position (the HUD camera's). Each popup is logged and kept in order, newest last.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "platform/runtime/List.h"

struct RewardPopupRecord : rt::Object
{
    int32_t m_rewardKind;
    int32_t m_count;
    TorvoEngine::Vector3 m_position;
    rt::String* m_caption;
    rt::String* m_valueText;
    void Ctor() {}
};

struct RewardPopup : rt::Object
{
    static inline rt::List<RewardPopupRecord*>* s_shown = nullptr;

    static void Show(int32_t rewardKind, int32_t count, TorvoEngine::Vector3 position, rt::String* caption,
                     rt::String* valueText);
    static rt::List<RewardPopupRecord*>* Shown();
    static void RegisterClass(rt::Image* image);
};
