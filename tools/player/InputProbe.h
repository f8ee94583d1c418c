#pragma once
// The input probe script of the player's input checks: each Update it prints one "InputLog:" line per
// touch, mouse button and joystick value that is not at rest, so a run's log can be compared with a stored
// text. Touches it reads as scripts do (TorvoEngine.Input); the rest comes through InputProbeSource, which
// the player fills from the shell and the input manager (the script module links neither).
#include <cstdint>

struct InputProbeSource
{
    // Key code states: held, went down this frame, went up this frame.
    bool (*key)(int32_t code) = nullptr;
    bool (*keyDown)(int32_t code) = nullptr;
    bool (*keyUp)(int32_t code) = nullptr;
    // Joystick row (0 all joysticks, 1 to 11 one joystick) and axis.
    float (*joystickAxis)(int32_t row, int32_t axis) = nullptr;
    void (*mousePosition)(float* x, float* y) = nullptr;
    void (*screenSize)(int32_t* width, int32_t* height) = nullptr;
    // Extra lines of the frame from the shell (keyboard, accelerometer); null or empty: none.
    const char* (*shellLine)() = nullptr;
};
void SetInputProbeSource(const InputProbeSource& source);
// Adds the probe's class to the image (called by the demo scripts' registration).
void RegisterInputProbe();
