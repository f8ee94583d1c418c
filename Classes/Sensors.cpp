/*
 * Feeds accelerometer samples and game controller input to the engine, rotating vectors to match
 * the published content orientation. Accelerometer samples arrive in a callback that stores them
 * in one mutex-guarded record, while UpdateMotionSensors writes resting values for the other
 * motion readings into the same record. Controllers are polled by UpdateGameControllers, which
 * reports keys and axes per joystick and then merges the buttons of all pads into shared "joystick
 * button N" keys. Key and axis changes end at the input manager and are dropped while there is
 * none.
 */
#include "Classes/Sensors.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <vector>

#include "Classes/DeferredEvents.h"
#include "engine/core/utilities/Logging.h"
#include "engine/interfaces/InputManager.h"
#include "engine/interfaces/PlayerSettings.h"
#include "platform/appkit/Facts.h"
#include "platform/appkit/Foundation.h"
#include "platform/appkit/GameController.h"
#include "platform/appkit/Motion.h"

namespace
{
// Read by the sensor thread: an atomic, never the view itself.
std::atomic<int32_t> g_ContentOrientation{1};

// Null means stopped. StartMotionSensors creates it and StopMotionSensors destroys it, so its
// presence also tells a repeated start that there is nothing to do.
std::unique_ptr<ak::MotionManager> g_MotionManager;
const bool g_GyroSwitch = false; // gyroscope and device motion stay off

struct SensorValues
{
    std::mutex mutex; // the engine's lock around what the sensor thread writes
    Vector3Shell acceleration;
    double accelerationTime = 0;
    Vector3Shell rotationRate, rotationRateUnbiased, gravity, userAcceleration;
    QuaternionShell attitude;
};
SensorValues& Values()
{
    // Built on first use, and the language makes that first call thread-safe. The mutex inside is
    // not recursive, so a caller holding it must not call another getter or setter of these
    // values.
    static SensorValues v;
    return v;
}

// One button merged over all controllers: pressed is true when at least one pad reported it down
// in the current poll.
struct AggregatedButton
{
    int32_t keyCode = 0;
    bool pressed = false;
};
struct ControllerState
{
    bool initialised = false;
    // The framework is held as long as its class is: a framework installed in its place (or removed)
    // would otherwise free the class under the pointer.
    std::shared_ptr<ak::Framework> framework;
    // Points into the framework held above and stays null when the framework or the class cannot
    // be had; polling then sees no controllers.
    ak::GameControllerClass* gcClass = nullptr;
    AggregatedButton buttons[BTN_COUNT];
    // One flag per controller position in the last poll, for the first four only. The pause
    // handler flips it and the next poll reports and clears it.
    bool pauseToggles[4] = {false, false, false, false};
    std::vector<std::weak_ptr<ak::GameController>> order; // the list of the last poll, for the pause handler
};
ControllerState g_Controllers;

// Reports a pad button twice: as a key from isPressed, and as an axis of the same number that is
// only ever 0 or 1. A trigger at 0.2 therefore gives axis value 1, whatever isPressed says.
void ReportButton(int32_t j, int32_t b, const ak::ControllerButtonInput& in)
{
    ReportAggregatedJoystickButton(j, b, in.isPressed);
    SetJoystickAxisValue(j, b, in.value != 0.0f ? 1.0f : 0.0f);
}
} // namespace

void PublishContentOrientation(int32_t orientation)
{
    g_ContentOrientation.store(orientation, std::memory_order_release);
}

int32_t PublishedContentOrientation()
{
    return g_ContentOrientation.load(std::memory_order_acquire);
}

// Rotates about z by half a turn for 2 and a quarter turn either way for 3 and 4. For example (1,
// 0, 0) becomes (0, 1, 0) for 3 and (0, -1, 0) for 4. Code 1 and unknown codes leave the vector
// alone.
Vector3Shell CompensateForOrientation(Vector3Shell v, int32_t orientation)
{
    switch (orientation)
    {
    case 2:
        return Vector3Shell{-v.x, -v.y, v.z};
    case 3:
        return Vector3Shell{-v.y, v.x, v.z};
    case 4:
        return Vector3Shell{v.y, -v.x, v.z};
    default:
        return v;
    }
}

