// The glow of a custom part picker's frame: its object's renderers show exactly while the behaviour is
// enabled. The picker enables it while the frame is on screen and its variant is collected.
#pragma once

#include "engine/scripting/api/core/Behaviour.h"

struct PickerFrameEffect : TorvoEngine::MonoBehaviour
{
    void Ctor() { MonoBehaviour::Ctor(); }
    void OnEnable() { Show(true); }
    void OnDisable() { Show(false); }
    void Show(bool shown);

    static void RegisterClass(rt::Image* image);
};
