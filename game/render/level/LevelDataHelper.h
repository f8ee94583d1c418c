// The hint of the level-gating rule (LevelUnlocks' progressive unlock): a screen that the player comes
// back to after trying a level it keeps closed shows it once.
#pragma once

#include <cstdint>

namespace TorvoEngine
{
struct GameObject;
}

struct LevelDataHelper
{
    // The hint popup of the built-in resources and its name in the scene.
    static constexpr const char* kHintPopupPath = "UI/LockedLevelHint";
    static constexpr const char* kHintPopupName = "LockedLevelHint";
    // The UI command that tells the player instead when the progressive unlock is off.
    static constexpr int32_t kHintCommand = 31;
    // The popup sits this far along the world forward axis from the camera.
    static constexpr float kHintDistance = 5.0f;

    // With the progressive unlock on: the hint popup, in front of the camera (the object with the main
    // camera tag; where the prefab puts it without one); null when the prefab does not load. Else
    // UICommandEvent {31} and null.
    static TorvoEngine::GameObject* ShowPendingNotice();
};