QuaternionShell CompensateAttitudeForOrientation(QuaternionShell q, int32_t orientation)
{
    QuaternionShell r;
    switch (orientation)
    {
    case 2:
        r = QuaternionShell{0, 0, 1, 0};
        break;
    case 3:
        r = QuaternionShell{0, 0, 0.70710677f, -0.70710677f};
        break;
    case 4:
        r = QuaternionShell{0, 0, -0.70710677f, -0.70710677f};
        break;
    default:
        return q;
    }
    // The quaternion product q * r, with the z rotation r on the right; the order matters, as the
    // product does not commute. The identity attitude gives r itself, so orientation 2 yields (0,
    // 0, 1, 0).
    QuaternionShell o;
    o.x = q.w * r.x + q.x * r.w + q.y * r.z - q.z * r.y;
    o.y = q.w * r.y - q.x * r.z + q.y * r.w + q.z * r.x;
    o.z = q.w * r.z + q.x * r.y - q.y * r.x + q.z * r.w;
    o.w = q.w * r.w - q.x * r.x - q.y * r.y - q.z * r.z;
    return o;
}

void StartMotionSensors()
{
    const bool created = g_MotionManager == nullptr;
    if (created)
        g_MotionManager = std::make_unique<ak::MotionManager>();
    // The gyroscope switch is off: no gyroscope or device-motion updates.
    (void)g_GyroSwitch;
    // Only the call that created the manager goes on. When the accelerometer is missing or the
    // frequency is not positive, the manager stays without updates, and a later start does nothing
    // until StopMotionSensors has removed it.
    if (!created || !g_MotionManager->isAccelerometerAvailable())
        return;
    const int32_t frequency = QueryAccelerometerFrequency();
    if (frequency <= 0)
        return;
    g_MotionManager->startAccelerometerUpdates(
        [](const ak::AccelerometerData& data)
        {
            // The orientation is read anew for each sample, so a screen rotation takes effect with
            // the next sample and needs no restart.
            const Vector3Shell v =
                CompensateForOrientation(Vector3Shell{(float)data.acceleration.x, (float)data.acceleration.y,
                                                      (float)data.acceleration.z},
                                         PublishedContentOrientation());
            SetAcceleration(v.x, v.y, v.z, data.timestamp);
        });
    // Frequency is in samples per second and the interval in seconds: 50 gives 0.02. The check
    // above rules out a division by zero.
    g_MotionManager->setAccelerometerUpdateInterval(1.0 / (double)frequency);
    // The queue thread is joined before the values it writes go away at exit, should no termination or
    // clean-up have stopped it (registered after both exist, so it runs before they are destroyed).
    Values();
    // Being a static, this registers the exit handler once, however often the sensors are stopped
    // and started again.
    static const bool s_StopAtExit = std::atexit([] { StopMotionSensors(); }) == 0;
    (void)s_StopAtExit;
}

void StopMotionSensors()
{
    if (g_MotionManager != nullptr)
        g_MotionManager->stopAccelerometerUpdates();
    // Dropping the manager is what lets the next StartMotionSensors begin afresh. Calling this
    // when already stopped is harmless, which the exit handler relies on.
    g_MotionManager.reset();
}

double AccelerometerUpdateIntervalForTests()
{
    return g_MotionManager != nullptr && g_MotionManager->isAccelerometerActive()
               ? g_MotionManager->accelerometerUpdateInterval()
               : 0.0;
}

// Writes everything except the acceleration, which belongs to the sample callback. Gravity is also
// written as a zero vector.
void UpdateMotionSensors()
{
    // No gyroscope or device motion is read (the switch is off): every value is at rest.
    const int32_t o = PublishedContentOrientation();
    const Vector3Shell zero;
    const Vector3Shell rate = CompensateForOrientation(zero, o);
    SetGyroRotationRate(rate.x, rate.y, rate.z);
    SetGyroRotationRateUnbiased(rate.x, rate.y, rate.z);
    SetUserAcceleration(rate.x, rate.y, rate.z);
    SetGravity(rate.x, rate.y, rate.z);
    // With a manager the identity attitude is still turned by the content orientation; without
    // one, code 0 selects the unrotated case and the identity is stored.
    const QuaternionShell attitude =
        CompensateAttitudeForOrientation(QuaternionShell(), g_MotionManager != nullptr ? o : 0);
    SetAttitude(attitude.x, attitude.y, attitude.z, attitude.w);
}

