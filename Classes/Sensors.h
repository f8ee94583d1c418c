#pragma once
// Sensors and game controllers: accelerometer samples from the motion manager's queue thread, gyroscope and
// device motion read once per frame, and game controllers polled once per frame through the
// GameController framework, all turned into the engine's input state. Vectors are rotated into the game
// view's content orientation first. Also the engine-side bridge operations they use.
#include <cstdint>
#include <string>

constexpr int32_t BTN_COUNT = 17;

struct Vector3Shell
{
    float x = 0, y = 0, z = 0;
};
struct QuaternionShell
{
    float x = 0, y = 0, z = 0, w = 1;
};

// The content orientation the sensor thread compensates for (published by the game view; engine codes).
void PublishContentOrientation(int32_t orientation);
int32_t PublishedContentOrientation();
// (x, y, z) rotated into the content orientation; z never changes.
Vector3Shell CompensateForOrientation(Vector3Shell v, int32_t orientation);
QuaternionShell CompensateAttitudeForOrientation(QuaternionShell q, int32_t orientation);

void StartMotionSensors();
void StopMotionSensors();
void UpdateMotionSensors();
bool MotionManagerGyroAvailable();
// The motion manager's accelerometer interval in seconds (0 while it is off).
double AccelerometerUpdateIntervalForTests();
void UpdateGameControllers();
bool HeadingAvailable();
void ReportAggregatedJoystickButton(int32_t joystick, int32_t button, bool pressed);
// Forgets the controller state, the pause toggles and the sensor values (tests).
void ResetSensorsForTests();

// ---- Engine-side bridge operations
// The acceleration is stored under the engine's lock: the sensor thread writes it, the main thread reads it.
void SetAcceleration(float x, float y, float z, double timestamp);
Vector3Shell GetAcceleration(double* timestamp = nullptr);
void SetGyroRotationRate(float x, float y, float z);
void SetGyroRotationRateUnbiased(float x, float y, float z);
void SetGravity(float x, float y, float z);
void SetUserAcceleration(float x, float y, float z);
void SetAttitude(float x, float y, float z, float w);
Vector3Shell GetGravity();
QuaternionShell GetAttitude();
void SetJoystickAxisValue(int32_t joystick, int32_t axis, float value);
void SetKeyStateFromShell(int32_t key, bool pressed);
int32_t KeyCodeFromName(const std::string& name);
