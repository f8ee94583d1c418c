// The level's game states and the HUD command codes. Both are plain numbers that the level, the
// screens, the HUD and the level objects compare and send on the event bus, so every value is fixed:
// never renumber or reuse one.
#pragma once

#include <cstdint>

namespace LevelState
{
enum : int32_t
{
    None = 0,
    Building = 1,
    PreviewStart = 2,
    PreviewFlight = 3,
    BuildOverlay = 4,
    RunOverlay = 5,
    Running = 6,
    Resume = 7,
    Completed = 8,
    RunPaused = 9,
    BuildPaused = 10,
    Reserved11 = 11,
    LayoutIntro = 12,
    Hint = 13,
    StockIntro = 14,
    OtherMode15 = 15,
    Snapshot = 16,
    OtherMode17 = 17,
    DailyPrompt = 18,
    LayoutIntroReplay = 19,
    OtherMode20 = 20,
    OtherMode21 = 21,
};
inline constexpr int32_t kFirst = None;
inline constexpr int32_t kLast = OtherMode21;
} // namespace LevelState

// Codes of UICommandEvent inside a level; the level's mode object turns them into state requests.
namespace LevelCommand
{
enum : int32_t
{
    BackToBuilding = 1,
    Play = 2,
    LeaveToReturnScene = 3,
    NextLevel = 4,
    Unused5 = 5,
    OpenOverlay = 6,
    ClearVehicle = 7,
    Pause = 8,
    SceneCommand9 = 9,
    Restart = 10,
    PressTethered = 11,
    PressGrapple = 12,
    CloseOverlay = 13,
    ClosePause = 14,
    RestartRun = 15,
    Unused16 = 16,
    Unused17 = 17,
    Unused18 = 18,
    Unused19 = 19,
    Unused20 = 20,
    MoveBuildAreaToVehicle = 21,
    Unused22 = 22,
    Unused23 = 23,
    Unused24 = 24,
    Unused25 = 25,
    ShowHint = 26,
    CloseHint = 27,
    Snapshot = 28,
    Unused29 = 29,
    Unused30 = 30,
    Unused31 = 31,
    Unused32 = 32,
    LeaveToFixedScene = 33,
    PowerUpA = 34,
    PowerUpB = 35,
    PowerUpC = 36,
    Unused37 = 37,
    Unused38 = 38,
    Unused39 = 39,
    LoadSlot0 = 40,
    LoadSlot1 = 41,
    LoadSlot2 = 42,
    Unused43 = 43,
    PowerUpD = 44,
};
inline constexpr int32_t kFirst = BackToBuilding;
inline constexpr int32_t kLast = PowerUpD;
} // namespace LevelCommand
