// The daily challenges' modal dialog: open exactly while its object is active (the map carousel reads
// the flag to ignore drags meanwhile); opening sends UI code 62, closing 63.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct DailyChallengeDialog : TorvoEngine::MonoBehaviour
{
    static inline bool s_isOpen = false;
    static constexpr int32_t kOpenedCode = 62;
    static constexpr int32_t kClosedCode = 63;

    void Ctor() { MonoBehaviour::Ctor(); }
    static bool get_IsOpen() { return s_isOpen; }
    void OnEnable();
    void OnDisable();

    static void RegisterClass(rt::Image* image);
};
