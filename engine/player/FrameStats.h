#pragma once
// Two player values the graphics devices and the platform shell read each frame: the target frame
// rate scripts set, and the player's frame statistics record.
#include <cstdint>

constexpr int32_t kTargetFrameRateUnset = -1;

// The target frame rate as the script setter stored it; -1 until a script sets one.
int32_t GetTargetFrameRate();
// Stores the value and tells the listener (the shell's frame loop) about it.
void SetTargetFrameRate(int32_t frameRate);
typedef void (*TargetFrameRateListener)(int32_t frameRate);
void SetTargetFrameRateListener(TargetFrameRateListener listener);
// The rate the shell's display link runs at for a target frame rate: 30 for 0 or less, the value
// itself up to 60, and 60 above.
int32_t GetDisplayLinkFrameRate(int32_t targetFrameRate);

// Seven 64-bit values then one 32-bit value. The record starts zeroed and nothing in the engine writes
// it yet; each device's present step copies it into the shell's frame statistics.
struct PlayerFrameStats
{
    uint64_t values[7];
    int32_t value32;
};

const PlayerFrameStats& GetPlayerFrameStats();
