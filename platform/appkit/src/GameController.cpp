/*
 * Reads game controllers through SDL and presents them as GameController objects.
 * GameControllerClass::controllers() drives it: it starts SDL when needed, refreshes device state,
 * drops detached controllers, opens new ones and polls those it returns. Virtual pads are attached
 * to SDL as joystick devices, so values set on them come back through that same path at the next
 * call. The shared PadState has no lock, so calls must not overlap between threads.
 */
#include "platform/appkit/GameController.h"

#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/appkit/Facts.h"

namespace ak
{
namespace
{
struct PadState
{
    // Set only after SDL has started, so a failed start is tried again by the next caller.
    bool started = false;
    std::vector<std::shared_ptr<GameController>> controllers;
    // The position is the pad number handed out by AttachVirtualPad. Slots are kept after a detach
    // so that the other numbers stay valid.
    std::vector<SDL_Joystick*> virtualPads;    // attach order; null once detached
    // Keyed by instance id because a device index shifts when devices come and go.
    std::map<SDL_JoystickID, bool> classified; // device instance -> is a game controller
};
PadState& Pads()
{
    static PadState s;
    return s;
}

bool StartSdl()
{
    PadState& s = Pads();
    if (!s.started)
    {
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER | SDL_INIT_JOYSTICK) != 0)
            return false;
        s.started = true;
    }
    return true;
}

float Axis(SDL_GameController* c, SDL_GameControllerAxis a)
{
    const Sint16 v = SDL_GameControllerGetAxis(c, a);
    // The two sides have different limits, so each is divided by its own: -32768 gives -1, 32767
    // gives 1 and 0 stays 0.
    return v < 0 ? (float)v / 32768.0f : (float)v / 32767.0f;
}

ControllerButtonInput Button(SDL_GameController* c, SDL_GameControllerButton b)
{
    ControllerButtonInput in;
    in.isPressed = SDL_GameControllerGetButton(c, b) != 0;
    in.value = in.isPressed ? 1.0f : 0.0f;
    return in;
}

ControllerButtonInput Trigger(SDL_GameController* c, SDL_GameControllerAxis a)
{
    ControllerButtonInput in;
    // A trigger only pulls one way, so a negative reading counts as released. The slightest pull
    // counts as pressed.
    in.value = std::max(0.0f, Axis(c, a));
    in.isPressed = in.value > 0.0f;
    return in;
}

void Stick(ControllerDirectionPad& pad, float x, float y)
{
    pad.xAxis = x;
    pad.yAxis = y;
    // Splits each signed axis into two one-way buttons: x = -0.5 gives left 0.5 and right 0, with
    // only left pressed.
    pad.right.value = std::max(0.0f, x);
    pad.left.value = std::max(0.0f, -x);
    pad.up.value = std::max(0.0f, y);
    pad.down.value = std::max(0.0f, -y);
    for (ControllerButtonInput* b : {&pad.up, &pad.right, &pad.down, &pad.left})
        b->isPressed = b->value > 0.0f;
}

class GameControllerFramework : public Framework
{
public:
    FrameworkClass* Class(const std::string& name) override
    {
        // Points into this framework object, so the class is valid only while the framework lives.
        return name == "GCController" ? &m_Class : nullptr;
    }

private:
    GameControllerClass m_Class;
};

struct NamedButton
{
    const char* name;
    SDL_GameControllerButton button;
};
// One table serves both the name check and the setter, so a name accepted when a script is parsed
// is also known when it runs. The enum value doubles as the raw button number on the virtual
// joystick.
const NamedButton kButtons[] = {
    {"a", SDL_CONTROLLER_BUTTON_A},
    {"b", SDL_CONTROLLER_BUTTON_B},
    {"x", SDL_CONTROLLER_BUTTON_X},
    {"y", SDL_CONTROLLER_BUTTON_Y},
    {"back", SDL_CONTROLLER_BUTTON_BACK},
    {"start", SDL_CONTROLLER_BUTTON_START},
    {"leftshoulder", SDL_CONTROLLER_BUTTON_LEFTSHOULDER},
    {"rightshoulder", SDL_CONTROLLER_BUTTON_RIGHTSHOULDER},
    {"dpup", SDL_CONTROLLER_BUTTON_DPAD_UP},
    {"dpdown", SDL_CONTROLLER_BUTTON_DPAD_DOWN},
    {"dpleft", SDL_CONTROLLER_BUTTON_DPAD_LEFT},
    {"dpright", SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
};
struct NamedAxis
{
    const char* name;
    SDL_GameControllerAxis axis;
};
const NamedAxis kAxes[] = {
    {"leftx", SDL_CONTROLLER_AXIS_LEFTX},
    {"lefty", SDL_CONTROLLER_AXIS_LEFTY},
    {"rightx", SDL_CONTROLLER_AXIS_RIGHTX},
    {"righty", SDL_CONTROLLER_AXIS_RIGHTY},
    {"lefttrigger", SDL_CONTROLLER_AXIS_TRIGGERLEFT},
    {"righttrigger", SDL_CONTROLLER_AXIS_TRIGGERRIGHT},
};

SDL_Joystick* VirtualPad(int pad)
{
    PadState& s = Pads();
    // Null covers both a number that was not handed out and a pad already detached.
    return pad >= 0 && pad < (int)s.virtualPads.size() ? s.virtualPads[(size_t)pad] : nullptr;
}
} // namespace