// False until StartMotionSensors has created the manager. The answer concerns availability only
// and does not depend on the gyroscope switch.
bool MotionManagerGyroAvailable()
{
    return g_MotionManager != nullptr && g_MotionManager->isGyroAvailable();
}

bool HeadingAvailable()
{
    return false;
}

namespace
{
// The key code of "joystick J button B": a pure function of the two numbers, looked up once per pair (the
// name lookup costs more than the rest of a frame's pad work).
int32_t JoystickButtonKeyCode(int32_t joystick, int32_t button)
{
    constexpr int32_t kJoysticks = 16, kButtons = 32;
    auto lookup = [](int32_t j, int32_t b)
    {
        char name[48];
        std::snprintf(name, sizeof(name), "joystick %d button %d", j, b);
        return KeyCodeFromName(name);
    };
    // Pairs outside the tables are looked up every time instead of indexing past the arrays.
    if (joystick < 0 || joystick >= kJoysticks || button < 0 || button >= kButtons)
        return lookup(joystick, button);
    static int32_t s_Codes[kJoysticks][kButtons];
    // A separate flag per pair, so that a lookup that returned 0 is remembered too. Both tables
    // start zeroed, as statics do.
    static bool s_Known[kJoysticks][kButtons];
    if (!s_Known[joystick][button])
    {
        s_Codes[joystick][button] = lookup(joystick, button);
        s_Known[joystick][button] = true;
    }
    return s_Codes[joystick][button];
}
} // namespace

void ReportAggregatedJoystickButton(int32_t joystick, int32_t button, bool pressed)
{
    // The joystick's own key is set before the range check, so a button number beyond the merged
    // table still reaches this key.
    SetKeyStateFromShell(JoystickButtonKeyCode(joystick, button), pressed);
    if (button < 0 || button >= BTN_COUNT)
    {
        // Logged and dropped rather than stopping the process.
        TORVO_ERROR("buttonNum < BTN_COUNT");
        return;
    }
    // Only ever sets the mark; a release here must not undo another pad's press. If pad 1 releases
    // button 14 while pad 2 holds it, "joystick button 14" stays down.
    if (pressed)
        g_Controllers.buttons[button].pressed = true;
}

void UpdateGameControllers()
{
    ControllerState& s = g_Controllers;
    if (!s.initialised)
    {
        // Set before loading, so a framework that fails to load is not tried again on every poll.
        s.initialised = true;
        s.framework = ak::LoadFramework(ak::kGameControllerFrameworkPath);
        if (s.framework)
            s.gcClass = dynamic_cast<ak::GameControllerClass*>(s.framework->Class("GCController"));
        for (int32_t n = 0; n < BTN_COUNT; ++n)
        {
            char name[32];
            std::snprintf(name, sizeof(name), "joystick button %d", n);
            s.buttons[n] = AggregatedButton{KeyCodeFromName(name), false};
        }
    }
    // Marks are rebuilt from nothing in each poll; without this a merged button would never come
    // up again.
    for (AggregatedButton& b : s.buttons)
        b.pressed = false;
    std::vector<std::shared_ptr<ak::GameController>> list;
    if (s.gcClass != nullptr)
        list = s.gcClass->controllers();
    // Weak references let the handler recognise a controller without keeping a disconnected one
    // alive.
    s.order.assign(list.begin(), list.end());
    for (size_t i = 0; i < list.size(); ++i)
    {
        ak::GameController& c = *list[i];
        // Joysticks count from 1, so the first controller in the list is joystick 1.
        const int32_t j = (int32_t)i + 1;
        // Installed only where no handler is set. It finds the controller's position by identity
        // when it fires, as positions can change between polls. Two pauses before the next poll
        // cancel out.
        if (!c.controllerPausedHandler)
            c.controllerPausedHandler = [](ak::GameController& paused)
            {
                for (size_t k = 0; k < g_Controllers.order.size() && k < 4; ++k)
                    if (g_Controllers.order[k].lock().get() == &paused)
                        g_Controllers.pauseToggles[k] = !g_Controllers.pauseToggles[k];
            };
        if (const ak::ExtendedGamepad* g = c.extendedGamepad())
        {
            SetJoystickAxisValue(j, 0, g->leftThumbstick.xAxis);
            // Vertical axes are negated: a stick value of 0.8 is reported as -0.8.
            SetJoystickAxisValue(j, 1, -g->leftThumbstick.yAxis);
            SetJoystickAxisValue(j, 2, g->rightThumbstick.xAxis);
            SetJoystickAxisValue(j, 3, -g->rightThumbstick.yAxis);
            ReportButton(j, 4, g->dpad.up);
            ReportButton(j, 5, g->dpad.right);
            ReportButton(j, 6, g->dpad.down);
            ReportButton(j, 7, g->dpad.left);
            ReportButton(j, 12, g->buttonY);
            ReportButton(j, 13, g->buttonB);
            ReportButton(j, 14, g->buttonA);
            ReportButton(j, 15, g->buttonX);
            ReportButton(j, 8, g->leftShoulder);
            ReportButton(j, 9, g->rightShoulder);
            ReportButton(j, 10, g->leftTrigger);
            ReportButton(j, 11, g->rightTrigger);
        }
        // Button 0 stands for pause. The flag is cleared after reporting, so one pause shows as
        // pressed for one poll and released in the next.
        const bool toggle = i < 4 && s.pauseToggles[i];
        ReportAggregatedJoystickButton(j, 0, toggle);
        if (i < 4)
            s.pauseToggles[i] = false;
    }
    // Runs after all pads have reported, and also with no pads, so merged keys are released once
    // the last controller has gone.
    for (const AggregatedButton& b : s.buttons)
        SetKeyStateFromShell(b.keyCode, b.pressed);
}

