#pragma once
// Game controllers over SDL's game-controller API: the GameController framework of the platform, loaded at
// run time from kGameControllerFrameworkPath once a back end installed it. Its class "GCController" lists
// the connected controllers, each with an extended gamepad profile (sticks, d-pad, face buttons,
// shoulders, triggers) and a pause handler called when its Start button goes down. Tests attach SDL
// virtual pads, so the real path runs without any device or display.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/appkit/Foundation.h"

namespace ak
{
struct ControllerButtonInput
{
    float value = 0.0f; // 0 to 1
    bool isPressed = false;
};
// Two axes from -1 to 1, y up.
struct ControllerDirectionPad
{
    float xAxis = 0.0f, yAxis = 0.0f;
    ControllerButtonInput up, right, down, left;
};

struct ExtendedGamepad
{
    ControllerDirectionPad dpad, leftThumbstick, rightThumbstick;
    ControllerButtonInput buttonA, buttonB, buttonX, buttonY;
    ControllerButtonInput leftShoulder, rightShoulder, leftTrigger, rightTrigger;
};

class GameController
{
public:
    explicit GameController(void* sdlController) : m_Sdl(sdlController) {}
    ~GameController();
    // The profile as of the last poll; null when the controller is gone.
    const ExtendedGamepad* extendedGamepad() const { return m_Sdl != nullptr ? &m_Gamepad : nullptr; }
    // Standard gamepads and motion profiles are not offered by the SDL devices.
    std::function<void(GameController&)> controllerPausedHandler;

    // The framework's poll (the class does it).
    void Poll();
    void* SdlHandle() const { return m_Sdl; }

private:
    void* m_Sdl;
    ExtendedGamepad m_Gamepad;
    bool m_StartWasDown = false;
};

class GameControllerClass : public FrameworkClass
{
public:
    // Polls SDL and answers the connected controllers in the order they connected.
    std::vector<std::shared_ptr<GameController>> controllers();
};

// Installs the framework for kGameControllerFrameworkPath (the back ends do this).
void InstallGameControllerFramework();

// Test hooks: virtual pads on SDL's virtual joystick driver. Pads are numbered from 0 in attach order.
// Buttons "a", "b", "x", "y", "start", "back", "leftshoulder", "rightshoulder", "dpup", "dpdown", "dpleft",
// "dpright"; axes "leftx", "lefty", "rightx", "righty" (-1 to 1, y down as SDL reports it), "lefttrigger",
// "righttrigger" (0 to 1). Unknown names answer false.
int AttachVirtualPad();
bool SetVirtualPadButton(int pad, const std::string& name, bool down);
bool SetVirtualPadAxis(int pad, const std::string& name, float value);
void DetachVirtualPad(int pad);
bool IsVirtualPadButtonName(const std::string& name);
bool IsVirtualPadAxisName(const std::string& name);
} // namespace ak
