// The developer overlay: a scene of its own whose immediate-mode pass fills the screen with a scrolling
// grid of testing buttons (levels, counters, currencies, timers, flags), the build's version and a close
// button back to the scene it came from. Here: the button grid's size from the screen and its dpi, the
// device label's text, the one float-to-int conversion every sizing step goes through, the random draw
// that answers its low end for an empty range and the cycles its counter buttons step through; the pass
// itself is in DebugOverlayPass.cpp.
#pragma once

#include <functional>
#include <string>

#include "engine/scripting/api/math/Vector2.h"
#include "game/core/GameBehaviour.h"
#include "game/liveops/League.h"

struct LevelReference;

namespace TorvoEngine
{
struct TextMesh;
}

struct DebugOverlaySizing
{
    int32_t columns;
    float buttonWidth;
    float buttonHeight;
};

struct DebugOverlay : GameBehaviour
{
    TorvoEngine::TextMesh* m_deviceLabel;
    float m_buttonHeight;
    float m_buttonWidth;
    bool m_registering;
    rt::Object* m_skin;
    bool m_stylesReady;
    TorvoEngine::Vector2 m_scrollPosition;
    int32_t m_columns;
    int32_t m_buttonCount;

    static constexpr const char* kDefaultDeviceName = "Unknown device";
    static constexpr const char* kDeviceSeparator = "\n";
    static constexpr const char* kDeviceLabelPrefix = "Device: ";
    static constexpr int32_t kLongDeviceName = 10;

    // The store keys and texts of the buttons (the unlock flags are the ones the unlock rules read).
    static constexpr const char* kOptionKey = "DebugOverlayOption";
    static constexpr const char* kOptionNames[2] = {"Default", "Alternative"};
    static constexpr const char* kStateKey = "DebugOverlayState";
    static constexpr const char* kDeadlineKey = "DebugOverlayDeadline";
    static constexpr const char* kRegisteredKey = "TestDeviceRegistered";
    static constexpr const char* kFlag14Key = "DebugFlag14";
    static constexpr const char* kFlag26Key = "DebugFlag26";
    static constexpr const char* kSpecialEntryA = "SpecialEntryA";
    static constexpr const char* kSpecialEntryB = "SpecialEntryB";
    static constexpr const char* kOldVersion = "0.9.0";
    static constexpr const char* kKey23 = "DebugKey23";
    static constexpr const char* kKey34 = "DebugKey34";
    static constexpr const char* kKey46 = "DebugKey46";
    static constexpr const char* kKey47 = "DebugKey47";
    static constexpr const char* kToggle1Key = "DebugToggle1";
    static constexpr const char* kToggle2Key = "DebugToggle2";
    static constexpr const char* kInfoKey = "DebugInfo";
    static constexpr const char* kStatusKey = "DebugStatus";
    static constexpr const char* kRaceKey1 = "DebugRace1";
    static constexpr const char* kRaceKey2 = "DebugRace2";
    static constexpr const char* kRaceKey3 = "DebugRace3";
    static constexpr const char* kTierKey = LeagueRules::kTierKey; // the tier the league rules read
    static constexpr const char* kTierOverrideKey = "TierOverride";
    static constexpr const char* kExtraKey = "TierExtra";
    static constexpr const char* kCounterAKey = "DebugCounterA";
    static constexpr const char* kCounterBKey = "DebugCounterB";
    static constexpr const char* kKey69 = "DebugKey69";
    static constexpr const char* kKey70a = "DebugKey70a";
    static constexpr const char* kKey70b = "DebugKey70b";
    static constexpr const char* kKey71 = "DebugKey71";
    static constexpr const char* kVersionPrefix = "v";
    static constexpr const char* kVersionSeparator = " (";
    static constexpr const char* kVersionSuffix = ")";
    static constexpr const char* kCloseLabel = "Close";
    static constexpr const char* kCollectSource = "debug";
    static constexpr const char* kNotificationTitle = "Test notification";
    static constexpr const char* kNotificationBody = "A notification the developer overlay scheduled";
    // The overlay whose test-device request waits for the service's answer (null when none waits).
    static inline DebugOverlay* s_registering = nullptr;