void ResetSensorsForTests()
{
    // Updates stop before the values are cleared, so that a late sample does not overwrite them.
    StopMotionSensors();
    g_Controllers = ControllerState();
    SensorValues& v = Values();
    std::lock_guard<std::mutex> lock(v.mutex);
    v.acceleration = Vector3Shell();
    v.accelerationTime = 0;
    g_ContentOrientation.store(1);
}

// ---- Bridge operations

void SetAcceleration(float x, float y, float z, double timestamp)
{
    SensorValues& v = Values();
    std::lock_guard<std::mutex> lock(v.mutex);
    v.acceleration = Vector3Shell{x, y, z};
    v.accelerationTime = timestamp;
}

Vector3Shell GetAcceleration(double* timestamp)
{
    SensorValues& v = Values();
    std::lock_guard<std::mutex> lock(v.mutex);
    // Time and vector are copied under one lock, so they belong to the same sample. The time is
    // optional.
    if (timestamp != nullptr)
        *timestamp = v.accelerationTime;
    return v.acceleration;
}

void SetGyroRotationRate(float x, float y, float z)
{
    std::lock_guard<std::mutex> lock(Values().mutex);
    Values().rotationRate = Vector3Shell{x, y, z};
}

void SetGyroRotationRateUnbiased(float x, float y, float z)
{
    std::lock_guard<std::mutex> lock(Values().mutex);
    Values().rotationRateUnbiased = Vector3Shell{x, y, z};
}

void SetGravity(float x, float y, float z)
{
    std::lock_guard<std::mutex> lock(Values().mutex);
    Values().gravity = Vector3Shell{x, y, z};
}

void SetUserAcceleration(float x, float y, float z)
{
    std::lock_guard<std::mutex> lock(Values().mutex);
    Values().userAcceleration = Vector3Shell{x, y, z};
}

void SetAttitude(float x, float y, float z, float w)
{
    std::lock_guard<std::mutex> lock(Values().mutex);
    Values().attitude = QuaternionShell{x, y, z, w};
}

Vector3Shell GetGravity()
{
    std::lock_guard<std::mutex> lock(Values().mutex);
    return Values().gravity;
}

QuaternionShell GetAttitude()
{
    std::lock_guard<std::mutex> lock(Values().mutex);
    return Values().attitude;
}

void SetJoystickAxisValue(int32_t joystick, int32_t axis, float value)
{
    if (InputManager* input = GetInputManagerPtr())
        input->SetJoystickPosition(joystick, axis, value);
}

void SetKeyStateFromShell(int32_t key, bool pressed)
{
    // Codes of 0 or below are ignored, which covers the zero key code of a button entry not yet
    // filled in.
    if (key <= 0)
        return;
    if (InputManager* input = GetInputManagerPtr())
        input->SetKeyState(key, pressed);
}

int32_t KeyCodeFromName(const std::string& name)
{
    return StringToKey(name);
}
