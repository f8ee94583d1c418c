// A button of the level map that is either locked or open: its normal visual, its lock visual (a
// button may have none) and, on the normal visual, a number display built from digit prefabs. Showing
// or hiding a visual switches the renderers and colliders of the visual and all its descendants, so a
// hidden visual can neither be seen nor pressed.
#pragma once

#include "game/core/GameBehaviour.h"
#include "platform/runtime/lib/Collections.h"

struct LockableButton : GameBehaviour
{
    TorvoEngine::GameObject* m_normalVisual;
    TorvoEngine::GameObject* m_lockVisual;
    // The digit prefabs 0 to 9 the number display is made of, laid out left to right, kDigitSpacing
    // apart and centred, under the content root (the normal visual when none is set).
    rt::List<TorvoEngine::GameObject*>* m_digitPrefabs;
    TorvoEngine::GameObject* m_contentRoot;
    float m_digitSpacing;
    // The digits of the number shown now (replaced by the next SetContent) and the number itself.
    rt::List<TorvoEngine::GameObject*>* m_contentDigits;
    int32_t m_content;

    void Ctor();
    bool HasLockVisual();
    void HideAll();
    // The number display for the value (its absolute value's decimal digits); a digit without a
    // prefab is left out with one log line.
    void SetContent(int32_t value);
    void ShowLocked();
    void ShowUnlocked();
    // Renderers and colliders of the object and every descendant on or off (nothing for none).
    static void SetVisualShown(TorvoEngine::GameObject* visual, bool shown);

    static void RegisterClass(rt::Image* image);
};