GameController::~GameController()
{
    // The controllers are held by shared pointers, so a caller that keeps one holds the SDL handle
    // open after the list has dropped it.
    if (m_Sdl != nullptr)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(m_Sdl));
}

void GameController::Poll()
{
    auto* c = static_cast<SDL_GameController*>(m_Sdl);
    if (c == nullptr)
        return;
    ExtendedGamepad& g = m_Gamepad;
    // SDL's vertical axis grows downwards and is negated so that up is positive: raw -32768
    // becomes -1, then y = 1, with up at full value.
    Stick(g.leftThumbstick, Axis(c, SDL_CONTROLLER_AXIS_LEFTX), -Axis(c, SDL_CONTROLLER_AXIS_LEFTY));
    Stick(g.rightThumbstick, Axis(c, SDL_CONTROLLER_AXIS_RIGHTX), -Axis(c, SDL_CONTROLLER_AXIS_RIGHTY));
    g.dpad.up = Button(c, SDL_CONTROLLER_BUTTON_DPAD_UP);
    g.dpad.down = Button(c, SDL_CONTROLLER_BUTTON_DPAD_DOWN);
    g.dpad.left = Button(c, SDL_CONTROLLER_BUTTON_DPAD_LEFT);
    g.dpad.right = Button(c, SDL_CONTROLLER_BUTTON_DPAD_RIGHT);
    // The d-pad is read as four buttons, so its axes are rebuilt from them. Opposite directions
    // held together cancel to 0.
    g.dpad.xAxis = g.dpad.right.value - g.dpad.left.value;
    g.dpad.yAxis = g.dpad.up.value - g.dpad.down.value;
    g.buttonA = Button(c, SDL_CONTROLLER_BUTTON_A);
    g.buttonB = Button(c, SDL_CONTROLLER_BUTTON_B);
    g.buttonX = Button(c, SDL_CONTROLLER_BUTTON_X);
    g.buttonY = Button(c, SDL_CONTROLLER_BUTTON_Y);
    g.leftShoulder = Button(c, SDL_CONTROLLER_BUTTON_LEFTSHOULDER);
    g.rightShoulder = Button(c, SDL_CONTROLLER_BUTTON_RIGHTSHOULDER);
    g.leftTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERLEFT);
    g.rightTrigger = Trigger(c, SDL_CONTROLLER_AXIS_TRIGGERRIGHT);
    // The pause button: Start going down calls the handler once.
    const bool start = SDL_GameControllerGetButton(c, SDL_CONTROLLER_BUTTON_START) != 0;
    // Fires on the change from up to down, after the gamepad values are fresh. The handler runs
    // inside the polling loop of controllers() and before m_StartWasDown is updated, so it must
    // not call controllers() itself.
    if (start && !m_StartWasDown && controllerPausedHandler)
        controllerPausedHandler(*this);
    m_StartWasDown = start;
}

