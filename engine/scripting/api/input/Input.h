// TorvoEngine.Input and TorvoEngine.Touch: the script face of the input manager's per-frame keys,
// axes, buttons and mouse, and of the touches the shell publishes each frame. Every member but the touch array is an
// internal call; vectors and touch records cross through zero-filled stack locals.
#pragma once

#include "engine/scripting/api/math/Vector2.h"
#include "platform/runtime/Runtime.h"

namespace TorvoEngine
{
enum class TouchPhase : int32_t
{
    Began = 0,
    Moved = 1,
    Stationary = 2,
    Ended = 3,
    Canceled = 4,
};

enum class TouchType : int32_t
{
    Direct = 0,
    Indirect = 1,
    Stylus = 2,
};

enum class IMECompositionMode : int32_t
{
    Auto = 0,
    On = 1,
    Off = 2,
};

// One touch of the current frame as the shell recorded it.
struct Touch
{
    int32_t m_FingerId;
    Vector2 m_Position;
    Vector2 m_LocationInView;
    Vector2 m_DeltaPosition;
    float m_DeltaTime;
    int32_t m_TapCount;
    TouchPhase m_Phase;
    TouchType m_Type;
    float m_Force;
    float m_MaximumPossibleForce;
    float m_MajorRadius;
    float m_MajorRadiusTolerance;
    float m_AltitudeAngle;
    float m_AzimuthAngle;

    int32_t get_fingerId() const { return m_FingerId; }
    Vector2 get_position() const { return m_Position; }
    Vector2 get_deltaPosition() const { return m_DeltaPosition; }
    TouchPhase get_phase() const { return m_Phase; }
    TouchType get_type() const { return m_Type; }
};
static_assert(sizeof(Touch) == 68);

struct Input : rt::Object
{
    static bool GetKeyDown(int32_t key) { return GetKeyDownInt(key); }
    static bool GetKeyUp(int32_t key) { return GetKeyUpInt(key); }
    static bool GetKeyUp(rt::String* name) { return GetKeyUpString(name); }
    static bool GetKeyDownInt(int32_t key);
    static bool GetKeyUpInt(int32_t key);
    static bool GetKeyUpString(rt::String* name);
    static float GetAxis(rt::String* axisName);
    static float GetAxisRaw(rt::String* axisName);
    static bool GetButtonDown(rt::String* buttonName);
    static bool GetMouseButton(int32_t button);
    static bool GetMouseButtonDown(int32_t button);
    static bool GetMouseButtonUp(int32_t button);
    // (x, y, 0) in screen pixels.
    static Vector3 get_mousePosition();
    static Vector2 get_mouseScrollDelta();
    static bool get_mousePresent();
    static int32_t get_touchCount();
    static Touch GetTouch(int32_t index);
    // One GetTouch per touch of the frame, in index order.
    static rt::Array<Touch>* get_touches();
    static bool get_touchSupported();
    static void set_imeCompositionMode(IMECompositionMode mode);
    static void set_compositionCursorPos(Vector2 position);
    // The input method's text being composed; empty when nothing is.
    static rt::String* get_compositionString();
};

void RegisterInputClasses(rt::Image* image);
} // namespace TorvoEngine
