// A debug read-out of the frame rate in the lower-left corner of the screen: every half second it
// shows the frames counted over the time the stopwatch measured. Release builds switch it off.
#pragma once

#include <string>

#include "engine/scripting/api/core/Behaviour.h"

namespace TorvoEngine
{
struct GUIText;
}
namespace rt
{
struct Stopwatch;
}

struct FrameRateDisplay : TorvoEngine::MonoBehaviour
{
    static constexpr const char* kInitialText = "-- FPS";
    static constexpr const char* kRateFormat = "%.1f FPS";

    TorvoEngine::GUIText* m_guiText;
    float m_interval;
    float m_frames;
    float m_timeLeft;
    rt::Stopwatch* m_stopwatch;

    void Ctor();
    void Start();
    void Update();
    // The text of a rate of `frames` over `milliseconds` (no rate before any time has passed).
    static std::string FormatRate(float frames, int64_t milliseconds);

    static void RegisterClass(rt::Image* image);

private:
    void PlaceInCorner();
};