    void Ctor();
    void Start();
    // One pass: styles (first pass only), the scroll area with the button grid, the version label, the
    // close button; the engine's default skin is current again after it.
    void OnGUI();
    void SetUpStyles();
    // One grid button: the row breaks before it, the button at the grid's size; a press runs the action
    // (none: a label only). True when pressed.
    bool AddButton(const std::string& label, const std::function<void()>& action);
    void ResetButtonCount();
    void EndRow();
    void DrawProgressButtons();
    void DrawCounterButtons();
    void DrawServiceButtons();
    void DrawTierButtons();
    // A level's stars (0 to 3) and its completion.
    static void SetLevelStars(LevelReference* entry, int32_t stars);
    // Every level of the first episode but its last: 3 stars, the level's value 10 and its entry flag.
    static void MarkFirstLevels();
    static void SetRace(int32_t first);
    // Notification 0 in `seconds` from now, with the test title and body.
    static void ScheduleTestNotification(int32_t seconds);

    // The test-device button: with the SDK's test-device service, marks the request in progress and asks
    // the service to unregister (when `registered`) or register this device; false (nothing asked)
    // without the service. The answer arrives on the main thread through OnTestDeviceAnswer.
    bool PressTestDevice(bool registered);
    static void OnTestDeviceAnswer(bool registering, bool success);
    // A successful answer stores the registered flag; every answer ends the request.
    void OnTestDeviceRegistered(bool success);
    void OnTestDeviceUnregistered(bool success);
    // On platform 0 the achievement backend's reset; with the game centre also its reset of every
    // achievement (OnAchievementsReset, which does nothing, takes its outcome).
    static void ResetAchievements(bool includeGameCenter);
    static void OnAchievementsReset(bool success) { (void)success; }
    // The analytics events' copy into the log file, on or off.
    static void ToggleAnalyticsLog();
    // Collects every custom part of a tier passing the filter (bit 0 not collected, bit 1 in the reward
    // draws' pool, bit 2 in the event draw's), in list order; the whole kind takes filter 7.
    static void CollectAllOfKind(int32_t kind);
    static void CollectMatching(int32_t kind, int32_t filter);
    // A random pair of test values: the first in 0 to 4, the second in 1 to 3 (drawn in that order).
    static void DrawVariantPair();
    // Gifts: a random number (1 to n - 1) of random draws from the game data's n reward items, each adding
    // 1 to 5 to the item's count; nothing without items.
    static void GiveRandomGifts();
    // Tiers 1 to 3: all but the last of the uncollected parts in both pools, when there are two or more.
    static void CollectAllButLast();
    // Every item of every pack of the game data's level table collected (no reward): items 0 to the
    // pack's count - 1 under the level items' keys (kItemKeyFormat, kLongItemKeyFormat from 10 on).
    static void CollectLevelItems();
    // Entry kOpenEntryName's state made sure, then the flag of every pack of the level table but the two
    // special entries set.
    static void OpenEveryEntry();
    static rt::String* ItemKey(int32_t index);
    static constexpr const char* kItemKeyFormat = "item0";
    static constexpr const char* kLongItemKeyFormat = "item";
    static constexpr const char* kOpenEntryName = "DebugEntry20";
    // The tier the league rules give the player stored as the current tier (after the override goes).
    static void TierFromRules();

    // Sizing: below 1 dpi a sixth of the height and 0.3125 of the width with the columns kept; else the
    // columns from the width in inches (3 to 10) and the height split by its inches (3 to 10). A dpi that
    // is no number takes the second way.
    static DebugOverlaySizing ComputeSizing(float width, float height, float dpi, int32_t columns);
    // The device label: the prefix and the device's name (a default when it has none), a name longer
    // than 10 characters on a line of its own.
    static rt::String* DeviceText(rt::String* deviceName);
    // Truncation toward zero with defined ends: NaN gives 0, values past the 32-bit range (and the
    // infinities) its nearest end.
    static int32_t ToInt(float value);
    // The engine's integer draw in [low, high), or low when the range is empty.
    static int32_t DrawRange(int32_t low, int32_t high);
    // What the grid does before its button number `count` (0 first): 1 begins the first row, 2 ends a
    // full row and begins the next, 0 neither (with 0 columns no row ends after the first).
    static int32_t RowStepBefore(int32_t count, int32_t columns);
    // The option button's step over the two options: the next index, or -1 where the stored key is
    // deleted (back to option 0); the button shows only for a stored index of 0 or 1.
    static int32_t NextOption(int32_t index) { return index + 1 < kOptionCount ? index + 1 : -1; }
    static bool IsOptionShown(int32_t index) { return index >= 0 && index < kOptionCount; }
    static constexpr int32_t kOptionCount = 2;
    // The counter buttons' cycles: the extra value's, counter A's and counter B's next value.
    static int32_t NextExtra(int32_t value);
    static int32_t NextCounterA(int32_t value);
    static int32_t NextCounterB(int32_t value);

    static void RegisterClass(rt::Image* image);
};
