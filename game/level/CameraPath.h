// The level preview's camera path: points of (x, y, orthographic size) flown over a duration; a
// pointer press makes the flight faster. At its end the path is finished and leaves the camera where
// it is.
#pragma once

#include "engine/scripting/api/math/Vector3.h"
#include "game/core/GameBehaviour.h"
#include "platform/runtime/List.h"

struct CameraPathPoint : rt::Object
{
    float m_x;
    float m_y;
    float m_size;
    void Ctor() {}
    static void RegisterClass(rt::Image* image);
};

struct CameraPath : GameBehaviour
{
    rt::List<CameraPathPoint*>* m_points;
    float m_duration;
    bool m_finished;
    float m_time;

    // A press speeds the flight up by this factor for that frame.
    static constexpr float kPressSpeedUp = 3.0f;

    void Ctor();
    bool get_IsFinished() { return m_finished; }
    rt::List<CameraPathPoint*>* get_Points() { return m_points; }
    // Moves the position and size along the points by this frame's time; at the end sets the
    // finished flag and leaves them unchanged.
    void Advance(TorvoEngine::Vector3* position, float* size, bool pressed);
    static void RegisterClass(rt::Image* image);
};
