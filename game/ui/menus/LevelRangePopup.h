// The popup that tells the player about a range of levels of the current set: from the player's
// progress in the set (X) to the end of the range (Y = min(N - N / 5, X + 9) for a set of N levels).
// Loaded from the resources in front of the camera, it holds the input lock and the key-listener stack
// while enabled; the back key destroys it unless it is locked.
#pragma once

#include <cstdint>
#include <string>

#include "engine/scripting/api/core/Behaviour.h"
#include "game/core/GameConstants.h"

namespace TorvoEngine
{
struct GameObject;
}
struct KeyCodeHandler;

struct LevelRangePopup : TorvoEngine::MonoBehaviour
{
    bool m_locked;
    KeyCodeHandler* m_keyHandler;

    static constexpr const char* kResourcePath = "UI/LevelRangePopup";
    static constexpr const char* kObjectName = "LevelRangePopup";
    static constexpr const char* kCameraTag = "MainCamera";
    static constexpr const char* kProgressKeyFormat = "LevelSetProgress_{0}";
    static constexpr const char* kHiddenInShortLayout[6] = {"RangeTitle", "RangeText", "RangeIcon",
                                                           "NextTitle",  "NextText",  "NextIcon"};
    static constexpr const char* kShownInShortLayout[3] = {"EndTitle", "EndText", "EndIcon"};
    static constexpr const char* kVariantChild = "Variant";
    static constexpr const char* kVariantButton = "Button";
    static constexpr const char* kVariantFrame = "Frame";
    static constexpr const char* kVariantText3 = "demo";
    static constexpr const char* kMarker = "[X]";
    static constexpr const char* kXPlaceholder = "[X]";
    static constexpr const char* kYPlaceholder = "[Y]";
    static constexpr const char* kLockedPlaceholder = "[L]";
    static constexpr const char* kLockedTextChild = "LockedText";
    static constexpr const char* kRangeSeparator = "-";
    static constexpr const char* kShortText = " ";
    static constexpr int32_t kEscapeKey = game::kEscapeKey;

    void Ctor() { MonoBehaviour::Ctor(); }
    static TorvoEngine::GameObject* Show();
    void OnEnable();
    void OnDisable();
    void OnKeyPressed(int32_t key);
    void Dismiss();
    void OnTextChanged(TorvoEngine::GameObject* changed);

    // The player's progress value of a level set (local store, 0 when none).
    static int32_t GetLevelValue(int32_t set);
    static int32_t RangeEnd(int32_t levels, int32_t progress);
    static bool UsesShortLayout(int32_t levels, int32_t progress);
    // The text with its placeholders filled (the locked text first, when locked), a range from a number
    // to itself collapsed to the number.
    static std::string FillText(const std::string& text, int32_t x, int32_t y, bool locked,
                                const std::string& lockedText);

    static void RegisterClass(rt::Image* image);
};