std::vector<std::shared_ptr<GameController>> GameControllerClass::controllers()
{
    PadState& s = Pads();
    if (!StartSdl())
        return {};
    // Refreshes attachment and input state first; the checks and polls below read what this call
    // gathered.
    SDL_GameControllerUpdate();
    // Drop controllers that went away, then open the new ones in device order.
    s.controllers.erase(std::remove_if(s.controllers.begin(), s.controllers.end(),
                                       [](const std::shared_ptr<GameController>& c) {
                                           return !SDL_GameControllerGetAttached(
                                               static_cast<SDL_GameController*>(c->SdlHandle()));
                                       }),
                        s.controllers.end());
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
    {
        // Whether a device is a game controller is asked once per device: the question is costly.
        const SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(i);
        auto kind = s.classified.find(id);
        if (kind == s.classified.end())
            kind = s.classified.emplace(id, SDL_IsGameController(i) == SDL_TRUE).first;
        if (!kind->second)
            continue;
        // Matched by instance id, not by i, because an open controller's device index can change.
        const bool known =
            std::any_of(s.controllers.begin(), s.controllers.end(),
                        [id](const std::shared_ptr<GameController>& c)
                        {
                            return SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(
                                       static_cast<SDL_GameController*>(c->SdlHandle()))) == id;
                        });
        if (known)
            continue;
        // A device that fails to open is not recorded, so the next call tries it again.
        if (SDL_GameController* opened = SDL_GameControllerOpen(i))
            s.controllers.push_back(std::make_shared<GameController>(opened));
    }
    // Comes after the opening loop so that a new controller already has values in the list
    // returned.
    for (auto& c : s.controllers)
        c->Poll();
    return s.controllers;
}

void InstallGameControllerFramework()
{
    // Repeated calls keep the first installation. LoadFramework also marks a framework it finds as
    // loaded, while a fresh install here stays unloaded until somebody loads it.
    if (LoadFramework(kGameControllerFrameworkPath) == nullptr)
        InstallFramework(kGameControllerFrameworkPath, std::make_shared<GameControllerFramework>());
}

int AttachVirtualPad()
{
    if (!StartSdl())
        return -1;
    // The virtual device gets an axis and a button for each SDL controller constant and no hats,
    // since the d-pad is made of buttons.
    const int device = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                 SDL_CONTROLLER_BUTTON_MAX, 0);
    if (device < 0)
        return -1;
    SDL_Joystick* joystick = SDL_JoystickOpen(device);
    if (joystick == nullptr)
        return -1;
    Pads().virtualPads.push_back(joystick);
    // The first pad attached is number 0.
    return (int)Pads().virtualPads.size() - 1;
}

bool IsVirtualPadButtonName(const std::string& name)
{
    return std::any_of(std::begin(kButtons), std::end(kButtons),
                       [&](const NamedButton& b) { return name == b.name; });
}

bool IsVirtualPadAxisName(const std::string& name)
{
    return std::any_of(std::begin(kAxes), std::end(kAxes),
                       [&](const NamedAxis& a) { return name == a.name; });
}

bool SetVirtualPadButton(int pad, const std::string& name, bool down)
{
    SDL_Joystick* j = VirtualPad(pad);
    for (const NamedButton& b : kButtons)
        if (j != nullptr && name == b.name)
            return SDL_JoystickSetVirtualButton(j, b.button, down ? 1 : 0) == 0;
    return false;
}

bool SetVirtualPadAxis(int pad, const std::string& name, float value)
{
    SDL_Joystick* j = VirtualPad(pad);
    // Clamped before the cast, since a value outside the Sint16 range could not be converted. Then
    // -1 becomes -32768, 0.5 becomes 16383 and 1 becomes 32767. Values follow SDL's direction: 1
    // on lefty is down, and Poll reports it as yAxis -1.
    value = std::clamp(value, -1.0f, 1.0f);
    const Sint16 raw = (Sint16)(value < 0 ? value * 32768.0f : value * 32767.0f);
    for (const NamedAxis& a : kAxes)
        if (j != nullptr && name == a.name)
            return SDL_JoystickSetVirtualAxis(j, a.axis, raw) == 0;
    return false;
}

void DetachVirtualPad(int pad)
{
    SDL_Joystick* j = VirtualPad(pad);
    if (j == nullptr)
        return;
    // The id is read before the close, which ends the use of the handle. Detaching needs a device
    // index, so the loop below finds the device again by this id.
    const int device = SDL_JoystickInstanceID(j);
    SDL_JoystickClose(j);
    Pads().virtualPads[(size_t)pad] = nullptr;
    for (int i = 0; i < SDL_NumJoysticks(); ++i)
        if (SDL_JoystickGetDeviceInstanceID(i) == device)
            SDL_JoystickDetachVirtual(i);
}
} // namespace ak
